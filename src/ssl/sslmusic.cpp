#include "sslmusic.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <vector>

struct SSLMusicPlayer::State {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_player_t* player = nullptr;  // while a track plays or fades
  const std::string* midi = nullptr;
  SDL_mutex* lock = nullptr;  // between the audio thread's rendering and the game's commands
  double rate = 44100.0;
  double gain = 0.0;          // the track's volume as a factor of full scale
  double fade = 1.0;          // 1 until a fade-out, then down to 0
  double fadeStep = 0.0;      // subtracted from fade each frame while fading
  std::vector<float> left, right;

  void stopPlayer() {
    if (player) {
      fluid_player_stop(player);
      delete_fluid_player(player);
      player = nullptr;
    }
    midi = nullptr;
    // Voices still ringing from the last track would otherwise sound over the next one.
    fluid_synth_all_sounds_off(synth, -1);
    fluid_synth_system_reset(synth);
  }
};

namespace {

struct Locked {
  explicit Locked(SDL_mutex* m) : mutex(m) { SDL_LockMutex(mutex); }
  ~Locked() { SDL_UnlockMutex(mutex); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  SDL_mutex* mutex;
};

// SDL_mixer's music hook: fills the buffer (S16 stereo, silent on entry) with the music.
void SDLCALL renderMusic(void* data, Uint8* stream, int length) {
  auto* s = static_cast<SSLMusicPlayer::State*>(data);
  Locked locked(s->lock);
  if (!s->player) return;
  const int frames = length / 4;
  if (static_cast<int>(s->left.size()) < frames) {
    s->left.resize(static_cast<std::size_t>(frames));
    s->right.resize(static_cast<std::size_t>(frames));
  }
  fluid_synth_write_float(s->synth, frames, s->left.data(), 0, 1, s->right.data(), 0, 1);
  auto* out = reinterpret_cast<Sint16*>(stream);
  for (int i = 0; i < frames; ++i) {
    if (s->fadeStep > 0.0) s->fade = std::max(0.0, s->fade - s->fadeStep);
    const double g = s->gain * s->fade * 32767.0;
    const auto index = static_cast<std::size_t>(i);
    out[2 * i] = static_cast<Sint16>(std::clamp(std::lround(s->left[index] * g), -32768L, 32767L));
    out[2 * i + 1] = static_cast<Sint16>(std::clamp(std::lround(s->right[index] * g), -32768L, 32767L));
  }
  if (s->fadeStep > 0.0 && s->fade <= 0.0) s->stopPlayer();
}

}  // namespace

std::unique_ptr<SSLMusicPlayer> SSLMusicPlayer::open(const std::string& soundFont, int rate) {
  // FluidSynth's notes (a channel without a preset, a damaged soundfont that the next one
  // replaces) are not the player's business: the back end says what matters once.
  for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
  auto state = std::make_unique<State>();
  state->settings = new_fluid_settings();
  if (!state->settings) return nullptr;
  state->rate = rate;
  fluid_settings_setnum(state->settings, "synth.sample-rate", rate);
  // The player keeps time by the samples rendered, never by a clock of its own: it advances
  // exactly as fast as the music is heard.
  fluid_settings_setstr(state->settings, "player.timing-source", "sample");
  fluid_settings_setint(state->settings, "synth.lock-memory", 0);
  // The game's track never sounds more than a few dozen voices at once; FluidSynth's default
  // of 256 would only hold memory.
  fluid_settings_setint(state->settings, "synth.polyphony", 64);
  state->synth = new_fluid_synth(state->settings);
  if (!state->synth || fluid_synth_sfload(state->synth, soundFont.c_str(), 1) == FLUID_FAILED) {
    if (state->synth) delete_fluid_synth(state->synth);
    delete_fluid_settings(state->settings);
    return nullptr;
  }
  state->lock = SDL_CreateMutex();
  std::unique_ptr<SSLMusicPlayer> player(new SSLMusicPlayer());
  player->mSoundFont = soundFont;
  player->mState = std::move(state);
  Mix_HookMusic(renderMusic, player->mState.get());
  return player;
}

SSLMusicPlayer::~SSLMusicPlayer() {
  // Once unhooked (SDL_mixer takes its lock), the audio thread no longer renders.
  Mix_HookMusic(nullptr, nullptr);
  if (mState->player) delete_fluid_player(mState->player);
  delete_fluid_synth(mState->synth);
  delete_fluid_settings(mState->settings);
  SDL_DestroyMutex(mState->lock);
}

void SSLMusicPlayer::play(const std::string* midi, bool forever, int volume) {
  Locked locked(mState->lock);
  mState->stopPlayer();
  fluid_player_t* player = new_fluid_player(mState->synth);
  if (!player) return;
  if (fluid_player_add_mem(player, midi->data(), midi->size()) != FLUID_OK) {
    delete_fluid_player(player);
    return;
  }
  fluid_player_set_loop(player, forever ? -1 : 1);
  fluid_player_play(player);
  mState->player = player;
  mState->midi = midi;
  mState->gain = std::clamp(volume, 0, MIX_MAX_VOLUME) / static_cast<double>(MIX_MAX_VOLUME);
  mState->fade = 1.0;
  mState->fadeStep = 0.0;
}

void SSLMusicPlayer::fadeOut(int milliseconds) {
  Locked locked(mState->lock);
  if (!mState->player || mState->fadeStep > 0.0) return;
  const double frames = std::max(1.0, milliseconds / 1000.0 * mState->rate);
  mState->fadeStep = 1.0 / frames;
}

void SSLMusicPlayer::halt() {
  Locked locked(mState->lock);
  if (mState->player) mState->stopPlayer();
}

bool SSLMusicPlayer::isPlaying(const std::string* midi) const {
  Locked locked(mState->lock);
  return mState->player && mState->midi == midi;
}

bool SSLMusicPlayer::isPlaying() const {
  Locked locked(mState->lock);
  return mState->player != nullptr;
}

bool SSLMusicPlayer::isFading() const {
  Locked locked(mState->lock);
  return mState->player && mState->fadeStep > 0.0;
}
