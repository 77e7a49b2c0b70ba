#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rnd/rnd.h"

namespace {

struct ToolCloser {
  void operator()(RNDTool* tool) const { closeRandomTool(tool); }
};
using Tool = std::unique_ptr<RNDTool, ToolCloser>;

Tool openTool(double seed) {
  Tool tool(openRandomTool(REGISTER256_GENERATOR, PARK_MILLER_GENERATOR, 0));
  tool->setSeed(seed);
  return tool;
}

std::vector<double> draws(RNDTool& tool, int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(tool.uniform(0.0, 1.0));
  return values;
}

// A tool restored from another's state draws what that one draws from there on, and the state
// carries the register's words and index, not only a seed: taken midway through the register.
TEST(RandomState, RestoredToolContinuesExactly) {
  Tool original = openTool(1234);
  draws(*original, 300);
  const std::vector<std::uint8_t> state = original->saveState();
  ASSERT_FALSE(state.empty());
  Tool copy = openTool(99);
  ASSERT_TRUE(copy->restoreState(state));
  EXPECT_EQ(draws(*copy, 1000), draws(*original, 1000));
  EXPECT_EQ(copy->saveState(), original->saveState());
  // The initializer is part of the state: reseeding after a restore is the same as on the original.
  copy->setSeed(5);
  original->setSeed(5);
  EXPECT_EQ(draws(*copy, 10), draws(*original, 10));
}

// Bytes that are not exactly a state (cut, longer, another kind, an unreachable seed) leave the
// tool as it was.
TEST(RandomState, RefusesWhatIsNotAState) {
  Tool source = openTool(7);
  const std::vector<std::uint8_t> state = source->saveState();
  std::vector<std::vector<std::uint8_t>> bad = {{}, state, state, state, state, state};
  bad[1].pop_back();
  bad[2].push_back(0);
  bad[3][1] = PARK_MILLER_GENERATOR;   // the register's kind byte
  bad[4][0] = LARGEST_GAUSSEAN_METHOD;  // no such method
  // The initializer's seed, the last four bytes, set to 0: a Park-Miller generator never holds it.
  for (std::size_t i = bad[5].size() - 4; i < bad[5].size(); ++i) bad[5][i] = 0;
  for (std::size_t c = 0; c < bad.size(); ++c) {
    Tool tool = openTool(11);
    Tool twin = openTool(11);
    EXPECT_FALSE(tool->restoreState(bad[c])) << "case " << c;
    EXPECT_EQ(draws(*tool, 20), draws(*twin, 20)) << "case " << c;
  }
}

}  // namespace
