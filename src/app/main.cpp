#include <cstdio>
#include <string>
#include <vector>

#include "app/vpxcommandline.h"
#include "app/vpxcoordinator.h"
#include "app/vpxframestats.h"
#include "app/vpxmain.h"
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

  try {
    startUp(commandLine.options.windowed ? VPXDevices::WINDOW_DEVICE_ID : VPXDevices::MEDIUM_RESOLUTION_ID);
    runMainLoop();
    shutDown();
  } catch (const DBGException& e) {
    reportFatalError(e);
  }
  if (frameStats()) std::fprintf(stderr, "%s\n", frameStats()->line().c_str());
  return 0;
}
