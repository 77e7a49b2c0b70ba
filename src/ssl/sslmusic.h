// The music player of the SDL2_mixer back end: FluidSynth driven by us and mixed in through
// SDL_mixer's music hook.
//
// SDL_mixer's own MIDI music loads the whole soundfont again for every track it loads, and its
// FluidSynth player, once halted, resumes where it stopped and cannot be rewound. Here the
// soundfont is loaded once, into one synthesiser that lives as long as the audio; playing a
// track starts a fresh MIDI player on the file's bytes (already in memory), so the music comes
// back from the top at no cost, and it fades out instead of stopping with a jump.
#pragma once

#include <memory>
#include <string>

class SSLMusicPlayer {
 public:
  // The synthesiser at the mixer's rate with the soundfont loaded, hooked into SDL_mixer (whose
  // audio must be open); nullptr when FluidSynth cannot load the soundfont.
  static std::unique_ptr<SSLMusicPlayer> open(const std::string& soundFont, int rate);
  ~SSLMusicPlayer();
  SSLMusicPlayer(const SSLMusicPlayer&) = delete;
  SSLMusicPlayer& operator=(const SSLMusicPlayer&) = delete;

  const std::string& soundFont() const { return mSoundFont; }

  // Plays a standard MIDI file held in memory (which must outlive the play) from its first tick,
  // forever or once, at volume (of 128), cutting short whatever played or faded.
  void play(const std::string* midi, bool forever, int volume);
  // Fades what plays down to silence over that many milliseconds, then stops it.
  void fadeOut(int milliseconds);
  // Stops at once.
  void halt();
  // Something plays (or fades out) from this file; from any file.
  bool isPlaying(const std::string* midi) const;
  bool isPlaying() const;
  // A fade-out is under way.
  bool isFading() const;

  struct State;

 private:
  SSLMusicPlayer() = default;
  std::unique_ptr<State> mState;
  std::string mSoundFont;
};
