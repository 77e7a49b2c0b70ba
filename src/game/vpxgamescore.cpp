#include "game/vpxgame.h"

VPXGameScore& gameScore() {
  // Program-wide and never reset by closing the game: the score screens read it after the game.
  static VPXGameScore score;
  return score;
}
