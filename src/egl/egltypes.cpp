/*
 * Implements the image, a row-major grid of colours whose texel count must equal columns times
 * rows, and the 4x4 matrices of the row-vector convention, with the translation in the last row.
 * Copies and assignments check that invariant before and after, moves leave the source an empty 0
 * by 0 image, and the destructor breaks it on purpose. The matrix builders produce the single
 * transforms and the orthographic projection, and operator* composes them in the order they apply
 * to a point.
 */
#include "egl/egltypes.h"

#include <cmath>
#include <cstddef>

#include "dbg/dbg.h"

DBG_SOURCE("egltypes");

EGLRatio::EGLRatio(float value) : mValue(value) {
  DBG_ASSERT(invariant());
}

// ---------------------------------------------------------------------------------------------
// Images

EGLImage::EGLImage(const EGLImage& other) {
  DBG_ASSERT(other.invariant());
  mColumnCount = other.mColumnCount;
  mRowCount = other.mRowCount;
  mTexels = other.mTexels;
  DBG_ASSERT(invariant());
}

// The source ends as a 0 by 0 image with no texels, which still meets the invariant, so it stays
// usable.
EGLImage::EGLImage(EGLImage&& other) noexcept
    : mColumnCount(other.mColumnCount), mRowCount(other.mRowCount), mTexels(std::move(other.mTexels)) {
  other.mColumnCount = 0;
  other.mRowCount = 0;
  other.mTexels.clear();
}

// The self check matters: without it the clear below would empty this image after taking its own
// texels.
EGLImage& EGLImage::operator=(EGLImage&& other) noexcept {
  if (this != &other) {
    mColumnCount = other.mColumnCount;
    mRowCount = other.mRowCount;
    mTexels = std::move(other.mTexels);
    other.mColumnCount = 0;
    other.mRowCount = 0;
    other.mTexels.clear();
  }
  return *this;
}

EGLImage& EGLImage::operator=(const EGLImage& other) {
  DBG_ASSERT(invariant());
  DBG_ASSERT(other.invariant());
  if (this != &other) {
    mColumnCount = other.mColumnCount;
    mRowCount = other.mRowCount;
    mTexels = other.mTexels;
  }
  DBG_ASSERT(invariant());
  return *this;
}

// A stale pointer to a destroyed image then fails its invariant instead of showing old texels.
EGLImage::~EGLImage() {
  // -1 fails the 0 <= count tests in invariant.
  mColumnCount = -1;
  mRowCount = -1;
}

// A 4 by 2 image, for example, must hold exactly 8 texels.
bool EGLImage::invariant() const {
  return (0 <= mColumnCount) && (0 <= mRowCount) &&
         (mTexels.size() == static_cast<std::size_t>(mColumnCount) * static_cast<std::size_t>(mRowCount));
}

// Reading outside the picture would read beyond the texel list, so it is checked here even
// though callers are expected to stay within the counts.
const EGLColor& EGLImage::texel(std::int32_t column, std::int32_t row) const {
  // Row-major: in an image 4 columns wide, column 3 of row 2 is texel 2 * 4 + 3 = 11.
  DBG_ASSERT((0 <= column) && (column < mColumnCount) && (0 <= row) && (row < mRowCount));
  return mTexels[static_cast<std::size_t>(row) * static_cast<std::size_t>(mColumnCount) +
                 static_cast<std::size_t>(column)];
}

EGLColor& EGLImage::texel(std::int32_t column, std::int32_t row) {
  DBG_ASSERT((0 <= column) && (column < mColumnCount) && (0 <= row) && (row < mRowCount));
  return mTexels[static_cast<std::size_t>(row) * static_cast<std::size_t>(mColumnCount) +
                 static_cast<std::size_t>(column)];
}

// Texels keep their list positions, not their places in the picture: after a change in column
// count, an old texel shows at another column and row.
void EGLImage::resize(std::int32_t columns, std::int32_t rows) {
  DBG_ASSERT((0 <= columns) && (0 <= rows));
  mColumnCount = columns;
  mRowCount = rows;
  mTexels.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  DBG_ASSERT(invariant());
}

// ---------------------------------------------------------------------------------------------
// Matrices, laid out and multiplied the way the game's transforms were designed for: row
// vectors, translation in the last row.

EGLMatrix EGLMatrix::identity() {
  EGLMatrix result;
  for (int i = 0; i < 4; ++i) result.m[i][i] = 1.0f;
  return result;
}

// For a row vector, (x, y) becomes (x c - y s, x s + y c); an angle of pi/2 takes (1, 0) to (0,
// 1).
EGLMatrix EGLMatrix::rotationZ(float angle) {
  EGLMatrix result = identity();
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  result.m[0][0] = c;
  result.m[0][1] = s;
  result.m[1][0] = -s;
  result.m[1][1] = c;
  return result;
}

// Every diagonal entry is set here, including the 1 in the fourth, because this builder does not
// start from identity.
EGLMatrix EGLMatrix::scaling(float x, float y, float z) {
  EGLMatrix result;
  result.m[0][0] = x;
  result.m[1][1] = y;
  result.m[2][2] = z;
  result.m[3][3] = 1.0f;
  return result;
}

EGLMatrix EGLMatrix::translation(float x, float y, float z) {
  EGLMatrix result = identity();
  result.m[3][0] = x;
  result.m[3][1] = y;
  result.m[3][2] = z;
  return result;
}

// Maps left..right and bottom..top onto -1..1, and zNear..zFar onto 0..1. With left 0 and right
// 640, x = 320 gives 320 * 2 / 640 + 640 / -640 = 0.
EGLMatrix EGLMatrix::orthoOffCenterLH(float left, float right, float bottom, float top, float zNear,
                                      float zFar) {
  EGLMatrix result;
  result.m[0][0] = 2.0f / (right - left);
  result.m[1][1] = 2.0f / (top - bottom);
  result.m[2][2] = 1.0f / (zFar - zNear);
  result.m[3][0] = (left + right) / (left - right);
  result.m[3][1] = (top + bottom) / (bottom - top);
  result.m[3][2] = zNear / (zNear - zFar);
  result.m[3][3] = 1.0f;
  return result;
}

// With row vectors, a * b applies a first and then b, matching the T1 * ... * Tn * P order of the
// transform stack.
EGLMatrix EGLMatrix::operator*(const EGLMatrix& other) const {
  EGLMatrix result;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += m[row][k] * other.m[k][column];
      result.m[row][column] = sum;
    }
  }
  return result;
}

// Takes z as 0 and ignores the third row and column. For affine matrices w is 1: a translation by
// (5, 7) takes (1, 2) to (6, 9).
EGLVector EGLMatrix::transformPoint(EGLVector point) const {
  const float x = point.x * m[0][0] + point.y * m[1][0] + m[3][0];
  const float y = point.x * m[0][1] + point.y * m[1][1] + m[3][1];
  const float w = point.x * m[0][3] + point.y * m[1][3] + m[3][3];
  return EGLVector{x / w, y / w};
}
