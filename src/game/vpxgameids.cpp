/*
 * Maps the game's colour and size ids to fixed values: an explosion or crosshair colour per colour
 * id, and a blob's radius, mass, weight, points and shield change per size id, plus a random pick
 * among the four shot colours. Each lookup is a switch whose default raises a debug error, so
 * callers pass ids that isValidID or isShotColorID accept.
 */
#include "vpxgameids.h"

#include "dbg/dbg.h"
#include "platform/platform.h"
#include "rnd/rnd.h"

DBG_SOURCE("vpxgame");

EGLColor VPXColorIDs::color(std::int32_t colorID) {
  switch (colorID) {
    case RED_ID:
      return 0xFFFE015A;
    case GREEN_ID:
      return 0xFF90FF00;
    case BLUE_ID:
      return 0xFF008AFF;
    case PURPLE_ID:
      return 0xFFD200FF;
    case YELLOW_ID:
      return 0xFFFFFF80;
    case WHITE_ID:
      return 0xFFFFFFFF;
    default:
      DBG_ERROR("Unknown color ID.");
  }
}

double blobRadius(std::int32_t sizeID) {
  switch (sizeID) {
    case VPXSizeIDs::SMALL_ID:
      return 20.0;
    case VPXSizeIDs::MEDIUM_ID:
      return 40.0;
    case VPXSizeIDs::LARGE_ID:
      return 80.0;
    default:
      DBG_ERROR("Unknown size ID.");
  }
}

double blobMass(std::int32_t sizeID) {
  switch (sizeID) {
    case VPXSizeIDs::SMALL_ID:
      return 4.0;
    case VPXSizeIDs::MEDIUM_ID:
      return 5.0;
    case VPXSizeIDs::LARGE_ID:
      return 6.0;
    default:
      DBG_ERROR("Unknown size ID.");
  }
}

// If a split leaves two blobs of the next size down, each weight is twice the next one plus one (3
// = 2·1 + 1, 7 = 2·3 + 1), which is what lets a split lower the total by exactly 1.
std::int32_t blobWeight(std::int32_t sizeID) {
  switch (sizeID) {
    case VPXSizeIDs::SMALL_ID:
      return 1;
    case VPXSizeIDs::MEDIUM_ID:
      return 3;
    case VPXSizeIDs::LARGE_ID:
      return 7;
    default:
      // Lower case: the text the spawning has always reported.
      DBG_ERROR("unknown size ID.");
  }
}

std::int32_t blobPoints(std::int32_t sizeID) {
  switch (sizeID) {
    case VPXSizeIDs::SMALL_ID:
      return 100;
    case VPXSizeIDs::MEDIUM_ID:
      return 500;
    case VPXSizeIDs::LARGE_ID:
      return 1000;
    default:
      DBG_ERROR("Unknown size ID.");
  }
}

float shieldChange(std::int32_t sizeID) {
  switch (sizeID) {
    case VPXSizeIDs::SMALL_ID:
      return -20.0f;
    case VPXSizeIDs::MEDIUM_ID:
      return -40.0f;
    case VPXSizeIDs::LARGE_ID:
      return -60.0f;
    default:
      DBG_ERROR("Unknown size ID.");
  }
}

std::int32_t randomShotColor() {
  // The cases 0 to 3 map in order onto RED_ID to PURPLE_ID, the range isShotColorID accepts.
  switch (randomTool()->uniformInteger(0, 3)) {
    case 0:
      return VPXColorIDs::RED_ID;
    case 1:
      return VPXColorIDs::GREEN_ID;
    case 2:
      return VPXColorIDs::BLUE_ID;
    case 3:
      return VPXColorIDs::PURPLE_ID;
    default:
      DBG_ERROR("Unknown choice.");
  }
}
