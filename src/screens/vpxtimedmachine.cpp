/*
 * Wraps a state machine with a draw timer and a tick timer, created from their names when the
 * machine is built and destroyed with it. A clone gets new timers under the same names, not the
 * originals.
 */
#include "vpxtimedmachine.h"

#include "console/vpxconsole.h"
#include "dbg/dbg.h"

DBG_SOURCE("vpxtimedmachine");

VPXTimedMachine::VPXTimedMachine(ECAMachineType* type, const char* drawTimerName, const char* tickTimerName)
    : ECAMachine(type),
      mDrawTimerName(drawTimerName),
      mTickTimerName(tickTimerName),
      mDrawTimer(createTimer(drawTimerName)),
      mTickTimer(createTimer(tickTimerName)) {}

VPXTimedMachine::~VPXTimedMachine() {
  destroyTimer(mTickTimer);
  destroyTimer(mDrawTimer);
}

ECAMachine* VPXTimedMachine::clone() const {
  VPXTimedMachine* clone = new VPXTimedMachine(type(), mDrawTimerName, mTickTimerName);
  DBG_ASSERT(clone);
  return clone;
}
