// The streams as the EGL implements them: vertices in the device's layout, plain or with 16-bit
// indices into them. Each reaches the device through the core that made it.
//
// The predicate d3D8IndexBufferIsOpen keeps the name the game's failure reports have always used
// for "the device copy exists", whatever the back end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "egl/egl.h"
#include "egl/egldevicetypes.h"

class EGLCore;

// Holds no indices: indexCount is always 0 and isIndexed false.
class EGLVertexStream final : public EGLStream {
 public:
  // The format and vertex count given here are what format() and vertexCount() return.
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

  // True while a device buffer handle is held; handle 0 means none.
  bool vertexBufferIsOpen() const { return 0 != mVertexBuffer; }

 private:
  std::size_t wordsPerVertex() const;
  // A writable reference to one word of a vertex; the const overload returns the word's value
  // instead.
  std::uint32_t& word(std::int32_t vertex, std::size_t offset);
  std::uint32_t word(std::int32_t vertex, std::size_t offset) const;
  void checkVertices(EGLRange vertices) const;

  // Held by reference, so the stream must not outlive the core that made it.
  EGLCore& mCore;
  std::int32_t mFormat;
  std::int32_t mVertexCount;
  // The vertices in memory, packed as 32-bit words.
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
  // The index count is the length of mIndices; the vertex count and format are those of the inner
  // plain stream.
  std::int32_t indexCount() const override { return static_cast<std::int32_t>(mIndices.size()); }
  void indices(EGLRange range, std::vector<std::int32_t>& out) const override;
  bool isIndexed() const override { return true; }
  void positions(EGLRange range, std::vector<EGLVector>& out) const override;
  void draw(EGLRange range) override;
  std::int32_t vertexCount() const override { return mVertices->vertexCount(); }
  std::int32_t format() const override { return mVertices->format(); }

  // Unlike the plain stream, this one overrides beginChange and endChange as well.
  void beginChange(const EGLKey* changeKey) override;
  void endChange(const EGLKey* changeKey) override;
  void applyChange(const EGLKey* changeKey) override;
  void switchOn(const EGLKey* switchKey) override;
  void switchOff(const EGLKey* switchKey) override;
  void openResource(const EGLKey* resourceKey) override;
  void closeResource(const EGLKey* resourceKey) override;
  // Returns the base EGLObject pointer, where the plain stream's clone returns its own type.
  EGLObject* clone() const override;

  bool d3D8IndexBufferIsOpen() const { return 0 != mIndexBuffer; }
  void checkDestroyable() const;

 private:
  EGLCore& mCore;
  // Owned here; this stream is also the key the inner stream is driven with.
  std::unique_ptr<EGLVertexStream> mVertices;
  // Stored as 16 bits, so an index above 65535 cannot be kept as given, although setIndices takes
  // 32-bit values.
  std::vector<std::uint16_t> mIndices;
  EGLHandle mIndexBuffer = 0;
};
