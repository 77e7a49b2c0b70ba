/*
 * Makes the pills: small, solid, unrotated spheres. A pill's effect id picks both its frame on the
 * 8 x 8 pill sheet and its colour, which follows from that frame's row.
 */
#include "entities/vpxpill.h"

#include "dbg/dbg.h"
#include "graphics/vpxgraphics.h"
#include "vpxgameids.h"

DBG_SOURCE("vpxgame");

namespace {
constexpr double PILL_MASS = 1.0;
constexpr std::int32_t SHEET_COLUMNS = 8;

SPLSphere pillBody(SPLVector position, SPLVector velocity) {
  // Every pill has the same mass and radius, whatever its effect.
  return SPLSphere(VPXPill::RADIUS, PILL_MASS, SPLShape::SOLID, 0.0, position, velocity, SPLVector(), 0.0,
                   nullptr);
}
}  // namespace

std::int32_t VPXPill::colorOfEffect(std::int32_t effectID) {
  // Good pills on the sheet's first three rows, harmless ones on the next two, bad ones below.
  const std::int32_t row = (effectID - 1) / SHEET_COLUMNS;
  // Ids 1 to 24 are green, 25 to 40 are yellow, and 41 to 64 are red.
  if (row <= 2) return VPXColorIDs::GREEN_ID;
  if (row <= 4) return VPXColorIDs::YELLOW_ID;
  return VPXColorIDs::RED_ID;
}

VPXPill::VPXPill(const VPXFieldServices& services, std::int32_t effectID, SPLVector position,
                 SPLVector velocity)
    : VPXSpriteObject(
          services, VPXObjectIDs::PILL_ID, VPXSizeIDs::SMALL_ID, colorOfEffect(effectID),
          pillBody(position, velocity),
          openSprite(spriteType(PILL_SPRITE), (effectID - 1) % SHEET_COLUMNS, (effectID - 1) / SHEET_COLUMNS),
          false, 0.0f, EGLVector{static_cast<float>(2.0 * RADIUS), static_cast<float>(2.0 * RADIUS)}),
      mEffectID(effectID) {}

VPXPill* createPill(const VPXFieldServices& services, std::int32_t effectID, SPLVector position,
                    SPLVector velocity) {
  // The sheet has 64 pills; another id would show a frame outside it.
  DBG_ASSERT((VPXPill::MIN_EFFECT_ID <= effectID) && (effectID <= VPXPill::MAX_EFFECT_ID));
  VPXPill* pill = new VPXPill(services, effectID, position, velocity);
  DBG_ASSERT(pill);
  return pill;
}
