// The whole program, as `vorplex` runs it, played by a script on SDL's virtual game controller:
// the end-to-end tests start it on a virtual screen and look at what it leaves behind. The player
// never touches the keyboard or the mouse:
//
// - in the intro, A taps until a game runs;
// - in the game, a few shots with the trigger, aimed with the right stick, then nothing until the
//   shield is spent;
// - in the name entry, "PAD" with the d-pad, then A;
// - in the hall of fame, Start opens the menu, the d-pad goes down to EXIT and A ends the program.
//
// Standard output says what happened on the way, one line each.
//
// `vorplex_padplayer --record FILE` plays the same while recording the game into FILE, as
// `vorplex --record FILE` does, and at the end says what the record's summary holds
// ("recorded: frames=N score=S field=H", as a replay prints it).
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "console/vpxconsole.h"
#include "app/vpxcoordinator.h"
#include "app/vpxgamepad.h"
#include "app/vpxlibrarylogs.h"
#include "app/vpxmain.h"
#include "app/vpxreplay.h"
#include "platform/platform.h"
#include "rpl/rplfile.h"
#include "input/vpxinput.h"
#include "screens/vpxmenu.h"
#include "support/virtualpad.h"

namespace {

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// One step of the script: a button held for a frame, or the right stick or trigger set.
struct Step {
  enum Kind { TAP, AIM, PULL } kind;
  SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_INVALID;
  float x = 0.0f, y = 0.0f;
};

// The script, run after every frame drawn.
class PadScript {
 public:
  explicit PadScript(VirtualPad& pad) : mPad(pad) {}

  void afterPresent() {
    ++mFrames;
    const std::int32_t screen = coordinatorScreen();
    if (screen != mScreen) {
      mScreen = screen;
      mSteps.clear();
      onScreen(screen);
    }
    if (characterBuffer() != mBuffer) {
      mBuffer = characterBuffer();
      report("buffer " + mBuffer);
    }
    // A step every few frames, so that every press and release is a frame of its own.
    if (mFrames % 4 != 0) return;
    if (mPressed != SDL_CONTROLLER_BUTTON_INVALID) {
      mPad.button(mPressed, false);
      mPressed = SDL_CONTROLLER_BUTTON_INVALID;
      return;
    }
    if (mSteps.empty()) {
      idle(screen);
      return;
    }
    const Step step = mSteps.front();
    mSteps.pop_front();
    switch (step.kind) {
      case Step::TAP:
        mPad.button(step.button, true);
        mPressed = step.button;
        break;
      case Step::AIM:
        mPad.rightStick(step.x, step.y);
        break;
      case Step::PULL:
        mPad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, step.x);
        if (step.x > 0.0f) {
          const EGLVector p = mousePosition();
          report("fire at " + std::to_string(static_cast<int>(p.x)) + " " +
                 std::to_string(static_cast<int>(p.y)));
        }
        break;
    }
  }

 private:
  void tap(SDL_GameControllerButton button, int times = 1) {
    for (int i = 0; i < times; ++i) mSteps.push_back(Step{Step::TAP, button});
  }

  void onScreen(std::int32_t screen) {
    switch (screen) {
      case VPXScreens::GAME_SCREEN:
        report("game");
        for (const auto& [x, y] : {std::pair{0.0f, -1.0f}, {1.0f, 0.0f}, {-1.0f, 1.0f}}) {
          mSteps.push_back(Step{Step::AIM, SDL_CONTROLLER_BUTTON_INVALID, x, y});
          mSteps.push_back(Step{Step::PULL, SDL_CONTROLLER_BUTTON_INVALID, 1.0f});
          mSteps.push_back(Step{Step::PULL, SDL_CONTROLLER_BUTTON_INVALID, 0.0f});
        }
        mSteps.push_back(Step{Step::AIM});
        break;
      case VPXScreens::NAME_ENTRY_SCREEN:
        report("name entry");
        // From A: up to P, right; down back to A, right; up to D, right; then A ends it.
        tap(SDL_CONTROLLER_BUTTON_DPAD_UP, 15);
        tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 15);
        tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        tap(SDL_CONTROLLER_BUTTON_DPAD_UP, 3);
        tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        tap(SDL_CONTROLLER_BUTTON_A);
        break;
      case VPXScreens::SCORE_TABLE_SCREEN:
        report("hall of fame");
        if (mBuffer.empty()) break;  // not after the name entry: wait for the game
        tap(SDL_CONTROLLER_BUTTON_START);
        tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 3);
        tap(SDL_CONTROLLER_BUTTON_A);
        break;
      case VPXScreens::INTRO_SCREEN:
        report("intro");
        break;
      default:
        break;
    }
  }

  // Nothing left to do on this screen: in the intro, A until the game starts (the window may get
  // the focus only after a while).
  void idle(std::int32_t screen) {
    if (screen == VPXScreens::INTRO_SCREEN || (screen == VPXScreens::SCORE_TABLE_SCREEN && mBuffer.empty()))
      tap(SDL_CONTROLLER_BUTTON_A);
  }

  VirtualPad& mPad;
  long mFrames = 0;
  std::int32_t mScreen = VPXScreens::NO_SCREEN;
  std::deque<Step> mSteps;
  SDL_GameControllerButton mPressed = SDL_CONTROLLER_BUTTON_INVALID;
  std::string mBuffer;
};

class PadPlayer : public VPXProgramServices {
 public:
  explicit PadPlayer(VirtualPad& pad) : mScript(pad) {}
  void present() override {
    VPXProgramServices::present();
    mScript.afterPresent();
  }

 private:
  PadScript mScript;
};

void reportControllerLines() {
  moveLibraryLinesToTrace();
  while (hasTraceLine()) {
    const std::string line = takeTraceLine();
    if (line.rfind("Game controller", 0) == 0) report("trace " + line);
  }
}

// Plays the script on a recording program; the pad is plugged in once SDL runs, at the first frame.
int recordPadGame(const std::string& path) {
  std::unique_ptr<VirtualPad> pad;
  std::unique_ptr<PadScript> script;
  const int status = runRecording(path, VPXDevices::MEDIUM_RESOLUTION_ID, [&] {
    if (!pad) {
      pad = std::make_unique<VirtualPad>("Vorplex test pad");
      report(pad->isAttached() ? "pad attached" : std::string("no pad: ") + SDL_GetError());
      script = std::make_unique<PadScript>(*pad);
    }
    script->afterPresent();
  });
  reportControllerLines();
  if (status != 0) return status;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!rplReadFile(path, RPL_MAX_RECORD_BYTES, bytes, error)) return 1;
  const RPLReadResult read = readRecord(bytes, "1.0");
  if (!read.ok) {
    report("unreadable record: " + read.error);
    return 1;
  }
  VPXReplayResult summary;
  summary.frames = read.record.summary.framesDrawn;
  summary.score = read.record.summary.score;
  summary.fieldHash = read.record.summary.fieldHash;
  report("recorded: " + replayLine(summary).substr(std::string("replay: ").size()));
  report("ended");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--record") return recordPadGame(argv[2]);
    startUp();
    {
      VirtualPad pad("Vorplex test pad");
      report(pad.isAttached() ? "pad attached" : std::string("no pad: ") + SDL_GetError());
      PadPlayer player(pad);
      runMainLoop(player);
    }
    shutDown();
    reportControllerLines();
    report("ended");
  } catch (const DBGException& e) {
    reportFatalError(e);
  }
  return 0;
}
