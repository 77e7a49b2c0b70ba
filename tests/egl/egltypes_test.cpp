/*
 * Checks the basic value types and the image file reader. EGLColor packs alpha, red, green and
 * blue into one 32-bit value; EGLImage is a grid of texels indexed by column then row, and its
 * bound checks fail with the text of the broken condition. The matrix tests pin down the
 * row-vector convention and the left-handed orthographic projection. The file tests write each
 * image byte by byte into a temporary folder, then check what loadImage reads back or which check
 * stops it.
 */
#include "egl/egltypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "support/caughtexception.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// Alpha is in bits 24 to 31, red in 16 to 23, green in 8 to 15 and blue in 0 to 7.
TEST(EGLColor, ChannelsSitInTheirBits) {
  const EGLColor green(0xFF00FF00u);
  EXPECT_EQ(green.alpha(), 0xFFu);
  EXPECT_EQ(green.red(), 0x00u);
  EXPECT_EQ(green.green(), 0xFFu);
  EXPECT_EQ(green.blue(), 0x00u);
  // Channel values are cut to their low 8 bits.
  EXPECT_EQ(EGLColor(0x180u, 0x12u, 0x134u, 0x56u).value(), 0x80123456u);
  // The four-channel constructor takes alpha, red, green, blue in that order.
  EXPECT_EQ(EGLColor(0x80u, 0x12u, 0x34u, 0x56u), EGLColor(0x80123456u));
}

TEST(EGLImage, ResizeKeepsSurvivingTexelsAndCopiesAreWhole) {
  EGLImage image;
  EXPECT_EQ(image.columnCount(), 0);
  EXPECT_TRUE(image.invariant());
  // resize takes columns then rows, and texel takes column then row. Growing from 2 x 2 to 2 x 3
  // keeps the old texels, and the new row starts at zero.
  image.resize(2, 2);
  image.texel(0, 0) = EGLColor(1u);
  image.texel(1, 0) = EGLColor(2u);
  image.resize(2, 3);
  EXPECT_EQ(image.texel(0, 0), EGLColor(1u));
  EXPECT_EQ(image.texel(1, 0), EGLColor(2u));
  EXPECT_EQ(image.texel(1, 2), EGLColor(0u));

  // The copy has its own texels, so writing to the original leaves the copy unchanged.
  EGLImage copy(image);
  image.texel(0, 0) = EGLColor(9u);
  EXPECT_EQ(copy.texel(0, 0), EGLColor(1u));
  EXPECT_EQ(copy.rowCount(), 3);

  // Reading outside the picture would read past the texel list.
  EXPECT_STREQ(caughtException([&] { image.texel(2, 0); }).description(),
               "(0 <= column) && (column < mColumnCount) && (0 <= row) && (row < mRowCount)");
  // A negative row fails the same combined check as a column that is too large.
  EXPECT_STREQ(caughtException([&] { image.texel(0, -1); }).description(),
               "(0 <= column) && (column < mColumnCount) && (0 <= row) && (row < mRowCount)");
}

TEST(EGLRatio, OnlyFractionsFromZeroToOne) {
  EXPECT_FLOAT_EQ(EGLRatio(0.5f).value(), 0.5f);
  // Both ends of the range are allowed.
  EXPECT_NO_THROW(EGLRatio(1.0f));
  EXPECT_STREQ(caughtException([&] { EGLRatio(1.5f); }).description(), "invariant()");
  EXPECT_STREQ(caughtException([&] { EGLRatio(-0.1f); }).description(), "invariant()");
}

TEST(EGLMatrix, RowVectorsApplyTheLeftMatrixFirst) {
  const EGLMatrix rotation = EGLMatrix::rotationZ(std::numbers::pi_v<float> / 2.0f);
  const EGLMatrix translation = EGLMatrix::translation(100.0f, 0.0f, 0.0f);
  // A point is a row vector multiplied on the left, so with rotation * translation (1, 0) is first
  // turned to (0, 1), then moved to (100, 1). The other order moves it to (101, 0) and then turns
  // it to (0, 101).
  const EGLVector rotatedThenMoved = (rotation * translation).transformPoint({1.0f, 0.0f});
  EXPECT_NEAR(rotatedThenMoved.x, 100.0f, 1e-4);
  EXPECT_NEAR(rotatedThenMoved.y, 1.0f, 1e-4);
  const EGLVector movedThenRotated = (translation * rotation).transformPoint({1.0f, 0.0f});
  EXPECT_NEAR(movedThenRotated.x, 0.0f, 1e-4);
  EXPECT_NEAR(movedThenRotated.y, 101.0f, 1e-4);

  const EGLVector scaled = EGLMatrix::scaling(2.0f, 3.0f, 1.0f).transformPoint({5.0f, 7.0f});
  EXPECT_EQ(scaled, (EGLVector{10.0f, 21.0f}));
}

TEST(EGLMatrix, OffCentreOrthographicMapsTheBoundsOntoTheUnitSquare) {
  // X is scaled by 2 / (right - left) = 1 / 800 and y by 1 / 600, so the bounds land on -1 and 1.
  const EGLMatrix projection = EGLMatrix::orthoOffCenterLH(-800.0f, 800.0f, -600.0f, 600.0f, -1.0f, 1.0f);
  EXPECT_EQ(projection.transformPoint({800.0f, 600.0f}), (EGLVector{1.0f, 1.0f}));
  EXPECT_EQ(projection.transformPoint({0.0f, 0.0f}), (EGLVector{0.0f, 0.0f}));
  EXPECT_EQ(projection.transformPoint({-800.0f, -600.0f}), (EGLVector{-1.0f, -1.0f}));
  // Depth -1..1 lands on 0..1.
  EXPECT_FLOAT_EQ(projection.m[2][2], 0.5f);
  EXPECT_FLOAT_EQ(projection.m[3][2], 0.5f);

  const EGLMatrix offCentre = EGLMatrix::orthoOffCenterLH(0.0f, 100.0f, 0.0f, 50.0f, -1.0f, 1.0f);
  // Here x is 2 * 0 / 100 - 1 = -1 and y is 2 * 50 / 50 - 1 = 1: the top-left corner of the
  // bounds.
  EXPECT_EQ(offCentre.transformPoint({0.0f, 50.0f}), (EGLVector{-1.0f, 1.0f}));
}

// Image files written byte by byte in a private folder.
struct ImageFile : ::testing::Test {
  TemporaryFolder dir{"egl-images"};

  std::string write(const std::vector<unsigned char>& bytes) {
    // Each call truncates and rewrites the same file, so a test sees only its latest bytes.
    const fs::path path = dir / "image.egl";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // The eight magic bytes are followed by the column count and then the row count, each four
  // bytes.
  static std::vector<unsigned char> header(std::vector<unsigned char> counts) {
    std::vector<unsigned char> bytes{'E', 'G', 'L', 'I', 'm', 'a', 'g', 'e'};
    bytes.insert(bytes.end(), counts.begin(), counts.end());
    return bytes;
  }
};

TEST_F(ImageFile, TexelsAreReadAsARGBRowByRow) {
  // Two columns, two rows, then four bytes per texel in alpha, red, green, blue order.
  std::vector<unsigned char> bytes = header({0, 0, 0, 2, 0, 0, 0, 2});
  for (unsigned char b :
       {0xFF, 0x00, 0x00, 0xFF, 0x80, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04}) {
    bytes.push_back(b);
  }
  bytes.push_back(0xEE);  // bytes after the last texel are ignored
  EGLImage image;
  // The earlier 5 x 5 contents are replaced by what the file holds.
  image.resize(5, 5);
  loadImage(write(bytes), image);
  ASSERT_EQ(image.columnCount(), 2);
  ASSERT_EQ(image.rowCount(), 2);
  EXPECT_EQ(image.texel(0, 0), EGLColor(0xFF0000FFu));
  EXPECT_EQ(image.texel(1, 0), EGLColor(0x80FF0000u));
  EXPECT_EQ(image.texel(0, 1), EGLColor(0x0000FF00u));
  EXPECT_EQ(image.texel(1, 1), EGLColor(0x01020304u));
}

TEST_F(ImageFile, HeaderOnlyFileIsAnEmptyImage) {
  EGLImage image;
  image.resize(3, 3);
  loadImage(write(header({0, 0, 0, 0, 0, 0, 0, 0})), image);
  EXPECT_EQ(image.columnCount(), 0);
  EXPECT_EQ(image.rowCount(), 0);
  EXPECT_TRUE(image.invariant());
}

TEST_F(ImageFile, CountsAreBigEndian) {
  // 00 00 01 00 is 256 columns.
  std::vector<unsigned char> bytes = header({0, 0, 1, 0, 0, 0, 0, 1});
  // One row of 256 texels needs 256 * 4 bytes after the header.
  bytes.resize(bytes.size() + 256 * 4, 0x7F);
  EGLImage image;
  loadImage(write(bytes), image);
  EXPECT_EQ(image.columnCount(), 256);
  EXPECT_EQ(image.rowCount(), 1);
  EXPECT_EQ(image.texel(255, 0), EGLColor(0x7F7F7F7Fu));
}

// The eight magic bytes are checked in order, and each failure names the character that was
// expected at that place.
TEST_F(ImageFile, EachWrongContentByteNamesItsCharacter) {
  const char* const expected[] = {
      "\"Valid file contentID character.\" && memory[memoryIndex] == 'E'",
      "\"Valid file contentID character.\" && memory[memoryIndex] == 'G'",
      "\"Valid file contentID character.\" && memory[memoryIndex] == 'L'",
      "\"Valid file contentID character.\" && memory[memoryIndex] == 'I'",
      "\"Valid file contentID character.\" && memory[memoryIndex] == 'm'",
      "\"Valid file contentID character.\" && memory[memoryIndex] == 'a'",
      "\"Valid file contentID character.\" && memory[memoryIndex] == 'g'",
      "\"Valid file contentID character.\" && memory[memoryIndex] == 'e'",
  };
  for (int index = 0; index < 8; ++index) {
    std::vector<unsigned char> bytes = header({0, 0, 0, 0, 0, 0, 0, 0});
    bytes[static_cast<std::size_t>(index)] ^= 0x20;  // 'I' becomes 'i', 'm' becomes 'M', ...
    EGLImage image;
    const DBGException failure = caughtException([&] { loadImage(write(bytes), image); });
    EXPECT_STREQ(failure.description(), expected[index]) << "byte " << index;
    EXPECT_STREQ(failure.file(), "egltypes");
  }
}

TEST_F(ImageFile, BadCountsAndShortFilesAreRefused) {
  struct Case {
    std::vector<unsigned char> bytes;
    const char* text;
  };
  // One row of two columns needs 8 texel bytes, and only 7 follow the header.
  std::vector<unsigned char> promisesTwoTexels = header({0, 0, 0, 2, 0, 0, 0, 1});
  promisesTwoTexels.resize(promisesTwoTexels.size() + 7, 0);  // one byte short
  // With the top bit set, 0x80000000 reads as a negative count, and FF FF FF FF reads as -1.
  const std::vector<Case> cases = {
      {header({0x80, 0, 0, 0, 0, 0, 0, 1}), "\"Valid column count.\" && columnCount>=0"},
      {header({0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}), "\"Valid row count.\" && rowCount>=0"},
      {{'E', 'G', 'L', 'I', 'm', 'a', 'g', 'e', 0, 0, 0},
       "\"Image file holds a whole header.\" && (HEADER_SIZE <= fileLength)"},
      {{}, "\"Image file holds a whole header.\" && (HEADER_SIZE <= fileLength)"},
      {promisesTwoTexels, "\"Image file holds every texel.\" && (texelCount <= texelsInFile)"},
      // 2^31 - 1 squared texels: refused from the header, before anything is allocated.
      {header({0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF}),
       "\"Image file holds every texel.\" && (texelCount <= texelsInFile)"},
  };
  for (const Case& c : cases) {
    EGLImage image;
    EXPECT_STREQ(caughtException([&] { loadImage(write(c.bytes), image); }).description(), c.text);
    // On every failure the image stays empty, with no columns.
    EXPECT_EQ(image.columnCount(), 0) << "no partly loaded image";
  }
  EGLImage image;
  // A path that does not exist fails at opening, before any byte is read.
  EXPECT_STREQ(caughtException([&] { loadImage((dir / "missing.egl").string(), image); }).description(),
               "\"Image file open successfully.\" && inputFile.is_open()");
  // A folder opens, but has no bytes to read.
  EXPECT_STREQ(caughtException([&] { loadImage(dir.string(), image); }).description(),
               "\"Image file header read successfully.\" && inputFile.good()");
}

}  // namespace
