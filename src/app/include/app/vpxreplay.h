// Recorded games: `vorplex --record FILE` plays as usual and writes down everything from outside
// that the program read (rpl/rplformat.h); `vorplex --replay FILE` runs the program on that
// record instead of the devices, the clock and the seed, and draws and sounds as usual. The
// desktop's mouse and keyboard are ignored in a replay; closing the window ends it.
//
// The recorded back ends stand beside the real ones at the platform's edge (the clock, the
// window's messages, the input library, the states the main loop reads, the seed): the loop,
// the screens and the game run unchanged. A replay starts on the hall of fame the recording
// started on, in a folder of its own, and never writes the player's score file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/egcplatform.h"
#include "rpl/rplformat.h"

// What a replay ended with.
struct VPXReplayResult {
  std::int64_t frames = 0;  // frames drawn
  std::int32_t score = 0;   // the last game's score
  std::uint64_t fieldHash = 0;
  bool interrupted = false;  // the window was closed before the record's end
  // Empty when the program read exactly what the record holds; else where it did not first.
  std::string divergence;
};

// FNV-1a over the positions of the field's bodies, as they are now.
std::uint64_t fieldHash();

// Runs the whole program (start-up, main loop, shut-down) on the real devices, writing down what
// it reads. The platform's input is the recording one; the other back ends are the given ones.
RPLRecord recordGame(std::int32_t startDeviceID, EGCPlatformImplementations implementations = {});

// Runs the whole program on the record; the platform's input is the headless one, the other back
// ends are the given ones.
VPXReplayResult replayRecord(const RPLRecord& record, std::int32_t startDeviceID,
                             EGCPlatformImplementations implementations = {});

// "replay: frames=N score=S field=HHHHHHHHHHHHHHHH" (the field hash in hexadecimal), no line feed.
std::string replayLine(const VPXReplayResult& result);

// The command line's --record FILE: plays and then writes the record. Answers the exit status:
// 0, or 1 with a line on standard error when the file cannot be written.
int runRecording(const std::string& path, std::int32_t startDeviceID);
// The command line's --replay FILE: prints replayLine on standard output at the end. Answers
// the exit status: 0; 1 with a line on standard error when the file cannot be read, is not a
// record of this version, or the replay did not follow it.
int runReplay(const std::string& path, std::int32_t startDeviceID);
