// Where the game's reads from outside go through the record (game/vpxgamerecord.h). Internal to
// the game module.
#pragma once

#include "egl/egltypes.h"

// GAME_BEGIN, before the game reads anything: a recording takes the random tool's state, a
// playback puts the record's in.
void gameRecordBegin();
// The start of a tick (an UPDATE the game acts on).
void gameRecordTick();
// The menu paused the game.
void gameRecordPause();
// GAME_OVER_DONE: the game's end.
void gameRecordEnd();
// The clock, in seconds (whole microseconds).
double gameReadClock();
// The point the player aims at, as the input answers it.
EGLVector gameReadAim();
// The fire button.
bool gameReadFire();
