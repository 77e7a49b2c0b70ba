// The device source of the headless back end.
#pragma once

#include <cstdint>

#include "sil/silheadless.h"
#include "silimp.h"

class SILHeadlessSource : public SILDeviceSource {
 public:
  static constexpr int KEY_STATE_COUNT = 512;

  bool hasInputFocus() override;
  const std::uint8_t* keyboardState(int* count) override;
  std::uint32_t relativeMouseState(int* dx, int* dy) override;
  void setRelativeMouseMode(bool enabled) override;
  void readController(const std::function<void(SILControllerReading&)>& readSDL,
                      SILControllerReading& reading) override;

 private:
  std::uint8_t mKeys[KEY_STATE_COUNT] = {};
};

// The source comes first so that it exists before the library that reads it.
struct SILHeadlessSourceHolder {
  SILHeadlessSource headlessSource;
};

class SILHeadless : private SILHeadlessSourceHolder, public SILImp {
 public:
  explicit SILHeadless(void* windowHandle) : SILImp(windowHandle, &headlessSource) {}
};
