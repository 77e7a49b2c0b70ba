// A model and its parts: textures, plain and indexed streams, transforms, spaces.
#include "eglmodel.h"

#include <bit>
#include <cstring>

#include "dbg/dbg.h"
#include "eglcore.h"

DBG_SOURCE("egl");

namespace {

// Ranges are compared in 64 bits so that first + count cannot overflow on the way.
bool rangeWithin(EGLRange range, std::size_t size) {
  // Both ends are checked, so a negative first or count fails: with size 8, {first 3, count 5}
  // passes because 3 + 5 = 8, and {3, 6} fails. An empty range at the very end, {8, 0}, also
  // passes.
  return (0 <= range.first) && (0 <= range.count) &&
         (static_cast<std::int64_t>(range.first) + range.count <= static_cast<std::int64_t>(size));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Textures

void EGLTextureImp::setImage(const EGLImage& image) {
  // The new picture is neither on the device nor read back from it, so both flags are cleared. The
  // cached sizes follow the new image at once. The device texture itself is untouched until
  // applyChange.
  DBG_ASSERT(isChanging());
  mImage = image;
  mTexelsOnDevice = false;
  mImageIsDeviceCopy = false;
  mColumnCount = mImage.columnCount();
  mRowCount = mImage.rowCount();
}

const EGLImage& EGLTextureImp::image() const {
  // While the texels live only on the device, mImage is empty. Reading them back here means
  // callers always get the whole picture. That read sets mImageIsDeviceCopy, so switchOn may drop
  // the texels again.
  if (mTexelsOnDevice) bringTexelsBack();
  return mImage;
}

void EGLTextureImp::handTexelsToDevice() {
  mImageIsDeviceCopy = false;
  // The local copy is dropped only when it can be rebuilt later. bringTexelsBack reads the device
  // bytes straight into EGLColor storage, and those bytes are B, G, R, A, which equal a colour's
  // 0xAARRGGBB value only on a little-endian machine.
  if (!mCore.backEnd().givesTexelsBack() || (std::endian::native != std::endian::little)) return;
  mImage = EGLImage();
  mTexelsOnDevice = true;
}

void EGLTextureImp::bringTexelsBack() const {
  // The read-back needs the device texture, so it must happen before that texture is released.
  DBG_ASSERT(mTexelsOnDevice && d3D8TextureIsOpen());
  EGLImage image;
  image.resize(mColumnCount, mRowCount);
  // With either count 0 the image has no texel(0, 0) to write into, so the read is skipped and an
  // empty image comes back.
  if (0 < mColumnCount && 0 < mRowCount) {
    mCore.backEnd().readTexture(mDeviceTexture, mColumnCount, mRowCount,
                                reinterpret_cast<std::uint8_t*>(&image.texel(0, 0)));
  }
  mImage = std::move(image);
  mTexelsOnDevice = false;
  mImageIsDeviceCopy = true;
}

// Only the flag is cleared, so closeResource will not read the texels back and mImage stays empty.
void EGLTextureImp::forgetTexels() {
  mTexelsOnDevice = false;
}

EGLVector EGLTextureImp::adress(std::int32_t column, std::int32_t row) const {
  return EGLVector{adressU(column), adressV(row)};
}

float EGLTextureImp::adressU(std::int32_t column) const {
  // The address points at the texel's centre, computed in double. For a 256-wide texture, column 0
  // gives 0.5 / 256 ≈ 0.00195 and column 255 gives ≈ 0.998. It uses the cached count, so it works
  // while the texels are on the device.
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
  // The device texture takes its size from the image, which is local at this point.
  createDeviceTexture();
}

void EGLTextureImp::createDeviceTexture() {
  // The sizes are read from mImage rather than the cached counts. They are recorded in
  // mDeviceWidth and mDeviceHeight so applyChange can tell when a new picture needs a new device
  // texture.
  const std::int32_t width = mImage.columnCount();
  const std::int32_t height = mImage.rowCount();
  DBG_ASSERT("Valid texture size." && isValidTextureSize(width, height));
  DBG_ASSERT("Square texture." && (width == height));
  mDeviceTexture = mCore.backEnd().createTexture(width, height);
  mDeviceWidth = width;
  mDeviceHeight = height;
}

void EGLTextureImp::applyChange(const EGLKey*) {
  // An applyChange without a new image may find the texels only on the device. They come back
  // first, because the size test and the upload both read mImage.
  if (mTexelsOnDevice) bringTexelsBack();
  DBG_ASSERT(d3D8TextureIsOpen());
  DBG_ASSERT(!isChanging());
  // A new image of another size needs a device texture of that size: writing it into the old
  // one would run past its texels.
  if ((mImage.columnCount() != mDeviceWidth) || (mImage.rowCount() != mDeviceHeight)) {
    mCore.backEnd().releaseTexture(mDeviceTexture);
    // The handle is zeroed between release and creation, so d3D8TextureIsOpen is false in between.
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
    // Other byte orders build the B, G, R, A layout explicitly, one texel at a time, in a separate
    // buffer.
    std::vector<std::uint8_t> bytes(texels.size() * 4);
    for (std::size_t i = 0; i < texels.size(); ++i) {
      bytes[4 * i + 0] = static_cast<std::uint8_t>(texels[i].blue());
      bytes[4 * i + 1] = static_cast<std::uint8_t>(texels[i].green());
      bytes[4 * i + 2] = static_cast<std::uint8_t>(texels[i].red());
      bytes[4 * i + 3] = static_cast<std::uint8_t>(texels[i].alpha());
    }
    mCore.backEnd().uploadTexture(mDeviceTexture, mDeviceWidth, mDeviceHeight, bytes.data());
  }
  // Once uploaded, the local texels may be dropped, under the rule in handTexelsToDevice.
  handTexelsToDevice();
}

void EGLTextureImp::closeResource(const EGLKey*) {
  DBG_ASSERT(!isChanging());
  // The device closes but the texture stays: its picture must outlive the device copy.
  if (mTexelsOnDevice) bringTexelsBack();
  // After the read-back the image is plain local data again, not a device copy that switchOn could
  // drop.
  mImageIsDeviceCopy = false;
  if (d3D8TextureIsOpen()) mCore.backEnd().releaseTexture(mDeviceTexture);
  mDeviceTexture = 0;
  // The device sizes return to 0 along with the handle, so no stale size outlives the texture.
  mDeviceWidth = 0;
  mDeviceHeight = 0;
}

void EGLTextureImp::switchOn(const EGLKey*) {
  // Texels read back only to be looked at (the font sheet is measured once) go again once the
  // texture draws: the device still holds the same picture.
  if (mImageIsDeviceCopy) handTexelsToDevice();
  // Binding happens on every switchOn.
  mCore.backEnd().setTexture(mDeviceTexture);
}
void EGLTextureImp::switchOff(const EGLKey*) {
  mCore.backEnd().setTexture(0);
}

void EGLTextureImp::checkDestroyable() const {
  DBG_ASSERT(invariant());
  // A texture can be destroyed only after its device texture is closed and while no change is in
  // progress.
  DBG_ASSERT(!d3D8TextureIsOpen());
  DBG_ASSERT(!isChanging());
}

void EGLNullTexture::setImage(const EGLImage&) {
  // Every picture and addressing query on the null texture is reported through DBG_ERROR.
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
  // Both switching directions bind handle 0.
  mCore.backEnd().setTexture(0);
}
void EGLNullTexture::switchOff(const EGLKey*) {
  mCore.backEnd().setTexture(0);
}

// ---------------------------------------------------------------------------------------------
// Plain streams. Each vertex is a run of 32-bit words in the device layout: x, y, z, colour and,
// for textured vertices, u, v.

namespace {
// Word 2 holds z, which this file never writes, so it keeps the 0 set by the constructor.
constexpr std::size_t X_WORD = 0;
constexpr std::size_t Y_WORD = 1;
constexpr std::size_t COLOR_WORD = 3;
// U_WORD and V_WORD exist only in textured vertices. Their callers refuse the coloured format
// first.
constexpr std::size_t U_WORD = 4;
constexpr std::size_t V_WORD = 5;

std::uint32_t floatWord(float value) {
  std::uint32_t word;
  // The float's bits are copied unchanged, so wordFloat gives back the same value.
  std::memcpy(&word, &value, sizeof word);
  return word;
}

float wordFloat(std::uint32_t word) {
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}
}  // namespace

EGLVertexStream::EGLVertexStream(EGLCore& core, std::int32_t format, std::int32_t vertexCount)
    : mCore(core), mFormat(format), mVertexCount(vertexCount) {
  // Every word starts at 0. For example, 10 textured vertices give 60 words.
  mWords.assign(static_cast<std::size_t>(vertexCount) * wordsPerVertex(), 0u);
}

std::size_t EGLVertexStream::wordsPerVertex() const {
  // Only the textured format carries u and v. Every other format takes 4 words.
  return (TEXTURED_VERTICES == mFormat) ? 6 : 4;
}

std::uint32_t& EGLVertexStream::word(std::int32_t vertex, std::size_t offset) {
  // There is no bounds check here. Callers check their ranges with checkVertices first; for
  // example, vertex 2's colour in a textured stream is word 2 * 6 + 3 = 15.
  return mWords[static_cast<std::size_t>(vertex) * wordsPerVertex() + offset];
}

std::uint32_t EGLVertexStream::word(std::int32_t vertex, std::size_t offset) const {
  return mWords[static_cast<std::size_t>(vertex) * wordsPerVertex() + offset];
}

void EGLVertexStream::checkVertices(EGLRange vertices) const {
  DBG_ASSERT("Vertices within the stream." && rangeWithin(vertices, static_cast<std::size_t>(mVertexCount)));
}

void EGLVertexStream::setAdresses(std::int32_t first, EGLRange range,
                                  const std::vector<EGLVector>& adresses) {
  // Only the coloured format is refused here.
  if (COLORED_VERTICES == mFormat) DBG_ERROR("Vertex format has no adresses.");
  DBG_ASSERT("Source range within the source." && rangeWithin(range, adresses.size()));
  // Source and target are checked separately. With first 4 and range {1, 2}, source[1] goes to
  // vertex 4 and source[2] to vertex 5.
  checkVertices(EGLRange{first, range.count});
  for (std::int32_t k = 0; k < range.count; ++k) {
    word(first + k, U_WORD) = floatWord(adresses[static_cast<std::size_t>(range.first + k)].x);
    word(first + k, V_WORD) = floatWord(adresses[static_cast<std::size_t>(range.first + k)].y);
  }
}

void EGLVertexStream::setColors(std::int32_t first, EGLRange range, const std::vector<EGLColor>& colors) {
  DBG_ASSERT("Source range within the source." && rangeWithin(range, colors.size()));
  checkVertices(EGLRange{first, range.count});
  for (std::int32_t k = 0; k < range.count; ++k) {
    // A colour is stored as its whole 32-bit value in word 3.
    word(first + k, COLOR_WORD) = colors[static_cast<std::size_t>(range.first + k)].value();
  }
}

void EGLVertexStream::setIndices(std::int32_t, EGLRange, const std::vector<std::int32_t>&) {
  DBG_ERROR("Vertex format has no indices.");
}

void EGLVertexStream::setPositions(std::int32_t first, EGLRange range,
                                   const std::vector<EGLVector>& positions) {
  DBG_ASSERT("Source range within the source." && rangeWithin(range, positions.size()));
  checkVertices(EGLRange{first, range.count});
  for (std::int32_t k = 0; k < range.count; ++k) {
    word(first + k, X_WORD) = floatWord(positions[static_cast<std::size_t>(range.first + k)].x);
    word(first + k, Y_WORD) = floatWord(positions[static_cast<std::size_t>(range.first + k)].y);
  }
}

void EGLVertexStream::adresses(EGLRange range, std::vector<EGLVector>& out) const {
  if (COLORED_VERTICES == mFormat) DBG_ERROR("Vertex format has no adresses.");
  checkVertices(range);
  // The output is resized to range.count, so earlier contents of out are replaced.
  out.resize(static_cast<std::size_t>(range.count));
  for (std::int32_t k = 0; k < range.count; ++k) {
    out[static_cast<std::size_t>(k)] =
        EGLVector{wordFloat(word(range.first + k, U_WORD)), wordFloat(word(range.first + k, V_WORD))};
  }
}

void EGLVertexStream::colors(EGLRange range, std::vector<EGLColor>& out) const {
  checkVertices(range);
  out.resize(static_cast<std::size_t>(range.count));
  for (std::int32_t k = 0; k < range.count; ++k) {
    out[static_cast<std::size_t>(k)] = EGLColor(word(range.first + k, COLOR_WORD));
  }
}

void EGLVertexStream::indices(EGLRange, std::vector<std::int32_t>&) const {
  DBG_ERROR("Vertex format has no indices.");
}

void EGLVertexStream::positions(EGLRange range, std::vector<EGLVector>& out) const {
  checkVertices(range);
  out.resize(static_cast<std::size_t>(range.count));
  for (std::int32_t k = 0; k < range.count; ++k) {
    out[static_cast<std::size_t>(k)] =
        EGLVector{wordFloat(word(range.first + k, X_WORD)), wordFloat(word(range.first + k, Y_WORD))};
  }
}

void EGLVertexStream::draw(EGLRange range) {
  checkVertices(range);
  // false marks the draw as not indexed. The primitive count comes from the current primitive type
  // and the vertex count.
  mCore.drawOnBackEnd(false, range.first, range.count, primitiveCount(mCore.primitiveType(), range.count));
}

void EGLVertexStream::applyChange(const EGLKey*) {
  // The whole word array is uploaded, not only the changed range. Without a buffer nothing is
  // sent; words set before openResource reach the device only at the next applyChange.
  if (vertexBufferIsOpen()) {
    mCore.backEnd().uploadVertexBuffer(mVertexBuffer, mWords.data(), mWords.size() * sizeof(std::uint32_t));
  }
}

void EGLVertexStream::switchOn(const EGLKey*) {
  mCore.backEnd().setStreamSource(mVertexBuffer, mFormat);
}

void EGLVertexStream::switchOff(const EGLKey*) {
  mCore.backEnd().setStreamSource(0, 0);
  // Index buffers are unbound too, so switching off a plain stream also clears anything an indexed
  // stream bound.
  mCore.backEnd().setIndices(0);
}

void EGLVertexStream::openResource(const EGLKey*) {
  DBG_ASSERT(!vertexBufferIsOpen());
  // The size is in bytes, for example 60 words make 240 bytes.
  mVertexBuffer = mCore.backEnd().createVertexBuffer(mWords.size() * sizeof(std::uint32_t));
}

void EGLVertexStream::closeResource(const EGLKey*) {
  if (vertexBufferIsOpen()) mCore.backEnd().releaseVertexBuffer(mVertexBuffer);
  mVertexBuffer = 0;
}

// The copy has the same format and size, and all its vertices are 0: only the shape is cloned.
EGLVertexStream* EGLVertexStream::clone() const {
  return new EGLVertexStream(mCore, mFormat, mVertexCount);
}

// ---------------------------------------------------------------------------------------------
// Indexed streams

EGLIndexedStream::EGLIndexedStream(EGLCore& core, std::int32_t format, std::int32_t vertexCount,
                                   std::int32_t indexCount)
    : mCore(core), mIndices(static_cast<std::size_t>(indexCount), 0u) {
  // A temporary built on the stack is cloned to get a heap stream of the same format and size.
  // mVertices owns that stream.
  const EGLVertexStream temporary(core, format, vertexCount);
  mVertices.reset(temporary.clone());
  // This stream becomes the inner stream's keys, matching the `this` passed in every forwarded
  // change, switch and resource call below.
  mVertices->setKeys(this, this, this);
}

void EGLIndexedStream::setAdresses(std::int32_t first, EGLRange range,
                                   const std::vector<EGLVector>& adresses) {
  // Vertex data is forwarded unchanged to the inner stream, which does its own range checks.
  mVertices->setAdresses(first, range, adresses);
}

void EGLIndexedStream::setColors(std::int32_t first, EGLRange range, const std::vector<EGLColor>& colors) {
  mVertices->setColors(first, range, colors);
}

void EGLIndexedStream::setPositions(std::int32_t first, EGLRange range,
                                    const std::vector<EGLVector>& positions) {
  mVertices->setPositions(first, range, positions);
}

void EGLIndexedStream::adresses(EGLRange range, std::vector<EGLVector>& out) const {
  mVertices->adresses(range, out);
}

void EGLIndexedStream::colors(EGLRange range, std::vector<EGLColor>& out) const {
  mVertices->colors(range, out);
}

void EGLIndexedStream::positions(EGLRange range, std::vector<EGLVector>& out) const {
  mVertices->positions(range, out);
}

// An index must name a vertex of the stream (and fit the 16 bits it is kept in), or drawing
// would read beyond the vertex data.
void EGLIndexedStream::setIndices(std::int32_t first, EGLRange range,
                                  const std::vector<std::int32_t>& indices) {
  DBG_ASSERT("Source range within the source." && rangeWithin(range, indices.size()));
  // The target range is checked against the index array, not the vertex count.
  DBG_ASSERT("Indices within the stream." && rangeWithin(EGLRange{first, range.count}, mIndices.size()));
  for (std::int32_t k = 0; k < range.count; ++k) {
    const std::int32_t index = indices[static_cast<std::size_t>(range.first + k)];
    // For example, with 4 vertices the index 4 fails. The 0xFFFF bound matters only for streams of
    // more than 65536 vertices.
    DBG_ASSERT("Index names a vertex." && (0 <= index) && (index < vertexCount()) && (index <= 0xFFFF));
    mIndices[static_cast<std::size_t>(first + k)] = static_cast<std::uint16_t>(index);
  }
}

void EGLIndexedStream::indices(EGLRange range, std::vector<std::int32_t>& out) const {
  DBG_ASSERT("Indices within the stream." && rangeWithin(range, mIndices.size()));
  out.resize(static_cast<std::size_t>(range.count));
  for (std::int32_t k = 0; k < range.count; ++k) {
    // Each stored 16-bit index is widened back to 32 bits.
    out[static_cast<std::size_t>(k)] = mIndices[static_cast<std::size_t>(range.first + k)];
  }
}

void EGLIndexedStream::draw(EGLRange range) {
  DBG_ASSERT(!isChanging());
  DBG_ASSERT("Indices within the stream." && rangeWithin(range, mIndices.size()));
  // Indices start as 0, which names no vertex in a stream without vertices.
  for (std::int32_t k = 0; k < range.count; ++k) {
    // The indices are checked again at draw time, since the vertices may have been set up after
    // the indices.
    DBG_ASSERT("Index names a vertex." &&
               (mIndices[static_cast<std::size_t>(range.first + k)] < vertexCount()));
  }
  // The vertex span passed is the whole inner stream, from 0 to vertexCount. The primitive count
  // comes from the number of indices drawn.
  mCore.drawOnBackEnd(true, range.first, vertexCount(), primitiveCount(mCore.primitiveType(), range.count));
}

void EGLIndexedStream::beginChange(const EGLKey* changeKey) {
  // The inner stream starts changing before this one and, in endChange, ends before this one too.
  mVertices->beginChange(this);
  EGLStream::beginChange(changeKey);
}

void EGLIndexedStream::endChange(const EGLKey* changeKey) {
  mVertices->endChange(this);
  EGLStream::endChange(changeKey);
}

void EGLIndexedStream::applyChange(const EGLKey*) {
  // Vertices are uploaded first, then indices. Each upload happens only if its buffer is open.
  mVertices->applyChange(this);
  if (d3D8IndexBufferIsOpen()) {
    mCore.backEnd().uploadIndexBuffer(mIndexBuffer, mIndices.data(), mIndices.size() * sizeof(std::uint16_t));
  }
}

void EGLIndexedStream::switchOn(const EGLKey*) {
  mVertices->switchOn(this);
  // Binding the index buffer must follow the inner switchOn, whose stream source it pairs with.
  mCore.backEnd().setIndices(mIndexBuffer);
}

void EGLIndexedStream::switchOff(const EGLKey*) {
  mVertices->switchOff(this);
  // The inner switchOff already unbinds both of these.
  mCore.backEnd().setStreamSource(0, 0);
  mCore.backEnd().setIndices(0);
}

void EGLIndexedStream::openResource(const EGLKey*) {
  DBG_ASSERT(!d3D8IndexBufferIsOpen());
  mVertices->openResource(this);
  // The size is in bytes, for example 300 indices make 600 bytes.
  mIndexBuffer = mCore.backEnd().createIndexBuffer(mIndices.size() * sizeof(std::uint16_t));
}

void EGLIndexedStream::closeResource(const EGLKey*) {
  mVertices->closeResource(this);
  if (d3D8IndexBufferIsOpen()) mCore.backEnd().releaseIndexBuffer(mIndexBuffer);
  // A zero handle is what makes d3D8IndexBufferIsOpen false.
  mIndexBuffer = 0;
}

EGLObject* EGLIndexedStream::clone() const {
  // Cloning an indexed stream is reported as an error.
  DBG_ERROR("Index stream cloning not implemented.");
}

void EGLIndexedStream::checkDestroyable() const {
  // Only the index buffer is checked here. The inner stream's vertex buffer is closed through
  // closeResource.
  DBG_ASSERT(!d3D8IndexBufferIsOpen());
  DBG_ASSERT(!isChanging());
}

// ---------------------------------------------------------------------------------------------
// Transforms, spaces, models

void EGLTransformImp::switchOn(const EGLKey*) {
  // Each switchOn pushes a matrix and each switchOff pops one, so the calls must come in pairs and
  // nest.
  mCore.pushMatrix(mMatrix);
}
void EGLTransformImp::switchOff(const EGLKey*) {
  mCore.popMatrix();
}

EGLSpaceImp::EGLSpaceImp(EGLCore& core, float left, float right, float bottom, float top) : mCore(core) {
  setBounds(left, right, bottom, top);
}

void EGLSpaceImp::setBounds(float left, float right, float bottom, float top) {
  mLeft = left;
  mRight = right;
  mBottom = bottom;
  mTop = top;
  // The projection is rebuilt with every bounds change, with z limited to -1 through 1.
  mProjection = EGLMatrix::orthoOffCenterLH(left, right, bottom, top, -1.0f, 1.0f);
}

EGLVector EGLSpaceImp::unproject(EGLVector) const {
  // Unprojecting is reported as an error.
  DBG_ERROR("Not implemented.");
}

void EGLSpaceImp::switchOn(const EGLKey*) {
  // Nothing is undone on switchOff.
  mCore.setProjection(mProjection);
}

EGLModelImp::EGLModelImp(EGLStream* stream, EGLRange range, EGLInterpretation* interpretation,
                         EGLShading* shading, EGLBlender* blender, EGLTexture* texture)
    : mRange(range) {
  // Every part is registered as held by this model. A null part is allowed here, but invariant
  // then fails.
  replace(mStream, stream);
  replace(mInterpretation, interpretation);
  replace(mShading, shading);
  replace(mBlender, blender);
  replace(mTexture, texture);
}

EGLModelImp::~EGLModelImp() {
  // The casts let Part deduce from both arguments. A bare nullptr has no pointer type to match
  // Part*.
  replace(mStream, static_cast<EGLStream*>(nullptr));
  replace(mInterpretation, static_cast<EGLInterpretation*>(nullptr));
  replace(mShading, static_cast<EGLShading*>(nullptr));
  replace(mBlender, static_cast<EGLBlender*>(nullptr));
  replace(mTexture, static_cast<EGLTexture*>(nullptr));
}

template <typename Part>
void EGLModelImp::replace(Part*& part, Part* replacement) {
  // The old part is released before the new one is held, so passing the same part removes the hold
  // and adds it back.
  if (part) part->removeHolder(this);
  part = replacement;
  if (part) part->addHolder(this);
}

bool EGLModelImp::invariant() const {
  // Every method that uses the parts asserts this first, so all five must be set.
  return isValid() && mStream && mInterpretation && mShading && mBlender && mTexture;
}

// Only parts that differ from those in current are switched on and recorded, so models sharing
// parts skip repeated binding. The part being replaced is not switched off here.
void EGLModelImp::activate(const EGLKey* switchKey, EGLCurrentParts& current) {
  DBG_ASSERT(invariant());
  if (current.stream != mStream) {
    mStream->switchOn(switchKey);
    current.stream = mStream;
  }
  if (current.interpretation != mInterpretation) {
    mInterpretation->switchOn(switchKey);
    current.interpretation = mInterpretation;
  }
  if (current.shading != mShading) {
    mShading->switchOn(switchKey);
    current.shading = mShading;
  }
  if (current.blender != mBlender) {
    mBlender->switchOn(switchKey);
    current.blender = mBlender;
  }
  if (current.texture != mTexture) {
    mTexture->switchOn(switchKey);
    current.texture = mTexture;
  }
}

void EGLModelImp::draw() {
  DBG_ASSERT(invariant());
  // Binding is left to switchOn or activate.
  mStream->draw(mRange);
}

void EGLModelImp::switchOn(const EGLKey* switchKey) {
  DBG_ASSERT(invariant());
  mStream->switchOn(switchKey);
  mInterpretation->switchOn(switchKey);
  mShading->switchOn(switchKey);
  mBlender->switchOn(switchKey);
  mTexture->switchOn(switchKey);
}

void EGLModelImp::switchOff(const EGLKey* switchKey) {
  DBG_ASSERT(invariant());
  // The parts are switched off in the same order they were switched on, not in reverse.
  mStream->switchOff(switchKey);
  mInterpretation->switchOff(switchKey);
  mShading->switchOff(switchKey);
  mBlender->switchOff(switchKey);
  mTexture->switchOff(switchKey);
}
