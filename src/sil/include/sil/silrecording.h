// The recording input back end: reads the desktop's devices as the standard back end does, and
// keeps what each update read in the headless back end's terms, so that a recorder can write it
// down and a replay can hand the same to a headless input library (sil/silheadless.h).
#pragma once

#include <cstdint>

#include "sil/silheadless.h"

// What the last update of a recording input library read: the focus, the motion of that update,
// the buttons, the keys of the key table that were down, and the game controller (the last
// update of an open one; replays feed it back with controllerHere set).
const SILHeadlessDevices& silRecordedDevices();
