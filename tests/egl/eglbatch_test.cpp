// Gathering triangle draws into one batch: the triangles the rasteriser would have taken from
// each call, vertex by vertex, each with the view transform it was drawn with.
#include "eglbatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A stream of count vertices in the device layout; vertex k sits at (k, 10k), has colour
// 0xFF0000kk and, when textured, the adress (k / 100, k / 1000).
std::vector<std::uint8_t> stream(std::int32_t format, int count) {
  const std::size_t stride = (TEXTURED_VERTICES == format) ? 24 : 16;
  std::vector<std::uint8_t> bytes(stride * static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    std::uint8_t* out = bytes.data() + stride * static_cast<std::size_t>(k);
    const float position[3] = {static_cast<float>(k), 10.0f * static_cast<float>(k), 0.0f};
    const std::uint32_t color = 0xFF000000u | static_cast<std::uint32_t>(k);
    std::memcpy(out, position, 12);
    std::memcpy(out + 12, &color, 4);
    if (24 == stride) {
      const float adress[2] = {static_cast<float>(k) / 100.0f, static_cast<float>(k) / 1000.0f};
      std::memcpy(out + 16, adress, 8);
    }
  }
  return bytes;
}

std::vector<std::uint8_t> indices(const std::vector<std::uint16_t>& values) {
  std::vector<std::uint8_t> bytes(values.size() * 2);
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

EGLDrawCall call(std::int32_t primitiveType, bool indexed, std::int32_t first, std::int32_t primitives) {
  EGLDrawCall result;
  result.primitiveType = primitiveType;
  result.indexed = indexed;
  result.first = first;
  result.primitiveCount = primitives;
  return result;
}

// Which stream vertex each batch vertex came from, read back from its colour.
std::vector<int> order(const EGLTriangleBatch& batch) {
  std::vector<int> result;
  for (std::size_t i = 0; i < batch.size(); ++i) result.push_back(static_cast<int>(batch.vertices()[i].color & 0xFFu));
  return result;
}

TEST(TriangleBatch, TakesTrianglesInTheOrderTheRasteriserWould) {
  struct Case {
    const char* name;
    EGLDrawCall draw;
    std::vector<std::uint16_t> indexValues;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      // A sprite frame: the strip's second triangle keeps its first vertex first.
      {"strip of one frame", call(TRIANGLE_STRIP, false, 4, 2), {}, {4, 5, 6, 5, 7, 6}},
      {"longer strip", call(TRIANGLE_STRIP, false, 0, 3), {}, {0, 1, 2, 1, 3, 2, 2, 3, 4}},
      {"list", call(TRIANGLE_LIST, false, 3, 2), {}, {3, 4, 5, 6, 7, 8}},
      // A label: its indices from the first one drawn.
      {"indexed list", call(TRIANGLE_LIST, true, 3, 2), {9, 9, 9, 0, 1, 2, 1, 2, 3}, {0, 1, 2, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EGLTriangleBatch batch;
    const std::vector<std::uint8_t> vertexBytes = stream(TEXTURED_VERTICES, 10);
    const std::vector<std::uint8_t> indexBytes = indices(c.indexValues);
    ASSERT_TRUE(EGLTriangleBatch::canTake(c.draw));
    ASSERT_TRUE(batch.append(c.draw, TEXTURED_VERTICES, vertexBytes, &indexBytes, EGLMatrix::identity()));
    EXPECT_EQ(order(batch), c.expected);
  }
}

TEST(TriangleBatch, EachVertexCarriesItsDataAndTheViewItWasDrawnWith) {
  EGLTriangleBatch batch;
  const EGLMatrix first = EGLMatrix::translation(5.0f, 6.0f, 0.0f);
  const EGLMatrix second = EGLMatrix::scaling(2.0f, 3.0f, 1.0f);
  ASSERT_TRUE(batch.append(call(TRIANGLE_STRIP, false, 0, 2), TEXTURED_VERTICES, stream(TEXTURED_VERTICES, 4),
                           nullptr, first));
  // An untextured stream in the same batch: its vertices have no adress of their own.
  ASSERT_TRUE(batch.append(call(TRIANGLE_LIST, false, 0, 1), COLORED_VERTICES, stream(COLORED_VERTICES, 3),
                           nullptr, second));
  ASSERT_EQ(batch.size(), 9u);
  const EGLBatchVertex& v = batch.vertices()[4];  // the strip's vertex 3
  EXPECT_EQ(v.position[0], 3.0f);
  EXPECT_EQ(v.position[1], 30.0f);
  EXPECT_EQ(v.color, 0xFF000003u);
  EXPECT_EQ(v.adress[0], 0.03f);
  EXPECT_EQ(v.adress[1], 0.003f);
  EXPECT_EQ(0, std::memcmp(v.view, &first.m[0][0], sizeof v.view));
  const EGLBatchVertex& w = batch.vertices()[8];  // the list's vertex 2
  EXPECT_EQ(w.position[1], 20.0f);
  EXPECT_EQ(w.adress[0], 0.0f);
  EXPECT_EQ(w.adress[1], 0.0f);
  EXPECT_EQ(0, std::memcmp(w.view, &second.m[0][0], sizeof w.view));
  batch.clear();
  EXPECT_TRUE(batch.empty());
}

TEST(TriangleBatch, LeavesOtherPrimitivesAndCallsOutsideTheirStreamAlone) {
  for (std::int32_t type : {POINT_LIST, LINE_LIST, LINE_STRIP, TRIANGLE_FAN}) {
    EXPECT_FALSE(EGLTriangleBatch::canTake(call(type, false, 0, 1))) << type;
  }
  EXPECT_FALSE(EGLTriangleBatch::canTake(call(TRIANGLE_STRIP, true, 0, 2)));

  EGLTriangleBatch batch;
  const std::vector<std::uint8_t> vertexBytes = stream(TEXTURED_VERTICES, 4);
  const std::vector<std::uint8_t> indexBytes = indices({0, 1, 7});
  ASSERT_TRUE(batch.append(call(TRIANGLE_STRIP, false, 0, 2), TEXTURED_VERTICES, vertexBytes, nullptr,
                           EGLMatrix::identity()));
  // A strip past the last vertex, an index naming no vertex, indices past their buffer, no
  // indices at all: refused, and what the batch held stays as it was.
  EXPECT_FALSE(batch.append(call(TRIANGLE_STRIP, false, 1, 2), TEXTURED_VERTICES, vertexBytes, nullptr,
                            EGLMatrix::identity()));
  EXPECT_FALSE(batch.append(call(TRIANGLE_LIST, true, 0, 1), TEXTURED_VERTICES, vertexBytes, &indexBytes,
                            EGLMatrix::identity()));
  EXPECT_FALSE(batch.append(call(TRIANGLE_LIST, true, 1, 1), TEXTURED_VERTICES, vertexBytes, &indexBytes,
                            EGLMatrix::identity()));
  EXPECT_FALSE(batch.append(call(TRIANGLE_LIST, true, 0, 1), TEXTURED_VERTICES, vertexBytes, nullptr,
                            EGLMatrix::identity()));
  EXPECT_EQ(order(batch), (std::vector<int>{0, 1, 2, 1, 3, 2}));
}

}  // namespace
