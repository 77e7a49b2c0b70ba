// The device source of the recording back end: SDL's, with every answer kept.
#pragma once

#include <cstdint>
#include <memory>

#include "sil/silrecording.h"
#include "silimp.h"

class SILRecordingSource : public SILDeviceSource {
 public:
  explicit SILRecordingSource(void* windowHandle) : mSDL(newSDLDeviceSource(windowHandle)) {}

  bool hasInputFocus() override;
  const std::uint8_t* keyboardState(int* count) override;
  std::uint32_t relativeMouseState(int* dx, int* dy) override;
  void setRelativeMouseMode(bool enabled) override { mSDL->setRelativeMouseMode(enabled); }
  void readController(const std::function<void(SILControllerReading&)>& readSDL,
                      SILControllerReading& reading) override;

 private:
  std::unique_ptr<SILDeviceSource> mSDL;
};

// The source comes first so that it exists before the library that reads it.
struct SILRecordingSourceHolder {
  explicit SILRecordingSourceHolder(void* windowHandle) : recordingSource(windowHandle) {}
  SILRecordingSource recordingSource;
};

class SILRecording : private SILRecordingSourceHolder, public SILImp {
 public:
  explicit SILRecording(void* windowHandle)
      : SILRecordingSourceHolder(windowHandle), SILImp(windowHandle, &recordingSource) {}
};
