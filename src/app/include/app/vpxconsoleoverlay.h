// The developer overlays: the time console (F2), one graph per named timer showing how long its
// piece of each frame took lately, and the trace console (F1), the last 30 trace lines with the
// newest at the bottom. Each is its own machine, hidden at start and toggled by its key; both
// draw on CONSOLE_FRAME, over the screens and under the menu.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "eca/eca.h"
#include "egl/egl.h"

class EGLLabel;

// A developer overlay's machine: it owns a transform to place what it draws. A clone is a fresh
// machine of the same class and type with nothing shown yet.
class VPXConsoleMachine : public ECAMachine {
 public:
  explicit VPXConsoleMachine(ECAMachineType* type);
  ~VPXConsoleMachine() override;
  // Every tick while shown.
  virtual void process() = 0;
  // On every CONSOLE_FRAME while shown.
  virtual void draw() = 0;
  EGLTransform* transform() const { return mTransform; }
  bool invariant() const;

 private:
  EGLTransform* mTransform;
};

// One timer's graph, in units of its own 800 by 150 frame: the frame, the curve of the timer's
// history and the timer's name at the bottom left.
class VPXTimeGraph {
 public:
  static constexpr float WIDTH = 800.0f;
  static constexpr float HEIGHT = 150.0f;
  // A duration this long or longer reaches the top of the frame.
  static constexpr double FULL_SCALE = 0.02;
  static constexpr EGLColor COLOR = 0xFFFF0000;

  VPXTimeGraph();
  ~VPXTimeGraph();
  VPXTimeGraph(const VPXTimeGraph&) = delete;
  VPXTimeGraph& operator=(const VPXTimeGraph&) = delete;

  EGLStream* frameStream() const { return mFrameStream; }
  EGLModel* frameModel() const { return mFrameModel; }
  EGLStream* curveStream() const { return mCurveStream; }
  EGLModel* curveModel() const { return mCurveModel; }
  EGLLabel* label() const { return mLabel; }
  bool invariant() const;

 private:
  EGLStream* mFrameStream = nullptr;
  EGLModel* mFrameModel = nullptr;
  EGLStream* mCurveStream = nullptr;
  EGLModel* mCurveModel = nullptr;
  EGLLabel* mLabel = nullptr;
};

class VPXTimeMachine : public VPXConsoleMachine {
 public:
  using VPXConsoleMachine::VPXConsoleMachine;
  ~VPXTimeMachine() override;
  ECAMachine* clone() const override;
  // One graph per registered timer, in the registry's order, from its history.
  void process() override;
  // The graphs in the right half of the screen, from the bottom edge up.
  void draw() override;
  const std::vector<VPXTimeGraph*>& graphs() const { return mGraphs; }

 private:
  std::vector<VPXTimeGraph*> mGraphs;
};

class VPXTraceMachine : public VPXConsoleMachine {
 public:
  static constexpr std::size_t LINE_COUNT = 30;

  using VPXConsoleMachine::VPXConsoleMachine;
  ~VPXTraceMachine() override;
  ECAMachine* clone() const override;
  // Turns every waiting trace line into a label and keeps the newest LINE_COUNT.
  void process() override;
  // The labels from the bottom left up, newest first.
  void draw() override;
  // Oldest first.
  const std::deque<EGLLabel*>& labels() const { return mLabels; }

 private:
  std::deque<EGLLabel*> mLabels;
};

// Needs the events and the graphics set-up. Starts both machines, hidden.
void openConsole();
// Destroys the machine types (their machines must have ended) and what they use.
void closeConsole();
bool consoleIsOpen();

ECAMachineType* timeConsoleMachineType();
ECAMachineType* traceConsoleMachineType();
// The running machines; null once ended.
VPXTimeMachine* timeConsoleMachine();
VPXTraceMachine* traceConsoleMachine();
// Whether a running console machine is in its shown state.
bool consoleIsShown(const VPXConsoleMachine* machine);
