/*
 * A shell is one round of the clip: a sprite with no body, showing the frame bulletFrame gives a
 * bullet of the same colour.
 */
#include "entities/vpxshell.h"

#include "dbg/dbg.h"
#include "graphics/vpxgraphics.h"
#include "entities/vpxbullet.h"
#include "vpxgameids.h"

DBG_SOURCE("vpxgame");

namespace {
std::int32_t checkedShellColor(std::int32_t colorID) {
  if (!VPXColorIDs::isShotColorID(colorID)) DBG_ERROR("Unknown color ID.");
  return colorID;
}
}  // namespace

// The colour check runs in the initializer, before the frame is chosen.
VPXShell::VPXShell(std::int32_t colorID) : mColor(checkedShellColor(colorID)) {
  std::int32_t column = 0;
  std::int32_t row = 0;
  bulletFrame(colorID, column, row);
  mSprite = openSprite(spriteType(BULLET_SPRITE), column, row);
}

VPXShell::~VPXShell() {
  closeSprite(mSprite);
}
