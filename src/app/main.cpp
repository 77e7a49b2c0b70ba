#include <cstdio>
#include <string>
#include <vector>

#include "app/vpxcommandline.h"
#include "app/vpxcoordinator.h"
#include "app/vpxframestats.h"
#include "app/vpxmain.h"
#include "app/vpxreplay.h"
#include "app/vpxverify.h"
#include "dbg/dbg.h"
#include "graphics/vpxgraphics.h"
#include "screens/vpxscore.h"
#include "screens/vpxwatch.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The game frees and allocates large buffers whenever the player changes resolution, switches the
// music back on or starts a game: frame buffers, the synthesiser's samples, the driver's scratch.
// With glibc's own rule those end up in the heap once one has been freed, and the holes they leave
// keep the heap, and the resident memory, growing in steps of several MB over an evening's play.
// Large blocks get pages of their own instead, handed back the moment they are freed, and the heap
// gives its free top back early.
void keepLargeBlocksOutOfTheHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  keepLargeBlocksOutOfTheHeap();
  const VPXCommandLine commandLine = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (VPXCommandLine::RUN != commandLine.outcome) {
    const VPXCommandLineReply reply = replyTo(commandLine);
    std::fputs(reply.standardOutput.c_str(), stdout);
    std::fputs(reply.standardError.c_str(), stderr);
    return reply.status;
  }
  if (commandLine.options.frameStats) startFrameStats();
  setFrameLimit(commandLine.options.quitAfterFrames);

  const std::int32_t startDeviceID =
      commandLine.options.windowed ? VPXDevices::WINDOW_DEVICE_ID : VPXDevices::MEDIUM_RESOLUTION_ID;
  int status = 0;
  try {
    if (!commandLine.options.verifyFile.empty()) {
      status = runVerify(commandLine.options.verifyFile);
    } else if (!commandLine.options.replayFile.empty()) {
      status = runReplay(commandLine.options.replayFile, startDeviceID);
    } else if (!commandLine.options.recordFile.empty()) {
      status = runRecording(commandLine.options.recordFile, startDeviceID);
    } else {
      // A game from elsewhere is read and proven before the game opens. One that does not is said,
      // and the program starts as it always does.
      RPLGameRecord watched;
      bool watchedLoaded = false;
      if (!commandLine.options.watchFile.empty()) {
        std::string why;
        watchedLoaded = loadGameToWatch(commandLine.options.watchFile, "/proc/self/exe", watched, why);
        if (!watchedLoaded)
          std::fprintf(stderr, "vorplex: cannot watch %s: %s\n", dbg::printable(commandLine.options.watchFile).c_str(),
                       why.c_str());
      }
      startUp(startDeviceID);
      setWorldServer(commandLine.options.server);
      // A kept game more than one file claims is proven by this very program, apart.
      setKeptGameProver([](const std::string& path) { return verifyGameFileApart("/proc/self/exe", path); });
      const int rank = commandLine.options.watchRank;
      if (rank > 0 && !watchEntry(static_cast<std::size_t>(rank - 1)))
        std::fprintf(stderr, "vorplex: entry %d of the hall of fame has no kept game to watch\n", rank);
      if (watchedLoaded) watchGame(watched);
      runMainLoop();
      // Nothing more is sent once the player has left; a game on its way is let go.
      setWorldServer("");
      shutDown();
    }
  } catch (const DBGException& e) {
    reportFatalError(e);
  }
  if (frameStats()) std::fprintf(stderr, "%s\n", frameStats()->line().c_str());
  return status;
}
