// Any bytes as an image file: read it the way the game reads its pictures, then make a texture
// of it on the headless graphics library. A refusal (the reader's or the texture's checks) is
// the expected answer to most inputs; a crash, a sanitizer report, a read past the bytes or an
// accepted image whose size and texels disagree is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbg/dbg.h"
#include "egl/egl.h"
#include "egl/eglboot.h"
#include "egl/egltypes.h"

namespace {

// The reader takes a file name; a memory file gives it one without touching the disk.
class MemoryFile {
 public:
  MemoryFile() : mFD(memfd_create("image-fuzz", 0)) {
    if (mFD < 0) std::abort();
  }
  ~MemoryFile() { close(mFD); }
  std::string write(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(mFD, 0) != 0 || lseek(mFD, 0, SEEK_SET) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
      const ssize_t wrote = ::write(mFD, data + done, size - done);
      if (wrote <= 0) std::abort();
      done += static_cast<std::size_t>(wrote);
    }
    return "/proc/self/fd/" + std::to_string(mFD);
  }

 private:
  int mFD;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  const std::string path = file.write(data, size);

  EGLImage image;
  try {
    loadImage(path, image);
  } catch (const DBGException&) {
    return 0;  // refused, as a damaged file should be
  }
  // Accepted: the header's counts must describe texels that were all in the bytes.
  if (!image.invariant()) std::abort();
  const std::uint64_t texels =
      static_cast<std::uint64_t>(image.columnCount()) * static_cast<std::uint64_t>(image.rowCount());
  if (texels != image.texels().size() || 16 + 4 * texels > size) std::abort();

  EGL* egl = openEGL(HEADLESS_IMPLEMENTATION, nullptr);
  try {
    for (std::int32_t i = 0; i < egl->deviceCount(); ++i) {
      if (WINDOW_TARGET == egl->device(i)->target()) {
        egl->open(egl->device(i));
        break;
      }
    }
    EGLTexture* texture = egl->openTexture(image);
    if (texture->columnCount() != image.columnCount() || texture->image().texels() != image.texels()) std::abort();
    egl->closeTexture(texture);
  } catch (const DBGException&) {
    // Not a texture the device takes (not square, not a power of two, too large): refused.
  }
  if (EGL::CLOSED != egl->state()) egl->close();
  closeEGL(egl);
  return 0;
}
