// Reading our own image files (their layout is told with loadImage in egl/egltypes.h). The
// failure reports keep naming "egltypes", where this reader used to live, so that reports of a
// damaged picture read the same.
#include "egl/egltypes.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <new>
#include <string>

#include "dbg/dbg.h"

DBG_SOURCE("egltypes");

namespace {

constexpr std::int64_t HEADER_SIZE = 16;

std::uint32_t readBigEndian(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

}  // namespace

void loadImage(const std::string& fileName, EGLImage& image) {
  std::ifstream inputFile(fileName, std::ios::binary);
  DBG_ASSERT("Image file open successfully." && inputFile.is_open());

  inputFile.seekg(0, std::ios::end);
  const std::int64_t fileLength = static_cast<std::int64_t>(inputFile.tellg());
  inputFile.seekg(0, std::ios::beg);
  // A truncated file (or something that is not a file at all) is refused before anything is
  // allocated or read: the header must be whole, and later the texels the counts promise.
  DBG_ASSERT("Image file holds a whole header." && (HEADER_SIZE <= fileLength));

  unsigned char header[HEADER_SIZE];
  inputFile.read(reinterpret_cast<char*>(header), HEADER_SIZE);
  DBG_ASSERT("Image file header read successfully." && inputFile.good());
  const unsigned char* memory = header;
  DBG_ASSERT("Valid memory pointer." && memory);

  std::size_t memoryIndex = 0;
  DBG_ASSERT("Valid file contentID character." && memory[memoryIndex] == 'E');
  ++memoryIndex;
  DBG_ASSERT("Valid file contentID character." && memory[memoryIndex] == 'G');
  ++memoryIndex;
  DBG_ASSERT("Valid file contentID character." && memory[memoryIndex] == 'L');
  ++memoryIndex;
  DBG_ASSERT("Valid file contentID character." && memory[memoryIndex] == 'I');
  ++memoryIndex;
  DBG_ASSERT("Valid file contentID character." && memory[memoryIndex] == 'm');
  ++memoryIndex;
  DBG_ASSERT("Valid file contentID character." && memory[memoryIndex] == 'a');
  ++memoryIndex;
  DBG_ASSERT("Valid file contentID character." && memory[memoryIndex] == 'g');
  ++memoryIndex;
  DBG_ASSERT("Valid file contentID character." && memory[memoryIndex] == 'e');

  const std::int32_t columnCount = static_cast<std::int32_t>(readBigEndian(memory + 8));
  // clang-format off
  DBG_ASSERT("Valid column count." && columnCount>=0);
  const std::int32_t rowCount = static_cast<std::int32_t>(readBigEndian(memory + 12));
  DBG_ASSERT("Valid row count." && rowCount>=0);
  // clang-format on

  // Both counts are below 2^31, so their product fits; comparing texel counts rather than byte
  // counts keeps the test itself from overflowing.
  const std::uint64_t texelCount =
      static_cast<std::uint64_t>(columnCount) * static_cast<std::uint64_t>(rowCount);
  const std::uint64_t texelsInFile = static_cast<std::uint64_t>(fileLength - HEADER_SIZE) / 4u;
  DBG_ASSERT("Image file holds every texel." && (texelCount <= texelsInFile));

  const std::size_t texelBytes = static_cast<std::size_t>(texelCount) * 4u;
  bool allocated = true;
  try {
    image.resize(columnCount, rowCount);
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  DBG_ASSERT("Memory allocated successfully." && allocated);
  if (0 == texelCount) return;

  // The file's bytes go straight into the image's texels and are turned into colours where they
  // lie, four bytes at a time: the largest pictures are several MiB, and a second buffer of that
  // size would only raise the game's peak memory at start-up.
  EGLColor* texels = &image.texel(0, 0);
  inputFile.read(reinterpret_cast<char*>(texels), static_cast<std::streamsize>(texelBytes));
  DBG_ASSERT("Image file texels read successfully." && inputFile.good());
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(texels);
  for (std::size_t i = 0; i < static_cast<std::size_t>(texelCount); ++i) {
    texels[i] = EGLColor(readBigEndian(bytes + 4 * i));
  }
}
