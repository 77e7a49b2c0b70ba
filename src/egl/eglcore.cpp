// The core: the EGL itself (device, scenes, the transform stack, the current states), the
// device descriptions it enumerates and the kinds whose switching sets device states.
#include "eglcore.h"

#include <algorithm>

#include "dbg/dbg.h"

DBG_SOURCE("egl");

// ---------------------------------------------------------------------------------------------
// Interpretations, shadings, blenders

template <>
void EGLInterpretationImp::switchOn(const EGLKey*) {
  // Only kinds inside the range the constructor fills are accepted. The kind is stored on the
  // core, and each later drawOnBackEnd puts it into its draw call.
  if ((mKind < POINT_LIST) || (TRIANGLE_FAN < mKind)) DBG_ERROR("Unknown primitive type.");
  mCore.setPrimitiveType(mKind);
}

template <>
void EGLShadingImp::switchOn(const EGLKey*) {
  switch (mKind) {
    case FLAT_SHADING:
    case GOURAUD_SHADING:
      // Shade modes pass straight through: the back end gets the same kind number the shading was
      // made with.
      mCore.backEnd().setShadeMode(mKind);
      break;
    default:
      // "Unknoen" is how this report has always read; kept on purpose, do not correct it.
      DBG_ERROR("Unknoen shade mode.");
  }
}

template <>
void EGLBlenderImp::switchOn(const EGLKey*) {
  // Opaque turns blending off (one, zero keeps the source colour). Alpha mixes source over
  // destination by source alpha. Additive adds the source, weighted by its alpha, to what is
  // already there.
  switch (mKind) {
    case OPAQUE_BLENDING:
      mCore.backEnd().setBlending(false, EGLBlendFactor::ONE, EGLBlendFactor::ZERO);
      break;
    case ALPHA_BLENDING:
      mCore.backEnd().setBlending(true, EGLBlendFactor::SRC_ALPHA, EGLBlendFactor::INV_SRC_ALPHA);
      break;
    case ADDITIVE_BLENDING:
      mCore.backEnd().setBlending(true, EGLBlendFactor::SRC_ALPHA, EGLBlendFactor::ONE);
      break;
    default:
      DBG_ERROR("Unknown blending method.");
  }
}

// ---------------------------------------------------------------------------------------------
// Device descriptions

EGLDeviceImp::EGLDeviceImp(EGLCore& core, std::int32_t adapter, std::string adapterName, EGLDisplayMode mode,
                           EGLBackBufferFormat backBufferFormat, bool windowed)
    : mCore(core),
      mAdapter(adapter),
      mAdapterName(std::move(adapterName)),
      mMode(mode),
      mBackBufferFormat(backBufferFormat),
      mWindowed(windowed) {}

std::int32_t EGLDeviceImp::format() const {
  switch (mBackBufferFormat) {
    case EGLBackBufferFormat::X8R8G8B8:
      return RGB_FORMAT;
    case EGLBackBufferFormat::A8R8G8B8:
      return ARGB_FORMAT;
  }
  DBG_ERROR("Unknown backbuffer format.");
}

std::int32_t EGLDeviceImp::target() const {
  return mWindowed ? WINDOW_TARGET : SCREEN_TARGET;
}

// Every back end draws with the hardware it has; there is no reference rasteriser to offer.
std::int32_t EGLDeviceImp::type() const {
  return HARDWARE_DEVICE;
}

// Turns this description's adapter, mode, windowed flag and back-buffer format into settings and
// asks the core to open the real device. The core asserts that no other device is open.
void EGLDeviceImp::switchOn(const EGLKey* switchKey) {
  DBG_ASSERT(invariant());
  DBG_ASSERT(!isChanging());
  DBG_ASSERT(isSwitchKey(switchKey));
  EGLDeviceSettings settings;
  settings.adapter = mAdapter;
  settings.width = mMode.width;
  settings.height = mMode.height;
  settings.rate = mMode.rate;
  settings.windowed = mWindowed;
  settings.format = format();
  mCore.openDeviceOnBackEnd(settings);
}

void EGLDeviceImp::switchOff(const EGLKey* switchKey) {
  DBG_ASSERT(invariant());
  DBG_ASSERT(!isChanging());
  DBG_ASSERT(isSwitchKey(switchKey));
  mCore.closeDeviceOnBackEnd();
}

// ---------------------------------------------------------------------------------------------
// The EGL

EGLCore::EGLCore(std::unique_ptr<EGLBackEnd> backEnd, void* windowHandle)
    : mBackEnd(std::move(backEnd)), mWindowHandle(windowHandle), mProjection(EGLMatrix::identity()) {
  // The stack starts with one identity at the bottom. popMatrix asserts it never goes below that,
  // so matrixStackTop always has an element.
  mMatrixStack.push_back(EGLMatrix::identity());
  // Builds one object per kind and stores it at slot kind minus one; blender, interpretation and
  // shading later look it up the same way. Each gets the core's three keys and the core as holder,
  // like every object the core adopts.
  for (std::int32_t kind = POINT_LIST; kind <= TRIANGLE_FAN; ++kind) {
    auto& slot = mInterpretations[static_cast<std::size_t>(kind - 1)];
    slot = std::make_unique<EGLInterpretationImp>(*this, kind);
    slot->setKeys(&mChangeKey, &mResourceKey, &mSwitchKey);
    slot->addHolder(this);
  }
  for (std::int32_t kind = FLAT_SHADING; kind <= GOURAUD_SHADING; ++kind) {
    auto& slot = mShadings[static_cast<std::size_t>(kind - 1)];
    slot = std::make_unique<EGLShadingImp>(*this, kind);
    slot->setKeys(&mChangeKey, &mResourceKey, &mSwitchKey);
    slot->addHolder(this);
  }
  for (std::int32_t kind = OPAQUE_BLENDING; kind <= ADDITIVE_BLENDING; ++kind) {
    auto& slot = mBlenders[static_cast<std::size_t>(kind - 1)];
    slot = std::make_unique<EGLBlenderImp>(*this, kind);
    slot->setKeys(&mChangeKey, &mResourceKey, &mSwitchKey);
    slot->addHolder(this);
  }
  // The null texture is keyed and held like the kinds but is not in mOpenTextures, so open, close
  // and the destructor's loops never open, close or delete a resource for it.
  mNullTexture = std::make_unique<EGLNullTexture>(*this);
  mNullTexture->setKeys(&mChangeKey, &mResourceKey, &mSwitchKey);
  mNullTexture->addHolder(this);
  // Descriptions exist from construction on, so device(index) can be asked before any device is
  // open.
  enumerateDevices();
  DBG_ASSERT(invariant());
}

// Objects their owners did not close cannot be reached any more once the EGL is gone (every
// operation on them goes through it), so they go with it rather than leak.
EGLCore::~EGLCore() {
  // Models are deleted before the spaces, transforms, textures and streams they may refer to.
  // Descriptions are retired last.
  for (EGLModel* model : mOpenModels) delete model;
  for (EGLSpace* space : mOpenSpaces) delete space;
  for (EGLTransform* transform : mOpenTransforms) delete transform;
  for (EGLTexture* texture : mOpenTextures) delete texture;
  for (EGLStream* stream : mOpenStreams) delete stream;
  destroyDevices();
}

// Holds while the state lies between CLOSED and DRAWING and the scene depth is not negative.
// endScene's assertion keeps the depth from dropping below zero.
bool EGLCore::invariant() const {
  return (CLOSED <= mState) && (mState <= DRAWING) && (0 <= mSceneDepth);
}

// For each adapter, in the back end's order, this adds two windowed descriptions on the desktop
// mode, then two fullscreen ones per listed mode, one per back-buffer format. Example: one adapter
// with three modes gives 2 + 3 × 2 = 8 descriptions, indexes 0 to 7. device(index) is the position
// in this list.
void EGLCore::enumerateDevices() {
  const std::vector<EGLAdapter> adapters = mBackEnd->adapters();
  const std::size_t adapterCount = adapters.size();
  // A back end with no adapter would leave no description to open.
  DBG_ASSERT(0 < adapterCount);
  auto add = [this](std::int32_t adapter, const std::string& name, EGLDisplayMode mode,
                    EGLBackBufferFormat format, bool windowed) {
    auto description = std::make_unique<EGLDeviceImp>(*this, adapter, name, mode, format, windowed);
    description->setKeys(&mChangeKey, &mResourceKey, &mSwitchKey);
    description->addHolder(this);
    mOpenDevices.push_back(std::move(description));
  };
  for (std::size_t ordinal = 0; ordinal < adapterCount; ++ordinal) {
    const EGLAdapter& adapter = adapters[ordinal];
    // The adapter index is the ordinal in the back end's list; isDefaultAdapter treats index zero
    // as the default.
    const auto index = static_cast<std::int32_t>(ordinal);
    for (EGLBackBufferFormat format : {EGLBackBufferFormat::X8R8G8B8, EGLBackBufferFormat::A8R8G8B8}) {
      add(index, adapter.name, adapter.desktop, format, true);
    }
    for (const EGLDisplayMode& mode : adapter.modes) {
      for (EGLBackBufferFormat format : {EGLBackBufferFormat::X8R8G8B8, EGLBackBufferFormat::A8R8G8B8}) {
        add(index, adapter.name, mode, format, false);
      }
    }
  }
}

// Drops the core's hold, invalidates each description and moves its ownership to the retired list.
// The loop empties each unique_ptr, so the clear only removes the emptied slots.
void EGLCore::destroyDevices() {
  for (auto& description : mOpenDevices) {
    description->removeHolder(this);
    description->retire();
    mRetiredDevices.push_back(std::move(description));
  }
  mOpenDevices.clear();
}

// Compares addresses with current descriptions only, so a retired description never matches.
bool EGLCore::isOpen(const EGLDevice* device) const {
  return std::any_of(mOpenDevices.begin(), mOpenDevices.end(),
                     [device](const std::unique_ptr<EGLDeviceImp>& entry) { return entry.get() == device; });
}

// mDeviceIsOpen follows the back end's device, not mState. It is set inside open's switchOn,
// before mState leaves CLOSED. Scene, clear, draw, present and matrix calls assert it.
void EGLCore::openDeviceOnBackEnd(const EGLDeviceSettings& settings) {
  DBG_ASSERT(!d3DDeviceIsOpen());
  mBackEnd->openDevice(settings);
  mDeviceIsOpen = true;
}

void EGLCore::closeDeviceOnBackEnd() {
  DBG_ASSERT(d3DDeviceIsOpen());
  mBackEnd->closeDevice();
  mDeviceIsOpen = false;
}

// The lists filled here are what open, close, the destructor and the listing getters walk. An
// object that is not in its list gets no device copy on open.
template <typename Object>
void EGLCore::adopt(Object* object, std::vector<Object*>& list) {
  object->addHolder(this);
  object->setKeys(&mChangeKey, &mResourceKey, &mSwitchKey);
  list.push_back(object);
}

// Closing something that is not open (twice, or another EGL's) would delete it twice.
template <typename Object>
void EGLCore::forget(Object* object, std::vector<Object*>& list) {
  // Linear search. Each object is in its list once, because adopt only takes newly created
  // objects.
  auto objectIterator = std::find(list.begin(), list.end(), object);
  DBG_ASSERT("Object is open on this EGL." && (list.end() != objectIterator));
  list.erase(objectIterator);
  object->removeHolder(this);
}

void EGLCore::beginChange(EGLModel* model) {
  model->beginChange(&mChangeKey);
}
void EGLCore::beginChange(EGLSpace* space) {
  space->beginChange(&mChangeKey);
}
void EGLCore::beginChange(EGLTransform* transform) {
  transform->beginChange(&mChangeKey);
}
void EGLCore::beginChange(EGLTexture* texture) {
  texture->beginChange(&mChangeKey);
}
void EGLCore::beginChange(EGLStream* stream) {
  stream->beginChange(&mChangeKey);
}

// Models, spaces and transforms have no device copy, so ending their change only passes the change
// key on. Textures and streams also upload.
void EGLCore::endChange(EGLModel* model) {
  model->endChange(&mChangeKey);
}
void EGLCore::endChange(EGLSpace* space) {
  space->endChange(&mChangeKey);
}
void EGLCore::endChange(EGLTransform* transform) {
  transform->endChange(&mChangeKey);
}

void EGLCore::endChange(EGLTexture* texture) {
  texture->endChange(&mChangeKey);
  // The texture's picture goes to the device only when its outermost change ends and a device
  // exists. While closed, open uploads it later through applyChange.
  if (!texture->isChanging() && (CLOSED != mState)) texture->applyChange(&mChangeKey);
}

void EGLCore::endChange(EGLStream* stream) {
  stream->endChange(&mChangeKey);
  if (!stream->isChanging() && (CLOSED != mState)) stream->applyChange(&mChangeKey);
}

// Scenes, clears, draws and presents need a device to go to; without one they are a fault of
// the caller, not something to crash on inside the back end.
void EGLCore::beginScene(EGLSpace* space) {
  DBG_ASSERT(d3DDeviceIsOpen());
  DBG_ASSERT(space);
  space->switchOn(&mSwitchKey);
  mBackEnd->beginScene();
  mState = DRAWING;
  // Scenes nest: each begin adds one to the depth, and only the outermost endScene leaves DRAWING.
  ++mSceneDepth;
}

void EGLCore::endScene() {
  DBG_ASSERT(0 < mSceneDepth);
  mBackEnd->endScene();
  --mSceneDepth;
  // When the outermost scene ends, the stream and texture still current are switched off and the
  // record is reset. The next scene's first draw therefore starts from no current parts.
  if (0 == mSceneDepth) {
    mState = OPEN;
    if (mCurrent.stream) mCurrent.stream->switchOff(&mSwitchKey);
    if (mCurrent.texture) mCurrent.texture->switchOff(&mSwitchKey);
    mCurrent = EGLCurrentParts{};
  }
}

void EGLCore::clear(EGLColor color) {
  DBG_ASSERT(d3DDeviceIsOpen());
  mBackEnd->clear(color);
}

void EGLCore::draw(EGLModel* model) {
  DBG_ASSERT(DRAWING == mState);
  // Models are drawn only inside a scene. The model is activated against mCurrent, the same record
  // that endScene, closeTexture and closeStream switch parts off from.
  model->activate(&mSwitchKey, mCurrent);
  model->draw();
}

std::int32_t EGLCore::present() {
  DBG_ASSERT(d3DDeviceIsOpen());
  return mBackEnd->present();
}

// The view is set from the stack top on every draw and is also carried in the call, with the
// projection and current parts, so a back end can use either. count is the primitive count, and
// the primitive type is the one the last switched-on interpretation stored.
void EGLCore::drawOnBackEnd(bool indexed, std::int32_t first, std::int32_t vertexCount, std::int32_t count) {
  DBG_ASSERT(d3DDeviceIsOpen());
  mBackEnd->setViewTransform(mMatrixStack.back());
  EGLDrawCall call;
  call.primitiveType = mPrimitiveType;
  call.indexed = indexed;
  call.first = first;
  call.vertexCount = vertexCount;
  call.primitiveCount = count;
  call.parts = mCurrent;
  call.view = mMatrixStack.back();
  call.projection = mProjection;
  mBackEnd->draw(call);
}

void EGLCore::open(EGLDevice* device) {
  DBG_ASSERT(invariant());
  DBG_ASSERT(CLOSED == mState);
  DBG_ASSERT(isOpen(device));
  // Switching the description on creates the device. Default states and an identity view follow,
  // then every stream and texture opened while closed gets its device copy and contents. mState
  // becomes OPEN only afterwards.
  device->switchOn(&mSwitchKey);
  mBackEnd->setViewTransform(EGLMatrix::identity());
  mBackEnd->setDefaultStates();
  for (EGLStream* stream : mOpenStreams) {
    DBG_ASSERT(stream);
    stream->openResource(&mResourceKey);
    stream->applyChange(&mChangeKey);
  }
  for (EGLTexture* texture : mOpenTextures) {
    DBG_ASSERT(texture);
    texture->openResource(&mResourceKey);
    texture->applyChange(&mChangeKey);
  }
  mState = OPEN;
  mDevice = device;
  DBG_ASSERT(invariant());
}

void EGLCore::close() {
  DBG_ASSERT(invariant());
  DBG_ASSERT((OPEN == mState) || (PAUSED == mState) || (DOWN == mState));
  // Device copies are released before the device is switched off. The descriptions are then
  // rebuilt, so any EGLDevice pointer taken before this close is stale and device(index) must be
  // asked again.
  for (EGLStream* stream : mOpenStreams) stream->closeResource(&mResourceKey);
  for (EGLTexture* texture : mOpenTextures) texture->closeResource(&mResourceKey);
  if (mDevice) mDevice->switchOff(&mSwitchKey);
  destroyDevices();
  enumerateDevices();
  mDevice = nullptr;
  mState = CLOSED;
  DBG_ASSERT(invariant());
}

// While a device exists, this asks the back end on every call: LOST gives PAUSED, NOT_RESET gives
// DOWN and USABLE gives OPEN again. CLOSED and DRAWING are returned without asking.
std::int32_t EGLCore::state() {
  if ((OPEN == mState) || (PAUSED == mState) || (DOWN == mState)) {
    switch (mBackEnd->testCooperativeLevel()) {
      case EGLDeviceCondition::LOST:
        mState = PAUSED;
        break;
      case EGLDeviceCondition::NOT_RESET:
        mState = DOWN;
        break;
      case EGLDeviceCondition::USABLE:
        mState = OPEN;
        break;
    }
  }
  return mState;
}

EGLStream* EGLCore::openStream(std::int32_t format, std::int32_t vertexCount, std::int32_t indexCount) {
  DBG_ASSERT("Valid vertex count." && (0 <= vertexCount));
  if ((COLORED_VERTICES != format) && (TEXTURED_VERTICES != format)) DBG_ERROR("Unknown vertex format");
  EGLStream* stream = nullptr;
  // An index count of zero or less picks a plain vertex stream, and a positive one an indexed
  // stream. Example: (TEXTURED_VERTICES, 4, 6) gives four vertices with six indices;
  // (TEXTURED_VERTICES, 4, 0) gives a vertex stream.
  if (indexCount <= 0) {
    stream = new EGLVertexStream(*this, format, vertexCount);
  } else {
    stream = new EGLIndexedStream(*this, format, vertexCount, indexCount);
  }
  DBG_ASSERT(stream);
  adopt(stream, mOpenStreams);
  // With a device open, the new stream gets its device copy and contents at once; otherwise open
  // does it later.
  if (CLOSED != mState) {
    stream->openResource(&mResourceKey);
    stream->applyChange(&mChangeKey);
  }
  return stream;
}

EGLTexture* EGLCore::openTexture(const EGLImage& image) {
  // Copies the image and hands the copy to the moving overload, so both overloads share one path.
  return openTexture(EGLImage(image));
}

EGLTexture* EGLCore::openTexture(EGLImage&& image) {
  EGLTexture* texture = new EGLTextureImp(*this, std::move(image));
  DBG_ASSERT(texture);
  adopt(texture, mOpenTextures);
  if (CLOSED != mState) {
    texture->openResource(&mResourceKey);
    texture->applyChange(&mChangeKey);
  }
  return texture;
}

EGLTransform* EGLCore::openTransform() {
  EGLTransform* transform = new EGLTransformImp(*this);
  DBG_ASSERT(transform);
  adopt(transform, mOpenTransforms);
  return transform;
}

EGLSpace* EGLCore::openSpace(float left, float right, float bottom, float top) {
  EGLSpace* space = new EGLSpaceImp(*this, left, right, bottom, top);
  DBG_ASSERT(space);
  adopt(space, mOpenSpaces);
  return space;
}

EGLModel* EGLCore::openModel(EGLStream* stream, EGLRange range, EGLInterpretation* interpretation,
                             EGLShading* shading, EGLBlender* blender, EGLTexture* texture) {
  // A model is drawn through all five parts; one missing would only show at the first draw.
  DBG_ASSERT(stream);
  DBG_ASSERT(interpretation);
  DBG_ASSERT(shading);
  DBG_ASSERT(blender);
  DBG_ASSERT(texture);
  EGLModel* model = new EGLModelImp(stream, range, interpretation, shading, blender, texture);
  DBG_ASSERT(model);
  adopt(model, mOpenModels);
  return model;
}

// Models, spaces and transforms have no device copy, so closing them is only forgetting and
// deleting.
void EGLCore::closeModel(EGLModel* model) {
  forget(model, mOpenModels);
  delete model;
}

void EGLCore::closeSpace(EGLSpace* space) {
  forget(space, mOpenSpaces);
  delete space;
}

void EGLCore::closeTransform(EGLTransform* transform) {
  forget(transform, mOpenTransforms);
  delete transform;
}

void EGLCore::closeTexture(EGLTexture* texture) {
  // Checked here rather than left to forget, because the texture is used before forget runs.
  DBG_ASSERT(std::find(mOpenTextures.begin(), mOpenTextures.end(), texture) != mOpenTextures.end());
  static_cast<EGLTextureImp*>(texture)->forgetTexels();
  // Only while a device is open is there a device copy to release.
  if (CLOSED != mState) texture->closeResource(&mResourceKey);
  static_cast<EGLTextureImp*>(texture)->checkDestroyable();
  // A label that changes its text mid-scene closes the texture or stream it just drew with: the
  // scene must not switch it off later, nor take a new object at the same address for it.
  if (mCurrent.texture == texture) {
    texture->switchOff(&mSwitchKey);
    mCurrent.texture = nullptr;
  }
  forget(texture, mOpenTextures);
  delete texture;
}

void EGLCore::closeStream(EGLStream* stream) {
  DBG_ASSERT(std::find(mOpenStreams.begin(), mOpenStreams.end(), stream) != mOpenStreams.end());
  if (CLOSED != mState) stream->closeResource(&mResourceKey);
  // Indexed streams check that they can be destroyed; a plain vertex stream only asserts that it
  // is not mid-change.
  if (stream->isIndexed()) {
    static_cast<EGLIndexedStream*>(stream)->checkDestroyable();
  } else {
    DBG_ASSERT(!stream->isChanging());
  }
  if (mCurrent.stream == stream) {
    stream->switchOff(&mSwitchKey);
    mCurrent.stream = nullptr;
  }
  forget(stream, mOpenStreams);
  delete stream;
}

// Each push multiplies the current top by the new matrix, so a nested transform applies inside its
// parent. The result goes to the back end at once.
void EGLCore::pushMatrix(const EGLMatrix& matrix) {
  DBG_ASSERT(d3DDeviceIsOpen());
  mMatrixStack.push_back(mMatrixStack.back() * matrix);
  mBackEnd->setViewTransform(mMatrixStack.back());
}

// The bottom of the stack is the identity the EGL started with; popping it would leave no top.
void EGLCore::popMatrix() {
  DBG_ASSERT(d3DDeviceIsOpen());
  DBG_ASSERT("Transform pushed before." && (1 < mMatrixStack.size()));
  mMatrixStack.pop_back();
  mBackEnd->setViewTransform(mMatrixStack.back());
}

void EGLCore::popTransform() {
  popMatrix();
}

void EGLCore::pushTransform(EGLTransform* transform) {
  transform->switchOn(&mSwitchKey);
}

void EGLCore::setProjection(const EGLMatrix& projection) {
  // The projection is kept as well as sent because every draw call carries it.
  mProjection = projection;
  mBackEnd->setProjectionTransform(projection);
}

EGLBlender* EGLCore::blender(std::int32_t kind) {
  // The same range the constructor filled; the lookup uses slot kind minus one.
  if ((kind < OPAQUE_BLENDING) || (ADDITIVE_BLENDING < kind)) DBG_ERROR("Unknown blending method.");
  return mBlenders[static_cast<std::size_t>(kind - 1)].get();
}

EGLInterpretation* EGLCore::interpretation(std::int32_t kind) {
  if ((kind < POINT_LIST) || (TRIANGLE_FAN < kind)) DBG_ERROR("Unknown interpretation method.");
  return mInterpretations[static_cast<std::size_t>(kind - 1)].get();
}

EGLShading* EGLCore::shading(std::int32_t kind) {
  if ((kind < FLAT_SHADING) || (GOURAUD_SHADING < kind)) DBG_ERROR("Unknown shading method");
  return mShadings[static_cast<std::size_t>(kind - 1)].get();
}

EGLDevice* EGLCore::device(std::int32_t index) {
  auto deviceIterator = mOpenDevices.end();
  // An out-of-range index leaves the iterator at end, which the assertion reports. Indexes follow
  // the order enumerateDevices built.
  if ((0 <= index) && (index < deviceCount())) deviceIterator = mOpenDevices.begin() + index;
  DBG_ASSERT(mOpenDevices.end() != deviceIterator);
  return deviceIterator->get();
}

// closeEGL calls this before deleting: the EGL must have been closed and the device released.
void EGLCore::checkDestroyable() const {
  DBG_ASSERT(invariant());
  DBG_ASSERT(CLOSED == mState);
  DBG_ASSERT(!d3DDeviceIsOpen());
}

// ---------------------------------------------------------------------------------------------
// Transform shortcuts

EGLTransform* openRotation(EGL* egl, float angle) {
  // The shortcuts open a transform and set it inside a begin and end change pair, so the setting
  // goes through the EGL's change key like any other change.
  EGLTransform* transform = egl->openTransform();
  changeRotation(egl, transform, angle);
  return transform;
}

EGLTransform* openScaling(EGL* egl, EGLVector scaling) {
  EGLTransform* transform = egl->openTransform();
  changeScaling(egl, transform, scaling);
  return transform;
}

EGLTransform* openTranslation(EGL* egl, EGLVector translation) {
  EGLTransform* transform = egl->openTransform();
  changeTranslation(egl, transform, translation);
  return transform;
}

void changeRotation(EGL* egl, EGLTransform* transform, float angle) {
  egl->beginChange(transform);
  transform->setRotation(angle);
  egl->endChange(transform);
}

void changeScaling(EGL* egl, EGLTransform* transform, EGLVector scaling) {
  egl->beginChange(transform);
  transform->setScaling(scaling);
  egl->endChange(transform);
}

void changeTranslation(EGL* egl, EGLTransform* transform, EGLVector translation) {
  egl->beginChange(transform);
  transform->setTranslation(translation);
  egl->endChange(transform);
}
