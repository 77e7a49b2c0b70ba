// The pills that drift in on a schedule and take effect when they are shot.
#pragma once

#include <cstdint>

#include "entities/vpxobject.h"
#include "spl/spl.h"

class VPXPill : public VPXSpriteObject {
 public:
  static constexpr double RADIUS = 16.0;
  static constexpr std::int32_t MIN_EFFECT_ID = 1;
  static constexpr std::int32_t MAX_EFFECT_ID = 64;

  VPXPill(const VPXFieldServices& services, std::int32_t effectID, SPLVector position, SPLVector velocity);

  std::int32_t effectID() const { return mEffectID; }

  // The colour of a pill by its place on the 8 x 8 sheet.
  static std::int32_t colorOfEffect(std::int32_t effectID);

 private:
  std::int32_t mEffectID;
};

// A new pill; an effect outside MIN_EFFECT_ID..MAX_EFFECT_ID is an assertion failure.
VPXPill* createPill(const VPXFieldServices& services, std::int32_t effectID, SPLVector position,
                    SPLVector velocity);
