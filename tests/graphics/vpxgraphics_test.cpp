// The game's graphics set-up on the headless back end, with the pictures the build generated.
#include "graphics/vpxgraphics.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "egc/egc.h"
#include "platform/datafiles.h"
#include "support/headlessfixture.h"

namespace {

// Adds a teardown that closes whatever graphics a test left open, so each test starts from a
// closed state on the headless back end.
class GraphicsTest : public HeadlessTest {
 protected:
  void TearDown() override {
    // A test may end after closeGraphics or before openGraphics, so the space check keeps teardown
    // from tripping closeGraphics's own spaceIsOpen assertion; a test that ends with the device
    // lost has it reopened first, so closeGraphics runs on an open device.
    if (spaceIsOpen()) {
      if (!deviceIsOpen()) reopenDevice();
      closeGraphics();
    }
    HeadlessTest::TearDown();
  }

  // Draws one frame of every sprite type and a label of each font.
  void drawEverything() {
    // With no labels this records 10 draws, one per sprite type; with the two labels of the
    // lost-device test it records 12.
    egl->beginScene(space());
    clearScreen(0xFF000000);
    // The range stops before MAX_SPRITE_TYPE_ID, covering the ten types of the expected table
    // below.
    for (std::int32_t id = BLOB_SPRITE; id < MAX_SPRITE_TYPE_ID; ++id) spriteType(id)->draw(0, 0);
    for (EGLLabel* label : labels) label->draw();
    egl->endScene();
  }

  // Labels the test opened itself; drawEverything draws them, and the test must close them before
  // it ends.
  std::vector<EGLLabel*> labels;
};

TEST_F(GraphicsTest, OpensTheMediumModeAndEverythingFromTheTables) {
  // With no window given, only a screen mode can be chosen, and the medium one is expected.
  openGraphics(egl, nullptr);
  EXPECT_EQ(egl->state(), EGL::OPEN);
  EXPECT_EQ(currentDevice()->width(), 800);
  EXPECT_EQ(currentDevice()->height(), 600);
  EXPECT_EQ(currentDevice()->target(), SCREEN_TARGET);
  EXPECT_EQ(currentDeviceID(), VPXDevices::MEDIUM_RESOLUTION_ID);
  EXPECT_TRUE(texturesAreOpen());
  EXPECT_TRUE(spriteTypesAreOpen());
  EXPECT_TRUE(fontsAreOpen());
  ASSERT_TRUE(spaceIsOpen());
  // Eleven textures: one for each of the ten sprite files, plus font.egl, which both fonts share.
  EXPECT_EQ(egl->textures().size(), 11u);
  // Opened on an open device, every texture is on the device at once.
  EXPECT_EQ(recording->count(EGLCall::UPLOAD_TEXTURE), 11u);
  for (EGLTexture* texture : egl->textures()) {
    EXPECT_TRUE(isValidTextureSize(texture->image().columnCount(), texture->image().rowCount()));
  }

  // The sprite types the screens are drawn with, written out here rather than read back from
  // the set-up's own table, so that a wrong row there shows.
  struct Expected {
    std::int32_t id;
    std::int32_t blending;
    const char* file;  // of the texture it is cut from
    std::int32_t columns, rows;
    float width, height, hotSpotX, hotSpotY;
  };
  const Expected expected[] = {
      {BLOB_SPRITE, ALPHA_BLENDING, "blobs.egl", 4, 4, 1.0f, 1.0f, 0.5f, 0.5f},
      {PILL_SPRITE, ALPHA_BLENDING, "pills.egl", 8, 8, 1.0f, 1.0f, 0.5f, 0.5f},
      {BULLET_SPRITE, ALPHA_BLENDING, "bullets.egl", 2, 2, 1.0f, 1.0f, 0.5f, 0.5f},
      {GUN_SPRITE, ALPHA_BLENDING, "gun.egl", 1, 1, 1.0f, 1.0f, 0.5f, 0.5f},
      {VORPLEX_LOGO_SPRITE, ADDITIVE_BLENDING, "vorplex.egl", 1, 1, 1200.0f, 600.0f, 0.5f, 1.0f},
      {TARNWICK_LOGO_SPRITE, ALPHA_BLENDING, "tarnwick.egl", 1, 1, 512.0f, 512.0f, 0.5f, 0.0f},
      {PARTICLE_SPRITE, ADDITIVE_BLENDING, "particles.egl", 4, 4, 2.0f, 2.0f, 0.5f, 0.5f},
      {STAR_SPRITE, ALPHA_BLENDING, "stars.egl", 4, 4, 1.0f, 1.0f, 0.5f, 0.5f},
      {PLATE_SPRITE, ALPHA_BLENDING, "plate.egl", 1, 1, 1.0f, 1.0f, 0.5f, 0.5f},
      {SCENERY_SPRITE, OPAQUE_BLENDING, "scenery.egl", 1, 1, 1.0f, 1.0f, 0.5f, 0.5f},
  };
  // A sprite type shows the picture of its file when its texture holds that file's texels.
  const auto showsFile = [](const EGLTexture* texture, const char* file) {
    // Loads the file afresh from the data files, so the comparison is against the picture on disk,
    // not against anything the set-up holds.
    EGLImage picture;
    loadImage(egcFindDataFile(file), picture);
    return texture->image().texels() == picture.texels();
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.id);
    const EGLSpriteType* type = spriteType(e.id);
    EXPECT_EQ(type->blender()->kind(), e.blending);
    EXPECT_TRUE(showsFile(type->texture(), e.file)) << e.file;
    EXPECT_EQ(type->frameColumnCount(), e.columns);
    EXPECT_EQ(type->frameRowCount(), e.rows);
    EXPECT_FLOAT_EQ(type->width(), e.width);
    EXPECT_FLOAT_EQ(type->height(), e.height);
    EXPECT_FLOAT_EQ(type->hotSpotX(), e.hotSpotX);
    EXPECT_FLOAT_EQ(type->hotSpotY(), e.hotSpotY);
  }
  EXPECT_TRUE(showsFile(font(SMALL_FONT)->texture(), "font.egl"));
  EXPECT_EQ(font(SMALL_FONT)->texture(), font(LARGE_FONT)->texture());
  EXPECT_FLOAT_EQ(font(LARGE_FONT)->frameHeight(), 64.0f);
  EXPECT_FLOAT_EQ(font(SMALL_FONT)->glyphSpaceX(), 4.0f);
  // The generated sheet spaces words and measures letters by their ink.
  EXPECT_GT(font(SMALL_FONT)->glyph(' ').width, 6.0f);
  EXPECT_LT(font(SMALL_FONT)->glyph('i').width, font(SMALL_FONT)->glyph('W').width);
  // The space spans twice the mode's size, centred on the origin: 800 x 600 gives -800 to 800 and
  // -600 to 600.
  EXPECT_FLOAT_EQ(space()->left(), -800.0f);
  EXPECT_FLOAT_EQ(space()->right(), 800.0f);
  EXPECT_FLOAT_EQ(space()->bottom(), -600.0f);
  EXPECT_FLOAT_EQ(space()->top(), 600.0f);

  // Ids 0 and MAX_SPRITE_TYPE_ID both fall outside the table, so the lookup's own assertion is
  // what fails.
  EXPECT_STREQ(caughtException([&] { spriteType(0); }).description(),
               "\"Known sprite type ID.\" && (fSpriteTypes.end() != found)");
  EXPECT_STREQ(caughtException([&] { spriteType(MAX_SPRITE_TYPE_ID); }).description(),
               "\"Known sprite type ID.\" && (fSpriteTypes.end() != found)");
  EXPECT_STREQ(caughtException([&] { font(3); }).description(),
               "\"Known font ID.\" && (fFonts.end() != found)");
  // A second open is refused while the device from the first is still open.
  EXPECT_STREQ(caughtException([&] { openGraphics(egl, nullptr); }).description(), "!deviceIsOpen()");

  // After this every list on egl is empty, and a second close fails on spaceIsOpen.
  closeGraphics();
  EXPECT_EQ(egl->state(), EGL::CLOSED);
  EXPECT_TRUE(egl->textures().empty());
  EXPECT_TRUE(egl->streams().empty());
  EXPECT_TRUE(egl->models().empty());
  EXPECT_TRUE(egl->spaces().empty());
  EXPECT_FALSE(deviceIsOpen() || texturesAreOpen() || spriteTypesAreOpen() || fontsAreOpen() ||
               spaceIsOpen());
  EXPECT_EQ(space(), nullptr);
  EXPECT_STREQ(caughtException([&] { closeGraphics(); }).description(), "spaceIsOpen()");
}

TEST_F(GraphicsTest, AfterALostDeviceTheSameSpriteTypesAndFontsDrawAgain) {
  openGraphics(egl, nullptr);
  labels.push_back(openLabel(egl, font(SMALL_FONT), egl->blender(ALPHA_BLENDING), "Score", 0, 0, 0xFFFFFFFF));
  labels.push_back(
      openLabel(egl, font(LARGE_FONT), egl->blender(ALPHA_BLENDING), "Game over", 0.5f, 0.5f, 0xFFFFFFFF));
  const EGLSpriteType* blobs = spriteType(BLOB_SPRITE);
  const EGLFont* small = font(SMALL_FONT);
  drawEverything();
  const std::size_t drawsBefore = recording->draws.size();
  // Ten sprite types plus two labels give 12 draws.
  EXPECT_EQ(drawsBefore, 12u);

  // Losing the device leaves the sprite types, fonts and space alive; only the device and egl's
  // open state go.
  closeDevice();
  EXPECT_FALSE(deviceIsOpen());
  EXPECT_TRUE(spriteTypesAreOpen() && fontsAreOpen() && spaceIsOpen());
  EXPECT_EQ(egl->state(), EGL::CLOSED);
  EXPECT_STREQ(caughtException([&] { currentDevice(); }).description(), "deviceIsOpen()");
  EXPECT_STREQ(caughtException([&] { closeDevice(); }).description(), "deviceIsOpen()");
  // Cleared so the upload counts below show only what the reopen sent.
  recording->clear();

  reopenDevice();
  EXPECT_TRUE(deviceIsOpen());
  EXPECT_EQ(currentDevice()->width(), 800);
  EXPECT_STREQ(caughtException([&] { reopenDevice(); }).description(), "!deviceIsOpen()");
  // Every texture and stream went to the new device: 10 sprite types and 2 labels.
  EXPECT_EQ(recording->count(EGLCall::UPLOAD_TEXTURE), 11u);
  EXPECT_EQ(recording->count(EGLCall::UPLOAD_VERTEX_BUFFER), 12u);
  // The same objects come back rather than new ones, so pointers the game holds stay valid across
  // a lost device.
  EXPECT_EQ(spriteType(BLOB_SPRITE), blobs);
  EXPECT_EQ(font(SMALL_FONT), small);
  drawEverything();
  // The rebuilt device draws exactly as many calls as before it was lost.
  EXPECT_EQ(recording->draws.size(), drawsBefore);
  for (EGLLabel* label : labels) closeLabel(label);
}

TEST_F(GraphicsTest, ChangingTheModeKeepsEverythingAndRefusesUnknownModes) {
  openGraphics(egl, nullptr);
  changeDevice(VPXDevices::HIGH_RESOLUTION_ID);
  EXPECT_EQ(currentDevice()->width(), 1024);
  EXPECT_EQ(currentDeviceID(), VPXDevices::HIGH_RESOLUTION_ID);
  changeDevice(VPXDevices::LOW_RESOLUTION_ID);
  EXPECT_EQ(currentDevice()->width(), 640);
  // A lost device comes back in the mode last chosen.
  closeDevice();
  reopenDevice();
  EXPECT_EQ(currentDevice()->width(), 640);
  drawEverything();
  // No labels here, so only the ten sprite types draw.
  EXPECT_EQ(recording->draws.size(), 10u);

  EXPECT_STREQ(caughtException([&] { changeDevice(VPXDevices::MAX_DEVICE_ID); }).description(),
               "(VPXDevices::MIN_DEVICE_ID < deviceID) && (deviceID < VPXDevices::MAX_DEVICE_ID)");
  // The refused change still leaves the device closed; TearDown reopens it before closing the
  // graphics.
  EXPECT_FALSE(deviceIsOpen()) << "the old mode was closed before the new one was looked for";
}

TEST_F(GraphicsTest, NoFullScreenModeLargeEnoughStopsStartUp) {
  // A single adapter whose only mode is 640 x 480, so the medium mode's 800-pixel minimum is met
  // by no description.
  setHeadlessAdapters({EGLAdapter{"small", {640, 480, 60}, {{640, 480, 60}}}});
  // egl is reopened so the new adapter list is the one it reports.
  closeEGL(egl);
  egl = openEGL(HEADLESS_IMPLEMENTATION, nullptr);
  recording = headlessRecording(egl);
  EXPECT_STREQ(caughtException([&] { openGraphics(egl, nullptr); }).description(), "someDevicesHaveOkWidth");
  // Start-up stops at the device choice, before any texture is made.
  EXPECT_FALSE(texturesAreOpen());
}

// The window is put back at the top left at 800 x 600 before every windowed open.
class RecordingWindow : public EGCWindow {
 public:
  // Starts away from the top left and smaller than 800 x 600, so any rectangle the set-up sets
  // shows.
  RecordingWindow() : EGCWindow(nullptr, "Vorplex graphics test", 0, EGCRectangle{10, 10, 320, 200}) {}
  // Records each rectangle before passing it on, so the test can count the resizes.
  void setRectangle(EGCRectangle rectangle) override {
    rectangles.push_back(rectangle);
    EGCWindow::setRectangle(rectangle);
  }
  std::vector<EGCRectangle> rectangles;
};

TEST_F(GraphicsTest, TheWindowedModeResizesTheWindowFirst) {
  // The offscreen video driver lets a real window exist without a display.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    RecordingWindow window;
    openGraphics(egl, &window);
    // The first open picks the full-screen medium mode, which leaves the window alone.
    EXPECT_TRUE(window.rectangles.empty()) << "full screen needs no window rectangle";
    changeDevice(VPXDevices::WINDOW_DEVICE_ID);
    EXPECT_EQ(currentDevice()->target(), WINDOW_TARGET);
    EXPECT_EQ(currentDevice()->format(), RGB_FORMAT);
    closeDevice();
    reopenDevice();
    // Two entries: one from changing to the window, one from reopening after the loss.
    EXPECT_EQ(window.rectangles, (std::vector<EGCRectangle>{{0, 0, 800, 600}, {0, 0, 800, 600}}));
    EXPECT_EQ(window.rectangle(), (EGCRectangle{0, 0, 800, 600}));
    closeGraphics();
  }
  // SDL stays up until the process ends: quitting unloads the offscreen driver's OpenGL
  // libraries, and the leak checker could then no longer tell their own allocations from ours.
}

TEST_F(GraphicsTest, TheWindowedModeNeedsTheWindow) {
  openGraphics(egl, nullptr);
  // The windowed mode asserts on the window given to openGraphics, here none.
  EXPECT_STREQ(caughtException([&] { changeDevice(VPXDevices::WINDOW_DEVICE_ID); }).description(), "fWindow");
}

}  // namespace
