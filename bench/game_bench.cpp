// One late-game frame of the game module on the headless back ends: 1000 small blobs, 100
// bullets and 50 labels. The tick (the game machine's tick action: physics, contacts, labels,
// explosions, shield, spawning, upkeep) and the draw are measured separately, in processor time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "eca/eca.h"
#include "egl/eglboot.h"
#include "egl/eglheadless.h"
#include "events/vpxevent.h"
#include "game/vpxgame.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "sil/silheadless.h"
#include "sound/vpxsound.h"
#include "ssl/ssl.h"
#include "tme/tme.h"
#include "vpxgameimp.h"

namespace {
constexpr double FRAME = 1.0 / 60.0;
constexpr int BLOBS = 1000;
constexpr int BULLETS = 100;
constexpr int LABELS = 50;
// A second of game time, after which the field is built afresh (untimed), so every run
// measures the same kind of field rather than one that has fallen in on the shield.
constexpr int FRAMES_PER_FIELD = 60;

TMEManualClock gClock;

void openEverything() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  tme::installClock(&gClock);
  openPlatform("Vorplex game benchmark", 0x210,
               EGCPlatformImplementations{HEADLESS_IMPLEMENTATION, HEADLESS_INPUT_IMPLEMENTATION,
                                          RECORDING_IMPLEMENTATION});
  randomTool()->setSeed(1.0);
  openEvents();
  openInput();
  openGraphics(graphicsLibrary(), nullptr);
  openSounds(soundLibrary());
  openGame();
}

// Small blobs in rings from 300 units out, bullets flying out from the tower, long labels.
void buildField() {
  resetGame();
  eca::clearMessages();
  VPXGameModule& game = gameModule();
  RNDTool* random = randomTool();
  int placed = 0;
  for (double ring = 300.0; placed < BLOBS; ring += 45.0) {
    const int count = static_cast<int>(2 * std::numbers::pi * ring / 45.0);
    for (int i = 0; i < count && placed < BLOBS; ++i, ++placed) {
      const double a = 2 * std::numbers::pi * i / count;
      const SPLVector p(ring * std::cos(a), ring * std::sin(a));
      const SPLVector v(random->uniform(-40, 40), random->uniform(-40, 40));
      game.blobs.emplace_back(createBlob(fieldServices(), VPXSizeIDs::SMALL_ID, 1 + placed % 4, p, v));
    }
  }
  for (int i = 0; i < BULLETS; ++i) {
    const double a = 2 * std::numbers::pi * i / BULLETS;
    const SPLVector u(std::cos(a), std::sin(a));
    game.bullets.emplace_back(createBullet(fieldServices(), 1 + i % 4, u * (100.0 + i), u * 1000.0));
  }
  for (int i = 0; i < LABELS; ++i)
    showLabel(std::to_string(1000 * i), 0x8000FF00, 1e9f, VPXEventIDs::NULL_EVENT, VPXEventIDs::NULL_EVENT);
  // A frame's worth of clock so that the tick steps like the game does.
  gClock.advance(FRAME);
  game.clock.update(gClock.now());
}

template <typename Work>
void runFrames(benchmark::State& state, Work work) {
  if (!windowIsOpen()) openEverything();
  int frame = 0;
  for (auto _ : state) {
    if (frame % FRAMES_PER_FIELD == 0) {
      state.PauseTiming();
      buildField();
      state.ResumeTiming();
    }
    work();
    ++frame;
    state.PauseTiming();
    // The messages the tick posts (explosions' and labels' events) are the ECA's to deliver.
    eca::clearMessages();
    // The headless back end keeps every call it was asked for; only this frame's are of interest.
    headlessRecording(graphicsLibrary())->clear();
    gClock.advance(FRAME);
    state.ResumeTiming();
  }
}

void GameTick(benchmark::State& state) {
  runFrames(state, [] {
    gameTick();
    gameUpkeep();
  });
}

void GameDraw(benchmark::State& state) {
  runFrames(state, [] { drawGame(); });
}

BENCHMARK(GameTick)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(GameDraw)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
}  // namespace

BENCHMARK_MAIN();
