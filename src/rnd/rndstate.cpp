// The random tool's state as bytes: what a record of a game keeps so that the game's numbers can
// be drawn again exactly as they were. Little-endian; each generator starts with its kind
// (RNDGeneratorIDs):
//
//     Park-Miller   u8 2, u32 seed
//     register256   u8 3, u8 index, 256 times u32 word, then its initializer's state
//     tool          u8 gaussean method, then its generator's state
#include <memory>

#include "rnd/rndparkmiller.h"
#include "rnd/rndregister256.h"
#include "rndtoolimp.h"

namespace {
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool takeU8(std::span<const std::uint8_t>& in, std::uint8_t& value) {
  if (in.empty()) return false;
  value = in[0];
  in = in.subspan(1);
  return true;
}

bool takeU32(std::span<const std::uint8_t>& in, std::uint32_t& value) {
  if (in.size() < 4) return false;
  value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t{in[static_cast<std::size_t>(i)]} << (8 * i);
  in = in.subspan(4);
  return true;
}
}  // namespace

bool RNDGenerator::saveState(std::vector<std::uint8_t>&) const {
  return false;
}

bool RNDGenerator::restoreState(std::span<const std::uint8_t>&) {
  return false;
}

std::vector<std::uint8_t> RNDTool::saveState() const {
  return {};
}

bool RNDTool::restoreState(std::span<const std::uint8_t>) {
  return false;
}

bool RNDParkMiller::saveState(std::vector<std::uint8_t>& out) const {
  out.push_back(PARK_MILLER_GENERATOR);
  putU32(out, static_cast<std::uint32_t>(mSeed));
  return true;
}

bool RNDParkMiller::restoreState(std::span<const std::uint8_t>& bytes) {
  std::uint8_t kind = 0;
  std::uint32_t seed = 0;
  if (!takeU8(bytes, kind) || kind != PARK_MILLER_GENERATOR || !takeU32(bytes, seed)) return false;
  const auto value = static_cast<std::int32_t>(seed);
  // Only a seed the generator can reach: anything else would break its invariant.
  if (value < MIN || MAX < value) return false;
  mSeed = value;
  return true;
}

bool RNDRegister256::saveState(std::vector<std::uint8_t>& out) const {
  out.push_back(REGISTER256_GENERATOR);
  out.push_back(static_cast<std::uint8_t>(mIndex));
  for (std::uint32_t word : mState) putU32(out, word);
  return mInitializer->saveState(out);
}

bool RNDRegister256::restoreState(std::span<const std::uint8_t>& bytes) {
  std::uint8_t kind = 0;
  std::uint8_t index = 0;
  if (!takeU8(bytes, kind) || kind != REGISTER256_GENERATOR || !takeU8(bytes, index)) return false;
  State state{};
  for (std::uint32_t& word : state) {
    if (!takeU32(bytes, word)) return false;
  }
  if (!mInitializer->restoreState(bytes)) return false;
  mIndex = index;  // WORD_COUNT is 256: every byte is an index
  mState = state;
  return true;
}

std::vector<std::uint8_t> RNDToolImp::saveState() const {
  std::vector<std::uint8_t> out;
  out.push_back(static_cast<std::uint8_t>(mGausseanMethod));
  if (!mGenerator->saveState(out)) return {};
  return out;
}

bool RNDToolImp::restoreState(std::span<const std::uint8_t> bytes) {
  std::uint8_t method = 0;
  if (!takeU8(bytes, method) || method <= LEAST_GAUSSEAN_METHOD || LARGEST_GAUSSEAN_METHOD <= method) return false;
  // Into a copy first: a state that does not read to its end leaves the tool as it was.
  std::unique_ptr<RNDGenerator> copy(mGenerator->clone());
  if (!copy->restoreState(bytes) || !bytes.empty()) return false;
  delete mGenerator;
  mGenerator = copy.release();
  mGausseanMethod = method;
  return true;
}
