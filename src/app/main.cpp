#include <cstdio>
#include <string>
#include <vector>

#include "app/vpxcommandline.h"
#include "app/vpxcoordinator.h"
#include "app/vpxframestats.h"
#include "app/vpxmain.h"
#include "app/vpxreplay.h"
#include "graphics/vpxgraphics.h"

int main(int argc, char** argv) {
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
    if (!commandLine.options.replayFile.empty()) {
      status = runReplay(commandLine.options.replayFile, startDeviceID);
    } else if (!commandLine.options.recordFile.empty()) {
      status = runRecording(commandLine.options.recordFile, startDeviceID);
    } else {
      startUp(startDeviceID);
      runMainLoop();
      shutDown();
    }
  } catch (const DBGException& e) {
    reportFatalError(e);
  }
  if (frameStats()) std::fprintf(stderr, "%s\n", frameStats()->line().c_str());
  return status;
}
