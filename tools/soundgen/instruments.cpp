// The instruments of the game's music, synthesised here and packed as a small SoundFont.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "soundgen/soundfont.h"
#include "soundgen/synth.h"

namespace soundgen {

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;

// Pitched instruments loop one second of a steady tone. Every partial is a whole number of
// hertz, so the second repeats without a seam; a few points before and after the loop let the
// player interpolate across it.
constexpr std::uint32_t LOOP_POINTS = SAMPLE_RATE;
// Each pitched sample holds LOOP_POINTS + 2 × 8 points, and the loop runs from point 8 to point 8
// + SAMPLE_RATE (end exclusive). The extra points on each side continue the same waveform.
constexpr std::uint32_t LOOP_MARGIN = 8;

// The General MIDI programs the track plays.
constexpr int SYNTH_BASS_PROGRAM = 38;
constexpr int SQUARE_LEAD_PROGRAM = 80;
constexpr int SAW_LEAD_PROGRAM = 81;
constexpr int WARM_PAD_PROGRAM = 89;

double keyHz(int key) {
  return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// Scales the signal so its largest absolute value is peak, then converts it to 16-bit points.
std::vector<std::int16_t> toPoints(const Signal& s, double peak) {
  Signal n = normalised(s, peak);
  return toPcm(n).samples;
}

struct Voice {
  double detuneHz;  // whole hertz
  double gain;
};

// One looping tone near the key's pitch: voices of harmonics whose amplitudes come from
// harmonic(h), none above maxHz (so that playing the sample higher does not alias).
SoundFontSample loopedTone(const std::string& name, int rootKey, const std::vector<Voice>& voices,
                           double (*harmonic)(int), double maxHz) {
  // The fundamental is rounded to whole hertz, and each Voice detune is also whole hertz. So every
  // partial h × hz completes a whole number of cycles in one second (LOOP_POINTS points), and the
  // loop has no seam. Key 60 becomes 262 Hz.
  const double f0 = std::round(keyHz(rootKey));
  Signal s(LOOP_POINTS + 2 * LOOP_MARGIN, 0.0);
  // The seed depends only on the root key, so the partial phases are the same on every build.
  std::uint32_t seed = 12345u + static_cast<std::uint32_t>(rootKey);
  for (const Voice& v : voices) {
    const double hz = f0 + v.detuneHz;
    // Partials stop below maxHz. With a non-positive hz this loop would not end, which is why the
    // voices stay near f0.
    for (int h = 1; h * hz < maxHz; ++h) {
      const double a = harmonic(h) * v.gain;
      if (a == 0.0) continue;
      // This is a linear congruential step. Unsigned wraparound makes it modulo 2^32.
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits divided by 2^24 give a fraction in [0, 1), so the phase falls in [0, 2π).
      const double phase = TWO_PI * static_cast<double>(seed >> 8) / 16777216.0;  // lowers the crest
      const double step = TWO_PI * h * hz / SAMPLE_RATE;
      for (std::size_t i = 0; i < s.size(); ++i) {
        // Offsetting by LOOP_MARGIN puts the start phase at the loop start. The margin points
        // before and after the loop then hold the same values the loop itself has at its other
        // end.
        s[i] += a * std::sin(phase + step * (static_cast<double>(i) - LOOP_MARGIN));
      }
    }
  }
  SoundFontSample sample;
  sample.name = name;
  sample.pcm = toPoints(s, 0.7);
  sample.rootKey = rootKey;
  // The loop is tuned to f0, not to the exact key pitch, so playback is corrected by the
  // difference. For key 60: 1200 × log2(261.63 / 262) ≈ -2.5, which lround turns into -2 cents.
  sample.pitchCorrectionCents = static_cast<int>(std::lround(1200.0 * std::log2(keyHz(rootKey) / f0)));
  sample.loops = true;
  sample.loopStart = LOOP_MARGIN;
  // loopEnd is exclusive, so exactly SAMPLE_RATE points repeat.
  sample.loopEnd = LOOP_MARGIN + LOOP_POINTS;
  return sample;
}

double sawHarmonic(int h) {
  return 1.0 / h;
}
double softSawHarmonic(int h) {
  return 1.0 / std::pow(h, 1.4);
}
double squareHarmonic(int h) {
  // An odd h has a nonzero remainder and gets 1/h. An even h gets 0.12/h.
  return h % 2 ? 1.0 / h : 0.12 / h;  // a touch of even harmonics: less hollow than a pure square
}
double bassHarmonic(int h) {
  // Odd harmonics fall off as 1/h, and even ones as 0.55/h.
  return (h % 2 ? 1.0 : 0.55) / h;
}

// root is the key the sample is recorded at; low..high is the key range that plays it.
struct KeyZone {
  int root, low, high;
};
// Three recordings an octave and a half apart cover the keyboard.
constexpr KeyZone PITCHED_ZONES[] = {{36, 0, 47}, {60, 48, 71}, {84, 72, 127}};

// Appends one looped sample per PITCHED_ZONES entry to font.samples. It returns an instrument
// whose zones point at those new indexes; the caller still has to add the instrument itself to the
// font.
SoundFontInstrument pitched(SoundFont& font, const std::string& name, const std::vector<Voice>& voices,
                            double (*harmonic)(int), std::vector<SoundFontGen> global) {
  SoundFontInstrument instrument{name, std::move(global), {}};
  for (const KeyZone& z : PITCHED_ZONES) {
    // This is the largest upward transposition the zone is played with, capped at key 108.
    // Dividing 18000 Hz by it keeps transposed partials under 18 kHz. For {60, 48, 71}: 2^(11/12)
    // ≈ 1.89, giving about 9530 Hz. For {84, 72, 127}: 2^(24/12) = 4, giving 4500 Hz.
    const double highestShift = std::pow(2.0, (std::min(z.high, 108) - z.root) / 12.0);
    // The index is taken before push_back, so it is the position of the sample about to be added.
    const int index = static_cast<int>(font.samples.size());
    // At most 14 name characters plus a root of up to two digits keeps the name within the 19
    // characters a sample name allows.
    font.samples.push_back(loopedTone(name.substr(0, 14) + std::to_string(z.root), z.root, voices, harmonic,
                                      18000.0 / highestShift));
    instrument.zones.push_back({z.low, z.high, index, {}});
  }
  return instrument;
}

// Drums: one-shot sounds, decaying to silence before their end.
Signal kick() {
  // The body is a falling sine sweep. A short higher sweep adds the attack, and a few milliseconds
  // of filtered noise add the click.
  Signal s = decay(sweep(130.0, 42.0, 0.45), 0.22, 0.001);
  mixInto(s, decay(sweep(260.0, 90.0, 0.05), 0.012, 0.0005), 0.0, 0.5);
  mixInto(s, decay(lowPass(noise(0.01, 3u), 4000.0), 0.002, 0.0002), 0.0, 0.4);
  return fadeOut(s, 0.05);
}
Signal snare() {
  Signal s = decay(highPass(lowPass(noise(0.32, 5u), 9000.0), 700.0), 0.09, 0.0008);
  mixInto(s, decay(sweep(210.0, 170.0, 0.12), 0.045, 0.0008), 0.0, 0.8);
  return fadeOut(s, 0.04);
}
Signal sideStick() {
  Signal s = decay(highPass(noise(0.06, 9u), 1800.0), 0.008, 0.0003);
  mixInto(s, decay(sweep(1700.0, 1600.0, 0.06), 0.01, 0.0003), 0.0, 0.7);
  return fadeOut(s, 0.01);
}
Signal clap() {
  Signal s = silence(0.3);
  // Three noise bursts start 11 ms apart (0, 11 and 22 ms), and a longer noise tail starts at 33
  // ms. Afterwards the whole mix is band-limited to roughly 900 to 5000 Hz.
  for (int i = 0; i < 3; ++i) mixInto(s, decay(noise(0.02, 13u + i), 0.004, 0.0003), 0.011 * i, 1.0);
  mixInto(s, decay(noise(0.25, 17u), 0.06, 0.0005), 0.033, 0.8);
  return fadeOut(highPass(lowPass(s, 5000.0), 900.0), 0.03);
}
Signal closedHat() {
  return fadeOut(decay(highPass(noise(0.12, 19u), 7000.0), 0.022, 0.0003), 0.02);
}
Signal openHat() {
  return fadeOut(decay(highPass(noise(0.6, 23u), 6000.0), 0.18, 0.0005), 0.08);
}
Signal crash() {
  Signal s = decay(highPass(noise(2.2, 29u), 3500.0), 0.65, 0.001);
  mixInto(s, decay(highPass(noise(2.2, 31u), 9000.0), 0.35, 0.001), 0.0, 0.5);
  return fadeOut(s, 0.3);
}
Signal ride() {
  Signal s = decay(highPass(noise(1.2, 37u), 5000.0), 0.35, 0.001);
  mixInto(s, bell(2950.0, 1.2, 0.45), 0.0, 0.5);
  return fadeOut(s, 0.2);
}
Signal tom() {
  Signal s = decay(sweep(170.0, 115.0, 0.6), 0.2, 0.001);
  mixInto(s, decay(lowPass(noise(0.03, 41u), 3000.0), 0.006, 0.0003), 0.0, 0.3);
  return fadeOut(s, 0.06);
}

// Each key in keys gets its own zone, and all of them play the one recording made by make.
struct Drum {
  std::vector<int> keys;
  const char* name;
  Signal (*make)();
  double level;        // peak of the recording: how loud the drum sits in the kit
  // Zero means no class. Nonzero values are written as GEN_EXCLUSIVE_CLASS, so a note in a class
  // cuts off sounding notes of the same class.
  int exclusiveClass;  // an open hat is choked by a closed one
  bool pitchedByKey;   // toms: one recording, higher for higher keys
};

// Built once, on first call. Its order sets the order in which drum samples are appended to the
// font.
const std::vector<Drum>& kit() {
  static const std::vector<Drum> drums = {
      {{35, 36}, "kick", kick, 0.95, 0, false},
      {{37}, "side stick", sideStick, 0.45, 0, false},
      {{38, 40}, "snare", snare, 0.80, 0, false},
      {{39}, "clap", clap, 0.70, 0, false},
      {{42, 44}, "closed hat", closedHat, 0.40, 1, false},
      {{46}, "open hat", openHat, 0.38, 1, false},
      {{49, 57}, "crash", crash, 0.45, 0, false},
      {{51, 59}, "ride", ride, 0.32, 0, false},
      {{41, 43, 45, 47, 48, 50}, "tom", tom, 0.85, 0, true},
  };
  return drums;
}

}  // namespace

std::vector<int> gameSoundFontPrograms() {
  return {SYNTH_BASS_PROGRAM, SQUARE_LEAD_PROGRAM, SAW_LEAD_PROGRAM, WARM_PAD_PROGRAM};
}

// The result is sorted and holds each key once, because no key appears in two kit entries.
std::vector<int> gameSoundFontDrumKeys() {
  std::vector<int> keys;
  for (const Drum& d : kit()) keys.insert(keys.end(), d.keys.begin(), d.keys.end());
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Instruments are pushed in the order bass, square lead, saw lead, pad, with the drum kit last.
// The instrument index in each preset depends on that order.
SoundFont makeGameSoundFont() {
  SoundFont font;
  font.name = "Vorplex game track";

  // Envelope times in timecents, sustain and attenuation in centibels, filter in absolute cents.
  font.instruments.push_back(pitched(font, "Synth bass", {{0.0, 1.0}}, bassHarmonic,
                                     {{GEN_ATTACK_VOL_ENV, timecents(0.003)},
                                      {GEN_DECAY_VOL_ENV, timecents(0.7)},
                                      {GEN_SUSTAIN_VOL_ENV, 90},
                                      {GEN_RELEASE_VOL_ENV, timecents(0.06)},
                                      {GEN_INITIAL_FILTER_FC, absoluteCents(380.0)},
                                      {GEN_INITIAL_FILTER_Q, 40},
                                      {GEN_ATTACK_MOD_ENV, timecents(0.002)},
                                      {GEN_DECAY_MOD_ENV, timecents(0.22)},
                                      {GEN_SUSTAIN_MOD_ENV, 800},
                                      {GEN_RELEASE_MOD_ENV, timecents(0.06)},
                                      {GEN_MOD_ENV_TO_FILTER_FC, 3000},
                                      {GEN_REVERB_SEND, 0},
                                      {GEN_INITIAL_ATTENUATION, 20}}));
  font.instruments.push_back(pitched(font, "Square lead", {{0.0, 1.0}, {1.0, 0.35}}, squareHarmonic,
                                     {{GEN_ATTACK_VOL_ENV, timecents(0.006)},
                                      {GEN_DECAY_VOL_ENV, timecents(1.2)},
                                      {GEN_SUSTAIN_VOL_ENV, 50},
                                      {GEN_RELEASE_VOL_ENV, timecents(0.15)},
                                      {GEN_INITIAL_FILTER_FC, absoluteCents(4200.0)},
                                      {GEN_DELAY_VIB_LFO, timecents(0.35)},
                                      {GEN_FREQ_VIB_LFO, static_cast<std::int16_t>(std::lround(1200.0 * std::log2(5.5 / 8.176)))},
                                      {GEN_VIB_LFO_TO_PITCH, 12},
                                      {GEN_REVERB_SEND, 150},
                                      {GEN_INITIAL_ATTENUATION, 60}}));
  font.instruments.push_back(pitched(font, "Saw lead", {{-1.0, 0.8}, {0.0, 1.0}, {1.0, 0.8}}, sawHarmonic,
                                     {{GEN_ATTACK_VOL_ENV, timecents(0.01)},
                                      {GEN_DECAY_VOL_ENV, timecents(1.5)},
                                      {GEN_SUSTAIN_VOL_ENV, 40},
                                      {GEN_RELEASE_VOL_ENV, timecents(0.25)},
                                      {GEN_INITIAL_FILTER_FC, absoluteCents(5200.0)},
                                      {GEN_CHORUS_SEND, 250},
                                      {GEN_REVERB_SEND, 200},
                                      {GEN_INITIAL_ATTENUATION, 70}}));
  font.instruments.push_back(pitched(font, "Warm pad", {{-1.0, 0.9}, {0.0, 1.0}, {2.0, 0.7}}, softSawHarmonic,
                                     {{GEN_ATTACK_VOL_ENV, timecents(0.35)},
                                      {GEN_DECAY_VOL_ENV, timecents(2.0)},
                                      {GEN_SUSTAIN_VOL_ENV, 30},
                                      {GEN_RELEASE_VOL_ENV, timecents(0.7)},
                                      {GEN_INITIAL_FILTER_FC, absoluteCents(2200.0)},
                                      {GEN_CHORUS_SEND, 300},
                                      {GEN_REVERB_SEND, 350},
                                      {GEN_INITIAL_ATTENUATION, 60}}));
  // The last field is the index into font.instruments, and it matches the push_back order above: 0
  // is bass, 1 is square lead, 2 is saw lead, 3 is pad.
  font.presets.push_back({"Synth Bass", 0, SYNTH_BASS_PROGRAM, 0});
  font.presets.push_back({"Square Lead", 0, SQUARE_LEAD_PROGRAM, 1});
  font.presets.push_back({"Saw Lead", 0, SAW_LEAD_PROGRAM, 2});
  font.presets.push_back({"Warm Pad", 0, WARM_PAD_PROGRAM, 3});

  // The global reverb send applies to every drum zone.
  SoundFontInstrument drums{"Drum kit", {{GEN_REVERB_SEND, 80}}, {}};
  for (const Drum& d : kit()) {
    // Captured before push_back, so every zone of this drum points at the sample added just below.
    const int index = static_cast<int>(font.samples.size());
    SoundFontSample sample;
    sample.name = d.name;
    sample.pcm = toPoints(d.make(), d.level);
    // Toms share one recording rooted at key 47, so key 50 plays it three semitones higher and key
    // 41 six semitones lower. Every other drum overrides its root with the zone's own key, so it
    // sounds unshifted on every key it answers.
    sample.rootKey = d.pitchedByKey ? 47 : d.keys.front();
    font.samples.push_back(sample);
    for (int key : d.keys) {
      SoundFontZone zone{key, key, index, {}};
      zone.generators.push_back({GEN_OVERRIDING_ROOT_KEY, static_cast<std::int16_t>(d.pitchedByKey ? 47 : key)});
      zone.generators.push_back({GEN_RELEASE_VOL_ENV, timecents(2.0)});  // a hit rings out after its note-off
      if (d.exclusiveClass) zone.generators.push_back({GEN_EXCLUSIVE_CLASS, static_cast<std::int16_t>(d.exclusiveClass)});
      drums.zones.push_back(zone);
    }
  }
  // Sorting by key puts the zones in keyboard order instead of kit order. This is possible because
  // each zone covers a single key.
  std::sort(drums.zones.begin(), drums.zones.end(),
            [](const SoundFontZone& a, const SoundFontZone& b) { return a.lowKey < b.lowKey; });
  font.instruments.push_back(drums);
  // Bank 128, program 0. The drum kit is the instrument just pushed, so its index is size() - 1,
  // which is 4.
  font.presets.push_back({"Drum Kit", 128, 0, static_cast<int>(font.instruments.size()) - 1});
  return font;
}

}  // namespace soundgen
