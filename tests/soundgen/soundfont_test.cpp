// The music's own instruments: a well-formed SoundFont 2 file that answers every program and
// drum key the game track plays.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "soundgen/gametrack.h"
#include "soundgen/midi.h"
#include "soundgen/soundfont.h"
#include "support/files.h"

namespace {

using namespace soundgen;
using Bytes = std::vector<std::uint8_t>;

// Reads count bytes little-endian, starting at the highest byte and shifting down; b.at throws on
// a short buffer. For example, bytes 0x34 0x12 with count 2 give 0x1234.
std::uint32_t le(const Bytes& b, std::size_t at, int count) {
  std::uint32_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
  return v;
}

// The four bytes at at as a string, with no bounds check.
std::string tag(const Bytes& b, std::size_t at) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// The chunks of a LIST body (or of the RIFF form), by tag: offset and length of each body.
// Fails the test when a chunk runs past its parent.
std::map<std::string, std::pair<std::size_t, std::size_t>> chunksIn(const Bytes& b, std::size_t from, std::size_t to) {
  // Keyed by tag, so when a tag appears twice only the last chunk is kept.
  std::map<std::string, std::pair<std::size_t, std::size_t>> found;
  std::size_t at = from;
  while (at < to) {
    EXPECT_LE(at + 8, to) << "a chunk header runs past its parent";
    if (at + 8 > to) break;
    const std::string name = tag(b, at);
    const std::size_t length = le(b, at + 4, 4);
    EXPECT_LE(at + 8 + length, to) << name << " runs past its parent";
    if (at + 8 + length > to) break;
    // A LIST body begins with its four-byte list type, so LIST chunks are keyed as "LIST INFO",
    // "LIST sdta" and so on.
    const std::string key = name == "LIST" ? "LIST " + tag(b, at + 8) : name;
    found[key] = {at + 8, length};
    // RIFF pads odd-length bodies to even: a length of 5 advances 8 + 5 + 1 = 14 bytes.
    at += 8 + length + (length % 2);
  }
  EXPECT_EQ(at, to) << "the chunks fill their parent exactly";
  return found;
}

struct ParsedFont {
  Bytes bytes;
  std::map<std::string, std::pair<std::size_t, std::size_t>> info, sdta, pdta;
};

ParsedFont parse(const Bytes& bytes) {
  // Keeps its own copy of the bytes, so the stored offsets index f.bytes.
  ParsedFont f{bytes, {}, {}, {}};
  EXPECT_EQ(tag(bytes, 0), "RIFF");
  // The RIFF size counts everything after the 8-byte header.
  EXPECT_EQ(le(bytes, 4, 4) + 8, bytes.size());
  EXPECT_EQ(tag(bytes, 8), "sfbk");
  // The form's chunks start after "RIFF", the size and "sfbk", 12 bytes in.
  auto top = chunksIn(bytes, 12, bytes.size());
  for (auto [name, into] : {std::pair{"LIST INFO", &f.info}, {"LIST sdta", &f.sdta}, {"LIST pdta", &f.pdta}}) {
    EXPECT_EQ(top.count(name), 1u) << name;
    if (!top.count(name)) continue;
    auto [at, length] = top[name];
    *into = chunksIn(bytes, at + 4, at + length);
  }
  return f;
}

const Bytes& gameFont() {
  // Built once and shared by the tests that need the encoded bytes.
  static const Bytes bytes = encodeSoundFont(makeGameSoundFont());
  return bytes;
}

TEST(SoundFont, IsAWellFormedSoundFont2File) {
  const ParsedFont f = parse(gameFont());
  ASSERT_TRUE(f.info.count("ifil"));
  // The ifil major version word must be 2.
  EXPECT_EQ(le(f.bytes, f.info.at("ifil").first, 2), 2u);
  EXPECT_TRUE(f.info.count("isng") && f.info.count("INAM"));
  ASSERT_TRUE(f.sdta.count("smpl"));
  // smpl holds 16-bit points, so the count is bytes divided by two.
  const std::size_t points = f.sdta.at("smpl").second / 2;

  // Every pdta list holds whole records of its size and ends on its terminal record.
  const std::pair<const char*, std::size_t> records[] = {{"phdr", 38}, {"pbag", 4}, {"pmod", 10}, {"pgen", 4},
                                                         {"inst", 22}, {"ibag", 4}, {"imod", 10}, {"igen", 4},
                                                         {"shdr", 46}};
  std::map<std::string, std::size_t> count;
  for (auto [name, size] : records) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(f.pdta.count(name));
    EXPECT_EQ(f.pdta.at(name).second % size, 0u);
    count[name] = f.pdta.at(name).second / size;
    EXPECT_GE(count[name], 1u);
  }
  // The byte offset of a field inside a given record of a pdta list.
  auto at = [&](const char* list, std::size_t record, std::size_t size, std::size_t field) {
    return f.pdta.at(list).first + record * size + field;
  };
  // STREQ reads up to the first NUL, so this requires the name field to be zero-padded after the
  // terminal name.
  EXPECT_STREQ(reinterpret_cast<const char*>(&f.bytes[at("phdr", count["phdr"] - 1, 38, 0)]), "EOP");
  EXPECT_STREQ(reinterpret_cast<const char*>(&f.bytes[at("inst", count["inst"] - 1, 22, 0)]), "EOI");
  EXPECT_STREQ(reinterpret_cast<const char*>(&f.bytes[at("shdr", count["shdr"] - 1, 46, 0)]), "EOS");

  // Bag indices only grow and end where the next list ends; generator indices likewise.
  auto indicesGrow = [&](const char* list, std::size_t size, std::size_t field, std::size_t total) {
    std::uint32_t last = 0;
    for (std::size_t r = 0; r < count[list]; ++r) {
      const std::uint32_t index = le(f.bytes, at(list, r, size, field), 2);
      EXPECT_GE(index, last) << list << " " << r;
      last = index;
    }
    EXPECT_EQ(last + 1, total) << list << " points at the terminal record last";
  };
  // The bag index is at byte 24 of a preset header and at byte 20 of an instrument record.
  indicesGrow("phdr", 38, 24, count["pbag"]);
  indicesGrow("pbag", 4, 0, count["pgen"]);
  indicesGrow("inst", 22, 20, count["ibag"]);
  indicesGrow("ibag", 4, 0, count["igen"]);

  // Preset zones name existing instruments, instrument zones existing samples.
  for (std::size_t g = 0; g < count["pgen"]; ++g) {
    if (le(f.bytes, at("pgen", g, 4, 0), 2) == GEN_INSTRUMENT) {
      // The bound is count minus one so that no zone names the terminal EOI record.
      EXPECT_LT(le(f.bytes, at("pgen", g, 4, 2), 2), count["inst"] - 1);
    }
  }
  for (std::size_t g = 0; g < count["igen"]; ++g) {
    if (le(f.bytes, at("igen", g, 4, 0), 2) == GEN_SAMPLE_ID) {
      EXPECT_LT(le(f.bytes, at("igen", g, 4, 2), 2), count["shdr"] - 1);
    }
  }
  // Samples lie within the sample data, followed by their zero points; loops lie within them.
  for (std::size_t s = 0; s + 1 < count["shdr"]; ++s) {
    SCOPED_TRACE(s);
    const std::uint32_t start = le(f.bytes, at("shdr", s, 46, 20), 4), end = le(f.bytes, at("shdr", s, 46, 24), 4);
    const std::uint32_t loopStart = le(f.bytes, at("shdr", s, 46, 28), 4);
    const std::uint32_t loopEnd = le(f.bytes, at("shdr", s, 46, 32), 4);
    EXPECT_LT(start, end);
    // Each sample's end plus 46 zero points must fit inside the sample data.
    EXPECT_LE(end + 46, points);
    EXPECT_LE(start, loopStart);
    EXPECT_LT(loopStart, loopEnd);
    EXPECT_LE(loopEnd, end);
    // Field 36 is the sample rate and field 44 the sample type, where 1 means mono.
    EXPECT_EQ(le(f.bytes, at("shdr", s, 46, 36), 4), 44100u);
    EXPECT_EQ(le(f.bytes, at("shdr", s, 46, 44), 2), 1u) << "mono";
  }
}

TEST(SoundFont, AnswersEveryProgramAndDrumTheTrackPlaysWithSeamlessLoops) {
  const SoundFont font = makeGameSoundFont();
  std::set<std::pair<int, int>> presets;  // (bank, program)
  for (const SoundFontPreset& p : font.presets) presets.insert({p.bank, p.program});
  std::set<int> drumKeys;
  for (const SoundFontPreset& p : font.presets) {
    // Bank 128 is the percussion bank; its instrument zones' key ranges are the drum keys
    // available.
    if (p.bank != 128) continue;
    for (const SoundFontZone& z : font.instruments.at(static_cast<std::size_t>(p.instrument)).zones)
      for (int k = z.lowKey; k <= z.highKey; ++k) drumKeys.insert(k);
  }
  for (const MidiTrack& track : composeGameTrack().tracks) {
    for (const MidiEvent& e : track.events) {
      // The status byte's high nibble is the event kind (0xC0 is a program change, 0x90 a note on)
      // and its low nibble is the channel.
      const int kind = e.bytes[0] & 0xF0, channel = e.bytes[0] & 0x0F;
      if (kind == 0xC0 && channel != DRUM_CHANNEL) {
        // Every program the melodic channels select must exist in bank 0.
        EXPECT_TRUE(presets.count({0, e.bytes[1]})) << int(e.bytes[1]);
      }
      if (kind == 0x90 && channel == DRUM_CHANNEL) {
        EXPECT_TRUE(drumKeys.count(e.bytes[1])) << int(e.bytes[1]);
      }
    }
  }
  EXPECT_TRUE(presets.count({128, 0})) << "the drum kit";

  for (const SoundFontSample& s : font.samples) {
    SCOPED_TRACE(s.name);
    // The name field holds 20 bytes including its terminating NUL, so 19 characters at most.
    EXPECT_LE(s.name.size(), 19u);
    if (!s.loops) {
      // A drum decays to silence before its end.
      EXPECT_LT(std::abs(s.pcm.back()), 100);
      continue;
    }
    // Around the loop point the wave goes on as if it had not jumped.
    for (int d = -2; d <= 2; ++d) {
      EXPECT_NEAR(s.pcm.at(static_cast<std::size_t>(static_cast<int>(s.loopEnd) + d)),
                  s.pcm.at(static_cast<std::size_t>(static_cast<int>(s.loopStart) + d)), 2)
          << d;
    }
  }
}

TEST(SoundFont, EncodesTimesAndFrequenciesAsTheGeneratorsWantThem) {
  // Timecents are 1200 times log2 of the seconds, and absolute cents are measured from 8.176 Hz,
  // so four times that frequency is two octaves, or 2400.
  EXPECT_EQ(timecents(1.0), 0);
  EXPECT_EQ(timecents(2.0), 1200);
  EXPECT_EQ(timecents(0.5), -1200);
  EXPECT_EQ(absoluteCents(8.176), 0);
  EXPECT_EQ(absoluteCents(8.176 * 4), 2400);
}

TEST(GeneratedData, TheBuildWroteTheGeneratorsSoundFont) {
  // The sound font the build wrote must match, byte for byte, the one encoded freshly here.
  const Bytes written = fileBytes(std::string(VORPLEX_TEST_DATA_DIR) + "/gametrack.sf2");
  EXPECT_TRUE(written == gameFont());
}

}  // namespace
