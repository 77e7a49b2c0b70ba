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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "rpl/rplformat.h"

class RPLRecordSink;

// What a replay ended with.
struct VPXReplayResult {
  std::int64_t frames = 0;  // frames drawn
  std::int32_t score = 0;   // the last game's score
  std::uint64_t fieldHash = 0;
  bool interrupted = false;  // the window was closed before the record's end
  // Empty when the program read exactly what the record holds; else where it did not first.
  std::string divergence;
  // For a record cut short that the replay followed to its cut: its frame count; else 0.
  std::size_t cutShortAfter = 0;
};

// Runs the whole program (start-up, main loop, shut-down) on the real devices, writing down what
// it reads. The platform's input is the recording one; the other back ends are the given ones.
// With a sink the record goes there as the game runs (and the answer holds only its last
// frame); afterPresent, if any, runs after every frame drawn (a script standing in for a
// player, in tests).
RPLRecord recordGame(std::int32_t startDeviceID, EGCPlatformImplementations implementations = {},
                     RPLRecordSink* sink = nullptr, const std::function<void()>& afterPresent = {});

// Runs the whole program on the record; the platform's input is the headless one, the other back
// ends are the given ones. No live device reaches the program: neither the desktop's mouse and
// keyboard nor a game controller, only the window's close. afterPresent as for recordGame.
VPXReplayResult replayRecord(const RPLRecord& record, std::int32_t startDeviceID,
                             EGCPlatformImplementations implementations = {},
                             const std::function<void()>& afterPresent = {});

// "replay: frames=N score=S field=HHHHHHHHHHHHHHHH" (the field hash in hexadecimal), no line feed.
std::string replayLine(const VPXReplayResult& result);

// The command line's --record FILE: opens the file (only a regular one) before the game and
// writes the record into it as the game goes. Answers the exit status: 0, or 1 with a line on
// standard error when the file cannot be written (said at once, when it happens).
int runRecording(const std::string& path, std::int32_t startDeviceID, const std::function<void()>& afterPresent = {});
// The command line's --replay FILE: prints replayLine on standard output at the end. Answers
// the exit status: 0; 1 with a line on standard error when the file cannot be read (only regular
// files up to RPL_MAX_RECORD_BYTES are), is not a record of this version, holds what no program
// can have read, was cut short (after replaying up to the cut), or the replay did not follow it
// (said as soon as it departs).
int runReplay(const std::string& path, std::int32_t startDeviceID);
