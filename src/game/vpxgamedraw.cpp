// The game's pictures: explosion models, scenery, score, crosshair, laser, gun and clip, the
// lists of explosions and labels, and the order in which a frame is drawn.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "dbg/dbg.h"
#include "graphics/vpxgraphics.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "vpxgameimp.h"

// Builds, updates and releases the graphics objects the game draws, all kept in the game module:
// explosion models for each size and colour, the scenery, score label, crosshair, laser, gun and
// clip transforms. Each build opens objects through gameEGL and its destroy closes them and clears
// the pointers, with checks that assert they are open or closed, so each build runs once before
// drawing and each destroy once after. Per-frame setters rewrite only what moved or changed
// colour, the advance and remove functions age the explosion and label lists, and drawGame puts
// everything on one scene in a fixed order.
DBG_SOURCE("vpxgame");

namespace {
constexpr std::int32_t CROSSHAIR_VERTEX_COUNT = 8;
constexpr float CROSSHAIR_SIZE = 20.0f;
constexpr float SCENERY_SIZE = 2010.0f;
constexpr float GUN_SIZE = 128.0f;
constexpr float SHELL_SIZE = 20.0f;
constexpr float SHELL_SPACING = 20.0f;
constexpr EGLColor LASER_COLOR = 0x80FF0000;
constexpr EGLColor SCORE_COLOR = 0x8080FF80;

// Points per explosion model; any other size ID is reported by DBG_ERROR.
std::int32_t explosionPlotCount(std::int32_t sizeID) {
  switch (sizeID) {
    case VPXSizeIDs::SMALL_ID:
      return 100;
    case VPXSizeIDs::MEDIUM_ID:
      return 200;
    case VPXSizeIDs::LARGE_ID:
      return 300;
    default:
      DBG_ERROR("Unknown size ID.");
  }
}

// x weighted by 1−f (never below 0) plus y weighted by f, rounded: x = 200, y = 0, f = 0.5 gives
// 100.5 → 100.
std::uint32_t mixChannel(std::uint32_t x, std::uint32_t y, double f) {
  return static_cast<std::uint32_t>(x * std::max(1.0 - f, 0.0) + y * f + 0.5);
}

// Alpha, red, green and blue are each mixed on their own.
EGLColor mix(EGLColor x, EGLColor y, double f) {
  return EGLColor(mixChannel(x.alpha(), y.alpha(), f), mixChannel(x.red(), y.red(), f),
                  mixChannel(x.green(), y.green(), f), mixChannel(x.blue(), y.blue(), f));
}

// Fills one empty slot with a point-list model of explosionPlotCount points in the unit disc, each
// coloured between the colour and that colour at half strength. Three random values are drawn per
// point from the shared random tool, so building the models moves its sequence on.
void buildExplosionModel(std::int32_t sizeID, std::int32_t colorID) {
  DBG_ASSERT(VPXSizeIDs::isValidID(sizeID));
  DBG_ASSERT(VPXColorIDs::isValidID(colorID));
  const std::int32_t explosionPlotCount = ::explosionPlotCount(sizeID);
  DBG_ASSERT(0 < explosionPlotCount);
  const std::size_t plotCount = static_cast<std::size_t>(explosionPlotCount);
  DBG_ASSERT(0 < plotCount);
  auto& explosionModelMatrix = gameModule().explosionModelMatrix;
  DBG_ASSERT(0 == explosionModelMatrix[sizeID][colorID]);

  const EGLColor c = VPXColorIDs::color(colorID);
  // Mixing with zero at 0.5 halves every channel, alpha included.
  const EGLColor half = mix(c, 0x00000000, 0.5);
  RNDTool* random = randomTool();
  std::vector<EGLVector> positions;
  std::vector<EGLColor> colors;
  // Uniform in angle and in radius, so the points crowd towards the centre.
  for (std::size_t i = 0; i < plotCount; ++i) {
    const double a = random->uniform(0.0, 2.0 * std::numbers::pi);
    const double r = random->uniform(0.0, 1.0);
    positions.push_back(EGLVector{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    const double f = random->uniform(0.0, 1.0);
    colors.push_back(mix(c, half, f));
  }
  DBG_ASSERT(positions.size() == plotCount);
  DBG_ASSERT(colors.size() == plotCount);

  EGL* egl = gameEGL();
  const std::int32_t n = explosionPlotCount;
  // The vertices are written between beginChange and endChange, then the model is opened over all
  // of them.
  EGLStream* stream = egl->openStream(COLORED_VERTICES, n, 0);
  egl->beginChange(stream);
  stream->setPositions(0, EGLRange{0, n}, positions);
  stream->setColors(0, EGLRange{0, n}, colors);
  egl->endChange(stream);
  explosionModelMatrix[sizeID][colorID] =
      egl->openModel(stream, EGLRange{0, n}, egl->interpretation(POINT_LIST), egl->shading(FLAT_SHADING),
                     egl->blender(ALPHA_BLENDING), egl->nullTexture());
}

// Overwrites every vertex's colour with the one colour.
void setStreamColors(EGLStream* stream, EGLColor color) {
  const std::vector<EGLColor> colors(stream->vertexCount(), color);
  EGL* egl = gameEGL();
  egl->beginChange(stream);
  stream->setColors(0, EGLRange{0, stream->vertexCount()}, colors);
  egl->endChange(stream);
}

template <typename T>
void drawEach(const std::vector<std::unique_ptr<T>>& list) {
  for (const auto& object : list) object->draw();
}
}  // namespace

// True only when every slot from SMALL_ID and RED_ID up to, not including, the MAX IDs holds a
// model.
bool explosionModelsAreInitialized() {
  const VPXGameModule& game = gameModule();
  for (std::int32_t s = VPXSizeIDs::SMALL_ID; s < VPXSizeIDs::MAX_SIZE_ID; ++s) {
    for (std::int32_t c = VPXColorIDs::RED_ID; c < VPXColorIDs::MAX_COLOR_ID; ++c) {
      if (!game.explosionModelMatrix[s][c]) return false;
    }
  }
  return true;
}

void buildExplosionModels() {
  DBG_ASSERT(!explosionModelsAreInitialized());
  for (std::int32_t sizeID = VPXSizeIDs::SMALL_ID; sizeID < VPXSizeIDs::MAX_SIZE_ID; ++sizeID) {
    for (std::int32_t colorID = VPXColorIDs::RED_ID; colorID < VPXColorIDs::MAX_COLOR_ID; ++colorID) {
      buildExplosionModel(sizeID, colorID);
    }
  }
  DBG_ASSERT(explosionModelsAreInitialized());
}

// Each model is closed before the stream it was opened over, then its slot is cleared.
void destroyExplosionModels() {
  DBG_ASSERT(explosionModelsAreInitialized());
  EGL* egl = gameEGL();
  VPXGameModule& game = gameModule();
  for (std::int32_t s = VPXSizeIDs::SMALL_ID; s < VPXSizeIDs::MAX_SIZE_ID; ++s) {
    for (std::int32_t c = VPXColorIDs::RED_ID; c < VPXColorIDs::MAX_COLOR_ID; ++c) {
      EGLModel* model = game.explosionModelMatrix[s][c];
      DBG_ASSERT(model);
      EGLStream* stream = model->stream();
      egl->closeModel(model);
      egl->closeStream(stream);
      game.explosionModelMatrix[s][c] = nullptr;
    }
  }
  DBG_ASSERT(!explosionModelsAreInitialized());
}

// Returns the empty slot's value when the models have not been built.
EGLModel* explosionModel(std::int32_t sizeID, std::int32_t colorID) {
  DBG_ASSERT(VPXSizeIDs::isValidID(sizeID));
  DBG_ASSERT(VPXColorIDs::isValidID(colorID));
  return gameModule().explosionModelMatrix[sizeID][colorID];
}

bool sceneryIsInitialized() {
  const VPXGameModule& game = gameModule();
  return game.scenerySprite && game.sceneryScaling && game.sceneryRotation;
}

// Opens the scenery sprite at SCENERY_SIZE and turns it at once, which draws from the shared
// random tool.
void buildScenery() {
  DBG_ASSERT(!sceneryIsInitialized());
  VPXGameModule& game = gameModule();
  EGL* egl = gameEGL();
  game.scenerySprite = openSprite(spriteType(SCENERY_SPRITE), 0, 0);
  game.sceneryScaling = openScaling(egl, EGLVector{SCENERY_SIZE, SCENERY_SIZE});
  game.sceneryRotation = openRotation(egl, 0.0f);
  rotateScenery();
  DBG_ASSERT(sceneryIsInitialized());
}

// A new angle between 0 and 2π, drawn from the shared random tool.
void rotateScenery() {
  DBG_ASSERT(sceneryIsInitialized());
  const float angle = static_cast<float>(randomTool()->uniform(0.0, 2.0 * std::numbers::pi));
  changeRotation(gameEGL(), gameModule().sceneryRotation, angle);
}

void destroyScenery() {
  DBG_ASSERT(sceneryIsInitialized());
  VPXGameModule& game = gameModule();
  EGL* egl = gameEGL();
  egl->closeTransform(game.sceneryRotation);
  egl->closeTransform(game.sceneryScaling);
  closeSprite(game.scenerySprite);
  game.sceneryRotation = nullptr;
  game.sceneryScaling = nullptr;
  game.scenerySprite = nullptr;
}

void buildScoreLabel() {
  VPXGameModule& game = gameModule();
  EGL* egl = gameEGL();
  // Hangs below its origin at the top edge of the field.
  game.scoreLabel =
      openLabel(egl, font(SMALL_FONT), egl->blender(ALPHA_BLENDING), "0", 0.5f, 1.0f, SCORE_COLOR);
  game.scorePlacement = new VPXPlacement(egl, false, 0.0f, EGLVector{1.0f, 1.0f},
                                         EGLVector{0.0f, static_cast<float>(FIELD_HALF_HEIGHT)});
}

void destroyScoreLabel() {
  VPXGameModule& game = gameModule();
  delete game.scorePlacement;
  game.scorePlacement = nullptr;
  closeLabel(game.scoreLabel);
  game.scoreLabel = nullptr;
}

// setText is called only when the decimal text differs, so an unchanged score leaves the label as
// it is.
void setScoreText(std::int32_t score) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(score));
  VPXGameModule& game = gameModule();
  if (game.scoreLabel->text() != text) game.scoreLabel->setText(text);
}

// Eight vertices as a line list make four arm segments, each from the tip at 1 to 0.25 from the
// centre, leaving the middle open; all start white.
void buildCrosshair() {
  VPXGameModule& game = gameModule();
  EGL* egl = gameEGL();
  const std::vector<EGLVector> positions = {{0.0f, 1.0f},  {0.0f, 0.25f},  {1.0f, 0.0f},  {0.25f, 0.0f},
                                            {0.0f, -1.0f}, {0.0f, -0.25f}, {-1.0f, 0.0f}, {-0.25f, 0.0f}};
  game.crosshairStream = egl->openStream(COLORED_VERTICES, CROSSHAIR_VERTEX_COUNT, 0);
  egl->beginChange(game.crosshairStream);
  game.crosshairStream->setPositions(0, EGLRange{0, CROSSHAIR_VERTEX_COUNT}, positions);
  egl->endChange(game.crosshairStream);
  setStreamColors(game.crosshairStream, 0xFFFFFFFF);
  game.crosshairModel = egl->openModel(game.crosshairStream, EGLRange{0, CROSSHAIR_VERTEX_COUNT},
                                       egl->interpretation(LINE_LIST), egl->shading(FLAT_SHADING),
                                       egl->blender(OPAQUE_BLENDING), egl->nullTexture());
  game.crosshairPlacement =
      new VPXPlacement(egl, true, 0.0f, EGLVector{CROSSHAIR_SIZE, CROSSHAIR_SIZE}, EGLVector{});
}

void destroyCrosshair() {
  VPXGameModule& game = gameModule();
  EGL* egl = gameEGL();
  delete game.crosshairPlacement;
  game.crosshairPlacement = nullptr;
  egl->closeModel(game.crosshairModel);
  egl->closeStream(game.crosshairStream);
  game.crosshairModel = nullptr;
  game.crosshairStream = nullptr;
}

// Reading the first vertex is enough because setStreamColors gives every vertex the same colour.
// An invalid colorID keeps the current colour, and the crosshair moves either way.
void setCrosshair(std::int32_t colorID, EGLVector position) {
  VPXGameModule& game = gameModule();
  if (VPXColorIDs::isValidID(colorID)) {
    std::vector<EGLColor> current;
    game.crosshairStream->colors(EGLRange{0, 1}, current);
    const EGLColor wanted = VPXColorIDs::color(colorID);
    if (current.front() != wanted) setStreamColors(game.crosshairStream, wanted);
  }
  game.crosshairPlacement->setTranslation(position);
}

bool laserIsInitialized() {
  return gameModule().laserStream && gameModule().laserModel;
}

// Two vertices form one segment; its colour is set here and its ends each time setLaser runs.
void buildLaser() {
  DBG_ASSERT(!laserIsInitialized());
  VPXGameModule& game = gameModule();
  EGL* egl = gameEGL();
  game.laserStream = egl->openStream(COLORED_VERTICES, 2, 0);
  setStreamColors(game.laserStream, LASER_COLOR);
  game.laserModel =
      egl->openModel(game.laserStream, EGLRange{0, 2}, egl->interpretation(LINE_LIST),
                     egl->shading(FLAT_SHADING), egl->blender(ALPHA_BLENDING), egl->nullTexture());
  DBG_ASSERT(laserIsInitialized());
}

void destroyLaser() {
  DBG_ASSERT(laserIsInitialized());
  VPXGameModule& game = gameModule();
  EGL* egl = gameEGL();
  egl->closeModel(game.laserModel);
  egl->closeStream(game.laserStream);
  game.laserModel = nullptr;
  game.laserStream = nullptr;
}

// Rewrites both ends of the laser line.
void setLaser(EGLVector from, EGLVector to) {
  VPXGameModule& game = gameModule();
  EGL* egl = gameEGL();
  egl->beginChange(game.laserStream);
  game.laserStream->setPositions(0, EGLRange{0, 2}, std::vector<EGLVector>{from, to});
  egl->endChange(game.laserStream);
}

bool gunIsInitialized() {
  return gameModule().gunSprite && gameModule().gunScaling;
}

void buildGun() {
  DBG_ASSERT(!gunIsInitialized());
  VPXGameModule& game = gameModule();
  game.gunSprite = openSprite(spriteType(GUN_SPRITE), 0, 0);
  game.gunScaling = openScaling(gameEGL(), EGLVector{GUN_SIZE, GUN_SIZE});
  DBG_ASSERT(gunIsInitialized());
}

void destroyGun() {
  DBG_ASSERT(gunIsInitialized());
  VPXGameModule& game = gameModule();
  gameEGL()->closeTransform(game.gunScaling);
  closeSprite(game.gunSprite);
  game.gunScaling = nullptr;
  game.gunSprite = nullptr;
}

// True when all three clip transforms are open.
bool clipInvariant() {
  const VPXGameModule& game = gameModule();
  return game.clipScaling && game.clipTranslation && game.clipRotation;
}

// The scaling sets the shell size, the translation is rewritten for each shell in drawGame, and
// the rotation follows setClipRotation.
void buildClipTransforms() {
  VPXGameModule& game = gameModule();
  EGL* egl = gameEGL();
  game.clipScaling = openScaling(egl, EGLVector{SHELL_SIZE, SHELL_SIZE});
  game.clipTranslation = openTranslation(egl, EGLVector{SHELL_SPACING, 0.0f});
  game.clipRotation = openRotation(egl, 0.0f);
}

void destroyClipTransforms() {
  VPXGameModule& game = gameModule();
  EGL* egl = gameEGL();
  egl->closeTransform(game.clipRotation);
  egl->closeTransform(game.clipTranslation);
  egl->closeTransform(game.clipScaling);
  game.clipRotation = nullptr;
  game.clipTranslation = nullptr;
  game.clipScaling = nullptr;
}

void setClipRotation(float angle) {
  changeRotation(gameEGL(), gameModule().clipRotation, angle);
}

// A centred, still label without growth or spin; startEventID and endEventID go to VPXLabel as
// given.
void showLabel(const std::string& text, EGLColor color, float lifetime, std::int32_t startEventID,
               std::int32_t endEventID) {
  VPXLabel* label = new VPXLabel(fieldServices(), text, color, lifetime, startEventID, endEventID,
                                 EGLVector{0.0f, 0.0f}, 1.0f, 0.0f, EGLVector{0.0f, 0.0f}, 0.0f, 0.0f);
  DBG_ASSERT(label);
  gameModule().labels.emplace_back(label);
}

// Ages each label by dt; removeExpiredLabels then drops those done.
void advanceLabels(double dt) {
  for (const auto& label : gameModule().labels) label->advance(static_cast<float>(dt));
}

void removeExpiredLabels() {
  std::erase_if(gameModule().labels,
                [](const std::unique_ptr<VPXLabel>& label) { return label->isExpired(); });
}

void advanceExplosions(double dt) {
  for (const auto& explosion : gameModule().explosions) explosion->advance(dt);
}

void removeExpiredExplosions() {
  std::erase_if(gameModule().explosions,
                [](const std::unique_ptr<VPXExplosion>& explosion) { return explosion->isExpired(); });
}

// Pops from the back, so labels are destroyed newest first.
void deleteAllLabels() {
  auto& labels = gameModule().labels;
  while (!labels.empty()) labels.pop_back();
}

void deleteAllExplosions() {
  auto& explosions = gameModule().explosions;
  while (!explosions.empty()) explosions.pop_back();
}

// The calls below put scenery, explosions, pills, bullets, blobs, laser, crosshair, shield circle,
// clip shells, gun, labels and score on one scene in that order. Each push has its pop before the
// next part, so every part starts from the same transform stack.
void drawGame() {
  VPXGameModule& game = gameModule();
  EGL* egl = gameEGL();
  egl->beginScene(space());

  egl->pushTransform(game.sceneryScaling);
  egl->pushTransform(game.sceneryRotation);
  game.scenerySprite->draw();
  egl->popTransform();
  egl->popTransform();

  drawEach(game.explosions);
  drawEach(game.pills);
  drawEach(game.bullets);
  drawEach(game.blobs);

  egl->draw(game.laserModel);

  game.crosshairPlacement->push();
  egl->draw(game.crosshairModel);
  game.crosshairPlacement->pop();

  game.shield->circle().draw();

  // The shells line up from the tower along the aim, the next shot outermost.
  egl->pushTransform(game.clipScaling);
  std::int32_t j = 0;
  // Walking the clip backwards with j from 0 puts the last shell at SHELL_SPACING and the first at
  // SHELL_SPACING·size: with three shells, clip[2] at 20, clip[1] at 40 and clip[0] at 60. The one
  // translation is changed before each push.
  for (auto shell = game.clip.rbegin(); shell != game.clip.rend(); ++shell, ++j) {
    changeTranslation(egl, game.clipTranslation, EGLVector{SHELL_SPACING * (1 + j), 0.0f});
    egl->pushTransform(game.clipTranslation);
    egl->pushTransform(game.clipRotation);
    (*shell)->sprite()->draw();
    egl->popTransform();
    egl->popTransform();
  }
  egl->popTransform();

  egl->pushTransform(game.gunScaling);
  game.gunSprite->draw();
  egl->popTransform();

  drawEach(game.labels);

  game.scorePlacement->push();
  game.scoreLabel->draw();
  game.scorePlacement->pop();

  egl->endScene();
}
