/*
 * Runs runMainLoop against scripted frame services and checks the order of its calls. It covers
 * pumping messages, ticking machines and posting frame events, pacing by the refresh rate, turning
 * left-button changes into events, and handling a minimised window, a lost device and QUIT.
 * ScriptedServices replays window and device states poll by poll, logs each service call as a
 * string and posts QUIT from present() after a set number of frames. RecordingMachine logs the
 * events and tick times it receives. The fixture opens events, input and the coordinator, and in
 * TearDown ends any running machine before closing them in reverse order.
 */
#include "app/vpxcoordinator.h"

#include "graphics/vpxgraphics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "console/vpxconsole.h"
#include "eca/eca.h"
#include "egc/egcsdl.h"
#include "events/vpxevent.h"
#include "input/vpxinput.h"
#include "support/recordingmachine.h"
#include "support/testplatform.h"

namespace {

using Ids = std::vector<std::int32_t>;

// Frames scripted by the test: what the window, the device and the left button say on each
// poll or frame, and when QUIT comes.
struct ScriptedServices : VPXFrameServices {
  std::deque<std::int32_t> windowStates;    // one per poll; NORMAL once used up
  std::deque<std::int32_t> graphicsStates;  // one per poll; OPEN once used up
  std::deque<bool> leftButton;              // one per frame; up once used up
  // The refresh rate reported to the loop. The first test expects 0 and negative rates to give
  // 1/60 s per tick.
  std::int32_t rate = 0;
  // present() posts QUIT when its frame count reaches this number. The count is at least 1 after
  // the first increment, so 0 means QUIT is never posted.
  int quitAfterFrames = 1;
  // Runs inside each pumpMessages, letting a test inject a key or close event at a chosen poll.
  std::function<void()> onPump;

  // Every service call in order, compared as strings by the tests.
  std::vector<std::string> calls;
  int frames = 0;
  // Fake time: now() returns it and waitUntil moves it forward, so the loop never really sleeps.
  double clock = 0.0;

  void pumpMessages() override {
    calls.push_back("pump");
    if (onPump) onPump();
  }
  // 2 is what the window reports once its script runs out, which the field's comment calls NORMAL.
  std::int32_t windowState() override { return next<std::int32_t>(windowStates, 2); }
  std::int32_t graphicsState() override { return next<std::int32_t>(graphicsStates, GRAPHICS_OPEN); }
  void stopMusic() override { calls.push_back("stopMusic"); }
  void closeDevice() override { calls.push_back("closeDevice"); }
  void reopenDevice() override { calls.push_back("reopenDevice"); }
  void playMusic(std::int32_t track) override { calls.push_back("playMusic " + std::to_string(track)); }
  bool isLeftButtonDown() override {
    if (leftButton.empty()) return false;
    bool down = leftButton.front();
    leftButton.pop_front();
    return down;
  }
  std::int32_t refreshRate() override { return rate; }
  void present() override {
    calls.push_back("present");
    // Counting up first means quitAfterFrames = 3 posts QUIT during the third present, so the loop
    // delivers it in the fourth tick.
    if (++frames == quitAfterFrames) eca::postMessage(ECAMessage(eventForID(VPXEventIDs::QUIT)));
  }
  double now() override { return clock; }
  void waitUntil(double time) override {
    // Logs the wait relative to the current time, cut to three characters: a 0.1 s wait logs "wait
    // 0.1", and a 1/60 s wait logs "wait 0.0".
    calls.push_back("wait " + std::to_string(time - clock).substr(0, 3));
    clock = time;
  }

  template <typename T>
  static T next(std::deque<T>& script, T otherwise) {
    if (script.empty()) return otherwise;
    T value = script.front();
    script.pop_front();
    return value;
  }
};

// The event ids one frame posts, in the order the first test expects to see them.
const Ids FRAME_EVENTS{2, 19, 5, 6, 7, 4, 8};

struct VPXMainLoop : OffscreenPlatformTest {
  RecordingLog log;
  ScriptedServices services;
  void SetUp() override {
    OffscreenPlatformTest::SetUp();
    openEvents();
    openInput();
    openCoordinator();
  }
  void TearDown() override {
    // The coordinator's machine ends before its type goes.
    if (!eca::runningMachines().empty()) {
      eca::postMessage(ECAMessage(eventForID(VPXEventIDs::QUIT)));
      eca::tick(0.0);
    }
    // Each close is guarded, so a test that already closed something, such as the last coordinator
    // test, does not trip a closing assertion here.
    if (isInitialized()) closeCoordinator();
    if (mouseIsOpen()) closeInput();
    if (eventsAreOpen()) closeEvents();
    OffscreenPlatformTest::TearDown();
  }
};

// Rates 0 and -3 both fall back to a 1/60 s step, while 75 gives 1/75 s. Tick i happens at i ×
// step on the fake clock; for example, tick 3 at 75 Hz falls at 0.04 s. QUIT is posted during the
// third present, so there are four ticks. The fourth delivers QUIT before any frame event, which
// is why only three rounds of FRAME_EVENTS are logged.
TEST_F(VPXMainLoop, PostsTheFrameEventsInOrderAndTicksByOneRefreshPeriod) {
  struct Case {
    std::int32_t rate;
    double step;
  };
  for (Case c : {Case{0, 1.0 / 60}, Case{-3, 1.0 / 60}, Case{75, 1.0 / 75}}) {
    RecordingLog caseLog;
    RecordingMachine machine(caseLog, FRAME_EVENTS);
    ScriptedServices script;
    script.rate = c.rate;
    script.quitAfterFrames = 3;
    runMainLoop(script);
    EXPECT_EQ(script.frames, 4) << "QUIT posted after the third frame ends the machine in the fourth";
    // The fourth tick delivers QUIT first, and the machine ends before its frame events.
    Ids expected;
    for (int frame = 0; frame < 3; ++frame)
      expected.insert(expected.end(), FRAME_EVENTS.begin(), FRAME_EVENTS.end());
    EXPECT_EQ(caseLog.events, expected);
    ASSERT_EQ(caseLog.tickTimes.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_DOUBLE_EQ(caseLog.tickTimes[i], c.step * i) << "rate " << c.rate;
  }
}

// The button is sampled once per frame, and an event is posted only when the sample differs from
// the previous one. The change seen in one frame arrives in the next tick, before that frame's
// MENU_FRAME. That is why the release sampled in the seventh frame comes after the seventh
// MENU_FRAME, in the tick that carries QUIT.
TEST_F(VPXMainLoop, LeftButtonChangesBecomeOneEventEach) {
  RecordingMachine machine(
      log, {VPXEventIDs::MOUSE_BUTTON_DOWN, VPXEventIDs::MOUSE_BUTTON_UP, VPXEventIDs::MENU_FRAME});
  services.leftButton = {true, true, true, false, false, true, false};
  services.quitAfterFrames = 7;
  runMainLoop(services);
  const std::int32_t F = VPXEventIDs::MENU_FRAME, D = VPXEventIDs::MOUSE_BUTTON_DOWN,
                     U = VPXEventIDs::MOUSE_BUTTON_UP;
  // Held for three frames: one down. A press and release between two frames is never seen.
  EXPECT_EQ(log.events, (Ids{F, D, F, F, F, U, F, F, D, F, U}));
}

// On the first two polls the window reports state 1, so the loop only stops the music and waits
// 0.1 s without ticking, and the key pressed in the first pump stays queued. On the third poll the
// window is back, so track 1 restarts and the first tick delivers the key before that frame's
// UPDATE. QUIT from the first present ends the machine in the second tick.
TEST_F(VPXMainLoop, WhileMinimisedItPollsWithoutTickingAndKeysWait) {
  RecordingMachine machine(log, {VPXEventIDs::UPDATE, VPXEventIDs::RETURN_KEY_DOWN});
  services.windowStates = {1, 1, 2};
  services.graphicsStates = {VPXFrameServices::GRAPHICS_OPEN, VPXFrameServices::GRAPHICS_DOWN,
                             VPXFrameServices::GRAPHICS_OPEN};
  bool pressed = false;
  services.onPump = [&] {
    if (!pressed) keyHandler().onKeyDown(window(), EGCKeyIDs::RETURN_KEY);
    pressed = true;
  };
  runMainLoop(services);
  // Minimised with a lost device: music stops, but the device is only reset once it can be seen.
  // Drawing again, the music comes back with the picture.
  EXPECT_THAT(services.calls,
              testing::ElementsAre("pump", "stopMusic", "wait 0.1", "pump", "stopMusic", "wait 0.1", "pump",
                                   "playMusic 1", "present", "pump", "present"));
  EXPECT_EQ(log.tickTimes.size(), 2u);
  EXPECT_EQ(log.events, (Ids{VPXEventIDs::RETURN_KEY_DOWN, VPXEventIDs::UPDATE}))
      << "the key waited in the queue";
}

// In both rows the window cannot draw. The key from the first pump waits in the queue. The close
// request from the second pump makes the loop skip its wait, tick once to deliver the key and the
// quit, and return without presenting.
TEST_F(VPXMainLoop, CloseRequestWhileItCannotDrawEndsEveryMachineWithoutAFrame) {
  // Minimised, then a full-screen window without focus (its device cannot draw): the desktop's
  // close request arrives while the loop waits, and is delivered without waiting for the window.
  for (std::int32_t graphicsState : {std::int32_t{VPXFrameServices::GRAPHICS_OPEN}, std::int32_t{3}}) {
    SCOPED_TRACE(graphicsState);
    RecordingLog firstLog, secondLog;
    RecordingMachine first(firstLog, {VPXEventIDs::UPDATE, VPXEventIDs::RETURN_KEY_DOWN});
    RecordingMachine second(secondLog, {VPXEventIDs::UPDATE});
    ScriptedServices script;
    const std::int32_t windowState = graphicsState == VPXFrameServices::GRAPHICS_OPEN ? 1 : 4;
    script.windowStates = {windowState, windowState, windowState, windowState};
    script.graphicsStates = {graphicsState, graphicsState, graphicsState, graphicsState};
    // 0 keeps present from ever posting QUIT, so only the close request can end the loop.
    script.quitAfterFrames = 0;
    int pumps = 0;
    script.onPump = [&] {
      ++pumps;
      if (pumps == 1) keyHandler().onKeyDown(window(), EGCKeyIDs::RETURN_KEY);
      if (pumps == 2) keyHandler().onClose(window());
    };
    runMainLoop(script);
    EXPECT_TRUE(eca::runningMachines().empty());
    EXPECT_TRUE(eca::queuedMessages().empty());
    EXPECT_EQ(script.frames, 0) << "nothing is drawn on the way out";
    EXPECT_THAT(script.calls, testing::ElementsAre("pump", "stopMusic", "wait 0.1", "pump", "stopMusic"));
    EXPECT_EQ(firstLog.events, (Ids{VPXEventIDs::RETURN_KEY_DOWN}))
        << "no frame events, the key still arrives";
    EXPECT_EQ(firstLog.tickTimes.size(), 1u);
    EXPECT_TRUE(secondLog.events.empty());
  }
}

TEST_F(VPXMainLoop, AMachineThatOutlivesQuitKeepsTheLoopWaiting) {
  // Only a queued QUIT ends the waiting early; once it is delivered, a machine that ignores it
  // keeps the loop waiting for the window as before (it ends on Escape here).
  RecordingMachine machine(log, {});
  // A two-state machine type whose only transition leaves on ESCAPE_KEY_DOWN, so a machine of this
  // type does not end on QUIT.
  ECAState* lasting = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);
  ECAState* done = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);
  ECAEvent* escape = eventForID(VPXEventIDs::ESCAPE_KEY_DOWN);
  ECAMachineType* type = eca::createMachineType({lasting, done}, {escape}, {eca::tautology()},
                                                {eca::nullAction()}, lasting, done);
  type->addTransition(ECATransition(lasting, escape, eca::tautology(), eca::nullAction(), done));
  {
    ECAMachine prototype(type);
    eca::startMachine(&prototype);
  }
  services.windowStates = {1, 1, 2};
  services.quitAfterFrames = 0;
  int pumps = 0;
  services.onPump = [&] {
    ++pumps;
    if (pumps == 1) keyHandler().onClose(window());
    if (pumps == 3) keyHandler().onKeyDown(window(), EGCKeyIDs::ESCAPE_KEY);
  };
  // The close request in the first pump lets the loop skip its wait once, and QUIT ends the
  // recording machine. The lasting machine still runs, so the loop stops the music and waits on
  // the second poll. On the third poll the window is back, Escape ends the last machine, and one
  // frame is presented.
  runMainLoop(services);
  EXPECT_EQ(services.frames, 1);
  // The music comes back with the window.
  EXPECT_THAT(services.calls, testing::ElementsAre("pump", "stopMusic", "pump", "stopMusic", "wait 0.1", "pump",
                                                   "playMusic 1", "present"));
  EXPECT_TRUE(eca::runningMachines().empty());
  // The type is destroyed only after no machine of it runs, and before the states it was built
  // from.
  eca::destroyMachineType(type);
  eca::destroyState(lasting);
  eca::destroyState(done);
}

// The window stays normal throughout. The first poll's device state 3 only stops the music and
// waits. GRAPHICS_DOWN on the second poll resets the device (close, then reopen), restarts track 1
// and waits once more before the first frame. QUIT from the first present ends the loop after the
// second frame.
TEST_F(VPXMainLoop, LostDeviceIsResetAndTheMusicRestarts) {
  RecordingMachine machine(log, {});
  services.graphicsStates = {3, VPXFrameServices::GRAPHICS_DOWN};
  runMainLoop(services);
  EXPECT_THAT(services.calls, testing::ElementsAre("pump", "stopMusic", "wait 0.1", "pump", "stopMusic",
                                                   "closeDevice", "reopenDevice", "playMusic 1", "wait 0.1",
                                                   "pump", "present", "pump", "present"));
}

// QUIT is posted in the second present, and Space is pressed in the third frame's pump, after it.
// The third tick ends both machines, and the leftover Space message is dropped rather than left in
// the queue.
TEST_F(VPXMainLoop, QuitEndsEveryMachineInOneTickAndDropsWhatIsLeft) {
  RecordingLog other;
  RecordingMachine first(log, {});
  RecordingMachine second(other, {});
  services.quitAfterFrames = 2;
  services.onPump = [&] {
    if (services.frames == 2) keyHandler().onKeyDown(window(), EGCKeyIDs::SPACE_KEY);
  };
  runMainLoop(services);
  EXPECT_EQ(services.frames, 3);
  EXPECT_TRUE(eca::runningMachines().empty());
  EXPECT_TRUE(eca::queuedMessages().empty());
}

// With no machine running, runMainLoop returns without calling any service. Running the loop or
// closing the coordinator while it is closed, and opening it twice, each fail with an assertion
// DBGException from "vpxcoordinator" whose description is the failed condition.
TEST_F(VPXMainLoop, NoMachineNoFrameAndTheCoordinatorMustBeOpen) {
  eca::postMessage(ECAMessage(eventForID(VPXEventIDs::QUIT)));
  eca::tick(0.0);
  runMainLoop(services);
  EXPECT_TRUE(services.calls.empty());
  closeCoordinator();
  DBGException e = caughtException([&] { runMainLoop(services); });
  EXPECT_STREQ(e.description(), "isInitialized()");
  EXPECT_STREQ(e.file(), "vpxcoordinator");
  EXPECT_STREQ(caughtException([] { closeCoordinator(); }).description(), "isInitialized()");
  openCoordinator();
  EXPECT_STREQ(caughtException([] { openCoordinator(); }).description(), "!isInitialized()");
  EXPECT_STREQ(caughtException([] { openCoordinator(); }).file(), "vpxcoordinator");
}

// Ten frames make one history entry, and QUIT from the tenth present gives eleven frames, so each
// run completes an entry. The second run must reuse the same Total timer. Its history keeps 100
// entries, newest at back(), and that entry is positive because the fake clock advances through
// the frame waits.
TEST_F(VPXMainLoop, TheLoopTimesWholeFramesWithOneTimerForTheProcess) {
  for (int run = 0; run < 2; ++run) {
    RecordingMachine machine(log, {});
    ScriptedServices script;
    script.quitAfterFrames = 10;  // eleven frames: ten make one history entry
    runMainLoop(script);
  }
  VPXTimer* total = nullptr;
  for (VPXTimer* timer : timers()) {
    if (timer->name() == "Total timer") {
      EXPECT_EQ(total, nullptr) << "one Total timer however often the loop runs";
      total = timer;
    }
  }
  ASSERT_NE(total, nullptr);
  EXPECT_GT(total->history().back(), 0.0);
  EXPECT_EQ(total->history().size(), 100u);
}

// A real SDL close event for the test's window is pushed before the loop starts. runMainLoop()
// with no argument uses the program's own services, which need graphics open to draw and present.
// The close is read in the first pump, so the first tick delivers QUIT before UPDATE and the
// machine logs no event.
TEST_F(VPXMainLoop, CloseRequestEndsTheProgramsLoop) {
  RecordingMachine machine(log, {VPXEventIDs::UPDATE});
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window()->handle()));
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  openGraphics(graphicsLibrary(), window());  // the program's own services draw and present
  runMainLoop();
  closeGraphics();
  EXPECT_TRUE(eca::runningMachines().empty());
  EXPECT_TRUE(log.events.empty()) << "QUIT came first in the first frame's tick";
  EXPECT_EQ(log.tickTimes.size(), 1u);
}

}  // namespace
