// Streams: plain ones, whose vertices are runs of words in the device layout, and indexed ones.
#include "eglstreams.h"

#include <cstring>

#include "dbg/dbg.h"
#include "eglcore.h"

DBG_SOURCE("egl");

namespace {

// Ranges are compared in 64 bits so that first + count cannot overflow on the way.
bool rangeWithin(EGLRange range, std::size_t size) {
  // First 2 with count 3 fits a size of 5; first 3 with count 3 ends at 6 and does not. A negative
  // first or count always fails.
  return (0 <= range.first) && (0 <= range.count) &&
         (static_cast<std::int64_t>(range.first) + range.count <= static_cast<std::int64_t>(size));
}

// Each vertex of a plain stream is a run of 32-bit words in the device layout: x, y, z, colour
// and, for textured vertices, u, v.
constexpr std::size_t X_WORD = 0;
// Word 2 (z) has no name: it keeps the 0 the constructor writes, since no setter touches it.
constexpr std::size_t Y_WORD = 1;
constexpr std::size_t COLOR_WORD = 3;
constexpr std::size_t U_WORD = 4;
constexpr std::size_t V_WORD = 5;

// Copies the float's bits unchanged into a word; memcpy keeps this within the aliasing rules.
std::uint32_t floatWord(float value) {
  std::uint32_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

// Inverse of floatWord, so a stored coordinate reads back bit for bit.
float wordFloat(std::uint32_t word) {
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Plain streams

EGLVertexStream::EGLVertexStream(EGLCore& core, std::int32_t format, std::int32_t vertexCount)
    : mCore(core), mFormat(format), mVertexCount(vertexCount) {
  // All words start at 0; 8 textured vertices take 8 * 6 = 48 words.
  mWords.assign(static_cast<std::size_t>(vertexCount) * wordsPerVertex(), 0u);
}

std::size_t EGLVertexStream::wordsPerVertex() const {
  // Textured vertices carry u and v after the colour word; every other format stops at four words.
  return (TEXTURED_VERTICES == mFormat) ? 6 : 4;
}

// Vertex 2's u in a textured stream is word 2 * 6 + 4 = 16; no bound is checked here, so callers
// check their vertex range first.
std::uint32_t& EGLVertexStream::word(std::int32_t vertex, std::size_t offset) {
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
  // Coloured vertices have only four words, so they have nowhere to keep u and v.
  if (COLORED_VERTICES == mFormat) DBG_ERROR("Vertex format has no adresses.");
  DBG_ASSERT("Source range within the source." && rangeWithin(range, adresses.size()));
  // The destination starts at first and spans range.count vertices, while range.first indexes the
  // source: first 10 with range {2, 4} writes adresses[2..5] into vertices 10..13.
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
    // Each colour is kept as its packed word.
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

// out is resized to the range, so its earlier contents are discarded, and the words are read back
// as floats.
void EGLVertexStream::adresses(EGLRange range, std::vector<EGLVector>& out) const {
  if (COLORED_VERTICES == mFormat) DBG_ERROR("Vertex format has no adresses.");
  checkVertices(range);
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
  // Draws without indices from range.first; the primitive count follows the core's current
  // primitive type, so 4 vertices as a triangle strip make 2.
  mCore.drawOnBackEnd(false, range.first, range.count, primitiveCount(mCore.primitiveType(), range.count));
}

// The whole word array is uploaded, not just the changed range; without an open buffer the edits
// stay in mWords only.
void EGLVertexStream::applyChange(const EGLKey*) {
  if (vertexBufferIsOpen()) {
    mCore.backEnd().uploadVertexBuffer(mVertexBuffer, mWords.data(), mWords.size() * sizeof(std::uint32_t));
  }
}

void EGLVertexStream::switchOn(const EGLKey*) {
  mCore.backEnd().setStreamSource(mVertexBuffer, mFormat);
}

// Clears the index binding too, so after switchOff neither a vertex nor an index buffer is left
// bound.
void EGLVertexStream::switchOff(const EGLKey*) {
  mCore.backEnd().setStreamSource(0, 0);
  mCore.backEnd().setIndices(0);
}

// Creates a buffer sized to the words but uploads nothing; the data reaches it on the next
// applyChange.
void EGLVertexStream::openResource(const EGLKey*) {
  DBG_ASSERT(!vertexBufferIsOpen());
  mVertexBuffer = mCore.backEnd().createVertexBuffer(mWords.size() * sizeof(std::uint32_t));
}

// Releases only an open buffer and zeroes the handle either way, so a second call releases
// nothing.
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
  // Cloning a temporary gives the inner stream its own zeroed vertices of the same format and
  // size.
  const EGLVertexStream temporary(core, format, vertexCount);
  mVertices.reset(temporary.clone());
  // The inner stream's keys are this stream, matching the this passed to every forwarded call
  // below.
  mVertices->setKeys(this, this, this);
}

// The vertex data lives in the inner stream; these setters and getters forward their ranges
// unchanged.
void EGLIndexedStream::setAdresses(std::int32_t first, EGLRange range,
                                   const std::vector<EGLVector>& adresses) {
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
  DBG_ASSERT("Indices within the stream." && rangeWithin(EGLRange{first, range.count}, mIndices.size()));
  for (std::int32_t k = 0; k < range.count; ++k) {
    const std::int32_t index = indices[static_cast<std::size_t>(range.first + k)];
    DBG_ASSERT("Index names a vertex." && (0 <= index) && (index < vertexCount()) && (index <= 0xFFFF));
    // In a 100-vertex stream, index 99 is stored and index 100 trips the assert.
    mIndices[static_cast<std::size_t>(first + k)] = static_cast<std::uint16_t>(index);
  }
}

void EGLIndexedStream::indices(EGLRange range, std::vector<std::int32_t>& out) const {
  DBG_ASSERT("Indices within the stream." && rangeWithin(range, mIndices.size()));
  out.resize(static_cast<std::size_t>(range.count));
  for (std::int32_t k = 0; k < range.count; ++k) {
    // The stored 16-bit indices widen back to 32 bits.
    out[static_cast<std::size_t>(k)] = mIndices[static_cast<std::size_t>(range.first + k)];
  }
}

void EGLIndexedStream::draw(EGLRange range) {
  // Drawing in the middle of a change is refused, since the device buffers may not yet hold the
  // edits.
  DBG_ASSERT(!isChanging());
  DBG_ASSERT("Indices within the stream." && rangeWithin(range, mIndices.size()));
  // Indices start as 0, which names no vertex in a stream without vertices.
  for (std::int32_t k = 0; k < range.count; ++k) {
    DBG_ASSERT("Index names a vertex." &&
               (mIndices[static_cast<std::size_t>(range.first + k)] < vertexCount()));
  }
  // Passes the stream's whole vertex count as the vertex span, while the primitive count comes
  // from the index count: 6 indices as a triangle list make 2 triangles.
  mCore.drawOnBackEnd(true, range.first, vertexCount(), primitiveCount(mCore.primitiveType(), range.count));
}

// The inner stream's change depth moves with this one's, inner first in both beginChange and
// endChange, so the two stay equal.
void EGLIndexedStream::beginChange(const EGLKey* changeKey) {
  mVertices->beginChange(this);
  EGLStream::beginChange(changeKey);
}

void EGLIndexedStream::endChange(const EGLKey* changeKey) {
  mVertices->endChange(this);
  EGLStream::endChange(changeKey);
}

// The vertices are uploaded through the inner stream before the indices; without an open index
// buffer the indices stay in mIndices only.
void EGLIndexedStream::applyChange(const EGLKey*) {
  mVertices->applyChange(this);
  if (d3D8IndexBufferIsOpen()) {
    mCore.backEnd().uploadIndexBuffer(mIndexBuffer, mIndices.data(), mIndices.size() * sizeof(std::uint16_t));
  }
}

// Binds the vertex buffer through the inner stream, then the index buffer, so both are set before
// an indexed draw.
void EGLIndexedStream::switchOn(const EGLKey*) {
  mVertices->switchOn(this);
  mCore.backEnd().setIndices(mIndexBuffer);
}

void EGLIndexedStream::switchOff(const EGLKey*) {
  mVertices->switchOff(this);
  mCore.backEnd().setStreamSource(0, 0);
  mCore.backEnd().setIndices(0);
}

// The inner vertex buffer is opened first; 300 indices then need a 600-byte index buffer.
void EGLIndexedStream::openResource(const EGLKey*) {
  DBG_ASSERT(!d3D8IndexBufferIsOpen());
  mVertices->openResource(this);
  mIndexBuffer = mCore.backEnd().createIndexBuffer(mIndices.size() * sizeof(std::uint16_t));
}

// Mirrors openResource: the inner vertex buffer is closed first, and the index handle is zeroed
// even if it was never open.
void EGLIndexedStream::closeResource(const EGLKey*) {
  mVertices->closeResource(this);
  if (d3D8IndexBufferIsOpen()) mCore.backEnd().releaseIndexBuffer(mIndexBuffer);
  mIndexBuffer = 0;
}

EGLObject* EGLIndexedStream::clone() const {
  DBG_ERROR("Index stream cloning not implemented.");
}

// Holds before destruction: the index buffer must be closed and no change may be open.
void EGLIndexedStream::checkDestroyable() const {
  DBG_ASSERT(!d3D8IndexBufferIsOpen());
  DBG_ASSERT(!isChanging());
}
