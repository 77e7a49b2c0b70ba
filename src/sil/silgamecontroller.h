// The game controller over SDL's game controller API. It reads SDL in every back end, the
// headless one included: SDL's virtual joysticks are how tests stand in for a player's pad.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "sil/sil.h"
#include "sil/silheadless.h"

class SILDeviceSource;

class SILImpGameController : public SILGameController {
 public:
  // The source may stand in for SDL's controllers (recordings and replays).
  SILImpGameController(SILGameControllerListener* listener, SILDeviceSource& source);
  ~SILImpGameController() override;
  SILImpGameController(const SILImpGameController&) = delete;
  SILImpGameController& operator=(const SILImpGameController&) = delete;

  bool isConnected() const override { return mReading.connected; }
  std::int32_t connectionID() const override { return mReading.connectionID; }
  std::string name() const override { return mReading.name; }
  bool isButtonDown(std::int32_t button) const override;
  float axis(std::int32_t axis) const override;

  // Follows the controllers plugged in and out, reads the player's, then tells the listener.
  void update(bool hasFocus);

 private:
  void disconnect();
  void connectFirst();
  // What SDL's controller answers now.
  void readSDL(bool hasFocus, SILControllerReading& reading);

  SILGameControllerListener* mListener;
  SILDeviceSource& mSource;
  SILControllerReading mReading;
  SDL_GameController* mController = nullptr;
  std::int32_t mConnectionID = -1;
  std::string mName;
  // As the reading says, in SIL's terms.
  bool mButtons[MAX_BUTTON] = {};
  float mAxes[MAX_AXIS] = {};
};
