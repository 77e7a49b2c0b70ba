// The SDL2_mixer back end of the sound library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sslbackend.h"

// Enough voices that a chain of explosions, bounces and the gun all sound at once; when they
// are all busy the oldest sound is cut for the newest.
inline constexpr int SSL_MIXING_CHANNELS = 32;
inline constexpr int SSL_MIXING_RATE = 44100;

// Of 128: the effects' through SDL_mixer's voice volume, the music's on FluidSynth's output (at
// its default gain). SDL_mixer adds the voices up in 16 bits and clamps each sum, so they are
// mixed SSL_MIX_MAKEUP times (12 dB) below where they will sound: seven explosions over the music
// add up without clamping. The limiter then brings the sum up by SSL_MIX_MAKEUP and holds its
// peaks under SSL_LIMITER_CEILING. The effects sit clearly above the music; both levels were
// set by measuring the game's loudness in play (bench/sound).
inline constexpr int SSL_MIX_MAKEUP = 4;
inline constexpr int SSL_EFFECTS_VOLUME = 23;
inline constexpr int SSL_MUSIC_VOLUME = 44;
// -1 dBFS: no sample ever reaches full scale.
inline constexpr int SSL_LIMITER_CEILING = 29204;

// The limiter's state between buffers: its gain now (1 when it does nothing).
struct SSLLimiter {
  double gain = 1.0;
};

// Brings an interleaved buffer of 16-bit samples up by SSL_MIX_MAKEUP in place. Below the ceiling
// every value is exactly SSL_MIX_MAKEUP times what it was; a peak that would pass it lowers the
// gain at once (for all channels of that frame), and the gain comes back over about 80 ms.
void sslLimit(SSLLimiter& limiter, std::int16_t* samples, std::size_t frames, int channels);

// The SoundFonts named in SDL_SOUNDFONTS (colons or semicolons between them), chosen on purpose
// before the track's own.
std::vector<std::string> sslNamedSoundFonts();

// Where a General MIDI soundfont may be on the system: the usual Debian and FluidSynth places,
// tried when a track has no soundfont of its own beside it.
std::vector<std::string> sslSoundFontCandidates();

// The first candidate that is an existing file, or "" when there is none.
std::string sslFindSoundFont(const std::vector<std::string>& candidates);

// Opens the audio device (or SDL's silent dummy driver when no device works, saying so on
// standard error) with the limiter on its final mix. A track is played with the soundfont named
// in SDL_SOUNDFONTS, else its own (the same name ending in .sf2), else the first of the
// candidates found; without any, tracks load but stay silent, which is said once.
std::unique_ptr<SSLBackEnd> openMixerBackEnd(std::vector<std::string> soundFontCandidates = sslSoundFontCandidates());

// Hooks the limiter onto SDL_mixer's final mix (the audio must be open).
void sslStartLimiter();
