#include "sslmixer.h"
#include "sslmusic.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "dbg/dbg.h"
#include "ssl/sslmusicstate.h"

// A back end, yet it reports as "sslimp", the name the sound library's reports have always
// carried; kept on purpose, do not rename it.
DBG_SOURCE("sslimp");

namespace {

constexpr int CHUNK_FRAMES = 1024;  // about 23 ms: short enough that a shot sounds with its flash

// How long music takes to fade away when it stops: short enough that switching it off feels
// immediate, long enough that it does not stop with a jump.
constexpr int MUSIC_FADE_MS = 150;

class MixerSegment final : public SSLSegment {
 public:
  Mix_Chunk* chunk = nullptr;
  bool isTrack = false;
  std::string midi;  // a track's file, read once; empty without a soundfont (silent)
  int loops = 0;     // SDL_mixer's count: 0 once, -1 forever
};

MixerSegment* mixerSegment(SSLSegment* segment) {
  DBG_ASSERT("Valid segment." && segment);
  return static_cast<MixerSegment*>(segment);
}

// SDL_mixer's own message, copied before anything else can overwrite it. A macro, so that the
// report carries the line of the call that failed.
#define FAIL_WITH_MIXER_ERROR() DBG_FAIL_TEXT(std::string(Mix_GetError()))

std::uint32_t bigEndian(const std::string& bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// FluidSynth given a MIDI file cut short (a header without its tracks, a track without its end)
// plays it "successfully" and can spin forever in the audio thread, holding the mixer's lock, so
// the game hangs when the music stops. A track file must therefore be whole before it is handed
// over: a header, then every track it announces, each within the file and closed by its
// end-of-track event. A file that cannot be opened is left to SDL_mixer, which names it.
bool isWholeMidiFile(const std::string& bytes) {
  if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0) return false;
  const std::uint32_t headerLength = bigEndian(bytes, 4, 4);
  const std::uint32_t trackCount = bigEndian(bytes, 10, 2);
  if (headerLength < 6 || trackCount == 0) return false;
  std::size_t at = 8 + std::size_t{headerLength};
  for (std::uint32_t track = 0; track < trackCount; ++track) {
    if (at + 8 > bytes.size() || bytes.compare(at, 4, "MTrk") != 0) return false;
    const std::size_t length = bigEndian(bytes, at + 4, 4);
    if (length < 3 || length > bytes.size() - at - 8) return false;
    at += 8 + length;
    if (bytes.compare(at - 3, 3, std::string("\xff\x2f\x00", 3)) != 0) return false;
  }
  return true;
}

// A SoundFont whose RIFF form is as long as the file. FluidSynth handed a damaged one tries
// other loaders on it, which complain on standard error; a cut or foreign file is passed over.
bool isWholeSoundFont(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary | std::ios::ate);
  if (!file) return false;
  const auto size = static_cast<std::uint64_t>(file.tellg());
  std::string header(12, '\0');
  file.seekg(0);
  if (!file.read(header.data(), 12) || header.compare(0, 4, "RIFF") != 0 || header.compare(8, 4, "sfbk") != 0)
    return false;
  std::uint64_t length = 0;
  for (int i = 3; i >= 0; --i) length = (length << 8) | static_cast<unsigned char>(header[4 + static_cast<std::size_t>(i)]);
  return length + 8 == size;
}

bool openAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(SSL_MIXING_RATE, MIX_DEFAULT_FORMAT, 2, CHUNK_FRAMES) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

class MixerBackEnd;
// The back end that is open, for sslMusicPlays (the platform opens one at a time).
MixerBackEnd* fOpenMixer = nullptr;

class MixerBackEnd final : public SSLBackEnd {
 public:
  bool musicPlays() const { return mMusic && mMusic->isPlaying() && !mMusic->isFading(); }

  explicit MixerBackEnd(std::vector<std::string> soundFontCandidates)
      : mSoundFontCandidates(std::move(soundFontCandidates)) {
    if (!openAudio()) {
      // A machine without a working sound card still plays the game, silently.
      std::string reason = Mix_GetError();
      std::fprintf(stderr, "Vorplex: no audio device (%s); the game runs without sound.\n", reason.c_str());
      SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
      const bool opened = openAudio();
      SDL_ResetHint(SDL_HINT_AUDIODRIVER);
      if (!opened) FAIL_WITH_MIXER_ERROR();
    }
    Mix_AllocateChannels(SSL_MIXING_CHANNELS);
    Mix_Volume(-1, SSL_EFFECTS_VOLUME);
    sslStartLimiter();
    fOpenMixer = this;
  }

  ~MixerBackEnd() override {
    if (fOpenMixer == this) fOpenMixer = nullptr;
    stopAll();
    mMusic.reset();
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool isReady() const override { return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0; }

  SSLSegment* loadSegment(const std::string& fileName, SSLSegmentKind kind) override {
    auto segment = std::make_unique<MixerSegment>();
    if (kind == SSLSegmentKind::SAMPLE) {
      // Opened here so that a missing file is reported by its name.
      SDL_RWops* file = SDL_RWFromFile(fileName.c_str(), "rb");
      if (!file) FAIL_WITH_MIXER_ERROR();
      segment->chunk = Mix_LoadWAV_RW(file, 1);
      if (!segment->chunk) FAIL_WITH_MIXER_ERROR();
    } else {
      segment->isTrack = true;
      std::ifstream file(fileName, std::ios::binary);
      if (!file) {
        // Opened through SDL so that the error names the file in SDL's words.
        SDL_RWops* missing = SDL_RWFromFile(fileName.c_str(), "rb");
        if (!missing) FAIL_WITH_MIXER_ERROR();
        SDL_RWclose(missing);
        DBG_FAIL_TEXT("Could not read " + fileName + ".");
      }
      std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (!isWholeMidiFile(bytes)) DBG_FAIL_TEXT("Not a whole MIDI file: " + fileName + ".");
      // Read once: playing it again later costs nothing.
      if (openMusicPlayer(fileName)) segment->midi = std::move(bytes);
    }
    return segment.release();
  }

  void setRepeats(SSLSegment* segment, bool forever) override {
    mixerSegment(segment)->loops = forever ? -1 : 0;
  }

  // Samples are decoded and tracks read when they are loaded; both stay until released.
  void download(SSLSegment* segment) override { mixerSegment(segment); }

  void unload(SSLSegment* segment) override { mixerSegment(segment); }

  void playPrimary(SSLSegment* segment) override {
    MixerSegment* s = mixerSegment(segment);
    if (!s->midi.empty() && mMusic) mMusic->play(&s->midi, s->loops != 0, SSL_MUSIC_VOLUME);
  }

  void playSecondary(SSLSegment* segment) override {
    // Only a sample's segment has a chunk for a voice; a track's counts as no segment here.
    MixerSegment* s = mixerSegment(segment);
    DBG_ASSERT_TEXT(s->chunk, "\"Valid segment.\" && segment");
    int channel = Mix_PlayChannel(-1, s->chunk, s->loops);
    if (channel < 0) {
      // Every voice is busy: the sound that started longest ago gives way to the new one.
      const int oldest = Mix_GroupOldest(-1);
      if (oldest >= 0) channel = Mix_PlayChannel(oldest, s->chunk, s->loops);
    }
    if (channel < 0) FAIL_WITH_MIXER_ERROR();
  }

  void stop(SSLSegment* segment) override {
    MixerSegment* s = mixerSegment(segment);
    if (mMusic && mMusic->isPlaying(&s->midi)) mMusic->fadeOut(MUSIC_FADE_MS);
  }

  void stopAll() override {
    Mix_HaltChannel(-1);
    if (mMusic) mMusic->halt();
  }

  void release(SSLSegment* segment) override {
    MixerSegment* s = mixerSegment(segment);
    if (s->chunk) Mix_FreeChunk(s->chunk);
    if (mMusic && mMusic->isPlaying(&s->midi)) {
      // Closing the music at shut-down lets its fade finish rather than cutting it.
      for (int waited = 0; waited < 2 * MUSIC_FADE_MS && mMusic->isFading(); waited += 10) SDL_Delay(10);
      mMusic->halt();
    }
    delete s;
  }

 private:
  // The soundfont a track is played with: one named in SDL_SOUNDFONTS on purpose, else the
  // track's own instruments beside it (gametrack.sf2 for gametrack.mid), else the first of the
  // candidates that exists, is whole and loads. Without one, that is said once and tracks stay
  // silent.
  bool openMusicPlayer(const std::string& trackFile) {
    std::vector<std::string> candidates = sslNamedSoundFonts();
    candidates.push_back(std::filesystem::path(trackFile).replace_extension(".sf2").string());
    candidates.insert(candidates.end(), mSoundFontCandidates.begin(), mSoundFontCandidates.end());
    // A damaged soundfont gives way to the next.
    std::error_code ec;
    for (const std::string& soundFont : candidates) {
      if (!std::filesystem::is_regular_file(soundFont, ec) || !isWholeSoundFont(soundFont)) continue;
      if (mMusic && mMusic->soundFont() == soundFont) return true;
      int rate = SSL_MIXING_RATE;
      Mix_QuerySpec(&rate, nullptr, nullptr);
      mMusic.reset();
      mMusic = SSLMusicPlayer::open(soundFont, rate);
      if (mMusic) return true;
    }
    if (!mSaidNoSoundFont) {
      std::fprintf(stderr, "Vorplex: no MIDI soundfont found; the game runs without music.\n");
      mSaidNoSoundFont = true;
    }
    return false;
  }

  std::vector<std::string> mSoundFontCandidates;
  std::unique_ptr<SSLMusicPlayer> mMusic;  // once a track has found its soundfont
  bool mSaidNoSoundFont = false;
};

}  // namespace

bool sslMusicPlays() {
  return fOpenMixer && fOpenMixer->musicPlays();
}

std::vector<std::string> sslNamedSoundFonts() {
  std::vector<std::string> candidates;
  if (const char* fromEnvironment = std::getenv("SDL_SOUNDFONTS")) {
    std::string list = fromEnvironment;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t end = list.find_first_of(";:", start);
      if (end == std::string::npos) end = list.size();
      if (end > start) candidates.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  return candidates;
}

std::vector<std::string> sslSoundFontCandidates() {
  std::vector<std::string> candidates;
  for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
                           "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                           "/usr/share/sounds/sf3/MuseScore_General.sf3", "/usr/share/soundfonts/default.sf2",
                           "/usr/share/soundfonts/FluidR3_GM.sf2"}) {
    candidates.push_back(path);
  }
  return candidates;
}

std::string sslFindSoundFont(const std::vector<std::string>& candidates) {
  std::error_code ec;
  for (const std::string& path : candidates) {
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return "";
}

std::unique_ptr<SSLBackEnd> openMixerBackEnd(std::vector<std::string> soundFontCandidates) {
  return std::make_unique<MixerBackEnd>(soundFontCandidates);
}
