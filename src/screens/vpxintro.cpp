/*
 * Builds the intro's pieces and runs its machine. openIntro creates 50 particle sprites, each with
 * its own scale and translation transforms, plus two logos, the program's scroll texts and a
 * three-state machine (waiting, running, ended); closeIntro takes them down again. On INTRO_BEGIN
 * the randomize action fills fMotion with fresh parameters and gives every particle a new frame.
 * While running, the process places each particle from sines of those phases on every tick, and
 * INTRO_FRAME draws the scene. fMotion is the state shared by the randomizer, the tick process and
 * introMotion().
 */
#include "screens/vpxintro.h"

#include <cmath>
#include <vector>

#include "console/vpxconsole.h"
#include "dbg/dbg.h"
#include "eca/eca.h"
#include "egl/eglsprite.h"
#include "events/vpxevent.h"
#include "graphics/vpxgraphics.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "screens/vpxscroll.h"
#include "vpxangles.h"
#include "vpxtimedmachine.h"

DBG_SOURCE("vpxintro");

namespace {

constexpr EGLColor INTRO_BACKGROUND = 0x00303080;

// The field the chain moves in and the sizes a particle takes.
constexpr double FIELD_LEFT = -800.0, FIELD_WIDTH = 1600.0;
// Each coordinate adds two sines (so from -2 to 2) plus 2 and takes a quarter of the width: x =
// (sin a + sin b + 2) * 0.25 * 1600 - 800 stays within -800..800, and y likewise within -600..600.
constexpr double FIELD_BOTTOM = -600.0, FIELD_HEIGHT = 1200.0;
// A size is (sin + 1) * 0.5 * 50 + 150, so a particle is 150 to 200 units wide or high.
constexpr double SIZE_MIN = 150.0, SIZE_RANGE = 50.0;

// The band the scroll texts run along: the whole width of the space.
constexpr float SCROLL_LEFT = -800.0f, SCROLL_RIGHT = 800.0f;

// The placement is kept so that particlePlacement can report the last tick's values.
struct VPXParticle {
  EGLTransform* scale = nullptr;
  EGLTransform* translation = nullptr;
  EGLSprite* sprite = nullptr;
  VPXParticlePlacement placement;
};

struct VPXLogo {
  EGLTransform* translation = nullptr;
  EGLSprite* sprite = nullptr;
};

// Owns its particles; particleSystemIsInitialized treats an empty vector as not built.
std::vector<VPXParticle*> fParticleVector;
VPXLogo* fVorplexLogo = nullptr;
VPXLogo* fTarnwickLogo = nullptr;
std::vector<VPXScrollText*> fIntroScrollTexts;
VPXIntroMotion fMotion;

ECAAction* fDrawIntroMachine = nullptr;
ECAAction* fRandomizeIntroMachine = nullptr;
ECAProcess* fIntroMachineProcess = nullptr;
ECAState* fWaiting = nullptr;
ECAState* fRunning = nullptr;
ECAState* fEnded = nullptr;
ECAMachineType* fIntroMachineType = nullptr;

EGL* egl() {
  return graphicsEGL();
}

// Every particle shows a frame of its own, drawn column first.
void randomizeFrame(VPXParticle* particle) {
  EGLSpriteType* type = spriteType(PARTICLE_SPRITE);
  std::int32_t column = randomTool()->uniformInteger(0, type->frameColumnCount() - 1);
  std::int32_t row = randomTool()->uniformInteger(0, type->frameRowCount() - 1);
  particle->sprite->setFrame(column, row);
}

void createParticles() {
  DBG_ASSERT(!particleSystemIsInitialized());
  for (std::size_t i = 0; i < PARTICLE_COUNT; ++i) {
    VPXParticle* particle = new VPXParticle;
    DBG_ASSERT(particle);
    // Scale starts at 1 and translation at the origin until the first tick places the particle.
    particle->scale = openScaling(egl(), EGLVector{1.0f, 1.0f});
    particle->translation = openTranslation(egl(), EGLVector{0.0f, 0.0f});
    particle->sprite = openSprite(spriteType(PARTICLE_SPRITE), 0, 0);
    randomizeFrame(particle);
    fParticleVector.push_back(particle);
  }
  DBG_ASSERT(PARTICLE_COUNT == fParticleVector.size());
}

void deleteParticles() {
  DBG_ASSERT(particleSystemIsInitialized());
  for (VPXParticle* particle : fParticleVector) {
    closeSprite(particle->sprite);
    egl()->closeTransform(particle->translation);
    egl()->closeTransform(particle->scale);
    delete particle;
  }
  fParticleVector.clear();
}

// A logo sits at x 0 at the given height and draws its sprite's frame 0, 0.
VPXLogo* createLogo(std::int32_t spriteTypeID, float y) {
  VPXLogo* logo = new VPXLogo;
  logo->translation = openTranslation(egl(), EGLVector{0.0f, y});
  logo->sprite = openSprite(spriteType(spriteTypeID), 0, 0);
  return logo;
}

// Takes the pointer by reference and nulls it, so the matching *LogoIsInitialized check turns
// false.
void deleteLogo(VPXLogo*& logo) {
  closeSprite(logo->sprite);
  egl()->closeTransform(logo->translation);
  delete logo;
  logo = nullptr;
}

void drawLogo(VPXLogo* logo) {
  egl()->pushTransform(logo->translation);
  logo->sprite->draw();
  egl()->popTransform();
}

// The cast relies on the machine being started from a VPXTimedMachine, as openIntro does.
VPXTimedMachine& introMachine(ECAMachine& machine) {
  VPXTimedMachine& intro = static_cast<VPXTimedMachine&>(machine);
  DBG_ASSERT(intro.invariant());
  return intro;
}

class VPXIntroMachineProcess : public ECAProcess {
 public:
  ECAProcess* clone() const override {
    ECAProcess* clone = new VPXIntroMachineProcess;
    DBG_ASSERT(clone);
    return clone;
  }
  void run(ECAMachine& machine) override {
    VPXTimedMachine& intro = introMachine(machine);
    start(intro.tickTimer());
    // Neighbours differ by a fixed phase offset, so the particles form a chain; the offsets add
    // up particle by particle.
    double phase[6];
    // Works on a copy so that the offsets added per particle leave fMotion.phase untouched. With
    // offset[0] = 0.5, particle 0 uses phase[0], particle 1 uses phase[0] + 0.5, and particle 49
    // uses phase[0] + 24.5.
    for (int k = 0; k < 6; ++k) phase[k] = fMotion.phase[k];
    for (VPXParticle* particle : fParticleVector) {
      VPXParticlePlacement& p = particle->placement;
      p.x = (std::sin(phase[1]) + std::sin(phase[0]) + 2.0) * 0.25 * FIELD_WIDTH + FIELD_LEFT;
      p.y = (std::sin(phase[3]) + std::sin(phase[2]) + 2.0) * 0.25 * FIELD_HEIGHT + FIELD_BOTTOM;
      p.width = (std::sin(phase[4]) + 1.0) * 0.5 * SIZE_RANGE + SIZE_MIN;
      p.height = (std::sin(phase[5]) + 1.0) * 0.5 * SIZE_RANGE + SIZE_MIN;
      changeTranslation(egl(), particle->translation,
                        EGLVector{static_cast<float>(p.x), static_cast<float>(p.y)});
      changeScaling(egl(), particle->scale,
                    EGLVector{static_cast<float>(p.width), static_cast<float>(p.height)});
      for (int k = 0; k < 6; ++k) phase[k] += fMotion.offset[k];
    }
    // The base phases move once per tick; at speed 0.01 one full cycle of 2π takes about 628
    // ticks.
    for (int k = 0; k < 6; ++k) fMotion.phase[k] += fMotion.speed[k];
    // Scroll texts advance here, so they move only while the intro runs.
    tickScrollTexts();
    stop(intro.tickTimer());
  }
};

class VPXDrawIntroMachine : public ECAAction {
 public:
  ECAAction* clone() const override {
    ECAAction* clone = new VPXDrawIntroMachine;
    DBG_ASSERT(clone);
    return clone;
  }
  void execute(ECAMachine& machine) override {
    VPXTimedMachine& intro = introMachine(machine);
    start(intro.drawTimer());
    // Draw order is background, particles, product logo, scroll texts, then the maker's logo, so
    // the maker's logo is drawn over the scroll texts.
    egl()->beginScene(space());
    clearScreen(INTRO_BACKGROUND);
    for (VPXParticle* particle : fParticleVector) {
      // Two pushes and two pops leave the transform stack as each particle found it.
      egl()->pushTransform(particle->scale);
      egl()->pushTransform(particle->translation);
      particle->sprite->draw();
      egl()->popTransform();
      egl()->popTransform();
    }
    DBG_ASSERT(vorplexLogoIsInitialized());
    drawLogo(fVorplexLogo);
    drawScrollTexts();
    DBG_ASSERT(tarnwickLogoIsInitialized());
    drawLogo(fTarnwickLogo);
    egl()->endScene();
    stop(intro.drawTimer());
  }
};

// Each parameter is min + uniform(0, max - min), drawn in this order; then a new frame for
// every particle. The same tool state therefore always gives the same formation.
class VPXRandomizeIntroMachine : public ECAAction {
 public:
  ECAAction* clone() const override {
    ECAAction* clone = new VPXRandomizeIntroMachine;
    DBG_ASSERT(clone);
    return clone;
  }
  // Ranges: x and y phases lie in 0..2π, their offsets in 0..π and their speeds in 0.001..0.02;
  // the width and height phases lie in 0..2π, their offsets in 0.1..0.4 and their speeds in
  // 0.01..0.02. Reordering the draws changes the formation a given seed yields.
  void execute(ECAMachine&) override {
    RNDTool* tool = randomTool();
    auto draw = [tool](double min, double max) { return min + tool->uniform(0.0, max - min); };
    for (int pair = 0; pair < 2; ++pair) {  // x, then y
      const int k = 2 * pair;
      fMotion.phase[k] = draw(0.0, TWO_PI);
      fMotion.phase[k + 1] = draw(0.0, TWO_PI);
      fMotion.offset[k] = draw(0.0, PI);
      fMotion.offset[k + 1] = draw(0.0, PI);
      fMotion.speed[k] = draw(0.001, 0.02);
      fMotion.speed[k + 1] = draw(0.001, 0.02);
    }
    for (int k = 4; k < 6; ++k) {  // width, then height
      fMotion.phase[k] = draw(0.0, TWO_PI);
      fMotion.offset[k] = draw(0.1, 0.4);
      fMotion.speed[k] = draw(0.01, 0.02);
    }
    for (VPXParticle* particle : fParticleVector) randomizeFrame(particle);
  }
};

// All three states have null entry and exit actions; only running carries the tick process.
void buildMachineType() {
  fIntroMachineProcess = new VPXIntroMachineProcess;
  DBG_ASSERT(fIntroMachineProcess);
  fDrawIntroMachine = new VPXDrawIntroMachine;
  DBG_ASSERT(fDrawIntroMachine);
  fRandomizeIntroMachine = new VPXRandomizeIntroMachine;
  DBG_ASSERT(fRandomizeIntroMachine);

  fWaiting = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);
  fRunning = eca::createState(eca::nullAction(), eca::nullAction(), fIntroMachineProcess, 0.0);
  fEnded = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);

  ECAEvent* quit = eventForID(VPXEventIDs::QUIT);
  ECAEvent* begin = eventForID(VPXEventIDs::INTRO_BEGIN);
  ECAEvent* end = eventForID(VPXEventIDs::INTRO_END);
  ECAEvent* frame = eventForID(VPXEventIDs::INTRO_FRAME);
  // The lists register every state, event, condition and action the type uses; waiting is the
  // initial state and ended the final one.
  fIntroMachineType = eca::createMachineType(
      {fWaiting, fRunning, fEnded}, {quit, begin, end, frame}, {eca::tautology()},
      {eca::nullAction(), fDrawIntroMachine, fRandomizeIntroMachine}, fWaiting, fEnded);
  ECACondition* always = eca::tautology();
  // Waiting has transitions only on INTRO_BEGIN and QUIT. Entering running always passes through
  // the randomizer, so each intro starts from a new formation.
  fIntroMachineType->addTransition(ECATransition(fWaiting, begin, always, fRandomizeIntroMachine, fRunning));
  fIntroMachineType->addTransition(ECATransition(fWaiting, quit, always, eca::nullAction(), fEnded));
  fIntroMachineType->addTransition(ECATransition(fRunning, end, always, eca::nullAction(), fWaiting));
  fIntroMachineType->addTransition(ECATransition(fRunning, quit, always, eca::nullAction(), fEnded));
  // Each INTRO_FRAME draws and stays in running; INTRO_END returns to waiting, keeping the
  // particles where they are.
  fIntroMachineType->addTransition(ECATransition(fRunning, frame, always, fDrawIntroMachine, fRunning));
}

}  // namespace

// Order matters: the particles, logos and scroll texts must exist before the machine can tick or
// draw them. The logos sit at y 600 and -600, and the scroll texts span -800..800.
void openIntro() {
  DBG_ASSERT(!introIsOpen());
  createParticles();
  DBG_ASSERT(!vorplexLogoIsInitialized());
  fVorplexLogo = createLogo(VORPLEX_LOGO_SPRITE, 600.0f);
  DBG_ASSERT(vorplexLogoIsInitialized());
  DBG_ASSERT(!tarnwickLogoIsInitialized());
  fTarnwickLogo = createLogo(TARNWICK_LOGO_SPRITE, -600.0f);
  DBG_ASSERT(tarnwickLogoIsInitialized());
  for (const VPXScrollTextRecord& record : VPX_SCROLL_TEXT_RECORDS) {
    fIntroScrollTexts.push_back(openScrollText(record.fontID, record.blenderKind, record.backgroundColor,
                                               record.textColor, record.text, record.y, SCROLL_LEFT,
                                               SCROLL_RIGHT, record.speed));
  }
  buildMachineType();
  // The two strings name the draw and tick timers that the actions start and stop.
  VPXTimedMachine* prototype = new VPXTimedMachine(fIntroMachineType, "Draw intro", "Tick intro");
  DBG_ASSERT(prototype);
  eca::startMachine(prototype);
  delete prototype;
}

// The machine type is destroyed before the states and actions it refers to; nulling it makes
// introIsOpen false.
void closeIntro() {
  DBG_ASSERT(introIsOpen());
  eca::destroyMachineType(fIntroMachineType);
  fIntroMachineType = nullptr;
  eca::destroyState(fEnded);
  eca::destroyState(fRunning);
  eca::destroyState(fWaiting);
  delete fIntroMachineProcess;
  delete fRandomizeIntroMachine;
  delete fDrawIntroMachine;
  for (VPXScrollText* scrollText : fIntroScrollTexts) {
    // The scroll texts are also in the shared open set, so only those still open are closed.
    if (scrollTextIsOpen(scrollText)) closeScrollText(scrollText);
  }
  fIntroScrollTexts.clear();
  DBG_ASSERT(tarnwickLogoIsInitialized());
  deleteLogo(fTarnwickLogo);
  DBG_ASSERT(vorplexLogoIsInitialized());
  deleteLogo(fVorplexLogo);
  deleteParticles();
}

// Openness is keyed on the machine type alone.
bool introIsOpen() {
  return fIntroMachineType != nullptr;
}

bool particleSystemIsInitialized() {
  return !fParticleVector.empty();
}

bool vorplexLogoIsInitialized() {
  return fVorplexLogo && fVorplexLogo->translation && fVorplexLogo->sprite;
}

bool tarnwickLogoIsInitialized() {
  return fTarnwickLogo && fTarnwickLogo->translation && fTarnwickLogo->sprite;
}

const VPXIntroMotion& introMotion() {
  return fMotion;
}

// Returns zeros for a particle that no tick has placed yet.
VPXParticlePlacement particlePlacement(std::size_t index) {
  DBG_ASSERT(index < fParticleVector.size());
  return fParticleVector[index]->placement;
}

EGLSprite* particleSprite(std::size_t index) {
  DBG_ASSERT(index < fParticleVector.size());
  return fParticleVector[index]->sprite;
}

ECAMachineType* introMachineType() {
  return fIntroMachineType;
}
