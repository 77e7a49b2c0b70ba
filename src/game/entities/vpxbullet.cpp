/*
 * Makes the gun's bullets: small solid spheres, never rotated and scaled to their diameter. Each
 * one's sprite is one frame of a 2 x 2 colour grid on the bullet sheet. bulletFrame picks that
 * frame and is also used by the shells, so a shell and a bullet of one colour show the same frame.
 */
#include "entities/vpxbullet.h"

#include "dbg/dbg.h"
#include "graphics/vpxgraphics.h"
#include "vpxgameids.h"

DBG_SOURCE("vpxgame");

namespace {
constexpr double BULLET_MASS = 0.3;

SPLSphere bulletBody(SPLVector position, SPLVector velocity) {
  return SPLSphere(VPXBullet::RADIUS, BULLET_MASS, SPLShape::SOLID, 0.0, position, velocity, SPLVector(), 0.0,
                   nullptr);
}
}  // namespace

void bulletFrame(std::int32_t colorID, std::int32_t& column, std::int32_t& row) {
  // Green and purple take column 1, and blue and purple take row 1; any other colour id falls to
  // (0, 0).
  column = (VPXColorIDs::GREEN_ID == colorID || VPXColorIDs::PURPLE_ID == colorID) ? 1 : 0;
  row = (VPXColorIDs::BLUE_ID == colorID || VPXColorIDs::PURPLE_ID == colorID) ? 1 : 0;
}

namespace {
EGLSprite* bulletSprite(std::int32_t colorID) {
  std::int32_t column = 0;
  std::int32_t row = 0;
  bulletFrame(colorID, column, row);
  return openSprite(spriteType(BULLET_SPRITE), column, row);
}
}  // namespace

VPXBullet::VPXBullet(const VPXFieldServices& services, std::int32_t colorID, SPLVector position,
                     SPLVector velocity)
    : VPXSpriteObject(services, VPXObjectIDs::BULLET_ID, VPXSizeIDs::SMALL_ID, colorID,
                      bulletBody(position, velocity), bulletSprite(colorID), false, 0.0f,
                      EGLVector{static_cast<float>(2.0 * RADIUS), static_cast<float>(2.0 * RADIUS)}) {}

VPXBullet* createBullet(const VPXFieldServices& services, std::int32_t colorID, SPLVector position,
                        SPLVector velocity) {
  if (!VPXColorIDs::isShotColorID(colorID)) DBG_ERROR("Unknown color ID.");
  VPXBullet* bullet = new VPXBullet(services, colorID, position, velocity);
  DBG_ASSERT(bullet);
  return bullet;
}
