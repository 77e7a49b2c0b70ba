// What the EGL's logic and every back end (OpenGL, headless) say to each other: device object
// handles, the device's condition, blend factors, display modes and adapters, and one draw call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "egl/egl.h"

using EGLHandle = std::uint32_t;  // a device object; 0 is none

// What a device answers when asked whether it can draw.
enum class EGLDeviceCondition { USABLE, LOST, NOT_RESET };

enum class EGLBlendFactor { ZERO, ONE, SRC_ALPHA, INV_SRC_ALPHA };

// One display adapter as a back end reports it.
struct EGLDisplayMode {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t rate = 0;
  bool operator==(const EGLDisplayMode&) const = default;
};

struct EGLAdapter {
  std::string name;
  EGLDisplayMode desktop;
  std::vector<EGLDisplayMode> modes;
};

// One draw call as the back end receives it.
struct EGLDrawCall {
  std::int32_t primitiveType = 0;  // an EGLInterpretationKind
  bool indexed = false;
  std::int32_t first = 0;        // first vertex, or first index when indexed
  std::int32_t vertexCount = 0;  // the stream's whole vertex count when indexed
  std::int32_t primitiveCount = 0;
  EGLCurrentParts parts;  // what was current when the call was made
  EGLMatrix view;         // the top of the transform stack
  EGLMatrix projection;   // the running scene's space
};
