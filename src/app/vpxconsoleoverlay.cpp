/*
 * Builds two debug overlays as event-driven machines: a timer graph toggled by F2 and a trace-line
 * list toggled by F1. Each overlay gets a machine type with hidden, shown and ended states,
 * holding its own process and draw action. While shown, the state's process updates the overlay's
 * models from the timers or trace lines, and each CONSOLE_FRAME event runs the draw action.
 * openConsole builds both types and starts one machine of each. closeConsole tears them down in
 * the reverse order; both rely on the graphics module's EGL being open.
 */
#include "app/vpxconsoleoverlay.h"

#include <algorithm>
#include <string>

#include "console/vpxconsole.h"
#include "dbg/dbg.h"
#include "egl/egltext.h"
#include "events/vpxevent.h"
#include "graphics/vpxgraphics.h"

// The overlays belong to the console module with the timers and trace lines they show; only
// their drawing needs the graphics, which the timers must not.
DBG_SOURCE("vpxconsole");

namespace {

// Every stream, model, label and transform here comes from the graphics module's EGL, so the
// overlays can exist only while the graphics are open.
EGL* egl() {
  return graphicsEGL();
}

// What one overlay's machine type is built from.
struct VPXConsoleObjects {
  ECAAction* drawAction = nullptr;
  ECAProcess* onProcess = nullptr;
  ECAState* shown = nullptr;
  ECAState* hidden = nullptr;
  ECAState* ended = nullptr;
  ECAMachineType* machineType = nullptr;

  // All six must be set together; the open and close paths assert this to catch a double open or a
  // close without an open.
  bool isInitialized() const { return drawAction && onProcess && shown && hidden && ended && machineType; }
};

VPXConsoleObjects fTimeConsole;
VPXConsoleObjects fTraceConsole;

// The static_cast holds because openOneConsole starts these types only with a VPXConsoleMachine
// subclass as the prototype.
VPXConsoleMachine& consoleMachine(ECAMachine& machine) {
  VPXConsoleMachine& console = static_cast<VPXConsoleMachine&>(machine);
  DBG_ASSERT(console.invariant());
  return console;
}

class VPXDrawConsoleMachine : public ECAAction {
 public:
  ECAAction* clone() const override {
    ECAAction* clone = new VPXDrawConsoleMachine;
    DBG_ASSERT(clone);
    return clone;
  }
  void execute(ECAMachine& machine) override { consoleMachine(machine).draw(); }
};

class VPXConsoleMachineOnProcess : public ECAProcess {
 public:
  ECAProcess* clone() const override {
    ECAProcess* clone = new VPXConsoleMachineOnProcess;
    DBG_ASSERT(clone);
    return clone;
  }
  void run(ECAMachine& machine) override { consoleMachine(machine).process(); }
};

// Points are spaced WIDTH / n apart, so n entries run from x = 0 to WIDTH - step. Each duration is
// clamped to FULL_SCALE and scaled by 50 × HEIGHT; for example, 0.01 s gives half the height, and
// anything of 0.02 s or more gives the full height.
std::vector<EGLVector> curvePoints(const std::deque<double>& history) {
  const std::size_t n = history.size();
  std::vector<EGLVector> points;
  points.reserve(n);
  const float step = VPXTimeGraph::WIDTH / static_cast<float>(n);
  float x = 0.0f;
  for (double entry : history) {
    // 1 / FULL_SCALE = 50 per second of duration.
    const double y = std::min(entry, VPXTimeGraph::FULL_SCALE) * 50.0 * VPXTimeGraph::HEIGHT;
    points.push_back(EGLVector{x, static_cast<float>(y)});
    x += step;
  }
  return points;
}

// The strip spans every vertex of the stream, flat and opaque with no texture.
EGLModel* openLineStrip(EGLStream* stream) {
  return egl()->openModel(stream, EGLRange{0, stream->vertexCount()}, egl()->interpretation(LINE_STRIP),
                          egl()->shading(FLAT_SHADING), egl()->blender(OPAQUE_BLENDING),
                          egl()->nullTexture());
}

// Colours and positions are written inside one beginChange/endChange pair, with every vertex in
// VPXTimeGraph::COLOR.
EGLStream* openRedStream(const std::vector<EGLVector>& positions) {
  const std::int32_t n = static_cast<std::int32_t>(positions.size());
  EGLStream* stream = egl()->openStream(COLORED_VERTICES, n, 0);
  egl()->beginChange(stream);
  stream->setColors(0, EGLRange{0, n}, std::vector<EGLColor>(positions.size(), VPXTimeGraph::COLOR));
  stream->setPositions(0, EGLRange{0, n}, positions);
  egl()->endChange(stream);
  return stream;
}

EGLLabel* openRedLabel(const std::string& text) {
  return openLabel(egl(), font(SMALL_FONT), egl()->blender(ALPHA_BLENDING), text, 0.0f, 0.0f,
                   VPXTimeGraph::COLOR);
}

// The transform is moved to at and pushed, so the models and the label are drawn relative to that
// corner; the pop restores the caller's transform.
void draw(EGLTransform* transform, EGLVector at, const std::vector<EGLModel*>& models, EGLLabel* label) {
  changeTranslation(egl(), transform, at);
  egl()->pushTransform(transform);
  for (EGLModel* model : models) egl()->draw(model);
  label->draw();
  egl()->popTransform();
}

}  // namespace

// ---- Machines -----------------------------------------------------------------------------------

VPXConsoleMachine::VPXConsoleMachine(ECAMachineType* type)
    : ECAMachine(type), mTransform(egl()->openTransform()) {}

VPXConsoleMachine::~VPXConsoleMachine() {
  egl()->closeTransform(mTransform);
}

bool VPXConsoleMachine::invariant() const {
  return mTransform && type();
}

VPXTimeGraph::VPXTimeGraph() {
  // Five points, with the first repeated, close the rectangle as a line strip.
  mFrameStream = openRedStream({{0.0f, 0.0f}, {0.0f, HEIGHT}, {WIDTH, HEIGHT}, {WIDTH, 0.0f}, {0.0f, 0.0f}});
  mFrameModel = openLineStrip(mFrameStream);
  // The curve is sized once to HISTORY_LENGTH vertices. Later updates only rewrite positions,
  // which is why process asserts that each history matches this count.
  mCurveStream = openRedStream(curvePoints(std::deque<double>(VPXTimer::HISTORY_LENGTH, 0.0)));
  mCurveModel = openLineStrip(mCurveStream);
  // Replaced by the timer's name on the first update.
  mLabel = openRedLabel("Timer");
  DBG_ASSERT(invariant());
}

// Closing runs in the reverse order of opening, with each model closed before its stream.
VPXTimeGraph::~VPXTimeGraph() {
  closeLabel(mLabel);
  egl()->closeModel(mCurveModel);
  egl()->closeStream(mCurveStream);
  egl()->closeModel(mFrameModel);
  egl()->closeStream(mFrameStream);
}

bool VPXTimeGraph::invariant() const {
  return mFrameStream && mFrameModel && mCurveStream && mCurveModel && mLabel;
}

VPXTimeMachine::~VPXTimeMachine() {
  for (VPXTimeGraph* graph : mGraphs) delete graph;
}

ECAMachine* VPXTimeMachine::clone() const {
  VPXTimeMachine* clone = new VPXTimeMachine(type());
  DBG_ASSERT(clone);
  return clone;
}

// The graph count follows the registry, growing or shrinking at the back. Graphs are paired with
// timers by their position in the set, so after a change a graph may show a different timer; the
// label check at the end then renames it.
void VPXTimeMachine::process() {
  const std::set<VPXTimer*>& registry = timers();
  while (mGraphs.size() < registry.size()) {
    VPXTimeGraph* timeGraph = new VPXTimeGraph;
    DBG_ASSERT(timeGraph);
    mGraphs.push_back(timeGraph);
  }
  while (mGraphs.size() > registry.size()) {
    delete mGraphs.back();
    mGraphs.pop_back();
  }
  std::size_t i = 0;
  for (VPXTimer* timer : registry) {
    VPXTimeGraph* graph = mGraphs[i++];
    DBG_ASSERT(graph->invariant());
    const std::vector<EGLVector> points = curvePoints(timer->history());
    EGLStream* curve = graph->curveStream();
    // The history always holds as many entries as the curve has vertices.
    DBG_ASSERT(static_cast<std::int32_t>(points.size()) == curve->vertexCount());
    egl()->beginChange(curve);
    curve->setPositions(0, EGLRange{0, curve->vertexCount()}, points);
    egl()->endChange(curve);
    EGLLabel* label = graph->label();
    if (label->text() != timer->name()) label->setText(timer->name());
  }
}

void VPXTimeMachine::draw() {
  EGLSpace* world = space();
  egl()->beginScene(world);
  // The first graph sits in the bottom-right corner, and each later one is offset by HEIGHT in y.
  EGLVector at{world->right() - VPXTimeGraph::WIDTH, world->bottom()};
  for (VPXTimeGraph* graph : mGraphs) {
    DBG_ASSERT(graph->invariant());
    ::draw(transform(), at, {graph->frameModel(), graph->curveModel()}, graph->label());
    at.y += VPXTimeGraph::HEIGHT;
  }
  egl()->endScene();
}

VPXTraceMachine::~VPXTraceMachine() {
  for (EGLLabel* label : mLabels) closeLabel(label);
}

ECAMachine* VPXTraceMachine::clone() const {
  VPXTraceMachine* clone = new VPXTraceMachine(type());
  DBG_ASSERT(clone);
  return clone;
}

// All pending trace lines are drained first, then the oldest labels are closed from the front, so
// at most LINE_COUNT of the newest remain.
void VPXTraceMachine::process() {
  while (hasTraceLine()) mLabels.push_back(openRedLabel(takeTraceLine()));
  while (mLabels.size() > LINE_COUNT) {
    closeLabel(mLabels.front());
    mLabels.pop_front();
  }
}

void VPXTraceMachine::draw() {
  EGLSpace* world = space();
  egl()->beginScene(world);
  EGLVector at{world->left(), world->bottom()};
  // Iterating from the back puts the newest line in the bottom-left corner, with each older one
  // moved up by the height of the label below it.
  for (auto label = mLabels.rbegin(); label != mLabels.rend(); ++label) {
    ::draw(transform(), at, {}, *label);
    at.y += (*label)->height();
  }
  egl()->endScene();
}

// ---- Module -------------------------------------------------------------------------------------

namespace {

// hidden -> shown on the key, shown -> hidden on the key, drawn on every frame while shown, and
// ended on QUIT from either.
void buildConsole(VPXConsoleObjects& console, std::int32_t keyEventID) {
  ECACondition* always = eca::tautology();
  ECAEvent* quit = eventForID(VPXEventIDs::QUIT);
  ECAEvent* key = eventForID(keyEventID);
  ECAEvent* frame = eventForID(VPXEventIDs::CONSOLE_FRAME);
  // Only the shown state runs onProcess, so a hidden overlay neither takes trace lines nor updates
  // its graphs.
  console.shown = eca::createState(eca::nullAction(), eca::nullAction(), console.onProcess, 0.0);
  console.hidden = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);
  console.ended = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);
  // The type starts in hidden and ends in ended; its actions list the draw action the frame
  // transition uses.
  console.machineType =
      eca::createMachineType({console.shown, console.hidden, console.ended}, {quit, key, frame}, {always},
                             {eca::nullAction(), console.drawAction}, console.hidden, console.ended);
  ECAMachineType* type = console.machineType;
  type->addTransition(ECATransition(console.hidden, key, always, eca::nullAction(), console.shown));
  type->addTransition(ECATransition(console.shown, key, always, eca::nullAction(), console.hidden));
  // Frames are handled only in shown, so a hidden overlay draws nothing.
  type->addTransition(ECATransition(console.shown, frame, always, console.drawAction, console.shown));
  type->addTransition(ECATransition(console.shown, quit, always, eca::nullAction(), console.ended));
  type->addTransition(ECATransition(console.hidden, quit, always, eca::nullAction(), console.ended));
}

// The machine type goes first, since it refers to the states and actions. The reset leaves
// isInitialized false so the overlay can be opened again.
void destroyConsole(VPXConsoleObjects& console) {
  DBG_ASSERT_TEXT(console.isInitialized(), "isInitialized()");
  eca::destroyMachineType(console.machineType);
  eca::destroyState(console.ended);
  eca::destroyState(console.hidden);
  eca::destroyState(console.shown);
  delete console.onProcess;
  delete console.drawAction;
  console = VPXConsoleObjects{};
}

// Returns the first running machine, or null when the type is not built or has no running machine.
ECAMachine* runningMachine(const VPXConsoleObjects& console) {
  if (!console.machineType || console.machineType->runningMachines().empty()) return nullptr;
  return *console.machineType->runningMachines().begin();
}

// Builds one overlay's machine type, hidden until its key, and starts its machine.
template <class Machine>
void openOneConsole(VPXConsoleObjects& console, std::int32_t keyEventID) {
  // The process and draw action must exist before buildConsole, because the shown state and the
  // machine type take their pointers.
  DBG_ASSERT_TEXT(!console.isInitialized(), "!isInitialized()");
  console.onProcess = new VPXConsoleMachineOnProcess;
  DBG_ASSERT(console.onProcess);
  console.drawAction = new VPXDrawConsoleMachine;
  DBG_ASSERT(console.drawAction);
  buildConsole(console, keyEventID);
  DBG_ASSERT_TEXT(console.isInitialized(), "isInitialized()");
  // Machine is the concrete class that the static_casts in consoleMachine and in the accessors
  // below depend on.
  Machine prototype(console.machineType);
  eca::startMachine(&prototype);
}

}  // namespace

// The time overlay is bound to F2 and the trace overlay to F1; closeConsole undoes them in the
// reverse order.
void openConsole() {
  openOneConsole<VPXTimeMachine>(fTimeConsole, VPXEventIDs::F2_KEY_DOWN);
  openOneConsole<VPXTraceMachine>(fTraceConsole, VPXEventIDs::F1_KEY_DOWN);
}

void closeConsole() {
  destroyConsole(fTraceConsole);
  destroyConsole(fTimeConsole);
}

// Counts as open only when both overlays are built.
bool consoleIsOpen() {
  return fTimeConsole.isInitialized() && fTraceConsole.isInitialized();
}

ECAMachineType* timeConsoleMachineType() {
  return fTimeConsole.machineType;
}

ECAMachineType* traceConsoleMachineType() {
  return fTraceConsole.machineType;
}

VPXTimeMachine* timeConsoleMachine() {
  return static_cast<VPXTimeMachine*>(runningMachine(fTimeConsole));
}

VPXTraceMachine* traceConsoleMachine() {
  return static_cast<VPXTraceMachine*>(runningMachine(fTraceConsole));
}

// Accepts either overlay's shown state, so one call serves both machines; a null machine counts as
// not shown.
bool consoleIsShown(const VPXConsoleMachine* machine) {
  if (!machine) return false;
  ECAState* state = machine->currentState();
  return state && (state == fTimeConsole.shown || state == fTraceConsole.shown);
}
