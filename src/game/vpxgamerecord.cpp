// The game's reads from outside, recorded or played back (game/vpxgamerecord.h).
#include "game/vpxgamerecord.h"

#include <cmath>
#include <random>

#include "game/vpxgame.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "rpl/rplformat.h"
#include "rpl/rplsession.h"  // rplSeconds
#include "sil/sil.h"
#include "tme/tme.h"
#include "vpxgamerecordimp.h"

namespace {

struct RecordState {
  RPLGameRecord record;  // recording: the game so far
  bool recording = false;
  bool pausedSinceTick = false;

  RPLGameRecord playback;
  VPXPlayback status;
  std::size_t nextTick = 0;
  bool beginRead = false;  // the begin's clock read is still to answer
};

RecordState& state() {
  static RecordState s;
  return s;
}

// A game's id: from the system's entropy, never from the game's random tool or clock, whose
// sequences the game's own reads must not see moved.
std::uint64_t newGameID() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::int64_t microseconds(double seconds) {
  return std::llround(seconds * 1e6);
}

// The tick being answered in a playback: the last one begun.
const RPLGameTick* playbackTick() {
  RecordState& s = state();
  if (s.nextTick == 0 || s.nextTick > s.playback.ticks.size()) return nullptr;
  return &s.playback.ticks[s.nextTick - 1];
}

void diverge(const std::string& what) {
  VPXPlayback& status = state().status;
  if (status.divergence.empty()) status.divergence = what;
}

}  // namespace

const RPLGameRecord& lastGameRecord() {
  return state().record;
}

void startGamePlayback(const RPLGameRecord& record) {
  RecordState& s = state();
  s.playback = record;
  s.status = VPXPlayback{};
  s.status.active = true;
  s.nextTick = 0;
  s.beginRead = false;
  s.recording = false;
}

void stopGamePlayback() {
  RecordState& s = state();
  s.playback = RPLGameRecord{};
  s.status = VPXPlayback{};
  s.nextTick = 0;
}

const VPXPlayback& gamePlayback() {
  return state().status;
}

const RPLGameRecord& playbackRecord() {
  return state().playback;
}

std::uint64_t gameFieldHash() {
  std::uint64_t hash = RPL_FNV_OFFSET;
  for (const std::array<double, 2>& p : fieldBodyPositions()) hash = rplFNV1a(hash, p.data(), sizeof(double) * 2);
  return hash;
}

// ---- What the game calls (vpxgamerecordimp.h) --------------------------------------------------

void gameRecordBegin() {
  RecordState& s = state();
  if (s.status.active) {
    s.status.begun = true;
    s.nextTick = 0;
    s.beginRead = true;
    if (!randomTool()->restoreState(s.playback.randomState)) diverge("the record's random state is not this game's");
    return;
  }
  s.record = RPLGameRecord{};
  s.record.gameVersion = VPX_GAME_VERSION;
  s.record.id = newGameID();
  s.record.randomState = randomTool()->saveState();
  s.recording = true;
  s.pausedSinceTick = false;
}

void gameRecordTick() {
  RecordState& s = state();
  if (s.status.active) {
    if (!s.status.begun) return;
    if (s.nextTick >= s.playback.ticks.size()) {
      diverge("the game went on after tick " + std::to_string(s.playback.ticks.size()) + ", where the record ends");
    }
    ++s.nextTick;
    ++s.status.ticks;
    return;
  }
  if (!s.recording) return;
  // The aim comes in when the tick reads it (gameReadAim), as the fire button does.
  RPLGameTick tick;
  tick.pausedBefore = s.pausedSinceTick;
  s.pausedSinceTick = false;
  if (s.record.ticks.size() < RPL_LIMITS::MAX_FRAMES) {
    s.record.ticks.push_back(tick);
  } else {
    s.recording = false;  // longer than any record may be: this one is not kept
    s.record.ticks.clear();
  }
}

void gameRecordPause() {
  state().pausedSinceTick = true;
}

void gameRecordEnd() {
  RecordState& s = state();
  if (s.status.active) {
    if (!s.status.begun || s.status.finished) return;
    s.status.finished = true;
    s.status.score = gameScore().value();
    s.status.fieldHash = gameFieldHash();
    if (s.nextTick < s.playback.ticks.size())
      diverge("the game ended at tick " + std::to_string(s.nextTick) + " of " + std::to_string(s.playback.ticks.size()));
    return;
  }
  if (!s.recording) return;
  s.recording = false;
  s.record.ended = true;
  s.record.end.ticks = static_cast<std::int64_t>(s.record.ticks.size());
  s.record.end.score = gameScore().value();
  s.record.end.fieldHash = gameFieldHash();
}

double gameReadClock() {
  RecordState& s = state();
  if (s.status.active && s.status.begun) {
    if (s.beginRead) {
      s.beginRead = false;
      return rplSeconds(s.playback.beginClock);
    }
    const RPLGameTick* tick = playbackTick();
    if (tick) return rplSeconds(tick->clock);
    return s.playback.ticks.empty() ? rplSeconds(s.playback.beginClock) : rplSeconds(s.playback.ticks.back().clock);
  }
  // Whole microseconds, as the record keeps them: the game played is the game kept.
  const std::int64_t now = microseconds(tme::clock().now());
  if (s.recording) {
    // Before the first tick, the read is the beginning's.
    if (s.record.ticks.empty()) {
      s.record.beginClock = now;
    } else {
      s.record.ticks.back().clock = now;
    }
  }
  return rplSeconds(now);
}

EGLVector gameReadAim(EGLVector halfField) {
  RecordState& s = state();
  if (s.status.active && s.status.begun) {
    // A watched game aims where its record says; the player's cursor stays the player's.
    const RPLGameTick* tick = playbackTick();
    if (!tick && !s.playback.ticks.empty()) tick = &s.playback.ticks.back();
    return clampToField(tick ? EGLVector{tick->aimX, tick->aimY} : EGLVector{0.0f, 0.0f}, halfField);
  }
  const EGLVector aim = clampMousePosition(halfField);
  if (s.recording && !s.record.ticks.empty()) {
    s.record.ticks.back().aimX = aim.x;
    s.record.ticks.back().aimY = aim.y;
  }
  return aim;
}

bool gameReadFire() {
  RecordState& s = state();
  if (s.status.active && s.status.begun) {
    const RPLGameTick* tick = playbackTick();
    return tick && tick->fire;
  }
  const bool down = isMouseButtonDown(SILMouse::LEFT_BUTTON);
  if (s.recording && !s.record.ticks.empty() && down) s.record.ticks.back().fire = true;
  return down;
}
