// What the recording sound library was asked to play, by the game's sample numbers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sound/vpxsound.h"
#include "ssl/sslrecording.h"

// The samples played since the last look, by number, oldest first; forgets the recorded calls.
inline std::vector<int> samplesPlayed() {
  // Indexed by sample number; the search starts at MIN_SAMPLE_ID + 1, so lower entries are never
  // compared.
  static const char* const NAMES[MAX_SAMPLE_ID] = {"",
                                                   "pillpillbounce.wav",
                                                   "pillblobbounce.wav",
                                                   "blobblobbounce.wav",
                                                   "pillexplosion.wav",
                                                   "bulletexplosion.wav",
                                                   "blobexplosion.wav",
                                                   "redpill.wav",
                                                   "greenpill.wav",
                                                   "yellowpill.wav",
                                                   "firegun.wav",
                                                   "reloadgun.wav",
                                                   "activatemenuitem.wav",
                                                   "selectmenuitem.wav"};
  std::vector<int> played;
  for (const SSLRecordedCall& call : sslRecordedCalls()) {
    // Only play requests count, but the other recorded calls are still cleared below.
    if (call.operation != "play sample") continue;
    // Only the last path component is compared, so ".../sounds/firegun.wav" matches "firegun.wav"
    // whatever folder it was loaded from.
    const std::string name = std::filesystem::path(call.fileName).filename().string();
    for (int id = MIN_SAMPLE_ID + 1; id < MAX_SAMPLE_ID; ++id) {
      // Each matching call adds its id, so repeated plays appear repeatedly, in recorded order.
      if (name == NAMES[id]) played.push_back(id);
    }
  }
  // After clearing, the next call reports only samples played since this one.
  clearSSLRecordedCalls();
  return played;
}
