// What the things on the field are handed of the game when they are made: the graphics engine
// they draw with, the physics system their bodies live in, and where their events go. The game
// module owns all three and outlives every thing it makes; a thing keeps what it was handed.
#pragma once

#include <cstdint>

#include "egl/egl.h"
#include "spl/spl.h"

struct VPXFieldServices {
  EGL* egl = nullptr;
  SPLSystem* physics = nullptr;
  // Posts a game event (VPXEventIDs) to the running machines.
  void (*postEvent)(std::int32_t eventID) = nullptr;
};
