// The EGL's core, shared by every back end: the EGL itself, its device descriptions and the kinds
// (interpretations, shadings, blenders) it owns.
//
// The predicate d3DDeviceIsOpen keeps the name the game's failure reports have always used for
// "the device copy exists", whatever the back end.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "egl/egl.h"
#include "eglbackend.h"
#include "eglmodels.h"
#include "eglstreams.h"
#include "egltextures.h"

class EGLCore;

// The EGL's own interpretations, shadings and blenders: each is a kind, and switching it on sets
// the matching device state.
template <typename Part>
class EGLKindImp final : public Part {
 public:
  EGLKindImp(EGLCore& core, std::int32_t kind) : mCore(core), mKind(kind) {}
  std::int32_t kind() const override { return mKind; }
  void switchOn(const EGLKey* switchKey) override;

 private:
  EGLCore& mCore;
  std::int32_t mKind;
};

using EGLInterpretationImp = EGLKindImp<EGLInterpretation>;
using EGLShadingImp = EGLKindImp<EGLShading>;
using EGLBlenderImp = EGLKindImp<EGLBlender>;
template <>
void EGLInterpretationImp::switchOn(const EGLKey* switchKey);
template <>
void EGLShadingImp::switchOn(const EGLKey* switchKey);
template <>
void EGLBlenderImp::switchOn(const EGLKey* switchKey);

// The back-buffer layouts a description can ask for.
enum class EGLBackBufferFormat { X8R8G8B8, A8R8G8B8 };

class EGLDeviceImp final : public EGLDevice {
 public:
  EGLDeviceImp(EGLCore& core, std::int32_t adapter, std::string adapterName, EGLDisplayMode mode,
               EGLBackBufferFormat backBufferFormat, bool windowed);
  std::int32_t format() const override;
  std::int32_t height() const override { return mMode.height; }
  bool isDefaultAdapter() const override { return 0 == mAdapter; }
  void retire() { invalidate(); }
  std::string name() const override { return mAdapterName; }
  std::int32_t rate() const override { return mMode.rate; }
  std::int32_t target() const override;
  std::int32_t type() const override;
  std::int32_t width() const override { return mMode.width; }
  // Creates and releases the device.
  void switchOn(const EGLKey* switchKey) override;
  void switchOff(const EGLKey* switchKey) override;

 private:
  EGLCore& mCore;
  std::int32_t mAdapter;
  std::string mAdapterName;
  EGLDisplayMode mMode;
  EGLBackBufferFormat mBackBufferFormat;
  bool mWindowed;
};

class EGLCore final : public EGL {
 public:
  EGLCore(std::unique_ptr<EGLBackEnd> backEnd, void* windowHandle);
  ~EGLCore() override;

  void beginChange(EGLModel* model) override;
  void beginChange(EGLSpace* space) override;
  void beginChange(EGLTransform* transform) override;
  void beginChange(EGLTexture* texture) override;
  void beginChange(EGLStream* stream) override;
  void beginScene(EGLSpace* space) override;
  void clear(EGLColor color) override;
  void closeModel(EGLModel* model) override;
  void closeSpace(EGLSpace* space) override;
  void closeTransform(EGLTransform* transform) override;
  void closeTexture(EGLTexture* texture) override;
  void closeStream(EGLStream* stream) override;
  void close() override;
  void draw(EGLModel* model) override;
  void endChange(EGLModel* model) override;
  void endChange(EGLSpace* space) override;
  void endChange(EGLTransform* transform) override;
  void endChange(EGLTexture* texture) override;
  void endChange(EGLStream* stream) override;
  void endScene() override;
  void open(EGLDevice* device) override;
  EGLStream* openStream(std::int32_t format, std::int32_t vertexCount, std::int32_t indexCount) override;
  EGLTexture* openTexture(const EGLImage& image) override;
  EGLTexture* openTexture(EGLImage&& image) override;
  EGLTransform* openTransform() override;
  EGLSpace* openSpace(float left, float right, float bottom, float top) override;
  EGLModel* openModel(EGLStream* stream, EGLRange range, EGLInterpretation* interpretation,
                      EGLShading* shading, EGLBlender* blender, EGLTexture* texture) override;
  void popTransform() override;
  void pushTransform(EGLTransform* transform) override;
  std::int32_t present() override;
  EGLBlender* blender(std::int32_t kind) override;
  EGLDevice* device() override { return mDevice; }
  EGLDevice* device(std::int32_t index) override;
  std::int32_t deviceCount() override { return static_cast<std::int32_t>(mOpenDevices.size()); }
  EGLInterpretation* interpretation(std::int32_t kind) override;
  EGLTexture* nullTexture() override { return mNullTexture.get(); }
  std::vector<EGLStream*> streams() override { return mOpenStreams; }
  std::vector<EGLTexture*> textures() override { return mOpenTextures; }
  std::vector<EGLTransform*> transforms() override { return mOpenTransforms; }
  std::vector<EGLSpace*> spaces() override { return mOpenSpaces; }
  std::vector<EGLModel*> models() override { return mOpenModels; }
  EGLShading* shading(std::int32_t kind) override;
  std::int32_t state() override;
  bool invariant() const override;
  // Destruction is only for a closed EGL.
  void checkDestroyable() const;

  // For the objects.
  EGLBackEnd& backEnd() { return *mBackEnd; }
  bool d3DDeviceIsOpen() const { return mDeviceIsOpen; }
  void openDeviceOnBackEnd(const EGLDeviceSettings& settings);
  void closeDeviceOnBackEnd();
  void pushMatrix(const EGLMatrix& matrix);
  void popMatrix();
  const EGLMatrix& matrixStackTop() const { return mMatrixStack.back(); }
  std::size_t matrixStackDepth() const { return mMatrixStack.size(); }
  void setProjection(const EGLMatrix& projection);
  void setPrimitiveType(std::int32_t primitiveType) { mPrimitiveType = primitiveType; }
  std::int32_t primitiveType() const { return mPrimitiveType; }
  // Sends a draw call with the view transform set to the stack top.
  void drawOnBackEnd(bool indexed, std::int32_t first, std::int32_t vertexCount, std::int32_t count);

 private:
  bool isOpen(const EGLDevice* device) const;
  void enumerateDevices();
  void destroyDevices();
  template <typename Object>
  void adopt(Object* object, std::vector<Object*>& list);
  template <typename Object>
  void forget(Object* object, std::vector<Object*>& list);

  // Back end.
  std::unique_ptr<EGLBackEnd> mBackEnd;
  std::vector<EGLMatrix> mMatrixStack;
  std::int32_t mPrimitiveType = 0;
  [[maybe_unused]] void* mWindowHandle;  // the back end holds the window it draws into
  bool mDeviceIsOpen = false;
  EGLMatrix mProjection;

  EGLKey mChangeKey;
  EGLKey mResourceKey;
  EGLKey mSwitchKey;

  std::array<std::unique_ptr<EGLInterpretationImp>, 6> mInterpretations;
  std::array<std::unique_ptr<EGLShadingImp>, 2> mShadings;
  std::array<std::unique_ptr<EGLBlenderImp>, 3> mBlenders;
  std::unique_ptr<EGLNullTexture> mNullTexture;

  std::vector<EGLStream*> mOpenStreams;
  std::vector<EGLTexture*> mOpenTextures;
  std::vector<std::unique_ptr<EGLDeviceImp>> mOpenDevices;
  // Descriptions from before the last close stay allocated (and invalid) until the EGL goes, so
  // a stale one can never share its address with a current one and slip past isOpen(device).
  std::vector<std::unique_ptr<EGLDeviceImp>> mRetiredDevices;
  std::vector<EGLTransform*> mOpenTransforms;
  std::vector<EGLSpace*> mOpenSpaces;
  std::vector<EGLModel*> mOpenModels;

  EGLDevice* mDevice = nullptr;
  EGLCurrentParts mCurrent;
  std::int32_t mSceneDepth = 0;
  std::int32_t mState = CLOSED;
};

// Back ends, made by openEGL.
std::unique_ptr<EGLBackEnd> makeOpenGLBackEnd(void* windowHandle);
std::unique_ptr<EGLBackEnd> makeHeadlessBackEnd();
