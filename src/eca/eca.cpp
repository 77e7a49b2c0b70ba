/*
 * Implements the ECA library on one program-wide LibraryState. The create functions allocate
 * objects and record them in its registries, startMachine appends a clone of a prototype to the
 * running list, and postMessage queues messages. tick drives everything in a fixed order:
 * current-state processes, then clocks, then delivery of the whole queue through deliver and
 * handleEvent, then removal of machines in their final state. ECALibrary is the one friend that
 * touches machines' and types' private running data. Reference counts are only counted here;
 * objects are deleted only in destroyRegistered and ECALibrary::finish.
 */
#include "eca/eca.h"

#include <algorithm>
#include <new>

#include "dbg/dbg.h"

DBG_SOURCE("eca");

namespace {
// Everything the library keeps for the whole program. Built on first use so that no other
// static object can reach it before it exists.
struct LibraryState {
  ECAEventSet events;
  ECAStateSet states;
  ECAConditionSet negations;
  ECAActionSet messageActions;
  std::set<ECAMachineType*> machineTypes;
  // Kept in start order. tick walks it by index, nulls finished machines and compacts it
  // afterwards, so that order survives removals.
  std::vector<ECAMachine*> runningMachines;
  // Pending messages, oldest first: postMessage appends and tick drains from the front.
  std::deque<ECAMessage> queue;
};

LibraryState& library() {
  static LibraryState state;
  return state;
}
}  // namespace

// The library's access to the execution state of machines and types.
struct ECALibrary {
  // enterState sets the state, zeroes the time in state and copies the duration before the entry
  // action runs, so the action sees a machine already in its initial state. The reference taken
  // last stands for the machine's place in the type's running set; finish or the type's destructor
  // gives it back.
  static void start(ECAMachine& machine) {
    ECAState* initialState = machine.mType->mInitialState;
    machine.enterState(initialState);
    initialState->entryAction()->execute(machine);
    library().runningMachines.push_back(&machine);
    machine.mType->mRunningMachines.insert(&machine);
    machine.addReference();
  }

  // Called with the same step for every running machine. For example, a state with duration 2.0
  // under steps of 0.5 expires on the fourth tick, when the time in state reaches 2.0.
  static void advance(ECAMachine& machine, double step) {
    machine.mRunningTime += step;
    machine.mTimeInState += step;
  }

  // A pointer comparison. A started machine's state is never null, so with a null final state tick
  // never finishes the type's machines.
  static bool isFinished(const ECAMachine& machine) {
    return machine.mCurrentState == machine.mType->mFinalState;
  }

  // Runs the final state's exit action and clears the state so currentState reads null. It then
  // leaves the type's set, drops the reference start took and deletes the machine. The caller must
  // remove the pointer from the running list, as tick does by nulling it.
  static void finish(ECAMachine* machine) {
    machine->mCurrentState->exitAction()->execute(*machine);
    machine->mCurrentState = nullptr;
    machine->mType->mRunningMachines.erase(machine);
    machine->releaseReference();
    delete machine;
  }
};

ECAObject::~ECAObject() {
  // A volatile store: the optimiser may otherwise drop a write to an object whose lifetime is
  // ending, and the -1 is what tells a holder that outlived it.
  *static_cast<volatile std::int32_t*>(&mReferenceCount) = -1;
}

void ECAObject::addReference() {
  ++mReferenceCount;
}

void ECAObject::releaseReference() {
  --mReferenceCount;
}

bool ECAObject::isAlive() const {
  return mReferenceCount >= 0;
}

std::int32_t ECAObject::referenceCount() const {
  return mReferenceCount;
}

ECACloneable::~ECACloneable() = default;

// The singletons.

ECAAction* ECANullAction::clone() const {
  // DBG_ERROR throws, so control never reaches the end of these clone functions without a return
  // value.
  DBG_ERROR("singleton ECANullAction can not be cloned.");
}

void ECANullAction::execute(ECAMachine&) {}

ECAProcess* ECANullProcess::clone() const {
  DBG_ERROR("Singleton ECANullProcess can not be cloned.");
}

void ECANullProcess::run(ECAMachine&) {}

ECACondition* ECATautology::clone() const {
  DBG_ERROR("Singleton ECATautology can not be cloned.");
}

bool ECATautology::evaluate(ECAMachine&) {
  return true;
}

ECACondition* ECAStateIsExpired::clone() const {
  DBG_ERROR("Singleton ECAStateIsExpired can not be cloned.");
}

bool ECAStateIsExpired::evaluate(ECAMachine& machine) {
  // For example, with duration 1.5 and steps of 0.5 this is false after two ticks (1.0) and true
  // after three (1.5).
  return machine.timeInState() >= machine.stateDuration();
}

namespace eca {
// Each accessor returns the address of a function-local static, the same on every call;
// isSingleton depends on that identity.
ECANullAction* nullAction() {
  static ECANullAction instance;
  return &instance;
}

ECANullProcess* nullProcess() {
  static ECANullProcess instance;
  return &instance;
}

ECATautology* tautology() {
  static ECATautology instance;
  return &instance;
}

ECAStateIsExpired* stateIsExpired() {
  static ECAStateIsExpired instance;
  return &instance;
}
}  // namespace eca

// Negation.

ECANegation::ECANegation(ECACondition* condition) : mCondition(condition) {
  DBG_ASSERT(condition);
  // The negation keeps its inner condition counted as held until its own destructor releases it.
  mCondition->addReference();
}

ECANegation::~ECANegation() {
  mCondition->releaseReference();
}

ECACondition* ECANegation::clone() const {
  // nothrow new yields null instead of throwing, so a failed allocation surfaces as an Assertion
  // failure.
  ECANegation* clone = new (std::nothrow) ECANegation(mCondition);
  DBG_ASSERT(clone);
  return clone;
}

bool ECANegation::evaluate(ECAMachine& machine) {
  return !mCondition->evaluate(machine);
}

// State.

ECAState::ECAState(ECAAction* entryAction, ECAAction* exitAction, ECAProcess* process, double duration)
    : mEntryAction(entryAction), mExitAction(exitAction), mProcess(process), mDuration(duration) {
  // Machines call all three without looking; a state with nothing to do uses the singletons.
  DBG_ASSERT(entryAction);
  DBG_ASSERT(exitAction);
  DBG_ASSERT(process);
  mEntryAction->addReference();
  mExitAction->addReference();
  mProcess->addReference();
}

ECAState::~ECAState() {
  // Released in the reverse order of acquisition.
  mProcess->releaseReference();
  mExitAction->releaseReference();
  mEntryAction->releaseReference();
}

// Transition.

ECATransition::ECATransition(ECAState* fromState, ECAEvent* event, ECACondition* condition, ECAAction* action,
                             ECAState* toState)
    : mFromState(fromState), mEvent(event), mCondition(condition), mAction(action), mToState(toState) {
  // A machine that fires the transition dereferences all five. A refused transition gives back
  // the references its members took, as they go.
  DBG_ASSERT(fromState);
  DBG_ASSERT(event);
  DBG_ASSERT(condition);
  DBG_ASSERT(action);
  DBG_ASSERT(toState);
}

// Machine type.

namespace {
// Works for any set whose elements convert to ECAObject*: the four type sets and the running
// machines.
template <typename Set>
void addReferences(const Set& set) {
  for (ECAObject* object : set) object->addReference();
}

template <typename Set>
void releaseReferences(const Set& set) {
  for (ECAObject* object : set) object->releaseReference();
}
}  // namespace

ECAMachineType::ECAMachineType(const ECAStateSet& states, const ECAEventSet& events,
                               const ECAConditionSet& conditions, const ECAActionSet& actions,
                               ECAState* initialState, ECAState* finalState)
    : mStates(states),
      mEvents(events),
      mConditions(conditions),
      mActions(actions),
      mInitialState(initialState),
      mFinalState(finalState) {
  // Starting a machine enters the initial state at once.
  DBG_ASSERT(initialState);
  // Only the set members gain references; initialState and finalState take none of their own here.
  addReferences(mStates);
  addReferences(mEvents);
  addReferences(mConditions);
  addReferences(mActions);
}

ECAMachineType::~ECAMachineType() {
  // Gives back the reference each machine got in ECALibrary::start; the machines themselves are
  // not deleted.
  releaseReferences(mRunningMachines);
  mRunningMachines.clear();
  // The stored targets hold no references, so clearing the map releases nothing.
  mTransitions.clear();
  releaseReferences(mActions);
  releaseReferences(mConditions);
  releaseReferences(mEvents);
  releaseReferences(mStates);
}

void ECAMachineType::addTransition(const ECATransition& transition) {
  // A multimap inserts an equal key after those already there, which keeps the order of
  // addition among the candidates for one (state, event).
  mTransitions.insert({{transition.fromState(), transition.event()},
                       {transition.condition(), transition.action(), transition.toState()}});
}

// Machine.

ECAMachine::ECAMachine(ECAMachineType* type) : mType(type) {
  DBG_ASSERT(type);
  mType->addReference();
}

ECAMachine::~ECAMachine() {
  mType->releaseReference();
}

ECAMachine* ECAMachine::clone() const {
  ECAMachine* clone = new (std::nothrow) ECAMachine(mType);
  DBG_ASSERT(clone);
  return clone;
}

bool ECAMachine::isValid() const {
  // isAlive turns false once the destructor has stored -1 in the count.
  return isAlive() && mType != nullptr;
}

void ECAMachine::handleEvent(ECAEvent* event) {
  // A machine with no current state finds no candidates, since every transition's from state was
  // asserted non-null. equal_range yields candidates in the order they were added.
  auto [candidate, end] = mType->transitions().equal_range({mCurrentState, event});
  for (; candidate != end; ++candidate) {
    const ECATransitionTarget& target = candidate->second;
    if (target.condition->evaluate(*this)) {
      // The exit action runs while the old state is still current, and the entry action runs after
      // enterState, so each action sees the machine in its own state and the entry action sees a
      // time in state of 0.
      mCurrentState->exitAction()->execute(*this);
      target.action->execute(*this);
      enterState(target.toState);
      mCurrentState->entryAction()->execute(*this);
      // Later candidates for the same key are not evaluated, even if their conditions would hold.
      return;
    }
  }
}

void ECAMachine::enterState(ECAState* state) {
  // Only the state clock restarts; mRunningTime keeps counting from the start.
  mCurrentState = state;
  mTimeInState = 0.0;
  mStateDuration = state->duration();
}

// Message.

ECAMessage::ECAMessage(ECAEvent* event) : ECAMessage(event, nullptr, nullptr) {}

ECAMessage::ECAMessage(ECAEvent* event, ECAMachine* machine, ECAMachineType* machineType)
    : mEvent(event), mMachine(machine), mMachineType(machineType) {}

// Message action.

ECAMessageAction::ECAMessageAction(const ECAMessage& message) : mMessage(message) {}

ECAAction* ECAMessageAction::clone() const {
  ECAMessageAction* clone = new (std::nothrow) ECAMessageAction(mMessage);
  DBG_ASSERT(clone);
  return clone;
}

void ECAMessageAction::execute(ECAMachine&) {
  // Queued rather than delivered, so the message is handled in tick's delivery loop after any
  // messages already waiting.
  eca::postMessage(mMessage);
}

// The library's operations.

namespace {
// Compares addresses against the four function-local instances.
bool isSingleton(const ECAObject* object) {
  return object == eca::nullAction() || object == eca::nullProcess() || object == eca::tautology() ||
         object == eca::stateIsExpired();
}

template <typename Object, typename Registry>
void destroyRegistered(Object* object, Registry& registry) {
  // The singletons belong to the runtime, which destroys them at exit; deleting one here would
  // leave every state and type that uses it pointing at freed memory.
  if (isSingleton(object)) return;
  // Erasing an object absent from the registry does nothing, so a module's own condition or action
  // passed here is still deleted.
  registry.erase(object);
  delete object;
}

void deliver(const ECAMessage& message) {
  ECAMachineType* type = message.machineType();
  ECAMachine* machine = message.machine();
  if (type == nullptr && machine == nullptr) {
    // By index: the running list must not move under a handler, but reading it afresh keeps a
    // misbehaving handler from walking freed iterators.
    const std::vector<ECAMachine*>& running = library().runningMachines;
    // For example, with machines A and B started in that order, A handles the event first; a
    // message A posts is queued and does not reach B now.
    for (std::size_t i = 0; i < running.size(); ++i) running[i]->handleEvent(message.event());
  } else if (machine == nullptr) {
    // A snapshot of the type's set, so the loop does not walk the set itself while handlers run.
    // Delivery follows pointer order, not start order.
    const std::vector<ECAMachine*> machines(type->runningMachines().begin(), type->runningMachines().end());
    for (ECAMachine* target : machines) target->handleEvent(message.event());
  } else if (type != nullptr) {
    // Goes to that machine alone; the type is not compared with the machine's own type.
    machine->handleEvent(message.event());
  } else {
    // A machine without a type is the only combination left.
    DBG_ERROR("Unsupported message.");
  }
}
}  // namespace

namespace eca {
ECAEvent* createEvent() {
  ECAEvent* event = new (std::nothrow) ECAEvent;
  DBG_ASSERT(event);
  // The registries record what the destroy functions and the registered accessors see; reference
  // counts stay 0 until something holds the object.
  library().events.insert(event);
  return event;
}

ECAState* createState(ECAAction* entryAction, ECAAction* exitAction, ECAProcess* process, double duration) {
  ECAState* state = new (std::nothrow) ECAState(entryAction, exitAction, process, duration);
  DBG_ASSERT(state);
  library().states.insert(state);
  return state;
}

ECANegation* createNegation(ECACondition* condition) {
  ECANegation* negation = new (std::nothrow) ECANegation(condition);
  DBG_ASSERT(negation);
  library().negations.insert(negation);
  return negation;
}

ECAMessageAction* createMessageAction(const ECAMessage& message) {
  ECAMessageAction* messageAction = new (std::nothrow) ECAMessageAction(message);
  DBG_ASSERT(messageAction);
  library().messageActions.insert(messageAction);
  return messageAction;
}

ECAMachineType* createMachineType(const ECAStateSet& states, const ECAEventSet& events,
                                  const ECAConditionSet& conditions, const ECAActionSet& actions,
                                  ECAState* initialState, ECAState* finalState) {
  ECAMachineType* machineType =
      new (std::nothrow) ECAMachineType(states, events, conditions, actions, initialState, finalState);
  DBG_ASSERT(machineType);
  // The constructor has already referenced every member of the four sets.
  library().machineTypes.insert(machineType);
  return machineType;
}

void destroyEvent(ECAEvent* event) {
  destroyRegistered(event, library().events);
}

void destroyState(ECAState* state) {
  destroyRegistered(state, library().states);
}

void destroyCondition(ECACondition* condition) {
  destroyRegistered(condition, library().negations);
}

void destroyAction(ECAAction* action) {
  destroyRegistered(action, library().messageActions);
}

void destroyMachineType(ECAMachineType* machineType) {
  destroyRegistered(machineType, library().machineTypes);
}

ECAMachine* startMachine(const ECAMachine* prototype) {
  // The prototype is only read through clone, so one prototype can start any number of machines.
  ECAMachine* clone = prototype->clone();
  DBG_ASSERT(clone);
  ECALibrary::start(*clone);
  return clone;
}

void postMessage(const ECAMessage& message) {
  // Stored by value, so the queued copy holds its own references to the event and the targets
  // until delivered.
  library().queue.push_back(message);
}

void tick(double step) {
  LibraryState& state = library();
  std::vector<ECAMachine*>& running = state.runningMachines;

  // Indexed and re-reading the size each step. Messages posted by processes wait for the delivery
  // loop below.
  for (std::size_t i = 0; i < running.size(); ++i) {
    ECAMachine& machine = *running[i];
    machine.currentState()->process()->run(machine);
  }

  // Clocks move only after every process has run, so a process sees the times from before this
  // step.
  for (ECAMachine* machine : running) ECALibrary::advance(*machine, step);

  // Messages posted by handlers join the back and are delivered in this same loop, so the loop
  // ends only once handlers stop posting.
  while (!state.queue.empty()) {
    // A copy, so that the message stays whole whatever the handlers do to the queue.
    const ECAMessage message = state.queue.front();
    deliver(message);
    if (!state.queue.empty()) state.queue.pop_front();
  }

  for (std::size_t i = 0; i < running.size(); ++i) {
    // Checked after delivery, so a transition into the final state made by this tick's messages
    // finishes the machine in this same tick. Nulling instead of erasing keeps the indices valid
    // while finish runs the exit action.
    if (ECALibrary::isFinished(*running[i])) {
      ECALibrary::finish(running[i]);
      running[i] = nullptr;
    }
  }
  // The erase-remove step keeps the surviving machines in start order.
  running.erase(std::remove(running.begin(), running.end(), nullptr), running.end());
}

void clearMessages() {
  library().queue.clear();
}

const std::vector<ECAMachine*>& runningMachines() {
  return library().runningMachines;
}

const std::deque<ECAMessage>& queuedMessages() {
  return library().queue;
}

const ECAEventSet& registeredEvents() {
  return library().events;
}

const ECAStateSet& registeredStates() {
  return library().states;
}

const ECAConditionSet& registeredNegations() {
  return library().negations;
}

const ECAActionSet& registeredMessageActions() {
  return library().messageActions;
}

const std::set<ECAMachineType*>& registeredMachineTypes() {
  return library().machineTypes;
}
}  // namespace eca
