// Triangles of many draw calls gathered into one, for the OpenGL back end.
//
// Consecutive draws that share a program, texture, blending and projection differ only in their
// vertices and the view transform they were drawn with. A batch takes each draw's triangles from
// the stream's bytes as the rasteriser would take them from the original call (a strip's second
// triangle as 1, 3, 2, so the first vertex still gives a flat triangle its colour), and gives
// every vertex its own view transform; one draw of the batch then lays down the same triangles
// in the same order, with the same arithmetic per vertex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "egl/egldevicetypes.h"

struct EGLBatchVertex {
  float position[3];
  std::uint32_t color;  // as the stream stores it: B, G, R, A bytes
  float adress[2];      // 0, 0 for a stream without texture adresses
  float view[16];       // the view transform, as the uniform would hold it
};
static_assert(sizeof(EGLBatchVertex) == 88);

class EGLTriangleBatch {
 public:
  // Triangle lists and strips join a batch; points, lines and fans are drawn as they come.
  static bool canTake(const EGLDrawCall& call);

  // Appends the call's triangles, reading vertices in the stream's format from vertexBytes and,
  // for an indexed call, 16-bit indices from indexBytes. False, with nothing appended, when the
  // call reaches outside the bytes given.
  bool append(const EGLDrawCall& call, std::int32_t format, const std::vector<std::uint8_t>& vertexBytes,
              const std::vector<std::uint8_t>* indexBytes, const EGLMatrix& view);

  bool empty() const { return 0 == mCount; }
  const EGLBatchVertex* vertices() const { return mVertices.get(); }
  std::size_t size() const { return mCount; }
  void clear() { mCount = 0; }

 private:
  // Room for count more vertices; every vertex is written whole, so the room is not cleared.
  EGLBatchVertex* makeRoom(std::size_t count);

  std::unique_ptr<EGLBatchVertex[]> mVertices;
  std::size_t mCount = 0;
  std::size_t mCapacity = 0;
  std::vector<std::uint32_t> mOrder;  // the stream's vertices in drawing order, reused
};
