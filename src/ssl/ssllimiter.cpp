/*
 * Brings SDL_mixer's final mix up by SSL_MIX_MAKEUP and keeps its peaks under SSL_LIMITER_CEILING.
 * sslStartLimiter resets the one shared limiter and hooks limitFinalMix onto the final mix. The
 * hook passes each finished buffer to sslLimit, and only when the device is 16-bit in native byte
 * order.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sslmixer.h"

namespace {

// The gain comes back towards 1 by this fraction a frame: about 80 ms to recover 63 %.
constexpr double RELEASE_PER_FRAME = 1.0 / (0.08 * SSL_MIXING_RATE);

SSLLimiter fLimiter;

void SDLCALL limitFinalMix(void*, Uint8* stream, int length) {
  int channels = 2;
  Uint16 format = 0;
  if (!Mix_QuerySpec(nullptr, &format, &channels) || format != AUDIO_S16SYS || channels <= 0) return;
  // Two bytes per sample, so 4096 bytes of stereo make 1024 frames.
  const std::size_t frames = static_cast<std::size_t>(length) / (2u * static_cast<std::size_t>(channels));
  sslLimit(fLimiter, reinterpret_cast<std::int16_t*>(stream), frames, channels);
}

}  // namespace

void sslLimit(SSLLimiter& limiter, std::int16_t* samples, std::size_t frames, int channels) {
  const std::size_t width = static_cast<std::size_t>(channels);
  for (std::size_t f = 0; f < frames; ++f) {
    std::int16_t* frame = samples + f * width;
    int peak = 0;
    for (std::size_t c = 0; c < width; ++c) peak = std::max(peak, std::abs(static_cast<int>(frame[c])));
    const double loudest = static_cast<double>(peak) * SSL_MIX_MAKEUP;
    // A peak of 8000 sounds at 32000, above the ceiling, so the gain allowed is 29204 / 32000,
    // about 0.913.
    const double allowed = loudest > SSL_LIMITER_CEILING ? SSL_LIMITER_CEILING / loudest : 1.0;
    if (allowed < limiter.gain) {
      limiter.gain = allowed;  // at once: no sample may pass the ceiling
    } else if (limiter.gain < 1.0) {
      // Each frame closes a fraction of the gap to 1, never passing the allowed gain; near 1 it
      // snaps there.
      limiter.gain = std::min(allowed, limiter.gain + (1.0 - limiter.gain) * RELEASE_PER_FRAME);
      if (limiter.gain > 0.9999) limiter.gain = std::min(allowed, 1.0);
    }
    for (std::size_t c = 0; c < width; ++c) {
      // A gain of 1 is only kept when this frame's loudest sample, brought up, is within the
      // ceiling, so the unscaled product fits in 16 bits.
      const int up = frame[c] * SSL_MIX_MAKEUP;
      frame[c] = static_cast<std::int16_t>(
          limiter.gain >= 1.0 ? up : static_cast<int>(std::lround(static_cast<double>(up) * limiter.gain)));
    }
  }
}

void sslStartLimiter() {
  fLimiter = SSLLimiter{};
  Mix_SetPostMix(limitFinalMix, nullptr);
}
