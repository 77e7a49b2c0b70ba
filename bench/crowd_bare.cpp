// The yardstick for bench_crowd: a bare SDL and OpenGL 3.3 program that draws the crowded field's
// fill and nothing else, paced the same way, to show what the software rasteriser itself achieves
// on the machine at the time.
//
// Every frame, into an off-screen picture of the window's size: one opaque textured layer over the
// whole picture (the scenery), 150 clouds of 150 one-pixel blended points (the explosions), and a
// thousand blended textured squares of a small blob's size, turned, in rings from the centre
// outwards (the blobs); then the picture is blitted upside down into the window, the loop sleeps
// until a 60 Hz period has passed since the last present, and swaps. Three draw calls: no
// per-object work at all.
#include "crowd_bare.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace {

// Positions are in world units and the field is 1600 x 1200 units, so dividing by 800 and 600 maps
// it onto clip space from -1 to 1; y is negated. The point size of 1 only takes effect because
// GL_PROGRAM_POINT_SIZE is enabled further down.
const char* const VERTEX = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aAdress;
out vec4 vColor;
out vec2 vAdress;
void main() {
  gl_Position = vec4(aPosition.x / 800.0, -aPosition.y / 600.0, 0.0, 1.0);
  gl_PointSize = 1.0;
  vColor = aColor;
  vAdress = aAdress;
}
)";

// Every textured vertex here is white, so the output is the texel itself, including its alpha for
// blending.
const char* const FRAGMENT_TEXTURED = R"(#version 330 core
in vec4 vColor;
in vec2 vAdress;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vAdress); }
)";

// Used for the explosion points, which have a colour and no texture.
const char* const FRAGMENT_PLAIN = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Fields pack with no padding into 20 bytes: position at offset 0, colour at 8, texture address at
// 12, matching the attribute offsets given to glVertexAttribPointer.
struct Vertex {
  float x, y;
  std::uint8_t r, g, b, a;
  float u, v;
};

// Compiles the shared vertex shader with the given fragment shader and links them into one
// program.
GLuint program(const char* fragment) {
  auto compile = [](GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
  };
  const GLuint name = glCreateProgram();
  glAttachShader(name, compile(GL_VERTEX_SHADER, VERTEX));
  glAttachShader(name, compile(GL_FRAGMENT_SHADER, fragment));
  glLinkProgram(name);
  return name;
}

// Builds a size x size RGBA picture with red ramping along x, green along y and blue from x ^ y.
// With round set, only texels whose centre lies inside the inscribed circle are opaque: at size
// 64, texel (0,0) has dx = dy ≈ -0.492, so dx² + dy² ≈ 0.48 and alpha is 0, while texel (32,32)
// gets alpha 255.
GLuint texture(int size, bool round) {
  std::vector<std::uint8_t> texels(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint8_t* t = &texels[(static_cast<std::size_t>(y) * size + x) * 4];
      const double dx = (x + 0.5) / size - 0.5, dy = (y + 0.5) / size - 0.5;
      t[0] = static_cast<std::uint8_t>(x * 255 / size);
      t[1] = static_cast<std::uint8_t>(y * 255 / size);
      t[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
      t[3] = round ? (dx * dx + dy * dy < 0.25 ? 255 : 0) : 255;
    }
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  // Nearest filtering with a single level keeps the texture complete without mipmaps; the default
  // minifying filter expects mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return name;
}

// Appends a square of half side `half` centred on (cx, cy) and turned by angle, as two triangles
// (corners 0,1,2 and 1,3,2) sharing the 1-2 diagonal. At angle 0, c = half and s = 0, so the
// corners are (cx∓half, cy∓half).
void quad(std::vector<Vertex>& out, float cx, float cy, float half, float angle) {
  const float c = std::cos(angle) * half, s = std::sin(angle) * half;
  const Vertex corners[4] = {{cx - c + s, cy - s - c, 255, 255, 255, 255, 0, 1},
                             {cx + c + s, cy + s - c, 255, 255, 255, 255, 1, 1},
                             {cx - c - s, cy - s + c, 255, 255, 255, 255, 0, 0},
                             {cx + c - s, cy + s + c, 255, 255, 255, 255, 1, 0}};
  for (int i : {0, 1, 2, 1, 3, 2}) out.push_back(corners[i]);
}

// Nearest-rank percentile on a sorted copy: for 100 values and p = 0.99, the index is ceil(99) - 1
// = 98.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())) - 1);
  return values[std::min(index, values.size() - 1)];
}

}  // namespace

int runBare(double seconds) {
  if (0 != SDL_Init(SDL_INIT_VIDEO)) {
    std::fprintf(stderr, "bare: %s\n", SDL_GetError());
    return 1;
  }
  SDL_DisplayMode mode;
  // The desktop size of display 0 sizes the full-screen window.
  SDL_GetDesktopDisplayMode(0, &mode);
  // The shaders need a 3.3 core context, and a core context also needs the vertex array bound
  // below.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("Vorplex crowd yardstick", 0, 0, mode.w, mode.h,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The context is only attempted when the window exists, so one check reports either failure.
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "bare: %s\n", SDL_GetError());
    return 1;
  }
  // No vsync: frames are paced by the sleep in present instead.
  SDL_GL_SetSwapInterval(0);
  int width = 0, height = 0;
  // The drawable can be larger than the window's size in points, so the picture is sized from the
  // drawable.
  SDL_GL_GetDrawableSize(window, &width, &height);

  // All drawing goes into this off-screen renderbuffer, which is blitted to the window afterwards.
  GLuint renderbuffer = 0, framebuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);

  // The field, as the benchmark seeds it: world units, 1600 x 1200 on the screen.
  std::vector<Vertex> vertices;
  // The corners of a 1600 x 1200 field lie sqrt(800² + 600²) = 1000 units from the centre, so a
  // square of half side 1005 covers the whole picture whatever its turn. Because of this, no clear
  // is needed.
  quad(vertices, 0.0f, 0.0f, 1005.0f, 0.3f);  // the scenery, turned, over the whole picture
  const auto layerEnd = static_cast<GLsizei>(vertices.size());
  // A fixed seed makes every run draw the same clouds.
  std::mt19937 random(27);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int cloud = 0; cloud < 150; ++cloud) {
    const float cx = 1600.0f * unit(random) - 800.0f, cy = 1200.0f * unit(random) - 600.0f;
    // Each cloud has a radius from 20 to 120 units. Taking r uniformly, rather than by area, packs
    // points towards the cloud's centre.
    const float radius = 20.0f + 100.0f * unit(random);
    for (int i = 0; i < 150; ++i) {
      const float a = 2.0f * std::numbers::pi_v<float> * unit(random), r = radius * unit(random);
      vertices.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 255, 128, 64, 200, 0, 0});
    }
  }
  // Contains 6 + 150 × 150 = 22506 vertices.
  const auto pointsEnd = static_cast<GLsizei>(vertices.size());
  int placed = 0;
  for (float ring = 300.0f; placed < 1000; ring += 45.0f) {
    // Blobs are spaced about 45 units apart along each ring: the ring at 300 gives floor(41.9) =
    // 41 blobs and the one at 345 gives 48. Placement stops part-way through a ring at 1000 blobs.
    const int count = static_cast<int>(2.0f * std::numbers::pi_v<float> * ring / 45.0f);
    for (int i = 0; i < count && placed < 1000; ++i, ++placed) {
      const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count);
      quad(vertices, ring * std::cos(a), ring * std::sin(a), 20.0f, a);
    }
  }
  // Adds 1000 squares of 6 vertices each, ending at 28506.
  const auto spritesEnd = static_cast<GLsizei>(vertices.size());

  GLuint array = 0, buffer = 0;
  glGenVertexArrays(1, &array);
  glBindVertexArray(array);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // All three ranges live in one buffer, uploaded once; the draws only pick ranges out of it.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(0));
  glEnableVertexAttribArray(1);
  // The colour bytes are normalised, so 255 reads as 1.0 in the shader.
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<const void*>(8));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(12));
  const GLuint textured = program(FRAGMENT_TEXTURED);
  const GLuint plain = program(FRAGMENT_PLAIN);
  const GLuint layerTexture = texture(512, false);
  const GLuint blobTexture = texture(64, true);
  glEnable(GL_PROGRAM_POINT_SIZE);
  // The blend function is set once; each frame only switches blending on and off.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
  // The order matters. The opaque scenery goes first with blending off, then the points and then
  // the blobs are blended over it. The off-screen framebuffer is rebound at the start because the
  // blit leaves the window as the draw target.
  auto drawFrame = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glUseProgram(textured);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, layerTexture);
    glDrawArrays(GL_TRIANGLES, 0, layerEnd);
    glEnable(GL_BLEND);
    glUseProgram(plain);
    glDrawArrays(GL_POINTS, layerEnd, pointsEnd - layerEnd);
    glUseProgram(textured);
    glBindTexture(GL_TEXTURE_2D, blobTexture);
    glDrawArrays(GL_TRIANGLES, pointsEnd, spritesEnd - pointsEnd);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Destination rows run from height to 0, which turns the picture upside down on the way to the
    // window.
    glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  };
  // Sleeps until one period after the last target, then swaps. If the swap ends less than a period
  // late, the target itself becomes the new base, so the cadence does not drift. Otherwise the
  // base moves to now. With the target at 16.7 ms: ending at 20 ms keeps 16.7, while ending at 40
  // ms resets the base to 40.
  auto present = [&](Clock::time_point& last) {
    const auto next = last + period;
    if (Clock::now() < next) std::this_thread::sleep_until(next);
    SDL_GL_SwapWindow(window);
    const auto now = Clock::now();
    last = (now - next < period) ? next : now;
  };

  auto last = Clock::now();
  // Sixty unmeasured frames, a second at 60 Hz, let the picture settle before the run.
  for (int i = 0; i < 60; ++i) {
    drawFrame();
    present(last);
  }
  std::vector<double> frames;
  timespec cpu0{}, cpu1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
  const auto start = Clock::now();
  auto previous = start;
  while (std::chrono::duration<double>(previous - start).count() < seconds) {
    SDL_Event event;
    // Events are drained and ignored, only so the window keeps being serviced.
    while (SDL_PollEvent(&event)) {
    }
    drawFrame();
    present(last);
    const auto now = Clock::now();
    // Each entry is the time from one present to the next, in milliseconds.
    frames.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
    previous = now;
  }
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
  const double wall = std::chrono::duration<double>(previous - start).count();
  const double n = static_cast<double>(frames.size());
  // The seconds difference absorbs a negative nanoseconds difference.
  const double cpu = static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) + 1e-9 * static_cast<double>(cpu1.tv_nsec - cpu0.tv_nsec);
  // Stays -1 when /proc/loadavg cannot be opened or read; otherwise holds the first figure the
  // file gives.
  double load = -1.0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1.0;
    std::fclose(f);
  }
  std::printf("bare: picture %dx%d, %.1f s, %.0f frames; load average %.2f\n", width, height, wall, n, load);
  std::printf("%-44s %9.2f\n", "frames per second", n / wall);
  std::printf("%-44s %9.2f\n", "median frame, ms", percentile(frames, 0.50));
  std::printf("%-44s %9.2f\n", "99th percentile frame, ms", percentile(frames, 0.99));
  std::printf("%-44s %9.2f\n", "longest frame, ms", *std::max_element(frames.begin(), frames.end()));
  // This is the process's processor time, so it includes every thread.
  std::printf("%-44s %9.3f   (all threads, with the rasteriser's)\n", "processor per frame, whole process, ms",
              1e3 * cpu / n);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
