// The coloured blobs that gravity draws towards the shield.
#pragma once

#include <cstdint>

#include "entities/vpxobject.h"
#include "spl/spl.h"

class VPXBlob : public VPXSpriteObject {
 public:
  VPXBlob(const VPXFieldServices& services, std::int32_t sizeID, std::int32_t colorID, SPLVector position,
          SPLVector velocity);

  // Wobbles and follows the body.
  void advance(double dt);

  double rotation() const { return mRotation; }
  double phase(int i) const { return mPhases[i]; }
  double speed(int i) const { return mSpeeds[i]; }

 private:
  // The six values a blob draws at birth, in the order they are drawn.
  struct Looks {
    double rotation;
    double phases[2];
    double speeds[2];
    std::int32_t look;
  };
  VPXBlob(const VPXFieldServices& services, std::int32_t sizeID, std::int32_t colorID, SPLVector position,
          SPLVector velocity, const Looks& looks);
  static Looks drawLooks();

  double mRotation;
  double mPhases[2];
  double mSpeeds[2];
};

// A new blob; a size outside 1..3 raises "Unknown size ID.", a colour outside 1..4 "Unknoen color
// ID.".
VPXBlob* createBlob(const VPXFieldServices& services, std::int32_t sizeID, std::int32_t colorID,
                    SPLVector position, SPLVector velocity);
