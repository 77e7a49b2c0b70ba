// The coordinator: the top-level module, opened last and closed first. Its run operation is the
// program's one loop.
#pragma once

#include <cstdint>

#include "egl/egl.h"

class ECAMachine;
class ECAMachineType;

// The coordinator decides which screen shows: it starts in the intro, alternates the intro and
// the hall of fame every 20 seconds, starts a game when the left button is released there, and
// after a game shows the name entry (a new high score) or the hall of fame. WATCH_REQUEST from
// the hall of fame (or the intro, at start-up) shows a kept game on the field until its end or
// WATCH_STOP, then the hall of fame again. It draws nothing: it
// tells the screens to begin and end with their broadcast events. Its message handler adds the
// character buffer to the trace lines on every typed character.
void openCoordinator();
void closeCoordinator();
bool isInitialized();

// Which screen the coordinator's machine is in.
struct VPXScreens {
  enum : std::int32_t {
    NO_SCREEN = 0,  // not running, or in its final state
    INTRO_SCREEN = 1,
    SCORE_TABLE_SCREEN = 2,
    NAME_ENTRY_SCREEN = 3,
    GAME_SCREEN = 4,
    WATCH_SCREEN = 5,  // a kept game played back on the field
  };
};
std::int32_t coordinatorScreen();
ECAMachineType* coordinatorMachineType();
// Null once the machine has finished.
ECAMachine* coordinatorMachine();

// What the main loop needs of the modules around it, so that the loop can be driven by hand.
class VPXFrameServices {
 public:
  // Graphics library states the loop tells apart.
  enum : std::int32_t { GRAPHICS_OPEN = EGL::OPEN, GRAPHICS_DOWN = EGL::DOWN };

  virtual ~VPXFrameServices() = default;
  virtual void pumpMessages() = 0;
  virtual std::int32_t windowState() = 0;
  virtual std::int32_t graphicsState() = 0;
  virtual void stopMusic() = 0;
  virtual void closeDevice() = 0;
  virtual void reopenDevice() = 0;
  virtual void playMusic(std::int32_t track) = 0;
  virtual bool isLeftButtonDown() = 0;
  // The display device's refresh rate in Hz; 0 or less when the mode reports none.
  virtual std::int32_t refreshRate() = 0;
  virtual void present() = 0;
  virtual double now() = 0;
  virtual void waitUntil(double time) = 0;
};

// The services of the running program: the platform, input, graphics and sound modules.
class VPXProgramServices : public VPXFrameServices {
 public:
  void pumpMessages() override;
  std::int32_t windowState() override;
  std::int32_t graphicsState() override;
  void stopMusic() override;
  void closeDevice() override;
  void reopenDevice() override;
  void playMusic(std::int32_t track) override;
  bool isLeftButtonDown() override;
  std::int32_t refreshRate() override;
  void present() override;
  double now() override;
  void waitUntil(double time) override;
};

// Runs frames while any machine runs: pump, wait while nothing can be drawn, post the frame's
// events and the left button's changes, tick by one refresh period, present.
void runMainLoop();
void runMainLoop(VPXFrameServices& services);
