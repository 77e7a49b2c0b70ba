// The textures as the EGL implements them: a picture and the device's copy of it, and the null
// texture that leaves models in their vertex colours. Each reaches the device through the core
// that made it.
//
// The predicate d3D8TextureIsOpen keeps the name the game's failure reports have always used for
// "the device copy exists", whatever the back end.
#pragma once

#include <cstdint>
#include <utility>

#include "egl/egl.h"
#include "egl/egldevicetypes.h"

class EGLCore;

class EGLTextureImp final : public EGLTexture {
 public:
  EGLTextureImp(EGLCore& core, EGLImage&& image)
      : mCore(core), mImage(std::move(image)), mColumnCount(mImage.columnCount()), mRowCount(mImage.rowCount()) {}
  void setImage(const EGLImage& image) override;
  EGLVector adress(std::int32_t column, std::int32_t row) const override;
  const EGLImage& image() const override;
  std::int32_t columnCount() const override { return mColumnCount; }
  std::int32_t rowCount() const override { return mRowCount; }
  float adressU(std::int32_t column) const override;
  float adressV(std::int32_t row) const override;

  void applyChange(const EGLKey* changeKey) override;
  void switchOn(const EGLKey* switchKey) override;
  void switchOff(const EGLKey* switchKey) override;
  void openResource(const EGLKey* resourceKey) override;
  void closeResource(const EGLKey* resourceKey) override;
  bool invariant() const override { return isValid() && mImage.invariant(); }

  bool d3D8TextureIsOpen() const { return 0 != mDeviceTexture; }
  void checkDestroyable() const;
  // The texture is being closed for good: texels the device holds need not come back.
  void forgetTexels();

 private:
  void createDeviceTexture();
  // Where the back end gives texels back, the picture lives on the device alone once uploaded:
  // the pictures are the game's largest data, and a second copy of each would only add to the
  // game's memory. They come back when asked for, or before the device copy goes away.
  void handTexelsToDevice();
  void bringTexelsBack() const;

  EGLCore& mCore;
  mutable EGLImage mImage;  // empty while the texels are on the device alone
  mutable bool mTexelsOnDevice = false;
  mutable bool mImageIsDeviceCopy = false;  // mImage was read back from the device, unchanged since
  std::int32_t mColumnCount;  // the picture's size, whether its texels are here or on the device
  std::int32_t mRowCount;
  EGLHandle mDeviceTexture = 0;
  std::int32_t mDeviceWidth = 0;
  std::int32_t mDeviceHeight = 0;
};

// Nothing to upload and nothing to address; switching it on or off unbinds the texture, so
// models show their vertex colours unchanged.
class EGLNullTexture final : public EGLTexture {
 public:
  explicit EGLNullTexture(EGLCore& core) : mCore(core) {}
  void setImage(const EGLImage& image) override;
  EGLVector adress(std::int32_t column, std::int32_t row) const override;
  const EGLImage& image() const override;
  std::int32_t columnCount() const override;
  std::int32_t rowCount() const override;
  float adressU(std::int32_t column) const override;
  float adressV(std::int32_t row) const override;
  void switchOn(const EGLKey* switchKey) override;
  void switchOff(const EGLKey* switchKey) override;

 private:
  EGLCore& mCore;
};
