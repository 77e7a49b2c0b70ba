#include "soundgen/soundfont.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

namespace {

// Every sample is followed by this many zero points, as the format asks, so that an
// interpolating player reading past a sample's end hears silence.
constexpr std::uint32_t ZERO_POINTS_AFTER_SAMPLE = 46;

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}

void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

void putTag(Bytes& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

// A fixed-length name field, zero-padded (and always zero-terminated).
void putName(Bytes& out, const std::string& name, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    out.push_back(i + 1 < length && i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
  }
}

// A chunk: tag, little-endian length, body, and a pad byte when the length is odd.
Bytes chunk(const char* tag, const Bytes& body) {
  Bytes out;
  putTag(out, tag);
  put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2) out.push_back(0);
  return out;
}

Bytes list(const char* type, const std::vector<Bytes>& chunks) {
  Bytes body;
  putTag(body, type);
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  return chunk("LIST", body);
}

// A zero-terminated text of even length, as INFO strings are.
Bytes text(const std::string& s) {
  Bytes out(s.begin(), s.end());
  out.push_back(0);
  if (out.size() % 2) out.push_back(0);
  return out;
}

void putGen(Bytes& out, const SoundFontGen& gen) {
  put16(out, gen.oper);
  put16(out, static_cast<std::uint16_t>(gen.amount));
}

std::int16_t keyRange(int low, int high) {
  return static_cast<std::int16_t>((low & 0x7f) | ((high & 0x7f) << 8));
}

}  // namespace

std::int16_t timecents(double seconds) {
  return static_cast<std::int16_t>(std::lround(1200.0 * std::log2(std::max(seconds, 0.001))));
}

std::int16_t absoluteCents(double hz) {
  return static_cast<std::int16_t>(std::lround(1200.0 * std::log2(hz / 8.176)));
}

std::vector<std::uint8_t> encodeSoundFont(const SoundFont& font) {
  // INFO: version 2.01, the sound engine every player accepts, and the name.
  Bytes version;
  put16(version, 2);
  put16(version, 1);
  const Bytes info = list("INFO", {chunk("ifil", version), chunk("isng", text("EMU8000")),
                                   chunk("INAM", text(font.name)), chunk("ISFT", text("Vorplex soundgen"))});

  // sdta: the samples one after the other, and where each begins.
  Bytes smpl;
  std::vector<std::uint32_t> starts;
  std::uint32_t at = 0;
  for (const SoundFontSample& s : font.samples) {
    starts.push_back(at);
    for (std::int16_t v : s.pcm) put16(smpl, static_cast<std::uint16_t>(v));
    for (std::uint32_t i = 0; i < ZERO_POINTS_AFTER_SAMPLE; ++i) put16(smpl, 0);
    at += static_cast<std::uint32_t>(s.pcm.size()) + ZERO_POINTS_AFTER_SAMPLE;
  }
  const Bytes sdta = list("sdta", {chunk("smpl", smpl)});

  // pdta, presets: one zone each, naming its instrument.
  std::vector<SoundFontPreset> presets = font.presets;
  std::stable_sort(presets.begin(), presets.end(), [](const SoundFontPreset& a, const SoundFontPreset& b) {
    return a.bank != b.bank ? a.bank < b.bank : a.program < b.program;
  });
  Bytes phdr, pbag, pmod, pgen;
  std::uint16_t presetBags = 0, presetGens = 0;
  // A preset's header and its bag; the list ends with the terminal "EOP" one, which points past
  // the last bag and generator.
  auto putPreset = [&](const std::string& name, std::int32_t program, std::int32_t bank) {
    putName(phdr, name, 20);
    put16(phdr, static_cast<std::uint32_t>(program));
    put16(phdr, static_cast<std::uint32_t>(bank));
    put16(phdr, presetBags);
    put32(phdr, 0);
    put32(phdr, 0);
    put32(phdr, 0);
    put16(pbag, presetGens);
    put16(pbag, 0);
  };
  for (const SoundFontPreset& p : presets) {
    putPreset(p.name, p.program, p.bank);
    ++presetBags;
    putGen(pgen, {GEN_INSTRUMENT, static_cast<std::int16_t>(p.instrument)});
    ++presetGens;
  }
  putPreset("EOP", 0, 0);
  pmod.assign(10, 0);
  putGen(pgen, {0, 0});

  // Instruments: a global zone when there are shared generators, then one zone per key range,
  // key range first and sample id last as the format orders them.
  Bytes inst, ibag, imod, igen;
  std::uint16_t instrumentBags = 0, instrumentGens = 0;
  auto zone = [&](const std::vector<SoundFontGen>& gens) {
    put16(ibag, instrumentGens);
    put16(ibag, 0);
    ++instrumentBags;
    for (const SoundFontGen& g : gens) putGen(igen, g);
    instrumentGens = static_cast<std::uint16_t>(instrumentGens + gens.size());
  };
  for (const SoundFontInstrument& instrument : font.instruments) {
    putName(inst, instrument.name, 20);
    put16(inst, instrumentBags);
    if (!instrument.global.empty()) zone(instrument.global);
    for (const SoundFontZone& z : instrument.zones) {
      std::vector<SoundFontGen> gens{{GEN_KEY_RANGE, keyRange(z.lowKey, z.highKey)}};
      gens.insert(gens.end(), z.generators.begin(), z.generators.end());
      const SoundFontSample& sample = font.samples.at(static_cast<std::size_t>(z.sample));
      gens.push_back({GEN_SAMPLE_MODES, static_cast<std::int16_t>(sample.loops ? 1 : 0)});
      gens.push_back({GEN_SAMPLE_ID, static_cast<std::int16_t>(z.sample)});
      zone(gens);
    }
  }
  putName(inst, "EOI", 20);
  put16(inst, instrumentBags);
  put16(ibag, instrumentGens);
  put16(ibag, 0);
  imod.assign(10, 0);
  putGen(igen, {0, 0});

  Bytes shdr;
  for (std::size_t i = 0; i < font.samples.size(); ++i) {
    const SoundFontSample& s = font.samples[i];
    putName(shdr, s.name, 20);
    put32(shdr, starts[i]);
    put32(shdr, starts[i] + static_cast<std::uint32_t>(s.pcm.size()));
    put32(shdr, starts[i] + (s.loops ? s.loopStart : 0));
    put32(shdr, starts[i] + (s.loops ? s.loopEnd : static_cast<std::uint32_t>(s.pcm.size())));
    put32(shdr, SAMPLE_RATE);
    shdr.push_back(static_cast<std::uint8_t>(s.rootKey));
    shdr.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(s.pitchCorrectionCents)));
    put16(shdr, 0);
    put16(shdr, 1);  // mono
  }
  putName(shdr, "EOS", 20);
  for (int i = 0; i < 5; ++i) put32(shdr, 0);
  put16(shdr, 0);
  put16(shdr, 0);
  put16(shdr, 0);

  const Bytes pdta = list("pdta", {chunk("phdr", phdr), chunk("pbag", pbag), chunk("pmod", pmod),
                                   chunk("pgen", pgen), chunk("inst", inst), chunk("ibag", ibag),
                                   chunk("imod", imod), chunk("igen", igen), chunk("shdr", shdr)});

  Bytes body;
  putTag(body, "sfbk");
  for (const Bytes* part : {&info, &sdta, &pdta}) body.insert(body.end(), part->begin(), part->end());
  return chunk("RIFF", body);
}

}  // namespace soundgen
