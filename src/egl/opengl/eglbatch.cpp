/*
 * Turns each accepted draw call into self-contained vertices appended to one growing array. append
 * first works out the order of the stream's vertices that the call draws (strip, indexed list or
 * plain list) into the reused mOrder. It then checks every vertex it refers to against the
 * stream's bytes before writing any of them. Only then does it copy each vertex's position, colour
 * and texture address, with the caller's view matrix, into room from makeRoom. Vertices gathered
 * since the last clear stay in place while the array grows.
 */
#include "eglbatch.h"

#include <algorithm>
#include <cstring>

bool EGLTriangleBatch::canTake(const EGLDrawCall& call) {
  return (TRIANGLE_LIST == call.primitiveType) || ((TRIANGLE_STRIP == call.primitiveType) && !call.indexed);
}

bool EGLTriangleBatch::append(const EGLDrawCall& call, std::int32_t format,
                              const std::vector<std::uint8_t>& vertexBytes,
                              const std::vector<std::uint8_t>* indexBytes, const EGLMatrix& view) {
  // Points, lines, fans, indexed strips, empty calls and negative starts are refused here, with
  // the batch left as it was.
  if (!canTake(call) || (call.primitiveCount <= 0) || (call.first < 0)) return false;
  const auto first = static_cast<std::size_t>(call.first);
  const auto primitives = static_cast<std::size_t>(call.primitiveCount);
  mOrder.clear();
  if (TRIANGLE_STRIP == call.primitiveType) {
    // Triangle k of a strip is k, k+1, k+2 for even k and k, k+2, k+1 for odd k: the winding
    // alternates, the first vertex stays first.
    for (std::size_t k = 0; k < primitives; ++k) {
      // With first 10, k 0 gives 10, 11, 12 and k 1 gives 11, 13, 12.
      const std::size_t odd = k & 1u;
      mOrder.insert(mOrder.end(), {static_cast<std::uint32_t>(first + k), static_cast<std::uint32_t>(first + k + 1 + odd),
                                   static_cast<std::uint32_t>(first + k + 2 - odd)});
    }
  } else if (call.indexed) {
    // Indices are two bytes each, so first 6 with 2 triangles needs (6 + 6) * 2 = 24 bytes.
    if (!indexBytes || ((first + 3 * primitives) * 2 > indexBytes->size())) return false;
    for (std::size_t i = 0; i < 3 * primitives; ++i) {
      std::uint16_t index;
      // memcpy reads the index in host byte order without assuming the bytes are aligned.
      std::memcpy(&index, indexBytes->data() + (first + i) * 2, sizeof index);
      mOrder.push_back(index);
    }
  } else {
    for (std::size_t i = 0; i < 3 * primitives; ++i) mOrder.push_back(static_cast<std::uint32_t>(first + i));
  }

  // A textured vertex is position (12 bytes), colour (4) and two address floats (8), 24 in all;
  // other vertices stop after the colour.
  const std::size_t stride = (TEXTURED_VERTICES == format) ? 24 : 16;
  for (std::uint32_t vertex : mOrder) {
    // Every vertex is checked before makeRoom, so a failing call leaves mCount and the stored
    // vertices unchanged.
    if ((static_cast<std::size_t>(vertex) + 1) * stride > vertexBytes.size()) return false;
  }
  EGLBatchVertex* out = makeRoom(mOrder.size());
  for (std::uint32_t vertex : mOrder) {
    const std::uint8_t* in = vertexBytes.data() + static_cast<std::size_t>(vertex) * stride;
    std::memcpy(out->position, in, 12);
    std::memcpy(&out->color, in + 12, 4);
    if (24 == stride) {
      std::memcpy(out->adress, in + 16, 8);
    } else {
      out->adress[0] = 0.0f;
      out->adress[1] = 0.0f;
    }
    std::memcpy(out->view, &view.m[0][0], sizeof out->view);
    ++out;
  }
  mCount += mOrder.size();
  return true;
}

EGLBatchVertex* EGLTriangleBatch::makeRoom(std::size_t count) {
  if (mCount + count > mCapacity) {
    // Doubling keeps appends cheap; from 1024 holding 1000, adding 30 gives max(2048, 1030) =
    // 2048, and the first call gets at least 1024.
    const std::size_t capacity = std::max<std::size_t>(2 * mCapacity, std::max<std::size_t>(mCount + count, 1024));
    std::unique_ptr<EGLBatchVertex[]> grown(new EGLBatchVertex[capacity]);
    // Only the mCount vertices in use are copied; room past them is not.
    if (0 < mCount) std::memcpy(grown.get(), mVertices.get(), mCount * sizeof(EGLBatchVertex));
    mVertices = std::move(grown);
    mCapacity = capacity;
  }
  return mVertices.get() + mCount;
}
