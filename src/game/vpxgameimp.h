// The game module's state and the operations its files share. Internal: tests reach it through
// the library's private include path.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eca/eca.h"
#include "egl/egl.h"
#include "egl/eglsprite.h"
#include "egl/egltext.h"
#include "entities/vpxblob.h"
#include "entities/vpxbullet.h"
#include "entities/vpxexplosion.h"
#include "entities/vpxfieldservices.h"
#include "entities/vpxlabel.h"
#include "entities/vpxobject.h"
#include "entities/vpxpill.h"
#include "entities/vpxshell.h"
#include "entities/vpxshield.h"
#include "spl/spl.h"
#include "vpxgameids.h"

class VPXTimer;

// One row of the pill schedule: which pill appears at which whole seconds of a game.
struct VPXPillScheduleRow {
  std::int32_t effectID;
  bool hasStart;
  bool hasEnd;
  std::int32_t start;
  std::int32_t end;
  std::int32_t period;
};
inline constexpr std::size_t PILL_SCHEDULE_ROW_COUNT = 38;
extern const VPXPillScheduleRow PILL_SCHEDULE[PILL_SCHEDULE_ROW_COUNT];

// Game time: measured frame by frame and smoothed over the last second or so of frames, so one
// slow frame does not make the field jump.
struct VPXGameClock {
  static constexpr std::size_t HISTORY_LENGTH = 60;
  static constexpr double MAX_FRAME = 0.1;

  double lastNow = 0.0;
  std::deque<double> history;
  double dt = 0.0;
  double time = 0.0;

  void reset(double now);
  void update(double now);
};

struct VPXGameTimer {
  double time = 0.0;  // when the pill schedule is next consulted
};

inline constexpr double FIELD_HALF_WIDTH = 800.0;
inline constexpr double FIELD_HALF_HEIGHT = 600.0;
inline constexpr double BULLET_SPEED = 1000.0;
inline constexpr double RELOAD_DELAY = 0.4;
inline constexpr double GRAVITY_STRENGTH = 15.0;
inline constexpr std::size_t CLIP_SIZE = 2;
inline constexpr std::size_t MAX_PILLS = 1000;
inline constexpr std::size_t MAX_BULLETS = 1000;
inline constexpr std::int32_t TRANSITION_COUNT = 48;

// Everything the module owns between openGame and closeGame.
struct VPXGameModule {
  bool isOpen = false;

  SPLSystem* physics = nullptr;
  SPLVortex* gravity = nullptr;
  VPXShield* shield = nullptr;
  std::vector<std::unique_ptr<VPXBlob>> blobs;
  std::vector<std::unique_ptr<VPXBullet>> bullets;
  std::vector<std::unique_ptr<VPXPill>> pills;
  std::deque<std::unique_ptr<VPXShell>> clip;
  VPXGameTimer* gameTimer = nullptr;
  double readyTime = 0.0;
  // The angle of the aim the last tick read; a shot leaves along it.
  double aimAngle = 0.0;

  std::vector<std::unique_ptr<VPXExplosion>> explosions;
  std::vector<std::unique_ptr<VPXLabel>> labels;
  // [size][colour], 1-based; row and column 0 stay empty.
  EGLModel* explosionModelMatrix[4][7] = {};

  EGLSprite* scenerySprite = nullptr;
  EGLTransform* sceneryScaling = nullptr;
  EGLTransform* sceneryRotation = nullptr;

  EGLLabel* scoreLabel = nullptr;
  VPXPlacement* scorePlacement = nullptr;

  EGLStream* crosshairStream = nullptr;
  EGLModel* crosshairModel = nullptr;
  VPXPlacement* crosshairPlacement = nullptr;

  EGLStream* laserStream = nullptr;
  EGLModel* laserModel = nullptr;

  EGLSprite* gunSprite = nullptr;
  EGLTransform* gunScaling = nullptr;

  EGLTransform* clipScaling = nullptr;
  EGLTransform* clipTranslation = nullptr;
  EGLTransform* clipRotation = nullptr;

  VPXGameClock clock;
  bool clockIsOpen = false;
  VPXTimer* tickTimer = nullptr;
  VPXTimer* drawTimer = nullptr;

  ECAEventSet events;
  std::map<std::int32_t, ECACondition*> conditionMap;
  ECAConditionSet conditions;
  std::map<std::int32_t, ECAAction*> actionMap;
  ECAActionSet actions;
  std::map<std::int32_t, ECAState*> stateMap;
  ECAStateSet states;
  std::vector<ECATransition> transitions;
  ECAMachineType* machineType = nullptr;
};

VPXGameModule& gameModule();

// Predicates of the module's parts.
bool physicsIsInitialized();
bool gravityIsInitialized();
bool shieldIsInitialized();
bool pillsInvariant();
bool bulletsInvariant();
bool clipInvariant();
bool explosionModelsAreInitialized();
bool sceneryIsInitialized();
bool laserIsInitialized();
bool gunIsInitialized();

// The engine of the module's graphics, sprites and fonts.
EGL* gameEGL();
void postEvent(std::int32_t eventID);

// Objects and the field. The things on the field are made with the module's services (the
// factories are in their own headers: createBlob, createBullet, createPill).
VPXFieldServices fieldServices();
SPLVector findFreeSpot(double distance, double radius);
void spawnBlobs(double t);
void spawnPills(double t);
void removeDeadPills();
void removeDeadBullets();
void removeFarBullets();
void removeDeadBlobs();
void removeFarBlobs();
void deleteAllBlobs();
void deleteAllBullets();
void deleteAllPills();
double fieldCornerDistance();

// The gun, the shield and gravity.
void buildShield();
void destroyShield();
void buildGravity();
void destroyGravity();
void setGravity();
void aim();
void fire();
void reload();
bool gunIsLoaded();
void resetClip();
void emptyClip();

// Contacts.
void physicsCall(double dt);
void collisionHandler(VPXObject* a, VPXObject* b);
void overlapHandler(VPXObject* a, VPXObject* b);
void splitBlob(VPXBlob* blob, SPLVector direction, double speed);
void splitBlobByMotion(VPXBlob* blob);
void hitBlob(VPXBlob* blob);
void pillEffect(VPXPill* pill);
void explode(VPXObject* object);
bool bounceSoundWanted(const VPXObject* a, const VPXObject* b);
void addPointsLabel(SPLVector position, SPLVector velocity, std::int32_t points);

// Explosions, labels, scenery and drawing.
void buildExplosionModels();
void destroyExplosionModels();
// The cloud an explosion of that size and colour shows.
EGLModel* explosionModel(std::int32_t sizeID, std::int32_t colorID);
void buildScenery();
void destroyScenery();
void rotateScenery();
void buildScoreLabel();
void destroyScoreLabel();
void buildCrosshair();
void destroyCrosshair();
void buildLaser();
void destroyLaser();
void buildGun();
void destroyGun();
void buildClipTransforms();
void destroyClipTransforms();
void setCrosshair(std::int32_t colorID, EGLVector position);
void setLaser(EGLVector from, EGLVector to);
void setClipRotation(float angle);
void setScoreText(std::int32_t score);
void advanceLabels(double dt);
void removeExpiredLabels();
void advanceExplosions(double dt);
void removeExpiredExplosions();
void deleteAllLabels();
void deleteAllExplosions();
void showLabel(const std::string& text, EGLColor color, float lifetime, std::int32_t startEventID,
               std::int32_t endEventID);
void drawGame();

// The machine's work.
void gameTick();
void gameUpkeep();
void resetGame();
