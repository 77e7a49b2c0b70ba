// The intro: the attract screen shown while nobody plays. The product logo at the top, the
// maker's logo at the bottom, a chain of 50 glowing particles snaking over a dark blue
// background, and the two scroll texts along the bottom. Its machine waits until the coordinator
// posts INTRO_BEGIN, draws new random motion parameters, animates and draws on every
// INTRO_FRAME until INTRO_END, and ends on QUIT.
#pragma once

#include <cstddef>
#include <cstdint>

class ECAMachineType;
class EGLSprite;

inline constexpr std::size_t PARTICLE_COUNT = 50;

// Needs the graphics set-up, the events and the platform's random tool.
void openIntro();
void closeIntro();
bool introIsOpen();
bool particleSystemIsInitialized();
bool vorplexLogoIsInitialized();
bool tarnwickLogoIsInitialized();

// The motion of the particle chain: for k = 0..5 a phase, a per-particle phase offset and a
// per-tick speed. Phases 0 and 1 drive x, 2 and 3 drive y, 4 the width and 5 the height.
struct VPXIntroMotion {
  double phase[6] = {};
  double offset[6] = {};
  double speed[6] = {};
};
const VPXIntroMotion& introMotion();

// Where a particle was put by the last tick of the running intro.
struct VPXParticlePlacement {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
};
VPXParticlePlacement particlePlacement(std::size_t index);
EGLSprite* particleSprite(std::size_t index);

ECAMachineType* introMachineType();
