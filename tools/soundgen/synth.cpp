/*
 * Builds mono sounds as vectors of doubles at SAMPLE_RATE. Generators (sine and harmonic sweeps,
 * seeded noise, bells, silence) make raw material. Filters, envelopes, mixing and normalising then
 * shape it, and a loudness stage measures the loudest K-weighted 400 ms window and scales a signal
 * toward a target. Most functions return a new Signal; mixInto instead grows and adds into its
 * first argument. Durations become sample counts through samplesIn.
 */
#include "soundgen/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundgen {

namespace {
constexpr double TWO_PI = 2.0 * std::numbers::pi;

// Fraction of the gap to the input that a one-pole filter closes per sample: near 0 for low
// corners, nearing 1 as the corner rises.
double onePoleCoefficient(double cornerHz) {
  return 1.0 - std::exp(-TWO_PI * cornerHz / SAMPLE_RATE);
}
}  // namespace

// Rounds to the nearest sample; negative durations give an empty count rather than wrapping.
std::size_t samplesIn(double seconds) {
  return static_cast<std::size_t>(std::max(0.0, std::round(seconds * SAMPLE_RATE)));
}

Signal silence(double seconds) {
  return Signal(samplesIn(seconds), 0.0);
}

Signal sweep(double startHz, double endHz, double seconds, double phase) {
  Signal out(samplesIn(seconds));
  // Clamped to 1 so i / n stays defined for an empty signal; the frequency glides exponentially
  // and reaches endHz only just past the last sample.
  const double n = static_cast<double>(std::max<std::size_t>(out.size(), 1));
  for (std::size_t i = 0; i < out.size(); ++i) {
    double hz = startHz * std::pow(endHz / startHz, static_cast<double>(i) / n);
    // Phase is accumulated rather than computed from i, so the waveform stays continuous while the
    // frequency changes.
    phase += TWO_PI * hz / SAMPLE_RATE;
    out[i] = std::sin(phase);
  }
  return out;
}

Signal harmonicSweep(double startHz, double endHz, double seconds, int harmonics, double rolloff) {
  Signal out(samplesIn(seconds), 0.0);
  const double n = static_cast<double>(std::max<std::size_t>(out.size(), 1));
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    double hz = startHz * std::pow(endHz / startHz, static_cast<double>(i) / n);
    phase += TWO_PI * hz / SAMPLE_RATE;
    double v = 0.0;
    for (int h = 1; h <= harmonics; ++h) {
      // Partials rise in frequency, so once one reaches Nyquist all later ones would too; harmonic
      // h is weighted 1 / h^rolloff, so rolloff 1 gives 1, 1/2, 1/3…
      if (hz * h >= SAMPLE_RATE / 2.0) break;  // keep above-Nyquist partials out
      v += std::sin(phase * h) / std::pow(h, rolloff);
    }
    out[i] = v;
  }
  return out;
}

Signal noise(double seconds, std::uint32_t seed) {
  Signal out(samplesIn(seconds));
  // xorshift from a zero state stays zero forever, so a zero seed is replaced by 1.
  std::uint32_t state = seed ? seed : 1u;
  for (double& v : out) {
    // xorshift32: tiny, fast and the same on every machine
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The state divided by 2^31 spans [0, 2), so the result lies in [-1, 1).
    v = static_cast<double>(state) / 2147483648.0 - 1.0;
  }
  return out;
}

Signal lowPass(const Signal& in, double cornerHz) {
  Signal out(in.size());
  const double a = onePoleCoefficient(cornerHz);
  double y = 0.0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Starts from zero, so a signal with an offset ramps in rather than jumping.
    y += a * (in[i] - y);
    out[i] = y;
  }
  return out;
}

Signal highPass(const Signal& in, double cornerHz) {
  Signal low = lowPass(in, cornerHz);
  Signal out(in.size());
  // Input minus its low-pass, so the two parts always sum back to the input.
  for (std::size_t i = 0; i < in.size(); ++i) out[i] = in[i] - low[i];
  return out;
}

Signal decay(const Signal& in, double tau, double attackSeconds) {
  Signal out(in.size());
  // At least one sample so the division is defined; with no attack only sample 0 is silenced.
  const double attack = std::max(1.0, attackSeconds * SAMPLE_RATE);
  for (std::size_t i = 0; i < in.size(); ++i) {
    double t = static_cast<double>(i) / SAMPLE_RATE;
    double rise = std::min(1.0, static_cast<double>(i) / attack);
    out[i] = in[i] * rise * std::exp(-t / tau);
  }
  return out;
}

Signal fadeOut(const Signal& in, double seconds) {
  Signal out = in;
  // The final sample gets factor 0, so the result always ends at exactly zero; a fade longer than
  // the signal covers all of it.
  const std::size_t n = std::min(out.size(), samplesIn(seconds));
  for (std::size_t k = 0; k < n; ++k)
    out[out.size() - 1 - k] *= static_cast<double>(k) / static_cast<double>(n);
  return out;
}

void mixInto(Signal& a, const Signal& b, double offsetSeconds, double gain) {
  const std::size_t offset = samplesIn(offsetSeconds);
  // a only grows to fit b at its offset; where they overlap, the samples add.
  if (a.size() < offset + b.size()) a.resize(offset + b.size(), 0.0);
  for (std::size_t i = 0; i < b.size(); ++i) a[offset + i] += gain * b[i];
}

Signal normalised(const Signal& in, double peak) {
  double largest = 0.0;
  for (double v : in) largest = std::max(largest, std::abs(v));
  Signal out = in;
  // A silent input is returned unchanged instead of dividing by zero.
  if (largest > 0.0) {
    for (double& v : out) v *= peak / largest;
  }
  return out;
}

Signal bell(double hz, double seconds, double tau) {
  // Ratios of a struck metal bar, softened: the fundamental dominates and rings longest.
  struct Partial {
    double ratio, gain, tauScale;
  };
  constexpr Partial partials[] = {{1.0, 1.0, 1.0}, {2.0, 0.45, 0.6}, {2.76, 0.25, 0.4}, {5.4, 0.12, 0.25}};
  Signal out = silence(seconds);
  for (const Partial& p : partials) {
    // Partials at or above Nyquist are skipped; each one decays with tau * tauScale, so the higher
    // ones die sooner.
    if (hz * p.ratio >= SAMPLE_RATE / 2.0) continue;
    mixInto(out, decay(sweep(hz * p.ratio, hz * p.ratio, seconds), tau * p.tauScale), 0.0, p.gain);
  }
  return out;
}

}  // namespace soundgen

namespace soundgen {

Signal shaped(const Signal& in, double attackSeconds, double releaseSeconds) {
  Signal out = in;
  // Raised-cosine ramps clamped to the signal's length; on a short signal the attack and release
  // may overlap and multiply.
  const std::size_t attack = std::min(out.size(), samplesIn(attackSeconds));
  const std::size_t release = std::min(out.size(), samplesIn(releaseSeconds));
  for (std::size_t i = 0; i < attack; ++i)
    out[i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(attack));
  for (std::size_t k = 0; k < release; ++k)
    out[out.size() - 1 - k] *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(k) / static_cast<double>(release));
  return out;
}

namespace {

// One biquad section, direct form I.
Signal biquad(const Signal& in, double b0, double b1, double b2, double a1, double a2) {
  Signal out(in.size());
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const double y = b0 * in[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = in[i];
    y2 = y1;
    y1 = y;
    out[i] = y;
  }
  return out;
}

// The two stages of the K-weighting (a head shelf and a high-pass), derived for our rate.
Signal kWeighted(const Signal& in) {
  // Each stage turns its corner and Q into coefficients by tan prewarping, divided through by a0,
  // so they follow SAMPLE_RATE.
  double k = std::tan(std::numbers::pi * 1681.974450955533 / SAMPLE_RATE);
  double q = 0.7071752369554196;
  const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
  const double vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1.0 + k / q + k * k;
  Signal shelf = biquad(in, (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                        2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0);
  k = std::tan(std::numbers::pi * 38.13547087602444 / SAMPLE_RATE);
  q = 0.5003270373238773;
  a0 = 1.0 + k / q + k * k;
  return biquad(shelf, 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0);
}

}  // namespace

double momentaryMaxLoudness(const Signal& in) {
  const std::size_t block = samplesIn(0.4), step = samplesIn(0.1);
  Signal padded = in;
  // A sound shorter than one block is padded with zeros so that at least one window is measured.
  if (padded.size() < block) padded.resize(block, 0.0);
  const Signal weighted = kWeighted(padded);
  double loudest = 0.0;
  for (std::size_t start = 0; start + block <= weighted.size(); start += step) {
    double sum = 0.0;
    for (std::size_t i = start; i < start + block; ++i) sum += weighted[i] * weighted[i];
    loudest = std::max(loudest, sum / static_cast<double>(block));
  }
  // Silence yields -200 instead of log10(0); a mean square of 1 reads -0.691.
  return loudest > 0.0 ? -0.691 + 10.0 * std::log10(loudest) : -200.0;
}

Signal atLoudness(const Signal& in, double targetLufs, double maxPeak) {
  double peak = 0.0;
  for (double v : in) peak = std::max(peak, std::abs(v));
  if (peak == 0.0) return in;
  // The smaller of the target gain and the peak cap wins. Example: measured -30 for target -20
  // asks for ×3.16, but a peak of 0.5 under maxPeak 0.84 caps it at 1.68, so the sound stays
  // quieter than the target.
  const double gain = std::min(std::pow(10.0, (targetLufs - momentaryMaxLoudness(in)) / 20.0), maxPeak / peak);
  Signal out = in;
  for (double& v : out) v *= gain;
  return out;
}

}  // namespace soundgen
