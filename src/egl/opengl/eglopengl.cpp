// The OpenGL 3.3 core back end, on the game's SDL window. The picture it draws into and its
// letterboxed composition into the window are eglcomposition's; the pacing of the presents is
// eglpacing's; the shaders are eglshaders'; the batching of small triangle draws is eglbatch's.
//
// Rasterisation follows the conventions the game's pictures were made for: pixel centres on
// integer picture coordinates with y down (hence the flip and the half-pixel shift in the vertex
// shader), flat shading taking the first vertex of each primitive, point sampling, wrap
// addressing, texel times vertex colour for colour and alpha, one-pixel points and lines.
#include "egl/eglopengl.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbg/dbg.h"
#include "eglbatch.h"
#include "eglcomposition.h"
#include "eglcore.h"
#include "eglglcheck.h"
#include "eglpacing.h"
#include "eglshaders.h"

DBG_SOURCE("eglopengl");

namespace {

[[noreturn]] void failSDL(const char* what) {
  DBG_FAIL_TEXT(std::string(what) + ": " + SDL_GetError());
}

GLenum blendFactor(EGLBlendFactor factor) {
  switch (factor) {
    case EGLBlendFactor::ZERO:
      return GL_ZERO;
    case EGLBlendFactor::ONE:
      return GL_ONE;
    case EGLBlendFactor::SRC_ALPHA:
      return GL_SRC_ALPHA;
    case EGLBlendFactor::INV_SRC_ALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
  }
  DBG_ERROR("Unknown blend factor.");
}

// OpenGL counts vertices where the device interface counts primitives.
GLenum primitiveMode(std::int32_t primitiveType) {
  switch (primitiveType) {
    case POINT_LIST:
      return GL_POINTS;
    case LINE_LIST:
      return GL_LINES;
    case LINE_STRIP:
      return GL_LINE_STRIP;
    case TRIANGLE_LIST:
      return GL_TRIANGLES;
    case TRIANGLE_STRIP:
      return GL_TRIANGLE_STRIP;
    case TRIANGLE_FAN:
      return GL_TRIANGLE_FAN;
    default:
      DBG_ERROR("Unknown D3D primitive type.");
  }
}

GLsizei verticesFor(std::int32_t primitiveType, std::int32_t primitives) {
  if (primitives <= 0) return 0;
  switch (primitiveType) {
    case POINT_LIST:
      return primitives;
    case LINE_LIST:
      return 2 * primitives;
    case LINE_STRIP:
      return primitives + 1;
    case TRIANGLE_LIST:
      return 3 * primitives;
    default:
      return primitives + 2;
  }
}

class EGLOpenGLBackEnd final : public EGLBackEnd {
 public:
  explicit EGLOpenGLBackEnd(SDL_Window* window) : mWindow(window), mComposition(window) {}

  ~EGLOpenGLBackEnd() override {
    if (mContext) SDL_GL_DeleteContext(mContext);
  }

  std::vector<EGLAdapter> adapters() override {
    const int displayCount = SDL_GetNumVideoDisplays();
    if (displayCount < 1) failSDL("Display count");
    std::vector<EGLAdapter> result;
    for (int display = 0; display < displayCount; ++display) {
      EGLAdapter adapter;
      const char* displayName = SDL_GetDisplayName(display);
      adapter.name = std::string("OpenGL on ") + (displayName ? displayName : "display");
      SDL_DisplayMode desktop;
      if (0 != SDL_GetDesktopDisplayMode(display, &desktop)) failSDL("Desktop display mode");
      adapter.desktop = EGLDisplayMode{desktop.w, desktop.h, desktop.refresh_rate};
      const int modeCount = SDL_GetNumDisplayModes(display);
      for (int index = 0; index < modeCount; ++index) {
        SDL_DisplayMode mode;
        if (0 != SDL_GetDisplayMode(display, index, &mode)) failSDL("Display mode");
        // Only true-colour modes; a mode SDL lists in several pixel formats counts once.
        if ((SDL_PIXELFORMAT_UNKNOWN != mode.format) && (SDL_BITSPERPIXEL(mode.format) < 24)) continue;
        const EGLDisplayMode entry{mode.w, mode.h, mode.refresh_rate};
        if ((entry.width <= 0) || (entry.height <= 0)) continue;
        if (std::find(adapter.modes.begin(), adapter.modes.end(), entry) == adapter.modes.end()) {
          adapter.modes.push_back(entry);
        }
      }
      // A display that lists no usable mode (SDL's offscreen driver) still has its desktop.
      if (adapter.modes.empty()) adapter.modes.push_back(adapter.desktop);
      result.push_back(adapter);
    }
    return result;
  }

  void openDevice(const EGLDeviceSettings& settings) override {
    mSettings = settings;
    if (settings.windowed) {
      if (0 != SDL_SetWindowFullscreen(mWindow, 0)) failSDL("Leaving full screen");
    } else if (0 == (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
      // Without a window manager the full-screen request alone leaves the window at its size,
      // so it is first made to cover the display itself.
      SDL_Rect bounds;
      if (0 == SDL_GetDisplayBounds(settings.adapter, &bounds)) {
        SDL_SetWindowPosition(mWindow, bounds.x, bounds.y);
        SDL_SetWindowSize(mWindow, bounds.w, bounds.h);
      }
      if (0 != SDL_SetWindowFullscreen(mWindow, SDL_WINDOW_FULLSCREEN_DESKTOP))
        failSDL("Entering full screen");
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    mContext = SDL_GL_CreateContext(mWindow);
    if (!mContext) mContext = SDL_GL_CreateContext(mWindow);  // once more, as drivers sometimes need
    if (!mContext) failSDL("OpenGL 3.3 context");
    if (0 != SDL_GL_MakeCurrent(mWindow, mContext)) failSDL("Making the OpenGL context current");
    const bool vsync = (0 == SDL_GL_SetSwapInterval(1));

    for (int variant = 0; variant < PROGRAM_COUNT; ++variant) makeProgram(variant);
    mCurrentProgram = nullptr;

    makeBatchArray();
    glGenVertexArrays(1, &mVertexArray);
    glBindVertexArray(mVertexArray);
    glActiveTexture(GL_TEXTURE0);
    mTexture = 0;
    mStreamBuffer = 0;
    mStreamFormat = 0;
    mIndexBuffer = 0;
    mBatch.clear();
    mView = EGLMatrix::identity();
    mProjection = EGLMatrix::identity();
    setDefaultStates();
    mComposition.open(settings);
    checkGL("Opening the OpenGL device");
    mPacer.reset(settings.rate, vsync);
    mLost = false;
    mHadFocus = false;
  }

  void closeDevice() override {
    flush();
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &mVertexArray);
    glDeleteVertexArrays(1, &mBatchArray);
    glDeleteBuffers(1, &mBatchBuffer);
    mBatchArray = 0;
    mBatchBuffer = 0;
    mBufferBytes.clear();
    glUseProgram(0);
    for (Program& program : mPrograms) {
      glDeleteProgram(program.name);
      program = Program{};
    }
    mCurrentProgram = nullptr;
    mComposition.close();
    SDL_GL_MakeCurrent(mWindow, nullptr);
    SDL_GL_DeleteContext(mContext);
    mContext = nullptr;
    // A closed device leaves the screen to the desktop. It also lets the window take a new
    // rectangle before the next device opens: while in full screen SDL only notes a size for
    // later, and without a window manager to restore it the window would come out of full
    // screen at the screen's size, its new drawing surface made for the old one.
    if (0 != (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN)) SDL_SetWindowFullscreen(mWindow, 0);
  }

  void setDefaultStates() override {
    flush();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_BLEND);
    mBlending = false;
    mFlat = false;
  }

  EGLDeviceCondition testCooperativeLevel() override {
    if (mSettings.windowed) return EGLDeviceCondition::USABLE;
    const Uint32 flags = SDL_GetWindowFlags(mWindow);
    const bool focused = 0 != (flags & SDL_WINDOW_INPUT_FOCUS);
    if (focused) mHadFocus = true;
    // A window that never had the focus since opening has not lost it; only switching away
    // (or minimising) pauses the game.
    if ((0 != (flags & SDL_WINDOW_MINIMIZED)) || (mHadFocus && !focused)) {
      mLost = true;
      return EGLDeviceCondition::LOST;
    }
    if (mLost) {
      mLost = false;
      return EGLDeviceCondition::NOT_RESET;
    }
    return EGLDeviceCondition::USABLE;
  }

  // Buffers are created and filled through the copy-write target so that no binding the
  // current stream relies on (the vertex array's index buffer above all) is disturbed.
  EGLHandle createVertexBuffer(std::size_t bytes) override { return createBuffer(bytes); }
  void uploadVertexBuffer(EGLHandle buffer, const void* data, std::size_t bytes) override {
    uploadBuffer(buffer, data, bytes);
  }
  void releaseVertexBuffer(EGLHandle buffer) override { releaseBuffer(buffer); }
  EGLHandle createIndexBuffer(std::size_t bytes) override { return createBuffer(bytes); }
  void uploadIndexBuffer(EGLHandle buffer, const void* data, std::size_t bytes) override {
    uploadBuffer(buffer, data, bytes);
  }
  void releaseIndexBuffer(EGLHandle buffer) override { releaseBuffer(buffer); }

  EGLHandle createTexture(std::int32_t width, std::int32_t height) override {
    flush();  // the batch drawn so far uses the textures as they are now
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, mTexture);
    checkGL("Creating a texture");
    return texture;
  }

  // Texel bytes are B, G, R, A: the little-endian form of the ARGB value, which is what BGRA
  // with unsigned bytes reads.
  void uploadTexture(EGLHandle texture, std::int32_t width, std::int32_t height,
                     const std::uint8_t* bgra) override {
    flush();  // the batch drawn so far uses the textures as they are now
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    glBindTexture(GL_TEXTURE_2D, mTexture);
  }

  bool givesTexelsBack() const override { return true; }

  void readTexture(EGLHandle texture, std::int32_t width, std::int32_t height, std::uint8_t* bgra) override {
    flush();  // the batch drawn so far uses the textures as they are now
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint level0Width = 0, level0Height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &level0Width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &level0Height);
    // The texture was made at this size; anything else would write past the caller's texels.
    DBG_ASSERT("Texture read back at its own size." && (level0Width == width) && (level0Height == height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    glBindTexture(GL_TEXTURE_2D, mTexture);
    checkGL("Reading a texture back");
  }

  void releaseTexture(EGLHandle texture) override {
    flush();  // the batch drawn so far uses the textures as they are now
    if (mTexture == texture) mTexture = 0;
    glDeleteTextures(1, &texture);
  }

  void setTexture(EGLHandle texture) override {
    if (mTexture == texture) return;
    flush();
    mTexture = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
  }

  void setStreamSource(EGLHandle buffer, std::int32_t format) override {
    // The vertex array still holds this buffer's layout, whatever was uploaded into it since.
    if ((0 != buffer) && (mStreamBuffer == buffer) && (mStreamFormat == format)) return;
    mStreamBuffer = buffer;
    mStreamFormat = format;
    if (0 == buffer) {
      glDisableVertexAttribArray(POSITION_ATTRIBUTE);
      glDisableVertexAttribArray(COLOR_ATTRIBUTE);
      glDisableVertexAttribArray(ADRESS_ATTRIBUTE);
      return;
    }
    const GLsizei stride = (TEXTURED_VERTICES == format) ? 24 : 16;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(POSITION_ATTRIBUTE);
    glVertexAttribPointer(POSITION_ATTRIBUTE, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(COLOR_ATTRIBUTE);
    // The colour word is ARGB, stored little-endian as B, G, R, A.
    glVertexAttribPointer(COLOR_ATTRIBUTE, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(12));
    if (TEXTURED_VERTICES == format) {
      glEnableVertexAttribArray(ADRESS_ATTRIBUTE);
      glVertexAttribPointer(ADRESS_ATTRIBUTE, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(16));
    } else {
      glDisableVertexAttribArray(ADRESS_ATTRIBUTE);
      glVertexAttrib2f(ADRESS_ATTRIBUTE, 0.0f, 0.0f);
    }
  }

  void setIndices(EGLHandle buffer) override {
    mIndexBuffer = buffer;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  }

  void setShadeMode(std::int32_t shading) override {
    const bool flat = (FLAT_SHADING == shading);
    if (flat != mFlat) flush();
    mFlat = flat;
  }

  void setBlending(bool enabled, EGLBlendFactor source, EGLBlendFactor destination) override {
    if ((enabled != mBlending) || (enabled && ((mBlendSource != source) || (mBlendDestination != destination)))) {
      flush();
    }
    if (enabled) {
      if (!mBlending) glEnable(GL_BLEND);
      if (!mBlending || (mBlendSource != source) || (mBlendDestination != destination)) {
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(blendFactor(source), blendFactor(destination));
      }
      mBlendSource = source;
      mBlendDestination = destination;
    } else if (mBlending) {
      glDisable(GL_BLEND);
    }
    mBlending = enabled;
  }

  void setViewTransform(const EGLMatrix& matrix) override { mView = matrix; }
  void setProjectionTransform(const EGLMatrix& matrix) override {
    if (!sameMatrix(matrix, mProjection)) flush();
    mProjection = matrix;
  }

  void beginScene() override {
    flush();
    mComposition.bindPicture();
    glViewport(0, 0, mComposition.pictureWidth(), mComposition.pictureHeight());
  }

  void endScene() override { flush(); }

  void clear(EGLColor color) override {
    flush();
    mComposition.bindPicture();
    glClearColor(static_cast<float>(color.red()) / 255.0f, static_cast<float>(color.green()) / 255.0f,
                 static_cast<float>(color.blue()) / 255.0f, static_cast<float>(color.alpha()) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  void draw(const EGLDrawCall& call) override {
    if (0 == mStreamBuffer) return;  // nothing to draw from, as a device without a source does
    const GLsizei vertices = verticesFor(call.primitiveType, call.primitiveCount);
    const GLenum mode = primitiveMode(call.primitiveType);
    if (0 == vertices) return;
    if (EGLTriangleBatch::canTake(call)) {
      const auto streamBytes = mBufferBytes.find(mStreamBuffer);
      const auto indexBytes = call.indexed ? mBufferBytes.find(mIndexBuffer) : mBufferBytes.end();
      if ((mBufferBytes.end() != streamBytes) &&
          mBatch.append(call, mStreamFormat, streamBytes->second,
                        (mBufferBytes.end() != indexBytes) ? &indexBytes->second : nullptr, mView)) {
        return;
      }
    }
    flush();
    useProgram(false);
    if (call.indexed) {
      glDrawElements(mode, vertices, GL_UNSIGNED_SHORT,
                     reinterpret_cast<const void*>(static_cast<std::uintptr_t>(call.first) * 2u));
    } else {
      glDrawArrays(mode, call.first, vertices);
    }
  }

  std::int32_t present() override {
    flush();
    mComposition.compose();
    mPacer.pace();
    SDL_GL_SwapWindow(mWindow);
    mPacer.afterSwap();
    mComposition.bindPicture();
    mComposition.followWindow();
    return 0;
  }

  EGLImage readPicture() {
    flush();
    return mComposition.readPicture();
  }
  EGLImage readWindow() {
    flush();
    return mComposition.readWindow();
  }

 private:
  static constexpr int PROGRAM_COUNT = 8;

  // A program and the uniforms it was last given: each keeps its own, so a value that has not
  // changed since that program last drew goes up no more.
  struct Program {
    GLuint name = 0;
    GLint viewLocation = -1;
    GLint projectionLocation = -1;
    GLint halfPixelLocation = -1;
    bool loaded = false;
    EGLMatrix view;
    EGLMatrix projection;
    float halfPixel[2] = {};
  };

  static int programFor(bool flat, bool textured, bool batched) {
    return (flat ? 1 : 0) + (textured ? 2 : 0) + (batched ? 4 : 0);
  }

  void makeProgram(int variant) {
    const bool flat = (variant & 1) != 0;
    const bool textured = (variant & 2) != 0;
    const bool batched = (variant & 4) != 0;
    Program& program = mPrograms[variant];
    program = Program{};
    program.name = makeShaderProgram(flat, textured, batched);
    glUseProgram(program.name);
    program.viewLocation = glGetUniformLocation(program.name, "uView");
    program.projectionLocation = glGetUniformLocation(program.name, "uProjection");
    program.halfPixelLocation = glGetUniformLocation(program.name, "uHalfPixel");
    if (textured) glUniform1i(glGetUniformLocation(program.name, "uTexture"), 0);
  }

  // The program for the current shading and texture, with the current transforms.
  void useProgram(bool batched) {
    Program& program = mPrograms[programFor(mFlat, 0 != mTexture, batched)];
    if (mCurrentProgram != &program) {
      glUseProgram(program.name);
      mCurrentProgram = &program;
    }
    const float halfPixel[2] = {1.0f / static_cast<float>(mComposition.pictureWidth()),
                                1.0f / static_cast<float>(mComposition.pictureHeight())};
    if (!batched && (!program.loaded || !sameMatrix(program.view, mView))) {
      glUniformMatrix4fv(program.viewLocation, 1, GL_FALSE, &mView.m[0][0]);
      program.view = mView;
    }
    if (!program.loaded || !sameMatrix(program.projection, mProjection)) {
      glUniformMatrix4fv(program.projectionLocation, 1, GL_FALSE, &mProjection.m[0][0]);
      program.projection = mProjection;
    }
    if (!program.loaded || (0 != std::memcmp(program.halfPixel, halfPixel, sizeof halfPixel))) {
      glUniform2f(program.halfPixelLocation, halfPixel[0], halfPixel[1]);
      std::memcpy(program.halfPixel, halfPixel, sizeof halfPixel);
    }
    program.loaded = true;
  }

  // Bit for bit, as the uniform holds it.
  static bool sameMatrix(const EGLMatrix& a, const EGLMatrix& b) {
    return 0 == std::memcmp(&a.m[0][0], &b.m[0][0], sizeof a.m);
  }

  // Buffers keep a copy of their bytes here too, which a batch takes its vertices from. The batch
  // copies what it takes, so an upload after a draw never changes what that draw shows.
  EGLHandle createBuffer(std::size_t bytes) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
    checkGL("Creating a buffer");
    mBufferBytes[buffer].assign(bytes, 0u);
    return buffer;
  }

  // Rewritten whole, so the old contents are simply dropped.
  void uploadBuffer(EGLHandle buffer, const void* data, std::size_t bytes) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    const auto* first = static_cast<const std::uint8_t*>(data);
    mBufferBytes[buffer].assign(first, first + bytes);
  }

  void releaseBuffer(EGLHandle buffer) {
    if (mStreamBuffer == buffer) mStreamBuffer = 0;
    if (mIndexBuffer == buffer) mIndexBuffer = 0;
    mBufferBytes.erase(buffer);
    glDeleteBuffers(1, &buffer);
  }

  // The batch's own vertex array, so that the stream's bindings stay as they were set.
  void makeBatchArray() {
    glGenVertexArrays(1, &mBatchArray);
    glGenBuffers(1, &mBatchBuffer);
    glBindVertexArray(mBatchArray);
    glBindBuffer(GL_ARRAY_BUFFER, mBatchBuffer);
    constexpr GLsizei stride = sizeof(EGLBatchVertex);
    glEnableVertexAttribArray(POSITION_ATTRIBUTE);
    glVertexAttribPointer(POSITION_ATTRIBUTE, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(EGLBatchVertex, position)));
    glEnableVertexAttribArray(COLOR_ATTRIBUTE);
    glVertexAttribPointer(COLOR_ATTRIBUTE, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(EGLBatchVertex, color)));
    glEnableVertexAttribArray(ADRESS_ATTRIBUTE);
    glVertexAttribPointer(ADRESS_ATTRIBUTE, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(EGLBatchVertex, adress)));
    // A matrix attribute takes one location per column.
    for (GLuint column = 0; column < 4; ++column) {
      glEnableVertexAttribArray(VIEW_ATTRIBUTE + column);
      glVertexAttribPointer(VIEW_ATTRIBUTE + column, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(EGLBatchVertex, view) + 16 * column));
    }
  }

  // Draws what the batch gathered, with the states it was gathered under (every change of them
  // flushes first).
  void flush() {
    if (mBatch.empty()) return;
    useProgram(true);
    const std::size_t bytes = mBatch.size() * sizeof(EGLBatchVertex);
    glBindVertexArray(mBatchArray);
    glBindBuffer(GL_ARRAY_BUFFER, mBatchBuffer);
    // A new store for every batch: writing into the one the last batch was drawn from could make
    // the driver wait for the rasteriser to be done with it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), mBatch.vertices(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(mBatch.size()));
    glBindVertexArray(mVertexArray);
    mBatch.clear();
  }

  SDL_Window* mWindow;
  SDL_GLContext mContext = nullptr;
  EGLDeviceSettings mSettings;
  Program mPrograms[PROGRAM_COUNT];
  Program* mCurrentProgram = nullptr;
  GLuint mVertexArray = 0;
  GLuint mBatchArray = 0;
  GLuint mBatchBuffer = 0;
  EGLTriangleBatch mBatch;
  std::unordered_map<EGLHandle, std::vector<std::uint8_t>> mBufferBytes;
  EGLHandle mIndexBuffer = 0;
  EGLHandle mTexture = 0;
  EGLHandle mStreamBuffer = 0;
  std::int32_t mStreamFormat = 0;
  bool mFlat = false;
  bool mBlending = false;
  EGLBlendFactor mBlendSource = EGLBlendFactor::ONE;
  EGLBlendFactor mBlendDestination = EGLBlendFactor::ZERO;
  EGLMatrix mView;
  EGLMatrix mProjection;
  EGLComposition mComposition;
  EGLFramePacer mPacer;
  bool mLost = false;
  bool mHadFocus = false;
};

EGLOpenGLBackEnd& openGLBackEnd(EGL* egl) {
  auto* core = dynamic_cast<EGLCore*>(egl);
  DBG_ASSERT("EGL on the OpenGL back end." && core);
  auto* backEnd = dynamic_cast<EGLOpenGLBackEnd*>(&core->backEnd());
  DBG_ASSERT("EGL on the OpenGL back end." && backEnd);
  DBG_ASSERT(core->d3DDeviceIsOpen());
  return *backEnd;
}

}  // namespace

std::unique_ptr<EGLBackEnd> makeOpenGLBackEnd(void* windowHandle) {
  DBG_ASSERT("Valid window handle pointer." && windowHandle);
  return std::make_unique<EGLOpenGLBackEnd>(static_cast<SDL_Window*>(windowHandle));
}

EGLImage readPicture(EGL* egl) {
  return openGLBackEnd(egl).readPicture();
}

EGLImage readWindow(EGL* egl) {
  return openGLBackEnd(egl).readWindow();
}
