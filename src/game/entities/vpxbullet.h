// The gun's shots, and the frame of the bullet sheet that shows a colour.
#pragma once

#include <cstdint>

#include "entities/vpxobject.h"
#include "spl/spl.h"

class VPXBullet : public VPXSpriteObject {
 public:
  static constexpr double RADIUS = 10.0;

  VPXBullet(const VPXFieldServices& services, std::int32_t colorID, SPLVector position, SPLVector velocity);
};

// A new bullet; a colour outside 1..4 raises "Unknown color ID.".
VPXBullet* createBullet(const VPXFieldServices& services, std::int32_t colorID, SPLVector position,
                        SPLVector velocity);

// The frame of the bullet sheet that shows a colour (bullets and shells look alike).
void bulletFrame(std::int32_t colorID, std::int32_t& column, std::int32_t& row);
