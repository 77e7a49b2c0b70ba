// The game controller: the whole game, the menu and the name entry with a gamepad. It feeds the
// places the keyboard and the mouse feed, so that no screen knows a controller from them:
//
// - the crosshair (the mouse position): the right stick aims absolutely, its direction times the
//   greatest distance the crosshair takes on the field; the left stick moves it relatively at the
//   menu's sensitivity; both with a dead zone, so a resting stick leaves the crosshair where the
//   mouse or a stick last put it;
// - the left mouse button: the right trigger, and A while neither the menu nor the name entry
//   shows;
// - key events, through the window's handlers as key messages: Start is Escape, and while the menu
//   shows B is Escape, A is Return and the d-pad's up and down are the arrow keys;
// - the name entry, arcade style: the d-pad's up and down change the offered letter (A to Z,
//   space, digits; shown in brackets after the name), right appends it as a typed character, left
//   or B is Backspace, A or Start is Return.
//
// The first controller connected is the player's; a trace line says which was connected or
// removed.
#pragma once

#include <cstdint>

#include "sil/sil.h"

// Needs the input module; reads the menu and the coordinator while they are open.
void openGamepad();
void closeGamepad();
bool gamepadIsOpen();
// The player's controller; null while the module is closed.
SILGameController* gameController();

// The letters the name entry offers: up steps forwards through them, down backwards; both wrap.
inline constexpr char GAMEPAD_LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789";

struct VPXGamepadSettings {
  // Of a stick's full deflection, below which it counts as resting.
  static constexpr float DEAD_ZONE = 0.25f;
  // Of a trigger's full pull, from which it fires.
  static constexpr float TRIGGER_THRESHOLD = 0.3f;
  // The left stick's full deflection moves the crosshair as this many mouse counts a frame do.
  static constexpr float STICK_COUNTS_PER_FRAME = 4.0f;
  // The greatest distance of the crosshair from the centre: the field's corner.
  static constexpr float AIM_DISTANCE = 1000.0f;
  // A d-pad held repeats its press after this many frames, then every REPEAT_INTERVAL frames.
  static constexpr std::int32_t REPEAT_DELAY = 24;
  static constexpr std::int32_t REPEAT_INTERVAL = 6;
};
