#include "dbg/dbg.h"
#include "graphics/vpxgraphics.h"
#include "vpxgameimp.h"

DBG_SOURCE("vpxgame");

namespace {
constexpr double BULLET_MASS = 0.3;

SPLSphere bulletBody(SPLVector position, SPLVector velocity) {
  return SPLSphere(VPXBullet::RADIUS, BULLET_MASS, SPLShape::SOLID, 0.0, position, velocity, SPLVector(), 0.0,
                   nullptr);
}
}  // namespace

void bulletFrame(std::int32_t colorID, std::int32_t& column, std::int32_t& row) {
  column = (VPXColorIDs::GREEN_ID == colorID || VPXColorIDs::PURPLE_ID == colorID) ? 1 : 0;
  row = (VPXColorIDs::BLUE_ID == colorID || VPXColorIDs::PURPLE_ID == colorID) ? 1 : 0;
}

VPXBullet::VPXBullet(std::int32_t colorID, SPLVector position, SPLVector velocity)
    : VPXObject(VPXObjectIDs::BULLET_ID, VPXSizeIDs::SMALL_ID, colorID, bulletBody(position, velocity)) {
  std::int32_t column = 0;
  std::int32_t row = 0;
  bulletFrame(colorID, column, row);
  EGL* egl = gameEGL();
  mSprite = openSprite(spriteType(BULLET_SPRITE), column, row);
  const float side = static_cast<float>(2.0 * RADIUS);
  mScaling = openScaling(egl, EGLVector{side, side});
  mTranslation = openTranslation(egl, EGLVector{0.0f, 0.0f});
  move();
}

VPXBullet::~VPXBullet() {
  EGL* egl = gameEGL();
  egl->closeTransform(mTranslation);
  egl->closeTransform(mScaling);
  closeSprite(mSprite);
}

void VPXBullet::move() {
  const SPLVector& p = body->position();
  changeTranslation(gameEGL(), mTranslation, EGLVector{static_cast<float>(p.x()), static_cast<float>(p.y())});
}

void VPXBullet::draw() {
  EGL* egl = gameEGL();
  egl->pushTransform(mScaling);
  egl->pushTransform(mTranslation);
  mSprite->draw();
  egl->popTransform();
  egl->popTransform();
}

VPXBullet* createBullet(std::int32_t colorID, SPLVector position, SPLVector velocity) {
  if (!VPXColorIDs::isShotColorID(colorID)) DBG_ERROR("Unknown color ID.");
  VPXBullet* bullet = new VPXBullet(colorID, position, velocity);
  DBG_ASSERT(bullet);
  return bullet;
}
