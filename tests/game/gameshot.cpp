// A seeded game on a real window with OpenGL, for the picture test: it runs the given number of
// frames of play on a hand-driven clock, says where the blobs are, then keeps drawing the last
// frame until the window is closed.
//
//     vorplex_gameshot FRAMES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbg/dbg.h"
#include "eca/eca.h"
#include "egl/egl.h"
#include "events/vpxevent.h"
#include "game/vpxgame.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "sound/vpxsound.h"
#include "tme/tme.h"
#include "vpxgameimp.h"

namespace {
constexpr double FRAME = 1.0 / 60.0;

void post(std::int32_t eventID) {
  eca::postMessage(ECAMessage(eventForID(eventID)));
}

void frame(TMEManualClock& clock, bool tick) {
  clock.advance(FRAME);
  pumpMessages();
  if (tick) post(VPXEventIDs::UPDATE);
  post(VPXEventIDs::GAME_FRAME);
  eca::tick(FRAME);
  graphicsLibrary()->present();
}
}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 1200;
  try {
    TMEManualClock clock;
    TMEScopedClock installed(clock);
    openPlatform("Vorplex game shot", 0x210);
    randomTool()->setSeed(7.0);
    openEvents();
    openInput();
    openGraphics(graphicsLibrary(), window());
    changeDevice(VPXDevices::WINDOW_DEVICE_ID);
    openSounds(soundLibrary());
    openGame();
    post(VPXEventIDs::GAME_BEGIN);
    eca::tick(FRAME);
    for (int i = 0; i < frames; ++i) frame(clock, true);
    // Where things are, in the window's pixels (800 x 600 for the 1600 x 1200 field).
    for (const auto& blob : gameModule().blobs) {
      const SPLVector p = blob->body->position();
      std::printf("blob %d %d %d %d\n", static_cast<int>(400 + p.x() / 2), static_cast<int>(300 - p.y() / 2),
                  static_cast<int>(blob->body->radius() / 2), blob->color);
    }
    std::printf("shield %g\n", gameModule().shield->circle().radius());
    std::printf("ready\n");
    std::fflush(stdout);
    bool running = true;
    while (running) {
      frame(clock, false);
      for (ECAMachine* machine : eca::runningMachines()) running = machine->currentState() != nullptr;
      if (eca::runningMachines().empty()) running = false;
    }
    eca::clearMessages();
    closeGame();
    closeSounds();
    closeGraphics();
    closeInput();
    closeEvents();
    closePlatform();
  } catch (const DBGException& e) {
    std::fprintf(stderr, "%s: %s (%s:%d)\n", e.title(), e.description(), e.file(),
                 static_cast<int>(e.line()));
    return 1;
  }
  return 0;
}
