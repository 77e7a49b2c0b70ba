// Textures: the picture, its device copy and the texels that live on the device alone.
#include "egltextures.h"

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "dbg/dbg.h"
#include "eglcore.h"

DBG_SOURCE("egl");

void EGLTextureImp::setImage(const EGLImage& image) {
  DBG_ASSERT(isChanging());
  mImage = image;
  mTexelsOnDevice = false;
  mImageIsDeviceCopy = false;
  mColumnCount = mImage.columnCount();
  mRowCount = mImage.rowCount();
}

const EGLImage& EGLTextureImp::image() const {
  if (mTexelsOnDevice) bringTexelsBack();
  return mImage;
}

void EGLTextureImp::handTexelsToDevice() {
  mImageIsDeviceCopy = false;
  if (!mCore.backEnd().givesTexelsBack() || (std::endian::native != std::endian::little)) return;
  mImage = EGLImage();
  mTexelsOnDevice = true;
}

void EGLTextureImp::bringTexelsBack() const {
  DBG_ASSERT(mTexelsOnDevice && d3D8TextureIsOpen());
  EGLImage image;
  image.resize(mColumnCount, mRowCount);
  if (0 < mColumnCount && 0 < mRowCount) {
    mCore.backEnd().readTexture(mDeviceTexture, mColumnCount, mRowCount,
                                reinterpret_cast<std::uint8_t*>(&image.texel(0, 0)));
  }
  mImage = std::move(image);
  mTexelsOnDevice = false;
  mImageIsDeviceCopy = true;
}

void EGLTextureImp::forgetTexels() {
  mTexelsOnDevice = false;
}

EGLVector EGLTextureImp::adress(std::int32_t column, std::int32_t row) const {
  return EGLVector{adressU(column), adressV(row)};
}

float EGLTextureImp::adressU(std::int32_t column) const {
  return static_cast<float>((column + 0.5) / mColumnCount);
}

float EGLTextureImp::adressV(std::int32_t row) const {
  return static_cast<float>((row + 0.5) / mRowCount);
}

void EGLTextureImp::openResource(const EGLKey* resourceKey) {
  DBG_ASSERT(invariant());
  DBG_ASSERT(!d3D8TextureIsOpen());
  DBG_ASSERT(!isChanging());
  DBG_ASSERT(isResourceKey(resourceKey));
  createDeviceTexture();
}

void EGLTextureImp::createDeviceTexture() {
  const std::int32_t width = mImage.columnCount();
  const std::int32_t height = mImage.rowCount();
  DBG_ASSERT("Valid texture size." && isValidTextureSize(width, height));
  DBG_ASSERT("Square texture." && (width == height));
  mDeviceTexture = mCore.backEnd().createTexture(width, height);
  mDeviceWidth = width;
  mDeviceHeight = height;
}

void EGLTextureImp::applyChange(const EGLKey*) {
  if (mTexelsOnDevice) bringTexelsBack();
  DBG_ASSERT(d3D8TextureIsOpen());
  DBG_ASSERT(!isChanging());
  // A new image of another size needs a device texture of that size: writing it into the old
  // one would run past its texels.
  if ((mImage.columnCount() != mDeviceWidth) || (mImage.rowCount() != mDeviceHeight)) {
    mCore.backEnd().releaseTexture(mDeviceTexture);
    mDeviceTexture = 0;
    createDeviceTexture();
  }
  const std::vector<EGLColor>& texels = mImage.texels();
  if constexpr (std::endian::native == std::endian::little) {
    // A colour is its 0xAARRGGBB value, which a little-endian machine keeps as the bytes B, G, R,
    // A: the texels already are what the back end takes, and a picture of several MiB needs no
    // second copy on its way to the device.
    static_assert(sizeof(EGLColor) == 4);
    mCore.backEnd().uploadTexture(mDeviceTexture, mDeviceWidth, mDeviceHeight,
                                  reinterpret_cast<const std::uint8_t*>(texels.data()));
  } else {
    std::vector<std::uint8_t> bytes(texels.size() * 4);
    for (std::size_t i = 0; i < texels.size(); ++i) {
      bytes[4 * i + 0] = static_cast<std::uint8_t>(texels[i].blue());
      bytes[4 * i + 1] = static_cast<std::uint8_t>(texels[i].green());
      bytes[4 * i + 2] = static_cast<std::uint8_t>(texels[i].red());
      bytes[4 * i + 3] = static_cast<std::uint8_t>(texels[i].alpha());
    }
    mCore.backEnd().uploadTexture(mDeviceTexture, mDeviceWidth, mDeviceHeight, bytes.data());
  }
  handTexelsToDevice();
}

void EGLTextureImp::closeResource(const EGLKey*) {
  DBG_ASSERT(!isChanging());
  // The device closes but the texture stays: its picture must outlive the device copy.
  if (mTexelsOnDevice) bringTexelsBack();
  mImageIsDeviceCopy = false;
  if (d3D8TextureIsOpen()) mCore.backEnd().releaseTexture(mDeviceTexture);
  mDeviceTexture = 0;
  mDeviceWidth = 0;
  mDeviceHeight = 0;
}

void EGLTextureImp::switchOn(const EGLKey*) {
  // Texels read back only to be looked at (the font sheet is measured once) go again once the
  // texture draws: the device still holds the same picture.
  if (mImageIsDeviceCopy) handTexelsToDevice();
  mCore.backEnd().setTexture(mDeviceTexture);
}
void EGLTextureImp::switchOff(const EGLKey*) {
  mCore.backEnd().setTexture(0);
}

void EGLTextureImp::checkDestroyable() const {
  DBG_ASSERT(invariant());
  DBG_ASSERT(!d3D8TextureIsOpen());
  DBG_ASSERT(!isChanging());
}

void EGLNullTexture::setImage(const EGLImage&) {
  DBG_ERROR("Null texture has no image.");
}
const EGLImage& EGLNullTexture::image() const {
  DBG_ERROR("Null texture has no image.");
}
std::int32_t EGLNullTexture::columnCount() const {
  DBG_ERROR("Null texture has no image.");
}
std::int32_t EGLNullTexture::rowCount() const {
  DBG_ERROR("Null texture has no image.");
}
EGLVector EGLNullTexture::adress(std::int32_t, std::int32_t) const {
  DBG_ERROR("Null texture can not be adressed.");
}
float EGLNullTexture::adressU(std::int32_t) const {
  DBG_ERROR("Null texture can not be adressed.");
}
float EGLNullTexture::adressV(std::int32_t) const {
  DBG_ERROR("Null texture can not be adressed.");
}
void EGLNullTexture::switchOn(const EGLKey*) {
  mCore.backEnd().setTexture(0);
}
void EGLNullTexture::switchOff(const EGLKey*) {
  mCore.backEnd().setTexture(0);
}
