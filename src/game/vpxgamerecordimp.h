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
// The point the player aims at in this tick, held inside a field of half size `halfField`: the
// cursor, which the input holds there, or a playback's aim. A recording keeps it. Once per tick.
EGLVector gameReadAim(EGLVector halfField);
// The fire button.
bool gameReadFire();
