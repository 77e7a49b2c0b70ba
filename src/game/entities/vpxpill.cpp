#include "dbg/dbg.h"
#include "graphics/vpxgraphics.h"
#include "vpxgameimp.h"

DBG_SOURCE("vpxgame");

namespace {
constexpr double PILL_MASS = 1.0;
constexpr std::int32_t SHEET_COLUMNS = 8;

SPLSphere pillBody(SPLVector position, SPLVector velocity) {
  return SPLSphere(VPXPill::RADIUS, PILL_MASS, SPLShape::SOLID, 0.0, position, velocity, SPLVector(), 0.0,
                   nullptr);
}
}  // namespace

std::int32_t VPXPill::colorOfEffect(std::int32_t effectID) {
  // Good pills on the sheet's first three rows, harmless ones on the next two, bad ones below.
  const std::int32_t row = (effectID - 1) / SHEET_COLUMNS;
  if (row <= 2) return VPXColorIDs::GREEN_ID;
  if (row <= 4) return VPXColorIDs::YELLOW_ID;
  return VPXColorIDs::RED_ID;
}

VPXPill::VPXPill(std::int32_t effectID, SPLVector position, SPLVector velocity)
    : VPXObject(VPXObjectIDs::PILL_ID, VPXSizeIDs::SMALL_ID, colorOfEffect(effectID),
                pillBody(position, velocity)),
      mEffectID(effectID) {
  EGL* egl = gameEGL();
  mSprite =
      openSprite(spriteType(PILL_SPRITE), (effectID - 1) % SHEET_COLUMNS, (effectID - 1) / SHEET_COLUMNS);
  const float side = static_cast<float>(2.0 * RADIUS);
  mScaling = openScaling(egl, EGLVector{side, side});
  mTranslation = openTranslation(egl, EGLVector{0.0f, 0.0f});
  move();
}

VPXPill::~VPXPill() {
  EGL* egl = gameEGL();
  egl->closeTransform(mTranslation);
  egl->closeTransform(mScaling);
  closeSprite(mSprite);
}

void VPXPill::move() {
  const SPLVector& p = body->position();
  changeTranslation(gameEGL(), mTranslation, EGLVector{static_cast<float>(p.x()), static_cast<float>(p.y())});
}

void VPXPill::draw() {
  EGL* egl = gameEGL();
  egl->pushTransform(mScaling);
  egl->pushTransform(mTranslation);
  mSprite->draw();
  egl->popTransform();
  egl->popTransform();
}

VPXPill* createPill(std::int32_t effectID, SPLVector position, SPLVector velocity) {
  // The sheet has 64 pills; another id would show a frame outside it.
  DBG_ASSERT((VPXPill::MIN_EFFECT_ID <= effectID) && (effectID <= VPXPill::MAX_EFFECT_ID));
  VPXPill* pill = new VPXPill(effectID, position, velocity);
  DBG_ASSERT(pill);
  return pill;
}
