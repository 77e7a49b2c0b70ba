// A model and its parts as the EGL implements them. Each part reaches the device through the
// core that made it.
//
// The predicates d3D8TextureIsOpen and d3D8IndexBufferIsOpen keep the names the game's failure
// reports have always used for "the device copy exists", whatever the back end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

class EGLVertexStream final : public EGLStream {
 public:
  EGLVertexStream(EGLCore& core, std::int32_t format, std::int32_t vertexCount);
  void setAdresses(std::int32_t first, EGLRange range, const std::vector<EGLVector>& adresses) override;
  void setColors(std::int32_t first, EGLRange range, const std::vector<EGLColor>& colors) override;
  void setIndices(std::int32_t first, EGLRange range, const std::vector<std::int32_t>& indices) override;
  void setPositions(std::int32_t first, EGLRange range, const std::vector<EGLVector>& positions) override;
  void adresses(EGLRange range, std::vector<EGLVector>& out) const override;
  void colors(EGLRange range, std::vector<EGLColor>& out) const override;
  std::int32_t indexCount() const override { return 0; }
  void indices(EGLRange range, std::vector<std::int32_t>& out) const override;
  bool isIndexed() const override { return false; }
  void positions(EGLRange range, std::vector<EGLVector>& out) const override;
  void draw(EGLRange range) override;
  std::int32_t vertexCount() const override { return mVertexCount; }
  std::int32_t format() const override { return mFormat; }

  void applyChange(const EGLKey* changeKey) override;
  void switchOn(const EGLKey* switchKey) override;
  void switchOff(const EGLKey* switchKey) override;
  void openResource(const EGLKey* resourceKey) override;
  void closeResource(const EGLKey* resourceKey) override;
  EGLVertexStream* clone() const override;

  bool vertexBufferIsOpen() const { return 0 != mVertexBuffer; }

 private:
  std::size_t wordsPerVertex() const;
  std::uint32_t& word(std::int32_t vertex, std::size_t offset);
  std::uint32_t word(std::int32_t vertex, std::size_t offset) const;
  void checkVertices(EGLRange vertices) const;

  EGLCore& mCore;
  std::int32_t mFormat;
  std::int32_t mVertexCount;
  std::vector<std::uint32_t> mWords;
  EGLHandle mVertexBuffer = 0;
};

// A plain stream of the same format inside, driven with this stream as its key, plus 16-bit
// indices into it.
class EGLIndexedStream final : public EGLStream, public EGLKey {
 public:
  EGLIndexedStream(EGLCore& core, std::int32_t format, std::int32_t vertexCount, std::int32_t indexCount);
  void setAdresses(std::int32_t first, EGLRange range, const std::vector<EGLVector>& adresses) override;
  void setColors(std::int32_t first, EGLRange range, const std::vector<EGLColor>& colors) override;
  void setIndices(std::int32_t first, EGLRange range, const std::vector<std::int32_t>& indices) override;
  void setPositions(std::int32_t first, EGLRange range, const std::vector<EGLVector>& positions) override;
  void adresses(EGLRange range, std::vector<EGLVector>& out) const override;
  void colors(EGLRange range, std::vector<EGLColor>& out) const override;
  std::int32_t indexCount() const override { return static_cast<std::int32_t>(mIndices.size()); }
  void indices(EGLRange range, std::vector<std::int32_t>& out) const override;
  bool isIndexed() const override { return true; }
  void positions(EGLRange range, std::vector<EGLVector>& out) const override;
  void draw(EGLRange range) override;
  std::int32_t vertexCount() const override { return mVertices->vertexCount(); }
  std::int32_t format() const override { return mVertices->format(); }

  void beginChange(const EGLKey* changeKey) override;
  void endChange(const EGLKey* changeKey) override;
  void applyChange(const EGLKey* changeKey) override;
  void switchOn(const EGLKey* switchKey) override;
  void switchOff(const EGLKey* switchKey) override;
  void openResource(const EGLKey* resourceKey) override;
  void closeResource(const EGLKey* resourceKey) override;
  EGLObject* clone() const override;

  bool d3D8IndexBufferIsOpen() const { return 0 != mIndexBuffer; }
  void checkDestroyable() const;

 private:
  EGLCore& mCore;
  std::unique_ptr<EGLVertexStream> mVertices;
  std::vector<std::uint16_t> mIndices;
  EGLHandle mIndexBuffer = 0;
};

class EGLTransformImp final : public EGLTransform {
 public:
  explicit EGLTransformImp(EGLCore& core) : mCore(core), mMatrix(EGLMatrix::identity()) {}
  void setIdentity() override { mMatrix = EGLMatrix::identity(); }
  void setRotation(float angle) override { mMatrix = EGLMatrix::rotationZ(angle); }
  void setScaling(EGLVector scaling) override { mMatrix = EGLMatrix::scaling(scaling.x, scaling.y, 1.0f); }
  void setTranslation(EGLVector translation) override {
    mMatrix = EGLMatrix::translation(translation.x, translation.y, 0.0f);
  }
  const EGLMatrix& matrix() const override { return mMatrix; }
  void switchOn(const EGLKey* switchKey) override;
  void switchOff(const EGLKey* switchKey) override;

 private:
  EGLCore& mCore;
  EGLMatrix mMatrix;
};

class EGLSpaceImp final : public EGLSpace {
 public:
  EGLSpaceImp(EGLCore& core, float left, float right, float bottom, float top);
  void setBounds(float left, float right, float bottom, float top) override;
  EGLVector unproject(EGLVector picturePoint) const override;
  float right() const override { return mRight; }
  float left() const override { return mLeft; }
  float top() const override { return mTop; }
  float bottom() const override { return mBottom; }
  const EGLMatrix& projection() const override { return mProjection; }
  void switchOn(const EGLKey* switchKey) override;

 private:
  EGLCore& mCore;
  float mLeft, mRight, mBottom, mTop;
  EGLMatrix mProjection;
};

class EGLModelImp final : public EGLModel {
 public:
  EGLModelImp(EGLStream* stream, EGLRange range, EGLInterpretation* interpretation, EGLShading* shading,
              EGLBlender* blender, EGLTexture* texture);
  ~EGLModelImp() override;
  void activate(const EGLKey* switchKey, EGLCurrentParts& current) override;
  void setBlender(EGLBlender* blender) override { replace(mBlender, blender); }
  void setInterpretation(EGLInterpretation* interpretation) override {
    replace(mInterpretation, interpretation);
  }
  void setRange(EGLRange range) override { mRange = range; }
  void setShading(EGLShading* shading) override { replace(mShading, shading); }
  void setStream(EGLStream* stream) override { replace(mStream, stream); }
  void setTexture(EGLTexture* texture) override { replace(mTexture, texture); }
  EGLBlender* blender() const override { return mBlender; }
  void draw() override;
  EGLInterpretation* interpretation() const override { return mInterpretation; }
  EGLRange range() const override { return mRange; }
  EGLShading* shading() const override { return mShading; }
  EGLStream* stream() const override { return mStream; }
  EGLTexture* texture() const override { return mTexture; }
  void switchOn(const EGLKey* switchKey) override;
  void switchOff(const EGLKey* switchKey) override;
  bool invariant() const override;

 private:
  template <typename Part>
  void replace(Part*& part, Part* replacement);

  EGLStream* mStream = nullptr;
  EGLRange mRange;
  EGLInterpretation* mInterpretation = nullptr;
  EGLShading* mShading = nullptr;
  EGLBlender* mBlender = nullptr;
  EGLTexture* mTexture = nullptr;
};
