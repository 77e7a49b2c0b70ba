// The game: the play field around the gun tower, its objects, rules and drawing, and the game
// machine that the coordinator wakes with GAME_BEGIN and that reports the end of a game with
// GAME_OVER_DONE (after "Game over" has been shown for its three seconds).
//
// Start-up (after the platform, events, input, graphics set-up and sound set):  openGame();
// Shut-down (before those close):                                               closeGame();
//
// From then on the game only reacts to broadcast events: UPDATE ticks the field, POLL fires and
// reloads, GAME_FRAME draws, MENU_OPENED / MENU_CLOSED pause and resume, QUIT ends the machine.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Builds the physics system, the shield, gravity, clip and drawing objects and starts the game
// machine in its idle state.
void openGame();
// Ends and destroys everything openGame built, in the reverse order.
void closeGame();
// True between a successful openGame and closeGame.
bool gameInvariant();

// The score of the current game (or of the last one, once it is over): reset to 0 when a game
// begins, read by the score screens after GAME_OVER_DONE.
class VPXGameScore {
 public:
  void add(std::int32_t amount) { mValue += amount; }
  void reset() { mValue = 0; }
  std::int32_t value() const { return mValue; }

 private:
  std::int32_t mValue = 0;
};

VPXGameScore& gameScore();

// Where the bodies of the field are (x, y in world units): the blobs, then the bullets, then the
// pills, each in the order the game keeps them. For checks that two runs played alike.
std::vector<std::array<double, 2>> fieldBodyPositions();
