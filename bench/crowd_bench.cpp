// The crowded late game on the real OpenGL back end, paced as the game paces itself:
//
//     bench_crowd [--seconds=30] [--device=medium|high] [--shot=FILE --frames=N] [--bare]
//
// A seeded field of 1000 small blobs in rings from 300 units out, 100 bullets flying out from
// the tower and 50 long-lived labels; the game's own tick (physics, contacts, explosions, labels,
// upkeep) and draw run every frame and present() paces the frames, so bullets hit blobs and
// explosions and points labels go off as in play. After each tick the field is topped up with
// the game's own factories (untimed): blobs from a free spot at the rim, bullets fired from the
// tower, so it stays this crowded for the whole run.
//
// Prints frames per second, the median, 99th percentile and longest frame (present to present),
// and the processor time per frame of the main thread split into the tick, the draw and the back
// end's submission (present without its pacing sleep), besides the whole process's (which
// includes the software rasteriser's threads).
//
// With --shot the clock is a hand-driven one stepping exactly one frame each time, and after N
// frames the window's picture is written to FILE as a binary PPM: the same picture every run, for
// comparing the drawing before and after a change.
//
// With --bare it runs the yardstick instead (crowd_bare.cpp): the same fill drawn by a bare
// OpenGL program, for what the software rasteriser itself achieves on the machine at the time.
//
// Run it under an X server of the screen size the game wants, for example
//     xvfb-run -a -s "-screen 0 1024x768x24 -noreset" build/bin/bench_crowd
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "crowd_bare.h"
#include "dbg/dbg.h"
#include "eca/eca.h"
#include "egl/egl.h"
#include "egl/eglopengl.h"
#include "events/vpxevent.h"
#include "game/vpxgame.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "sound/vpxsound.h"
#include "tme/tme.h"
#include "vpxgameimp.h"

namespace {
constexpr double FRAME = 1.0 / 60.0;
constexpr std::size_t BLOBS = 1000;
constexpr std::size_t BULLETS = 100;
constexpr int LABELS = 50;

using WallClock = std::chrono::steady_clock;

double cpuSeconds(clockid_t which) {
  timespec t{};
  clock_gettime(which, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double threadSeconds() {
  return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}
double processSeconds() {
  return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

struct Options {
  double seconds = 30.0;
  std::int32_t deviceID = VPXDevices::MEDIUM_RESOLUTION_ID;
  std::string shot;
  int shotFrames = 120;
  bool bare = false;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      const std::size_t n = std::strlen(name);
      return arg.compare(0, n, name) == 0 ? arg.c_str() + n : nullptr;
    };
    if (const char* v = value("--seconds=")) {
      options.seconds = std::atof(v);
    } else if (const char* v = value("--device=")) {
      options.deviceID = std::string(v) == "high" ? VPXDevices::HIGH_RESOLUTION_ID : VPXDevices::MEDIUM_RESOLUTION_ID;
    } else if (const char* v = value("--shot=")) {
      options.shot = v;
    } else if (const char* v = value("--frames=")) {
      options.shotFrames = std::atoi(v);
    } else if (arg == "--bare") {
      options.bare = true;
    } else {
      std::fprintf(stderr, "bench_crowd: unknown option %s\n", arg.c_str());
      std::exit(2);
    }
  }
  return options;
}

// Bullets leave the tower along a dozen lanes the blobs are placed clear of, so that a hundred of
// them can be in flight at once; blobs that drift or are pushed into a lane are hit, which is
// where most of the explosions and points labels come from (the rest are blobs that fall onto
// the shield).
constexpr int LANES = 12;
constexpr double LANE_HALF_WIDTH = 40.0;  // a bullet's radius and a small blob's, and some room
std::int64_t gShots = 0;

double laneAngle(int lane) {
  return 2.0 * std::numbers::pi * (lane + 0.5) / LANES;
}

bool inLane(SPLVector p) {
  for (int lane = 0; lane < LANES; ++lane) {
    const SPLVector u(std::cos(laneAngle(lane)), std::sin(laneAngle(lane)));
    const double along = p.x() * u.x() + p.y() * u.y();
    const double across = p.x() * u.y() - p.y() * u.x();
    if (along > 0.0 && std::abs(across) < LANE_HALF_WIDTH) return true;
  }
  return false;
}

void fireBullet() {
  const double a = laneAngle(static_cast<int>(gShots % LANES));
  const SPLVector u(std::cos(a), std::sin(a));
  const auto colorID = static_cast<std::int32_t>(1 + (gShots / LANES) % 4);
  // The first volley is spread out along the lanes; later shots leave from the tower.
  const double start = (gShots < static_cast<std::int64_t>(BULLETS)) ? 100.0 + 12.0 * static_cast<double>(gShots) : 100.0;
  gameModule().bullets.emplace_back(createBullet(fieldServices(), colorID, u * start, u * BULLET_SPEED));
  ++gShots;
}

// Small blobs in rings from 300 units out (clear of the lanes), bullets in the lanes, long labels.
void buildField() {
  resetGame();
  eca::clearMessages();
  VPXGameModule& game = gameModule();
  RNDTool* random = randomTool();
  std::size_t placed = 0;
  for (double ring = 300.0; placed < BLOBS; ring += 45.0) {
    const int count = static_cast<int>(2 * std::numbers::pi * ring / 45.0);
    for (int i = 0; i < count && placed < BLOBS; ++i) {
      const double a = 2 * std::numbers::pi * i / count;
      const SPLVector p(ring * std::cos(a), ring * std::sin(a));
      if (inLane(p)) continue;
      const SPLVector v(random->uniform(-40, 40), random->uniform(-40, 40));
      game.blobs.emplace_back(
          createBlob(fieldServices(), VPXSizeIDs::SMALL_ID, static_cast<std::int32_t>(1 + placed % 4), p, v));
      ++placed;
    }
  }
  while (game.bullets.size() < BULLETS) fireBullet();
  for (int i = 0; i < LABELS; ++i)
    showLabel(std::to_string(1000 * i), 0x8000FF00, 1e9f, VPXEventIDs::NULL_EVENT, VPXEventIDs::NULL_EVENT);
}

// What the play used up comes back: blobs at the rim, drifting in, and shots from the tower, at
// most a few a frame as a gun would fire them.
void topUp() {
  VPXGameModule& game = gameModule();
  RNDTool* random = randomTool();
  const double radius = blobRadius(VPXSizeIDs::SMALL_ID);
  while (game.blobs.size() < BLOBS) {
    const SPLVector p = findFreeSpot(850.0, radius);
    if (inLane(p)) continue;
    const SPLVector v = p * (-random->uniform(0.0, 40.0) / p.length());
    game.blobs.emplace_back(createBlob(fieldServices(), VPXSizeIDs::SMALL_ID, randomShotColor(), p, v));
  }
  for (int shots = 0; shots < 4 && game.bullets.size() < BULLETS; ++shots) fireBullet();
  // A spent shield would end the game; here the field goes on.
  if (game.shield->isSpent()) game.shield->reset();
  eca::clearMessages();
}

void openEverything(std::int32_t deviceID) {
  openPlatform("Vorplex crowd benchmark", 0x210);
  randomTool()->setSeed(27.0);
  openEvents();
  openInput();
  openGraphics(graphicsLibrary(), window(), deviceID);
  openSounds(soundLibrary());
  openGame();
}

void closeEverything() {
  eca::clearMessages();
  closeGame();
  closeSounds();
  closeGraphics();
  closeInput();
  closeEvents();
  closePlatform();
}

struct Sums {
  double tick = 0, draw = 0, submit = 0, process = 0;
  double blobs = 0, bullets = 0, labels = 0, explosions = 0;
};

// One frame as the game's loop makes it: messages, tick, draw, present.
void frame(Sums& sums) {
  VPXGameModule& game = gameModule();
  pumpMessages();
  const double t0 = threadSeconds();
  gameTick();
  gameUpkeep();
  const double t1 = threadSeconds();
  topUp();
  const double t2 = threadSeconds();
  drawGame();
  const double t3 = threadSeconds();
  graphicsLibrary()->present();
  const double t4 = threadSeconds();
  sums.tick += t1 - t0;
  sums.draw += t3 - t2;
  sums.submit += t4 - t3;
  sums.blobs += static_cast<double>(game.blobs.size());
  sums.bullets += static_cast<double>(game.bullets.size());
  sums.labels += static_cast<double>(game.labels.size());
  sums.explosions += static_cast<double>(game.explosions.size());
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())) - 1);
  return values[std::min(index, values.size() - 1)];
}

void writePPM(const std::string& path, const EGLImage& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.columnCount() << " " << image.rowCount() << "\n255\n";
  for (std::int32_t row = 0; row < image.rowCount(); ++row) {
    for (std::int32_t column = 0; column < image.columnCount(); ++column) {
      const EGLColor c = image.texel(column, row);
      const char rgb[3] = {static_cast<char>(c.red()), static_cast<char>(c.green()), static_cast<char>(c.blue())};
      out.write(rgb, 3);
    }
  }
}

int shot(const Options& options) {
  TMEManualClock clock;
  TMEScopedClock installed(clock);
  openEverything(options.deviceID);
  buildField();
  Sums sums;
  for (int i = 0; i < options.shotFrames; ++i) {
    clock.advance(FRAME);
    frame(sums);
  }
  drawGame();
  writePPM(options.shot, readWindow(graphicsLibrary()));
  const double n = options.shotFrames;
  std::printf("crowd shot: %d frames, mean blobs %.0f bullets %.0f labels %.0f explosions %.0f -> %s\n",
              options.shotFrames, sums.blobs / n, sums.bullets / n, sums.labels / n, sums.explosions / n,
              options.shot.c_str());
  closeEverything();
  return 0;
}

int run(const Options& options) {
  openEverything(options.deviceID);
  buildField();
  const int pictureWidth = currentDevice()->width();
  const int pictureHeight = currentDevice()->height();
  const EGCPoint windowSize = window()->size();
  // A second to settle (shaders compiled, caches warm), then the measured run.
  Sums warm;
  for (int i = 0; i < 60; ++i) frame(warm);

  Sums sums;
  std::vector<double> frames;
  const auto start = WallClock::now();
  auto last = start;
  const double process0 = processSeconds();
  while (std::chrono::duration<double>(last - start).count() < options.seconds) {
    frame(sums);
    const auto now = WallClock::now();
    frames.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  const double process = processSeconds() - process0;
  const double wall = std::chrono::duration<double>(last - start).count();
  const double n = static_cast<double>(frames.size());
  const double fps = n / wall;
  const double p50 = percentile(frames, 0.50);
  const double p99 = percentile(frames, 0.99);
  const double longest = *std::max_element(frames.begin(), frames.end());
  const double tick = 1e3 * sums.tick / n, draw = 1e3 * sums.draw / n, submit = 1e3 * sums.submit / n;
  double load[3] = {};
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
    std::fclose(f);
  }
  closeEverything();

  std::printf("crowd: picture %dx%d, window %dx%d, %.1f s, %.0f frames; load average %.2f %.2f %.2f\n",
              pictureWidth, pictureHeight, static_cast<int>(windowSize.x), static_cast<int>(windowSize.y), wall, n,
              load[0], load[1], load[2]);
  std::printf("field per frame (mean): blobs %.0f, bullets %.0f, labels %.0f, explosions %.0f\n", sums.blobs / n,
              sums.bullets / n, sums.labels / n, sums.explosions / n);
  std::printf("%-44s %9s   %s\n", "measure", "value", "target");
  std::printf("%-44s %9.2f   60 +- 1%% (59.40 .. 60.60) %s\n", "frames per second", fps,
              (fps >= 59.4 && fps <= 60.6) ? "met" : "MISSED");
  std::printf("%-44s %9.2f\n", "median frame, ms", p50);
  std::printf("%-44s %9.2f   within 2 ms of 16.67 %s\n", "99th percentile frame, ms", p99,
              (p99 <= 18.67 && p99 >= 14.67) ? "met" : "MISSED");
  std::printf("%-44s %9.2f\n", "longest frame, ms", longest);
  std::printf("%-44s %9.3f\n", "processor per frame, tick, ms", tick);
  std::printf("%-44s %9.3f\n", "processor per frame, draw, ms", draw);
  std::printf("%-44s %9.3f\n", "processor per frame, submission, ms", submit);
  std::printf("%-44s %9.3f   under 4 ms %s\n", "processor per frame, tick+draw+submission", tick + draw + submit,
              (tick + draw + submit < 4.0) ? "met" : "MISSED");
  std::printf("%-44s %9.3f   (all threads, with the rasteriser's)\n", "processor per frame, whole process, ms",
              1e3 * process / n);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  setenv("SDL_AUDIODRIVER", getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "dummy", 1);
  if (options.bare) return runBare(options.seconds);
  try {
    return options.shot.empty() ? run(options) : shot(options);
  } catch (const DBGException& e) {
    std::fprintf(stderr, "%s: %s (%s:%d)\n", e.title(), e.description(), e.file(), static_cast<int>(e.line()));
    return 1;
  }
}
