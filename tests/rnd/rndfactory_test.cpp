/*
 * Checks the factory that opens and closes random tools: openRandomTool builds a generator of one
 * kind, seeds it through makeSeed with a second kind as initializer, and records the tool as open
 * until closeRandomTool takes it back. The fixture swaps the seed maker's processor clock for
 * FixedClock so each test controls the seed, and restores the default sources afterwards so later
 * tests see real clocks. Bad identifiers and unknown tools fail with DBGExceptions reported from
 * "rndfactory".
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "rnd/rnd.h"
#include "rnd/rndparkmiller.h"
#include "rnd/rndregister256.h"
#include "rnd/rndseedtool.h"
#include "rndtestsupport.h"
#include "rndtoolimp.h"

namespace {

constexpr std::uint32_t MASK = 0x5A6C9152;

// A hundred uniform(0, 1) draws; comparing two such vectors with exact equality checks that two
// tools produce the same sequence bit for bit.
std::vector<double> sample(RNDTool& tool) {
  std::vector<double> values;
  for (int i = 0; i < 100; ++i) values.push_back(tool.uniform(0, 1));
  return values;
}

// The seed maker's clock, fixed so that a test knows the seed a tool was opened with.
struct FixedClock {
  static inline std::clock_t ticks = 0;
  static std::clock_t processorTime() { return ticks; }
};

class RandomToolFactory : public ::testing::Test {
 protected:
  void SetUp() override {
    RNDSeedSources sources = defaultSeedSources();
    sources.processorTime = FixedClock::processorTime;
    setSeedSources(sources);
  }
  void TearDown() override { setSeedSources(defaultSeedSources()); }
};

TEST_F(RandomToolFactory, OpensSeededToolsThatMatchHandBuiltOnes) {
  struct Case {
    std::int32_t generatorID;
    std::int32_t initializerID;
    std::uint32_t seed;
  };
  const Case cases[] = {
      {REGISTER256_GENERATOR, PARK_MILLER_GENERATOR, 12345},
      {PARK_MILLER_GENERATOR, PARK_MILLER_GENERATOR, 12345},
      // A Park-Miller generator ignores its initializer, even the null one.
      {PARK_MILLER_GENERATOR, NULL_GENERATOR, 12345},
      {PARK_MILLER_GENERATOR, REGISTER256_GENERATOR, 12345},
      // Seeds above 2^31 reach the generator as their low 32 bits.
      {PARK_MILLER_GENERATOR, PARK_MILLER_GENERATOR, 0x80000005u},
      {REGISTER256_GENERATOR, PARK_MILLER_GENERATOR, 0xFFFFFFFEu},
  };
  for (const Case& c : cases) {
    // makeSeed returns its sum XOR MASK, so setting the clock to seed XOR MASK makes a SEED_CLOCK
    // seed come out as c.seed exactly.
    FixedClock::ticks = static_cast<std::clock_t>(c.seed ^ MASK);
    RNDTool* tool = openRandomTool(c.generatorID, c.initializerID, SEED_CLOCK);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(randomToolIsOpen(tool));
    const auto* toolImp = dynamic_cast<const RNDToolImp*>(tool);
    ASSERT_NE(toolImp, nullptr);
    EXPECT_EQ(toolImp->gausseanMethod(), POLAR_GAUSSEAN_METHOD);

    std::unique_ptr<RNDGenerator> generator;
    if (c.generatorID == PARK_MILLER_GENERATOR) {
      generator = std::make_unique<RNDParkMiller>();
    } else {
      // The factory cases only pair Register256 with a Park-Miller initializer, so the hand-built
      // twin uses one too; a match shows the sequence depends only on the seed given to setSeed
      // below.
      generator = std::make_unique<RNDRegister256>(RNDParkMiller());
    }
    // The unsigned seed is cast to int32, so 0xFFFFFFFE reaches setSeed as -2 and 0x80000005 as a
    // negative value with the same bits.
    generator->setSeed(static_cast<std::int32_t>(c.seed));
    RNDToolImp expected(*generator, POLAR_GAUSSEAN_METHOD);
    EXPECT_EQ(sample(*tool), sample(expected)) << c.generatorID << " seed " << c.seed;

    closeRandomTool(tool);
    EXPECT_FALSE(randomToolIsOpen(tool));
  }
}

TEST_F(RandomToolFactory, ToolsOpenedWithTheSameSeedAgree) {
  FixedClock::ticks = 99;
  RNDTool* first = openRandomTool(REGISTER256_GENERATOR, PARK_MILLER_GENERATOR, SEED_CLOCK);
  RNDTool* second = openRandomTool(REGISTER256_GENERATOR, PARK_MILLER_GENERATOR, SEED_CLOCK);
  // Two opens with the same seed still give two distinct tool objects, each with its own state.
  EXPECT_NE(first, second);
  EXPECT_EQ(sample(*first), sample(*second));
  // One tick more changes the seed, and the sequence with it.
  FixedClock::ticks = 100;
  RNDTool* third = openRandomTool(REGISTER256_GENERATOR, PARK_MILLER_GENERATOR, SEED_CLOCK);
  EXPECT_NE(sample(*first), sample(*third));
  closeRandomTool(third);
  closeRandomTool(second);
  closeRandomTool(first);
}

TEST(RandomToolFactoryFailures, RefusesBadGeneratorIdentifiers) {
  struct Case {
    std::int32_t generatorID;
    std::int32_t initializerID;
    const char* title;
    const char* text;
  };
  const char* generatorRange =
      "(generatorID>FIRST_GENERATOR)&&(generatorID<LAST_GENERATOR)&&\"Valid generatorID\"";
  const char* initializerRange =
      "(initializerID>FIRST_GENERATOR)&&(initializerID<LAST_GENERATOR)&&\"Valid initializerID\"";
  const Case cases[] = {
      {FIRST_GENERATOR, PARK_MILLER_GENERATOR, "Assertion failure", generatorRange},
      {LAST_GENERATOR, PARK_MILLER_GENERATOR, "Assertion failure", generatorRange},
      {-1, PARK_MILLER_GENERATOR, "Assertion failure", generatorRange},
      {NULL_GENERATOR, PARK_MILLER_GENERATOR, "Assertion failure",
       "(generatorID!=NULL_GENERATOR)&&\"Valid generatorID\""},
      // The generator is checked before the initializer.
      {NULL_GENERATOR, LAST_GENERATOR, "Assertion failure",
       "(generatorID!=NULL_GENERATOR)&&\"Valid generatorID\""},
      {PARK_MILLER_GENERATOR, FIRST_GENERATOR, "Assertion failure", initializerRange},
      {REGISTER256_GENERATOR, LAST_GENERATOR, "Assertion failure", initializerRange},
      {REGISTER256_GENERATOR, NULL_GENERATOR, "Error",
       "The null random generator can't be used to initialize a register256 random generator."},
      {REGISTER256_GENERATOR, REGISTER256_GENERATOR, "Error",
       "Register256 can't be used as initializer for another register256."},
  };
  for (const Case& c : cases) {
    // Each case must throw; the title tells an assertion on an identifier's range from an Error on
    // a pairing the factory refuses.
    const auto failure = caughtException([&] { openRandomTool(c.generatorID, c.initializerID, 0); });
    EXPECT_STREQ(failure.title(), c.title) << c.generatorID << "/" << c.initializerID;
    EXPECT_STREQ(failure.description(), c.text) << c.generatorID << "/" << c.initializerID;
    EXPECT_STREQ(failure.file(), "rndfactory");
  }
}

TEST(RandomToolFactoryFailures, ClosesOnlyOpenTools) {
  const char* notOpen = "openTools.find(tool)!=openTools.end()&&\"Tool is among open tools.\"";

  auto failure = caughtException([] { closeRandomTool(nullptr); });
  EXPECT_STREQ(failure.title(), "Assertion failure");
  EXPECT_STREQ(failure.description(), "tool&&\"Valid random tool pointer.\"");
  EXPECT_STREQ(failure.file(), "rndfactory");

  RNDTool* tool = openRandomTool(PARK_MILLER_GENERATOR, PARK_MILLER_GENERATOR, 0);
  // The clone is taken before the close, so it can still be used after the original is closed; the
  // unique_ptr frees it.
  std::unique_ptr<RNDTool> copy(tool->clone());
  closeRandomTool(tool);
  // A closed tool is no longer among the open tools, so closing it again fails the same membership
  // assertion the clone meets below.
  failure = caughtException([&] { closeRandomTool(tool); });
  EXPECT_STREQ(failure.title(), "Assertion failure");
  EXPECT_STREQ(failure.description(), notOpen);

  // A clone is the caller's, not the factory's.
  EXPECT_FALSE(randomToolIsOpen(copy.get()));
  failure = caughtException([&] { closeRandomTool(copy.get()); });
  EXPECT_STREQ(failure.description(), notOpen);
}

}  // namespace
