// SoundFont 2 files: the few instruments the game's music is played with, so that it sounds the
// same on every machine whatever General MIDI soundfont (if any) the system has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "soundgen/wave.h"

namespace soundgen {

// Generator numbers of the SoundFont 2.01 format that our instruments use.
enum SoundFontGenerator : std::uint16_t {
  GEN_INITIAL_FILTER_FC = 8,
  GEN_INITIAL_FILTER_Q = 9,
  GEN_MOD_ENV_TO_FILTER_FC = 11,
  GEN_CHORUS_SEND = 15,
  GEN_REVERB_SEND = 16,
  GEN_PAN = 17,
  GEN_DELAY_VIB_LFO = 23,
  GEN_FREQ_VIB_LFO = 24,
  GEN_VIB_LFO_TO_PITCH = 6,
  GEN_ATTACK_MOD_ENV = 26,
  GEN_DECAY_MOD_ENV = 28,
  GEN_SUSTAIN_MOD_ENV = 29,
  GEN_RELEASE_MOD_ENV = 30,
  GEN_ATTACK_VOL_ENV = 34,
  GEN_HOLD_VOL_ENV = 35,
  GEN_DECAY_VOL_ENV = 36,
  GEN_SUSTAIN_VOL_ENV = 37,
  GEN_RELEASE_VOL_ENV = 38,
  GEN_INSTRUMENT = 41,
  GEN_KEY_RANGE = 43,
  GEN_INITIAL_ATTENUATION = 48,
  GEN_SAMPLE_ID = 53,
  GEN_SAMPLE_MODES = 54,
  GEN_SCALE_TUNING = 56,
  GEN_EXCLUSIVE_CLASS = 57,
  GEN_OVERRIDING_ROOT_KEY = 58,
};

struct SoundFontGen {
  std::uint16_t oper;
  std::int16_t amount;  // key ranges: low byte first (lo | hi << 8)
};

struct SoundFontSample {
  std::string name;               // at most 19 characters
  std::vector<std::int16_t> pcm;  // mono at SAMPLE_RATE
  int rootKey = 60;
  int pitchCorrectionCents = 0;   // applied on playback: how far the recording is off its key
  bool loops = false;             // then loopStart..loopEnd (sample points, end exclusive) repeat
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0;
};

// One key range of an instrument, played with one sample.
struct SoundFontZone {
  int lowKey = 0;
  int highKey = 127;
  int sample = 0;  // index into the font's samples
  std::vector<SoundFontGen> generators;  // besides key range and sample id, which are added
};

struct SoundFontInstrument {
  std::string name;
  std::vector<SoundFontGen> global;  // apply to every zone unless a zone says otherwise
  std::vector<SoundFontZone> zones;
};

// A preset selects one instrument over the whole keyboard.
struct SoundFontPreset {
  std::string name;
  int bank = 0;  // 128: percussion
  int program = 0;
  int instrument = 0;
};

struct SoundFont {
  std::string name;
  std::vector<SoundFontSample> samples;
  std::vector<SoundFontInstrument> instruments;
  std::vector<SoundFontPreset> presets;
};

// A SoundFont 2.01 file: RIFF "sfbk" with INFO, sdta (16-bit samples, each followed by 46 zero
// points) and pdta (preset, instrument and sample headers, each list closed by its terminal
// record). Presets are written sorted by bank and program.
std::vector<std::uint8_t> encodeSoundFont(const SoundFont& font);

// Timecents of a duration and absolute cents of a frequency, as the generators want them.
std::int16_t timecents(double seconds);
std::int16_t absoluteCents(double hz);

// The game track's instruments, synthesised by our own code: a synth bass, a pad, a square
// lead, a bright saw lead and a drum kit (bank 128) with the keys the track plays.
SoundFont makeGameSoundFont();

// The General MIDI programs (bank 0) and drum keys that font answers.
std::vector<int> gameSoundFontPrograms();
std::vector<int> gameSoundFontDrumKeys();

}  // namespace soundgen
