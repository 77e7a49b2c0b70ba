// A screen's machine that times its own drawing and ticking, for the developer overlay's graphs.
// Internal to the screens.
#pragma once

#include "eca/eca.h"

class VPXTimer;

class VPXTimedMachine : public ECAMachine {
 public:
  // The names are the graphs' labels; they must outlive the machine (string literals).
  VPXTimedMachine(ECAMachineType* type, const char* drawTimerName, const char* tickTimerName);
  ~VPXTimedMachine() override;

  // A fresh machine of the same type with timers of the same names.
  ECAMachine* clone() const override;
  bool invariant() const { return mDrawTimer && mTickTimer; }
  VPXTimer* drawTimer() const { return mDrawTimer; }
  VPXTimer* tickTimer() const { return mTickTimer; }

 private:
  const char* mDrawTimerName;
  const char* mTickTimerName;
  VPXTimer* mDrawTimer;
  VPXTimer* mTickTimer;
};
