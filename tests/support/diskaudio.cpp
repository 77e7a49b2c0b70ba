/*
 * Captures what SDL plays and measures it for the sound tests. DiskAudio points SDL's disk audio
 * driver at a temporary raw file through environment variables, so it has to be constructed before
 * the library opens its audio device. The free functions read that file back as one level per
 * frame (four bytes: two 16-bit little-endian channels) and count, find or peak those levels. The
 * file also writes generated wave and MIDI test files and hands out unique temporary paths.
 */
#include "support/diskaudio.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "soundgen/midi.h"
#include "soundgen/wave.h"

namespace ssltest {

// Combines the process id with a counter, so names stay apart across test processes and across
// calls in one; the atomic keeps concurrent calls from getting the same number.
std::string temporaryPath(const std::string& stem) {
  static std::atomic<int> counter{0};
  return (std::filesystem::temp_directory_path() /
          ("vorplex-" + stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
      .string();
}

// A delay of 0 lets the disk driver write as fast as it can instead of pacing to real time;
// otherwise the variable is removed so an earlier fast capture's setting does not carry over.
DiskAudio::DiskAudio(bool asFastAsPossible) : mPath(temporaryPath("audio") + ".raw") {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", mPath.c_str(), 1);
  if (asFastAsPossible) {
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
  } else {
    ::unsetenv("SDL_DISKAUDIODELAY");
  }
}

DiskAudio::~DiskAudio() {
  std::error_code ec;
  std::filesystem::remove(mPath, ec);
  ::unsetenv("SDL_DISKAUDIODELAY");
}

std::size_t DiskAudio::framesWritten() const {
  std::error_code ec;
  auto size = std::filesystem::file_size(mPath, ec);
  // A file not yet created reads as zero frames; at four bytes a frame, 4000 bytes is 1000 frames.
  return ec ? 0 : static_cast<std::size_t>(size / 4);
}

bool DiskAudio::waitForFrames(std::size_t wanted, double timeoutSeconds) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  // Polls every 10 ms; the file grows while SDL's audio thread writes.
  while (framesWritten() < wanted) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    sleepSeconds(0.01);
  }
  return true;
}

std::vector<int> DiskAudio::levels() const {
  std::ifstream file(mPath, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Integer division drops a partial frame at the end of the file.
  std::vector<int> out(bytes.size() / 4);
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto sample = [&](std::size_t at) {
      // Little-endian 16-bit sample; going through int16_t restores the sign, so bytes 0x00 0x80
      // give -32768, whose magnitude 32768 fits in int.
      return static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                        (static_cast<std::uint8_t>(bytes[at + 1]) << 8)));
    };
    // A frame's level is the larger channel magnitude.
    out[i] = std::max(std::abs(sample(4 * i)), std::abs(sample(4 * i + 2)));
  }
  return out;
}

int peakBetween(const std::vector<int>& levels, std::size_t from, std::size_t to) {
  // The end is clamped to the capture; a start at or past it yields 0.
  to = std::min(to, levels.size());
  int peak = 0;
  for (std::size_t i = from; i < to; ++i) peak = std::max(peak, levels[i]);
  return peak;
}

std::size_t firstFrameAbove(const std::vector<int>& levels, int threshold, std::size_t from) {
  for (std::size_t i = from; i < levels.size(); ++i) {
    if (levels[i] > threshold) return i;
  }
  // levels.size() means not found, which is why callers compare the result against the size.
  return levels.size();
}

std::size_t framesAbove(const std::vector<int>& levels, int threshold) {
  return static_cast<std::size_t>(
      std::count_if(levels.begin(), levels.end(), [&](int v) { return v > threshold; }));
}

std::vector<std::size_t> onsets(const std::vector<int>& levels, int threshold, std::size_t quietFrames) {
  std::vector<std::size_t> found;
  // An onset needs at least quietFrames frames at or under the threshold before it; with threshold
  // 200 and quietFrames 3, levels 0,500,0,0,500 give only frame 1, since just two quiet frames
  // precede frame 4.
  std::size_t quiet = quietFrames;  // the start of the capture counts as quiet
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (levels[i] > threshold) {
      if (quiet >= quietFrames) found.push_back(i);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return found;
}

void writeConstantWave(const std::string& path, int level, double seconds) {
  soundgen::Pcm pcm;
  pcm.samples.assign(frames(seconds), static_cast<std::int16_t>(level));
  soundgen::writeBytes(path, soundgen::encodeWave(pcm));
}

void writeSingleNoteMidi(const std::string& path, double loopSeconds) {
  // 120 beats a minute at 480 ticks a beat: 960 ticks a second.
  soundgen::MidiSong song;
  song.ticksPerQuarter = 480;
  // A three-second loop ends at tick 2880.
  song.endTick = static_cast<std::uint32_t>(loopSeconds * 960);
  soundgen::MidiTrack track{"note", {}};
  // 500000 microseconds a quarter note is 120 beats a minute.
  track.events.push_back(soundgen::tempo(0, 500000));
  track.events.push_back(soundgen::controlChange(0, 0, 91, 0));  // no reverb tail to blur the onsets
  track.events.push_back(soundgen::controlChange(0, 0, 93, 0));
  track.events.push_back(soundgen::programChange(0, 0, 0));
  track.events.push_back(soundgen::noteOn(0, 0, 72, 120));
  // 240 ticks is a quarter second at this tempo.
  track.events.push_back(soundgen::noteOff(240, 0, 72));
  song.tracks.push_back(track);
  soundgen::writeBytes(path, soundgen::encodeMidi(song));
}

void sleepSeconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace ssltest
