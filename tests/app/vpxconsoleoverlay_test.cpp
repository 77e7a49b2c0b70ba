// The developer overlays in the whole program: the time graphs (F2) and the trace lines (F1).
#include "app/vpxconsoleoverlay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "console/vpxconsole.h"
#include "egl/egltext.h"
#include "support/programfixture.h"

namespace {

// This fixture runs on top of ProgramTest. Each test starts with an empty trace queue and one
// frame already run. Every timer made through timer() is destroyed in TearDown, so the shared
// timer registry does not carry it into later tests.
class ConsoleTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    while (hasTraceLine()) takeTraceLine();  // what earlier tests of this program wrote
    // This frame runs after the leftover trace lines are gone, so no earlier test's output reaches
    // the overlays checked here.
    frame();
  }
  void TearDown() override {
    for (VPXTimer* timer : ownTimers) destroyTimer(timer);
    ProgramTest::TearDown();
  }
  // The returned timer belongs to the fixture and is destroyed in TearDown. A test must not
  // destroy it itself.
  VPXTimer* timer(const std::string& name) {
    ownTimers.push_back(createTimer(name));
    return ownTimers.back();
  }
  // Ten intervals of the given length: one history entry.
  void measure(VPXTimer* timer, double seconds) {
    // All ten intervals have the same length on the fixture's clock, so the history entry they
    // produce equals that length. For example, measure(t, 0.005) yields a 5 ms entry.
    for (int i = 0; i < 10; ++i) {
      start(timer);
      clock.advance(seconds);
      stop(timer);
    }
  }
  // Copies every vertex position of the stream, from index 0 up to vertexCount.
  static std::vector<EGLVector> positions(EGLStream* stream) {
    std::vector<EGLVector> out;
    stream->positions(EGLRange{0, stream->vertexCount()}, out);
    return out;
  }
  // The timer's position in the registry's iteration order. The registry is a std::set of
  // pointers, so the order is by address. The tests index console->graphs() this way, one graph
  // per timer. If the timer is missing, the result is the registry's size.
  static std::size_t indexOf(VPXTimer* timer) {
    const std::set<VPXTimer*>& registry = timers();
    return static_cast<std::size_t>(std::distance(registry.begin(), registry.find(timer)));
  }
  // The draws of the last frames that used the stream.
  static std::vector<EGLDrawCall> drawsOf(EGLStream* stream) {
    std::vector<EGLDrawCall> draws;
    // recording() holds every draw since it was last cleared. That is why the tests clear it just
    // before the frame they inspect.
    for (const EGLDrawCall& draw : recording().draws) {
      if (draw.parts.stream == stream) draws.push_back(draw);
    }
    return draws;
  }

  // Timers made by timer(), destroyed in TearDown.
  std::vector<VPXTimer*> ownTimers;
};

// The graph's full height of 150 stands for 20 ms, so a value maps to y = ms × 7.5, capped at 150:
// 5 ms gives 37.5, 10 ms gives 75, and 25 ms or 2 s give 150. The curve holds 100 history points,
// newest at index 99, spaced 8 apart, so the last x is 99 × 8 = 792. Index 97 is 0 because the
// slow timer was measured only twice.
TEST_F(ConsoleTest, AFrameOf25MillisecondsDrawsAtTheTopOfItsGraphAndTheCurveStaysInTheFrame) {
  VPXTimer* slow = timer("Slow frame");
  VPXTimer* quick = timer("Quick frame");
  measure(slow, 0.005);
  measure(slow, 0.025);
  measure(quick, 0.010);
  measure(quick, 2.0);  // a frame that hung for seconds

  press(EGCKeyIDs::F1_KEY + 1);  // F2
  frame();
  VPXTimeMachine* console = timeConsoleMachine();
  ASSERT_TRUE(consoleIsShown(console));
  // Clearing after the frame in which F2 took effect means the next frame's draws are the ones
  // inspected below.
  recording().clear();
  frame();
  ASSERT_EQ(console->graphs().size(), timers().size()) << "one graph per timer";

  VPXTimeGraph* slowGraph = console->graphs()[indexOf(slow)];
  VPXTimeGraph* quickGraph = console->graphs()[indexOf(quick)];
  EXPECT_EQ(slowGraph->label()->text(), "Slow frame");
  EXPECT_EQ(quickGraph->label()->text(), "Quick frame");
  const std::vector<EGLVector> curve = positions(slowGraph->curveStream());
  ASSERT_EQ(curve.size(), 100u);
  EXPECT_FLOAT_EQ(curve[99].y, 150.0f) << "25 ms is beyond the 20 ms of the full height";
  EXPECT_FLOAT_EQ(curve[98].y, 37.5f) << "5 ms";
  EXPECT_FLOAT_EQ(curve[97].y, 0.0f);
  EXPECT_FLOAT_EQ(curve[0].x, 0.0f);
  EXPECT_FLOAT_EQ(curve[99].x, 792.0f);
  for (VPXTimeGraph* graph : console->graphs()) {
    for (const EGLVector& p : positions(graph->curveStream())) {
      EXPECT_TRUE(p.x >= 0.0f && p.x <= 800.0f && p.y >= 0.0f && p.y <= 150.0f) << p.x << ", " << p.y;
    }
  }
  EXPECT_FLOAT_EQ(positions(quickGraph->curveStream())[99].y, 150.0f);
  EXPECT_FLOAT_EQ(positions(quickGraph->curveStream())[98].y, 75.0f);
  // The outline is a closed 800 × 150 rectangle of five points, so its LINE_STRIP draws 4
  // segments. The curve's 100 points draw 99.
  EXPECT_THAT(positions(slowGraph->frameStream()),
              testing::ElementsAre(EGLVector{0, 0}, EGLVector{0, 150}, EGLVector{800, 150}, EGLVector{800, 0},
                                   EGLVector{0, 0}));

  // The graphs fill the right half of the screen from its bottom edge up, 150 apart.
  for (std::size_t i = 0; i < console->graphs().size(); ++i) {
    const std::vector<EGLDrawCall> frameDraws = drawsOf(console->graphs()[i]->frameStream());
    const std::vector<EGLDrawCall> curveDraws = drawsOf(console->graphs()[i]->curveStream());
    ASSERT_EQ(frameDraws.size(), 1u) << i;
    ASSERT_EQ(curveDraws.size(), 1u) << i;
    EXPECT_EQ(frameDraws[0].primitiveType, LINE_STRIP);
    EXPECT_EQ(frameDraws[0].primitiveCount, 4);
    EXPECT_EQ(curveDraws[0].primitiveCount, 99);
    // Passing the local origin through the draw's view gives the graph's bottom left corner on
    // screen: graph 0 at (0, -600), graph 1 at (0, -450), and so on. The curve uses the same view
    // as its frame.
    const EGLVector origin = frameDraws[0].view.transformPoint(EGLVector{0.0f, 0.0f});
    EXPECT_FLOAT_EQ(origin.x, 0.0f) << i;
    EXPECT_FLOAT_EQ(origin.y, -600.0f + 150.0f * static_cast<float>(i)) << i;
    EXPECT_EQ(curveDraws[0].view, frameDraws[0].view);
  }
}

// While hidden, the timer keeps averaging, but the graph neither draws nor rebuilds its curve.
// Showing it again reuses the same graph object and refreshes the curve from the timer's history,
// so the 10 ms entry appears at y = 75.
TEST_F(ConsoleTest, F2TwiceHidesTheGraphsAgainAndTheyKeepTheirHistory) {
  VPXTimer* mine = timer("Mine");
  const std::int32_t F2 = EGCKeyIDs::F1_KEY + 1;
  keys({F2});
  frame();
  VPXTimeMachine* console = timeConsoleMachine();
  VPXTimeGraph* graph = console->graphs()[indexOf(mine)];
  keys({F2});
  EXPECT_FALSE(consoleIsShown(console));
  recording().clear();
  measure(mine, 0.010);  // the timer goes on averaging while hidden
  frames(3);
  EXPECT_TRUE(drawsOf(graph->frameStream()).empty()) << "hidden: nothing drawn";
  EXPECT_FLOAT_EQ(positions(graph->curveStream())[99].y, 0.0f) << "nor updated";

  keys({F2});
  frame();
  EXPECT_TRUE(consoleIsShown(console));
  ASSERT_EQ(console->graphs()[indexOf(mine)], graph) << "the same graph";
  EXPECT_FLOAT_EQ(positions(graph->curveStream())[99].y, 75.0f) << "the interval measured while hidden";
  EXPECT_FALSE(drawsOf(graph->frameStream()).empty());
}

TEST_F(ConsoleTest, With45TraceLinesWaitingTheTraceConsoleShowsTheLast30NewestAtTheBottom) {
  for (int i = 1; i <= 45; ++i) addTraceLine("Line " + std::to_string(i));
  VPXTraceMachine* console = traceConsoleMachine();
  keys({EGCKeyIDs::F1_KEY});
  ASSERT_TRUE(consoleIsShown(console));
  EXPECT_EQ(traceLineCount(), 45u) << "taken by the first tick while shown";
  recording().clear();
  frame();
  EXPECT_FALSE(hasTraceLine());
  ASSERT_EQ(console->labels().size(), 30u);
  EXPECT_EQ(console->labels().front()->text(), "Line 16");
  EXPECT_EQ(console->labels().back()->text(), "Line 45");

  // From the bottom left corner up, newest first, a line's height apart.
  float y = -600.0f;
  // Walking the labels from back to front goes from the newest line upward. Each label starts at
  // the left edge x = -800 and at the running y. y grows by that label's own height, so lines of
  // different heights stack without gaps.
  for (auto label = console->labels().rbegin(); label != console->labels().rend(); ++label) {
    const std::vector<EGLDrawCall> draws = drawsOf((*label)->stream());
    ASSERT_EQ(draws.size(), 1u) << (*label)->text();
    const EGLVector origin = draws[0].view.transformPoint(EGLVector{0.0f, 0.0f});
    EXPECT_FLOAT_EQ(origin.x, -800.0f);
    EXPECT_FLOAT_EQ(origin.y, y) << (*label)->text();
    y += (*label)->height();
  }

  // A new line pushes the oldest out.
  addTraceLine("Line 46");
  frame();
  EXPECT_EQ(console->labels().front()->text(), "Line 17");
  EXPECT_EQ(console->labels().back()->text(), "Line 46");
}

TEST_F(ConsoleTest, TheOverlaysLieOverTheScreensAndUnderTheMenu) {
  addTraceLine("Over the intro");
  VPXTimer* mine = timer("Mine");
  keys({EGCKeyIDs::F1_KEY, EGCKeyIDs::F1_KEY + 1, EGCKeyIDs::ESCAPE_KEY});
  recording().clear();
  frame();
  EGLStream* trace = traceConsoleMachine()->labels().back()->stream();
  EGLStream* graph = timeConsoleMachine()->graphs()[indexOf(mine)]->frameStream();
  EGLStream* menu = menuItem(VPXMenuItemIDs::GRAPHICS)->label()->stream();
  // -1 means the stream was not drawn. Each match overwrites the index, so each variable ends up
  // holding that stream's last draw.
  std::ptrdiff_t graphAt = -1, traceAt = -1, menuAt = -1;
  const std::vector<EGLDrawCall>& draws = recording().draws;
  for (std::size_t i = 0; i < draws.size(); ++i) {
    if (draws[i].parts.stream == graph) graphAt = static_cast<std::ptrdiff_t>(i);
    if (draws[i].parts.stream == trace) traceAt = static_cast<std::ptrdiff_t>(i);
    if (draws[i].parts.stream == menu) menuAt = static_cast<std::ptrdiff_t>(i);
  }
  // ASSERT_GT with 0 fails both when the graph was not drawn (-1) and when it was the very first
  // draw of the frame.
  ASSERT_GT(graphAt, 0) << "the intro drew first";
  EXPECT_GT(traceAt, graphAt);
  EXPECT_GT(menuAt, traceAt);
}

TEST_F(ConsoleTest, OpeningTheConsoleTwiceFails) {
  // The program under test already has the console open, so another openConsole fails the
  // assertion "!isInitialized()". That failure surfaces as a DBGException naming "vpxconsole".
  DBGException e = caughtException([] { openConsole(); });
  EXPECT_STREQ(e.title(), "Assertion failure");
  EXPECT_STREQ(e.description(), "!isInitialized()");
  EXPECT_STREQ(e.file(), "vpxconsole");
}

}  // namespace
