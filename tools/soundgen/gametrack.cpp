#include "soundgen/gametrack.h"

#include <array>
#include <cmath>
#include <vector>

namespace soundgen {

namespace {

constexpr std::uint32_t PPQ = 480;
constexpr std::uint32_t EIGHTH = PPQ / 2;
constexpr std::uint32_t SIXTEENTH = PPQ / 4;
constexpr std::uint32_t BAR = 4 * PPQ;

// General MIDI programs (0-based) and drum keys.
constexpr int SYNTH_BASS = 38;
constexpr int WARM_PAD = 89;
constexpr int SQUARE_LEAD = 80;
constexpr int SAW_LEAD = 81;
constexpr int KICK = 36, SIDE_STICK = 37, SNARE = 38, CLAP = 39, CLOSED_HAT = 42, OPEN_HAT = 46, CRASH = 49,
              RIDE = 51;
constexpr int LOW_TOM = 45, MID_TOM = 47, HIGH_MID_TOM = 48, HIGH_TOM = 50;

struct Chord {
  int bassRoot;            // in the bass register
  std::array<int, 3> pad;  // a close voicing around middle C
};

constexpr Chord A_MINOR{45, {57, 60, 64}};
constexpr Chord F_MAJOR{41, {57, 60, 65}};
constexpr Chord C_MAJOR{48, {55, 60, 64}};
constexpr Chord G_MAJOR{43, {55, 59, 62}};
constexpr Chord E_MAJOR{40, {56, 59, 64}};
constexpr Chord D_MINOR{50, {57, 62, 65}};
constexpr Chord E_MINOR{40, {55, 59, 64}};

// How the bass moves within a bar, and how the drums play it.
enum class Figure { DRIVE, SYNCOPATED, PUMP, LONG, WALK };
enum class Groove { LIGHT, VERSE, RIDE, CHORUS, HALF };

// A melody note: key (0 = rest) and length in eighths; each phrase line is one bar of eight.
struct Note {
  int key;
  int eighths;
};

struct Section {
  std::vector<Chord> chords;  // one a bar
  Figure bass;
  Groove drums;
  const std::vector<Note>* melody;  // or nullptr
  int melodyTranspose;              // semitones, for the whole melody
  int octaveUpFromBar;              // within the section; -1: never
  bool lift;                        // the saw lead doubles the melody an octave down
  int energy;                       // added to velocities: the choruses play harder
  bool fillAtEnd;                   // toms into the next section
  bool rollAtEnd;                   // a snare roll swelling into the next section
};

const std::vector<Note> VERSE_MELODY = {
    {76, 2}, {69, 1}, {72, 1}, {76, 2}, {74, 1}, {72, 1},  // Am
    {69, 2}, {72, 1}, {77, 2}, {76, 1}, {72, 2},           // F
    {79, 3}, {76, 1}, {72, 2}, {76, 2},                    // C
    {74, 4}, {71, 2}, {67, 2},                             // G
    {76, 2}, {81, 2}, {79, 1}, {76, 1}, {72, 2},           // Am
    {77, 3}, {76, 1}, {72, 2}, {69, 2},                    // F
    {71, 2}, {74, 2}, {79, 2}, {77, 1}, {74, 1},           // G
    {76, 4}, {68, 2}, {71, 2},                             // E
};

const std::vector<Note> PRE_CHORUS_MELODY = {
    {74, 2}, {77, 2}, {81, 2}, {77, 2},  // Dm
    {76, 2}, {79, 2}, {83, 2}, {79, 2},  // Em
    {77, 2}, {81, 2}, {84, 2}, {81, 2},  // F
    {83, 4}, {86, 2}, {83, 2},           // G, reaching up for the chorus
};

const std::vector<Note> CHORUS_MELODY = {
    {84, 2}, {81, 2}, {77, 2}, {81, 2},           // F
    {83, 3}, {79, 1}, {74, 2}, {79, 2},           // G
    {76, 2}, {79, 2}, {83, 3}, {81, 1},           // Em
    {81, 6}, {0, 2},                              // Am
    {77, 2}, {81, 2}, {86, 2}, {84, 1}, {81, 1},  // Dm
    {84, 3}, {83, 1}, {81, 2}, {76, 2},           // Am
    {80, 2}, {83, 2}, {88, 2}, {86, 1}, {83, 1},  // E
    {83, 4}, {80, 2}, {76, 2},                    // E
};

const std::vector<Note> BRIDGE_MELODY = {
    {72, 4}, {74, 2}, {76, 2},           // C
    {74, 6}, {71, 2},                    // G
    {72, 3}, {69, 1}, {76, 4},           // Am
    {77, 6}, {0, 2},                     // F
    {79, 2}, {76, 2}, {72, 2}, {76, 2},  // C
    {74, 2}, {79, 2}, {83, 4},           // G
    {81, 3}, {77, 1}, {72, 4},           // F
    {71, 4}, {76, 4},                    // E
};

const std::vector<Note> BREAK_MELODY = {
    {64, 6}, {0, 2},  // Am
    {65, 6}, {0, 2},  // F
    {67, 6}, {0, 2},  // C
    {62, 6}, {0, 2},  // G
};

const std::vector<Note> TURNAROUND_MELODY = {
    {81, 2}, {77, 2}, {72, 2}, {77, 2},  // F
    {79, 2}, {74, 2}, {71, 2}, {74, 2},  // G
    {76, 4}, {72, 2}, {69, 2},           // Am
    {71, 2}, {68, 2}, {64, 2}, {71, 2},  // E, climbing back to the top
};

const std::vector<Chord> INTRO_CHORDS = {A_MINOR, A_MINOR, F_MAJOR, G_MAJOR};
const std::vector<Chord> VERSE_CHORDS = {A_MINOR, F_MAJOR, C_MAJOR, G_MAJOR, A_MINOR, F_MAJOR, G_MAJOR, E_MAJOR};
const std::vector<Chord> PRE_CHORUS_CHORDS = {D_MINOR, E_MINOR, F_MAJOR, G_MAJOR};
const std::vector<Chord> CHORUS_CHORDS = {F_MAJOR, G_MAJOR, E_MINOR, A_MINOR, D_MINOR, A_MINOR, E_MAJOR, E_MAJOR};
const std::vector<Chord> BREAK_CHORDS = {A_MINOR, F_MAJOR, C_MAJOR, G_MAJOR, A_MINOR, F_MAJOR, C_MAJOR, G_MAJOR};
const std::vector<Chord> BRIDGE_CHORDS = {C_MAJOR, G_MAJOR, A_MINOR, F_MAJOR, C_MAJOR, G_MAJOR, F_MAJOR, E_MAJOR};
const std::vector<Chord> TURNAROUND_CHORDS = {F_MAJOR, G_MAJOR, A_MINOR, E_MAJOR};

// Eighty-four bars, about two minutes forty. The last bar sits on E major, the dominant of the
// A minor the piece starts on, so the loop back to bar one resolves instead of jumping; the
// intro already has its drums and bass, so the loop does not fall into a hole.
const std::vector<Section>& form() {
  static const std::vector<Section> sections = {
      {INTRO_CHORDS, Figure::LONG, Groove::LIGHT, nullptr, 0, -1, false, 0, false, false},
      {VERSE_CHORDS, Figure::DRIVE, Groove::VERSE, &VERSE_MELODY, 0, -1, false, 0, false, false},
      {PRE_CHORUS_CHORDS, Figure::WALK, Groove::VERSE, &PRE_CHORUS_MELODY, 0, -1, false, 4, false, true},
      {CHORUS_CHORDS, Figure::PUMP, Groove::CHORUS, &CHORUS_MELODY, 0, -1, true, 10, true, false},
      {INTRO_CHORDS, Figure::SYNCOPATED, Groove::LIGHT, nullptr, 0, -1, false, 0, false, false},
      {VERSE_CHORDS, Figure::SYNCOPATED, Groove::RIDE, &VERSE_MELODY, 0, 4, false, 2, false, false},
      {PRE_CHORUS_CHORDS, Figure::WALK, Groove::VERSE, &PRE_CHORUS_MELODY, 0, -1, false, 4, false, true},
      {CHORUS_CHORDS, Figure::PUMP, Groove::CHORUS, &CHORUS_MELODY, 0, -1, true, 10, true, false},
      {BREAK_CHORDS, Figure::LONG, Groove::HALF, &BREAK_MELODY, 0, -1, false, -6, false, false},
      {BRIDGE_CHORDS, Figure::SYNCOPATED, Groove::RIDE, &BRIDGE_MELODY, 0, -1, false, 2, false, true},
      {CHORUS_CHORDS, Figure::PUMP, Groove::CHORUS, &CHORUS_MELODY, 0, -1, true, 10, true, false},
      {CHORUS_CHORDS, Figure::PUMP, Groove::CHORUS, &CHORUS_MELODY, 0, 4, true, 14, false, false},
      {TURNAROUND_CHORDS, Figure::DRIVE, Groove::VERSE, &TURNAROUND_MELODY, 0, -1, false, 4, false, true},
  };
  return sections;
}

void addNote(MidiTrack& track, int channel, std::uint32_t start, std::uint32_t length, int key, int velocity) {
  velocity = velocity < 1 ? 1 : (velocity > 127 ? 127 : velocity);
  track.events.push_back(noteOn(start, channel, key, velocity));
  track.events.push_back(noteOff(start + length, channel, key));
}

// Calls visit(section, first bar of the section) for every section in order.
template <typename Visit>
void forEachSection(Visit visit) {
  int bar = 0;
  for (const Section& s : form()) {
    visit(s, bar);
    bar += static_cast<int>(s.chords.size());
  }
}

MidiTrack conductor() {
  MidiTrack t{"Vorplex game track", {}};
  t.events.push_back(tempo(0, static_cast<std::uint32_t>(std::lround(60'000'000.0 / GAME_TRACK_BPM))));
  t.events.push_back(timeSignature(0, 4, 2));
  return t;
}

// Channel set-up at tick 0: repeated at every loop, so the sound never drifts.
void setUpChannel(MidiTrack& t, int channel, int program, int volume, int pan, int reverb, int chorus) {
  t.events.push_back(controlChange(0, channel, 121, 0));  // reset controllers
  if (program >= 0) t.events.push_back(programChange(0, channel, program));
  t.events.push_back(controlChange(0, channel, 7, volume));
  t.events.push_back(controlChange(0, channel, 10, pan));
  t.events.push_back(controlChange(0, channel, 91, reverb));
  t.events.push_back(controlChange(0, channel, 93, chorus));
}

MidiTrack drums() {
  MidiTrack t{"Drums", {}};
  setUpChannel(t, DRUM_CHANNEL, -1, 100, 64, 30, 0);
  auto hit = [&t](int bar, int sixteenth, int key, int velocity) {
    addNote(t, DRUM_CHANNEL,
            static_cast<std::uint32_t>(bar) * BAR + static_cast<std::uint32_t>(sixteenth) * SIXTEENTH,
            SIXTEENTH / 2, key, velocity);
  };
  forEachSection([&](const Section& s, int first) {
    const int bars = static_cast<int>(s.chords.size());
    const int e = s.energy;
    for (int bar = first; bar < first + bars; ++bar) {
      const bool last = bar == first + bars - 1;
      if (bar == first && s.drums != Groove::HALF) hit(bar, 0, CRASH, 96 + e);
      switch (s.drums) {
        case Groove::LIGHT:
          hit(bar, 0, KICK, 108);
          hit(bar, 8, KICK, 96);
          hit(bar, 12, SIDE_STICK, 72);
          for (int k = 0; k < 16; k += 2) hit(bar, k, CLOSED_HAT, k % 4 == 0 ? 70 : 52);
          break;
        case Groove::VERSE:
          hit(bar, 0, KICK, 112 + e);
          hit(bar, 8, KICK, 102 + e);
          hit(bar, 10, KICK, 88 + e);
          hit(bar, 4, SNARE, 102 + e);
          hit(bar, 12, SNARE, 106 + e);
          for (int k = 0; k < 16; k += 2) {
            const bool open = k == 14 && bar % 2 == 1;
            hit(bar, k, open ? OPEN_HAT : CLOSED_HAT, k % 4 == 0 ? 80 : 60);
          }
          break;
        case Groove::RIDE:
          for (int k : {0, 6, 8, 11}) hit(bar, k, KICK, (k == 0 ? 112 : 96) + e);
          hit(bar, 4, SNARE, 100 + e);
          hit(bar, 12, SNARE, 104 + e);
          for (int k = 0; k < 16; k += 2) hit(bar, k, RIDE, k % 4 == 0 ? 84 : 66);
          break;
        case Groove::CHORUS:
          // Four on the floor, claps on the snare, open hats on every off-beat.
          for (int k = 0; k < 16; k += 4) hit(bar, k, KICK, 114);
          hit(bar, 4, SNARE, 100 + e);
          hit(bar, 12, SNARE, 104 + e);
          hit(bar, 4, CLAP, 88);
          hit(bar, 12, CLAP, 92);
          for (int k = 2; k < 16; k += 4) hit(bar, k, OPEN_HAT, 70);
          for (int k = 1; k < 16; k += 2) hit(bar, k, CLOSED_HAT, 44);
          break;
        case Groove::HALF:
          // The floor drops out: half time.
          hit(bar, 0, KICK, 100);
          for (int k = 0; k < 16; k += 4) hit(bar, k, CLOSED_HAT, k == 0 ? 66 : 52);
          hit(bar, 8, SIDE_STICK, 70);
          break;
      }
      if (last && s.fillAtEnd) {
        const int toms[] = {HIGH_TOM, HIGH_MID_TOM, MID_TOM, LOW_TOM};
        for (int k = 0; k < 4; ++k) hit(bar, 12 + k, toms[k], 90 + 6 * k);
      }
      if (last && s.rollAtEnd) {
        for (int k = 8; k < 16; ++k) hit(bar, k, SNARE, 56 + 6 * (k - 8));
      }
    }
  });
  return t;
}

MidiTrack bass() {
  MidiTrack t{"Bass", {}};
  setUpChannel(t, BASS_CHANNEL, SYNTH_BASS, 104, 64, 10, 0);
  forEachSection([&](const Section& s, int first) {
    for (int i = 0; i < static_cast<int>(s.chords.size()); ++i) {
      const std::uint32_t start = static_cast<std::uint32_t>(first + i) * BAR;
      const int root = s.chords[static_cast<std::size_t>(i)].bassRoot;
      const int e = s.energy;
      auto play = [&](int sixteenth, int sixteenths, int interval, int velocity) {
        addNote(t, BASS_CHANNEL, start + static_cast<std::uint32_t>(sixteenth) * SIXTEENTH,
                static_cast<std::uint32_t>(sixteenths) * SIXTEENTH - 30, root + interval, velocity + e);
      };
      switch (s.bass) {
        case Figure::DRIVE: {
          constexpr int STEPS[8] = {0, 0, 12, 0, 7, 0, 12, 7};
          constexpr int ACCENTS[8] = {104, 82, 94, 82, 98, 82, 94, 88};
          for (int k = 0; k < 8; ++k) play(2 * k, 2, STEPS[k], ACCENTS[k]);
          break;
        }
        case Figure::SYNCOPATED:
          for (auto [at, length, interval, velocity] : {std::array<int, 4>{0, 3, 0, 104}, {3, 3, 0, 88}, {6, 2, 12, 94},
                                                        {8, 3, 0, 100}, {11, 3, 7, 90}, {14, 2, 10, 86}}) {
            play(at, length, interval, velocity);
          }
          break;
        case Figure::PUMP:
          for (int k = 0; k < 8; ++k) play(2 * k, 2, k % 2 ? 12 : 0, k % 2 ? 86 : 106);
          break;
        case Figure::LONG:
          play(0, 8, 0, 96);
          play(8, 6, 7, 86);
          play(14, 2, 12, 80);
          break;
        case Figure::WALK: {
          // Quarter notes climbing through the chord to a step below the next bar's root.
          const std::size_t next = static_cast<std::size_t>(i + 1) % s.chords.size();
          const int approach = s.chords[next].bassRoot - 1 - root;
          const int steps[4] = {0, 3, 7, approach};
          for (int k = 0; k < 4; ++k) play(4 * k, 4, steps[k], k == 0 ? 104 : 90);
          break;
        }
      }
    }
  });
  return t;
}

MidiTrack harmony() {
  MidiTrack t{"Pad", {}};
  setUpChannel(t, HARMONY_CHANNEL, WARM_PAD, 84, 44, 70, 40);
  forEachSection([&](const Section& s, int first) {
    for (int i = 0; i < static_cast<int>(s.chords.size()); ++i) {
      const std::uint32_t start = static_cast<std::uint32_t>(first + i) * BAR;
      for (int key : s.chords[static_cast<std::size_t>(i)].pad) {
        addNote(t, HARMONY_CHANNEL, start, BAR - 20, key, 74 + s.energy);
      }
      if (s.lift) {
        // The chorus spreads the chord upwards: its root an octave over the voicing.
        addNote(t, HARMONY_CHANNEL, start, BAR - 20, s.chords[static_cast<std::size_t>(i)].bassRoot + 36,
                70 + s.energy);
      }
    }
  });
  return t;
}

// Plays the section's melody on the lead, and in a lifted section doubles it an octave down on
// the saw lead.
void addMelody(MidiTrack& lead, MidiTrack& lift, const Section& s, int firstBar) {
  if (!s.melody) return;
  std::uint32_t at = static_cast<std::uint32_t>(firstBar) * BAR;
  for (const Note& n : *s.melody) {
    const std::uint32_t length = static_cast<std::uint32_t>(n.eighths) * EIGHTH;
    if (n.key != 0) {
      const int bar = static_cast<int>(at / BAR) - firstBar;
      int key = n.key + s.melodyTranspose;
      if (s.octaveUpFromBar >= 0 && bar >= s.octaveUpFromBar && key + 12 <= 100) key += 12;
      const int accent = (at % (2 * PPQ) == 0) ? 8 : 0;  // lean on beats one and three
      addNote(lead, LEAD_CHANNEL, at, length - 30, key, 86 + s.energy + accent);
      if (s.lift) addNote(lift, LIFT_CHANNEL, at, length - 30, key - 12, 80 + s.energy + accent);
    }
    at += length;
  }
}

}  // namespace

MidiSong composeGameTrack() {
  MidiSong song;
  song.ticksPerQuarter = PPQ;
  MidiTrack lead{"Lead", {}};
  setUpChannel(lead, LEAD_CHANNEL, SQUARE_LEAD, 88, 84, 45, 10);
  MidiTrack lift{"Lift", {}};
  setUpChannel(lift, LIFT_CHANNEL, SAW_LEAD, 84, 40, 60, 50);
  int bars = 0;
  forEachSection([&](const Section& s, int first) {
    addMelody(lead, lift, s, first);
    bars = first + static_cast<int>(s.chords.size());
  });
  song.endTick = static_cast<std::uint32_t>(bars) * BAR;
  song.tracks = {conductor(), drums(), bass(), harmony(), lead, lift};
  return song;
}

double songSeconds(const MidiSong& song) {
  return static_cast<double>(song.endTick) / song.ticksPerQuarter * 60.0 / GAME_TRACK_BPM;
}

}  // namespace soundgen
