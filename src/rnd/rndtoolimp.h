// The random tool over one owned generator.
#pragma once

#include <cstdint>

#include "rnd/rnd.h"

class RNDToolImp : public RNDTool {
 public:
  // Keeps a clone of the generator, never the generator itself.
  RNDToolImp(const RNDGenerator& generator, std::int32_t gausseanMethod);
  RNDToolImp(const RNDToolImp& other);
  ~RNDToolImp() noexcept(false) override;

  double gaussean(double mean, double deviation) override;
  void popState() override;
  bool chance(double probability) override;
  void pushState() override;
  // Passes on the low 32 bits of the seed's integer part: 4294967297.0 seeds with 1, and NaN or an
  // infinity seeds with 0.
  void setSeed(double seed) override;
  double uniform(double low, double high) override;
  std::int32_t uniformInteger(std::int32_t low, std::int32_t high) override;
  RNDTool* clone() const override;
  std::vector<std::uint8_t> saveState() const override;
  // Restores into a clone of the generator and keeps it only when every byte is read. Otherwise
  // the tool stays as it was.
  bool restoreState(std::span<const std::uint8_t> bytes) override;

  std::int32_t gausseanMethod() const { return mGausseanMethod; }
  bool invariant() const;

 private:
  RNDGenerator* mGenerator;  // owned
  // Lies strictly between LEAST_GAUSSEAN_METHOD and LARGEST_GAUSSEAN_METHOD, as invariant checks.
  std::int32_t mGausseanMethod;
};
