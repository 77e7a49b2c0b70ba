/*
 * Checks RNDToolImp, which turns a generator's draws into ranged integers, ranged doubles, chances
 * and Gaussian values. Most tests feed it a ScriptedGenerator whose fixed draws steer each call
 * into a chosen case, with results worked out by hand. Seeded RNDRegister256 runs check the spread
 * of many draws. Other tests cover how setSeed folds a double into a 32-bit seed, that push/pop
 * state and clones replay draws, and that an unknown Gaussian method fails its assertion.
 */
#include "rndtoolimp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "rnd/rndparkmiller.h"
#include "rnd/rndregister256.h"
#include "rndtestsupport.h"

namespace {

using rndtest::ScriptedGenerator;

constexpr std::int32_t INT_MIN32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t INT_MAX32 = std::numeric_limits<std::int32_t>::max();
// The largest value the register can draw.
constexpr double TOP = 1.0 - 1.0 / 4294967296.0;

// The generator returns r on every draw, so the first draw of any call is r.
RNDToolImp toolDrawing(double r, std::int32_t method = POLAR_GAUSSEAN_METHOD) {
  return RNDToolImp(ScriptedGenerator({r}), method);
}

TEST(RNDToolImp, UniformIntegerCoversItsBoundsWithoutOverflow) {
  struct Case {
    std::int32_t low;
    std::int32_t high;
    double r;
    std::int32_t expected;
  };
  // Each expected value fits low + floor(r × (high − low + 1)): for 0..3 and r = 0.25 that is
  // floor(1.0) = 1, for −10..10 and r = 0.5 it is −10 + floor(10.5) = 0, and for INT_MIN..INT_MAX
  // and r = 0.5 it is −2^31 + 2^31 = 0.
  const Case cases[] = {
      {0, 3, 0.0, 0},
      {0, 3, 0.2499999, 0},
      {0, 3, 0.25, 1},
      {0, 3, TOP, 3},
      {5, 5, 0.0, 5},
      {5, 5, TOP, 5},
      {-10, 10, 0.5, 0},
      // Widths of 2^31 and more do not fit 32 signed bits.
      {INT_MIN32, INT_MAX32, 0.0, INT_MIN32},
      {INT_MIN32, INT_MAX32, 0.5, 0},
      {INT_MIN32, INT_MAX32, TOP, INT_MAX32},
      {INT_MIN32, -1, TOP, -1},
      {-1, INT_MAX32, TOP, INT_MAX32},
      {INT_MAX32, INT_MAX32, TOP, INT_MAX32},
      {INT_MIN32, INT_MIN32, TOP, INT_MIN32},
  };
  for (const Case& c : cases) {
    RNDToolImp tool = toolDrawing(c.r);
    EXPECT_EQ(tool.uniformInteger(c.low, c.high), c.expected) << c.low << ".." << c.high << " r=" << c.r;
  }
}

TEST(RNDToolImp, UniformIntegerWeighsEveryValueAlike) {
  RNDToolImp tool(RNDRegister256(RNDParkMiller(2024)), POLAR_GAUSSEAN_METHOD);
  int counts[4] = {};
  constexpr int DRAWS = 40000;
  for (int i = 0; i < DRAWS; ++i) {
    const std::int32_t value = tool.uniformInteger(0, 3);
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 3);
    ++counts[value];
  }
  // Each of four values expects 10000; the allowed ±1000 is about eleven standard deviations of a
  // count (sqrt(40000 × 0.25 × 0.75) ≈ 87).
  for (int count : counts) EXPECT_NEAR(count, DRAWS / 4, DRAWS / 40);
}

TEST(RNDToolImp, UniformStaysBelowItsUpperBound) {
  struct Case {
    double low;
    double high;
    double r;
    double expected;
  };
  const double one = 1.0;
  const double nextAfterOne = std::nextafter(1.0, 2.0);
  const double big = std::numeric_limits<double>::max();
  // Finite cases are low + r × (high − low), as −800 + 0.25 × 1600 = −400; for ±big that
  // difference is infinite, so the expected 0.0 and −big cannot come from forming it.
  const Case cases[] = {
      {0.0, 6.283185308, 0.0, 0.0},
      {0.0, 6.283185308, 0.5, 3.141592654},
      {-800.0, 800.0, 0.25, -400.0},
      // One step of width: the top draw would round onto the upper bound.
      {one, nextAfterOne, TOP, one},
      // A width beyond the largest double.
      {-big, big, 0.5, 0.0},
      {-big, big, 0.0, -big},
  };
  for (const Case& c : cases) {
    RNDToolImp tool = toolDrawing(c.r);
    const double value = tool.uniform(c.low, c.high);
    EXPECT_EQ(value, c.expected) << c.low << ".." << c.high << " r=" << c.r;
    EXPECT_LT(value, c.high);
  }

  RNDToolImp tool(RNDRegister256(RNDParkMiller(11)), POLAR_GAUSSEAN_METHOD);
  for (int i = 0; i < 100000; ++i) {
    const double angle = tool.uniform(0.0, 6.283185308);
    ASSERT_GE(angle, 0.0);
    ASSERT_LT(angle, 6.283185308);
  }
}

TEST(RNDToolImp, ChanceIsTrueWhenTheDrawDoesNotExceedTheProbability) {
  struct Case {
    double r;
    double probability;
    bool expected;
  };
  // chance(p) is true exactly when the draw is at most p, so a draw of 0.0 succeeds even at
  // probability 0.
  const Case cases[] = {
      {0.5, 0.5, true}, {0.5000001, 0.5, false}, {TOP, 1.0, true}, {0.3, 0.0, false}, {0.0, 0.0, true},
  };
  for (const Case& c : cases) {
    RNDToolImp tool = toolDrawing(c.r);
    EXPECT_EQ(tool.chance(c.probability), c.expected) << c.r << " vs " << c.probability;
  }
}

TEST(RNDToolImp, PolarMethodRejectsPointsOutsideTheCircleAndAtItsCentre) {
  // (0.98, 0.98) lies outside the unit circle and (0, 0) at its centre, where the
  // logarithm is infinite; the third pair, (0.8, 0), is the one used.
  RNDToolImp tool(ScriptedGenerator({0.99, 0.99, 0.5, 0.5, 0.9, 0.5}), POLAR_GAUSSEAN_METHOD);
  // The third pair (0.9, 0.5), mapped by 2r − 1, is the point (0.8, 0), so s is the first
  // coordinate squared, 0.64.
  const double p = 2 * 0.9 - 1;
  const double s = p * p;
  EXPECT_DOUBLE_EQ(tool.gaussean(10.0, 2.0), 10.0 + 2.0 * p * std::sqrt(-2.0 * std::log(s) / s));
}

TEST(RNDToolImp, BoxMullerDrawsAgainWhenTheLogarithmIsInfinite) {
  // The pair (0.0, 0.3) is dropped whole because the logarithm of its first value is infinite; the
  // next pair gives the logarithm 0.5 and the angle an eighth of a turn.
  RNDToolImp tool(ScriptedGenerator({0.0, 0.3, 0.5, 0.125}), BOX_MULLER_GAUSSEAN_METHOD);
  const double z = std::cos(0.125 * 6.28318530717958) * std::sqrt(-2.0 * std::log(0.5));
  EXPECT_DOUBLE_EQ(tool.gaussean(-1.0, 3.0), -1.0 + 3.0 * z);
}

TEST(RNDToolImp, BothGausseanMethodsHaveTheRequestedMeanAndDeviation) {
  for (std::int32_t method : {BOX_MULLER_GAUSSEAN_METHOD, POLAR_GAUSSEAN_METHOD}) {
    RNDToolImp tool(RNDRegister256(RNDParkMiller(77)), method);
    constexpr int DRAWS = 40000;
    double sum = 0;
    double squares = 0;
    for (int i = 0; i < DRAWS; ++i) {
      const double x = tool.gaussean(3.0, 2.0);
      ASSERT_TRUE(std::isfinite(x));
      sum += x;
      squares += x * x;
    }
    // The mean's standard error is 2 / sqrt(40000) = 0.01, so the 0.05 tolerance is five of them.
    const double mean = sum / DRAWS;
    EXPECT_NEAR(mean, 3.0, 0.05) << method;
    EXPECT_NEAR(std::sqrt(squares / DRAWS - mean * mean), 2.0, 0.05) << method;
  }
}

TEST(RNDToolImp, SetSeedPassesTheLow32BitsOfTheIntegerPart) {
  struct Case {
    double seed;
    std::int32_t passed;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // The seed is cut toward zero and reduced modulo 2^32 into a signed value: 4294967295 becomes
  // −1, −(2^40 + 3) becomes −3, and NaN, infinities and multiples of 2^32 give 0.
  const Case cases[] = {
      {0.0, 0},
      {122223.9, 122223},
      {-5.7, -5},  // toward zero, not down
      {4294967295.0, -1},
      {4294967296.0 + 7.0, 7},
      {1099511627776.0 + 3.0, 3},     // 2^40 + 3
      {-1099511627776.0 - 3.0, -3},   // -(2^40 + 3)
      {9223372036854775808.0, 0},     // 2^63, just past a 64-bit integer
      {9223372036854777856.0, 2048},  // 2^63 + 2^11
      {-9223372036854777856.0, -2048},
      {3.0 * 9223372036854775808.0, 0},  // a multiple of 2^32
      {1e300, 0},                        // also a multiple of 2^32
      {nan, 0},
      {infinity, 0},
      {-infinity, 0},
  };
  for (const Case& c : cases) {
    ScriptedGenerator generator({0.5});
    RNDToolImp tool(generator, POLAR_GAUSSEAN_METHOD);
    tool.setSeed(c.seed);
    // The tool draws from a clone, but clones share the seed log; one entry shows construction
    // passed no seed.
    ASSERT_EQ(generator.seeds().size(), 1u);
    EXPECT_EQ(generator.seeds()[0], c.passed) << c.seed;
  }
}

TEST(RNDToolImp, SameSeedSameSequenceAndPopStateRepeatsDraws) {
  RNDToolImp first(RNDRegister256(RNDParkMiller()), POLAR_GAUSSEAN_METHOD);
  RNDToolImp second(RNDRegister256(RNDParkMiller()), POLAR_GAUSSEAN_METHOD);
  first.setSeed(31337);
  second.uniform(0, 1);
  second.setSeed(31337);
  // Interleaving all four calls checks both tools consume draws alike; chance's bool is stored as
  // 0 or 1.
  auto mixedDraws = [](RNDTool& tool) {
    std::vector<double> values;
    for (int i = 0; i < 50; ++i) {
      values.push_back(tool.uniform(-1, 1));
      values.push_back(tool.uniformInteger(0, 9));
      values.push_back(tool.chance(0.3));
      values.push_back(tool.gaussean(0, 1));
    }
    return values;
  };
  EXPECT_EQ(mixedDraws(first), mixedDraws(second));

  first.pushState();
  const auto afterPush = mixedDraws(first);
  std::unique_ptr<RNDTool> copy(first.clone());
  first.popState();
  EXPECT_EQ(mixedDraws(first), afterPush);
  // The clone took the saved state along.
  copy->popState();
  EXPECT_EQ(mixedDraws(*copy), afterPush);
}

TEST(RNDToolImp, KeepsAClone) {
  RNDParkMiller generator(5);
  RNDToolImp tool(generator, BOX_MULLER_GAUSSEAN_METHOD);
  tool.uniform(0, 1);
  tool.setSeed(9);
  // The tool's draws and reseed left the caller's generator at seed 5, so the tool works on its
  // own copy.
  EXPECT_EQ(generator.seed(), 5);
  EXPECT_EQ(tool.gausseanMethod(), BOX_MULLER_GAUSSEAN_METHOD);
}

TEST(RNDToolImp, RefusesUnknownGausseanMethods) {
  for (std::int32_t method :
       {std::int32_t{LEAST_GAUSSEAN_METHOD}, std::int32_t{LARGEST_GAUSSEAN_METHOD}, -1}) {
    // Both bounds and −1 lie outside the open range, so construction fails its assertion.
    const auto failure = caughtException([&] { RNDToolImp tool(RNDParkMiller(), method); });
    EXPECT_STREQ(failure.title(), "Assertion failure");
    EXPECT_STREQ(failure.description(),
                 "(gausseanMethod>LEAST_GAUSSEAN_METHOD)&&(gausseanMethod<LARGEST_GAUSSEAN_METHOD)&&\"Valid "
                 "method.\"");
    EXPECT_STREQ(failure.file(), "rndtoolimp");
  }
}

}  // namespace
