// The game's identifiers: colours, sizes and kinds of objects, with the per-size numbers that the
// rules and the drawing share.
#pragma once

#include <cstdint>

#include "egl/egltypes.h"

struct VPXColorIDs {
  enum : std::int32_t {
    MIN_COLOR_ID = 0,  // exclusive
    RED_ID = 1,
    GREEN_ID = 2,
    BLUE_ID = 3,
    PURPLE_ID = 4,
    YELLOW_ID = 5,
    WHITE_ID = 6,
    MAX_COLOR_ID = 7,  // exclusive
  };

  static bool isValidID(std::int32_t colorID) { return (MIN_COLOR_ID < colorID) && (colorID < MAX_COLOR_ID); }
  // Blobs, bullets and shells come only in the first four.
  static bool isShotColorID(std::int32_t colorID) { return (RED_ID <= colorID) && (colorID <= PURPLE_ID); }
  // The colour of explosions and of the crosshair; the id must be valid.
  static EGLColor color(std::int32_t colorID);
};

struct VPXSizeIDs {
  enum : std::int32_t {
    MIN_SIZE_ID = 0,  // exclusive
    SMALL_ID = 1,
    MEDIUM_ID = 2,
    LARGE_ID = 3,
    MAX_SIZE_ID = 4,  // exclusive
  };

  static bool isValidID(std::int32_t sizeID) { return (MIN_SIZE_ID < sizeID) && (sizeID < MAX_SIZE_ID); }
};

struct VPXObjectIDs {
  enum : std::int32_t {
    MIN_OBJECT_ID = 0,  // exclusive
    SHIELD_ID = 1,
    BLOB_ID = 2,
    BULLET_ID = 3,
    PILL_ID = 4,
    MAX_OBJECT_ID = 5,  // exclusive
  };
};

// A blob's body and worth by its size. Each raises its own text for an unknown size, as the
// callers' reports have always read.
double blobRadius(std::int32_t sizeID);
double blobMass(std::int32_t sizeID);
// How much threat a blob stands for: a split or a vanished small blob lowers the sum by exactly 1.
std::int32_t blobWeight(std::int32_t sizeID);
std::int32_t blobPoints(std::int32_t sizeID);
// What a blob of that size does to the shield when it crashes into it.
float shieldChange(std::int32_t sizeID);

// A random colour of the four that blobs and shells come in.
std::int32_t randomShotColor();
