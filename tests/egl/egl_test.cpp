// The graphics library's logic, run on the headless back end.
#include "egl/egl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "egl/eglboot.h"
#include "egl/eglheadless.h"
#include "support/caughtexception.h"

namespace {

// Fixture giving each test a fresh headless EGL whose recording logs every device call, so tests
// can check both the library's state and the exact calls it issued.
struct Headless : ::testing::Test {
  EGL* egl = nullptr;
  EGLHeadlessRecording* recording = nullptr;

  // The headless EGL starts closed, so tests that need a device call openWindowed or open a
  // description themselves.
  void SetUp() override { start(); }
  void TearDown() override { stop(); }

  // Also used by tests that swap the adapter list: they call stop, set new adapters, then call
  // start again, so the new list is read when the EGL is made.
  void start() {
    egl = openEGL(HEADLESS_IMPLEMENTATION, nullptr);
    recording = headlessRecording(egl);
    // Every test reads the recording, so a missing one stops the setup here rather than failing
    // later on a null pointer.
    ASSERT_NE(recording, nullptr);
  }

  // Works from any state a test leaves behind, and does nothing if the EGL was already destroyed.
  void stop() {
    if (!egl) return;
    // Queued conditions are cleared first so the state queries below read the device as usable and
    // do not consume leftover LOST or NOT_RESET entries. Nested scenes are then unwound one
    // endScene at a time, because close is refused while drawing.
    recording->conditions.clear();
    while (EGL::DRAWING == egl->state()) egl->endScene();
    // closeEGL is refused unless the state is CLOSED, so an open device is closed first.
    if (EGL::CLOSED != egl->state()) egl->close();
    closeEGL(egl);
    egl = nullptr;
    // The adapter list outlives the EGL, so it is put back to the defaults for the next test.
    setHeadlessAdapters(defaultHeadlessAdapters());
  }

  // Linear search over the open descriptions for the first one that matches target, width and
  // back-buffer format. If none matches, it records a non-fatal failure and returns null.
  EGLDevice* description(std::int32_t target, std::int32_t width, std::int32_t format = RGB_FORMAT) {
    for (std::int32_t i = 0; i < egl->deviceCount(); ++i) {
      EGLDevice* d = egl->device(i);
      if ((d->target() == target) && (d->width() == width) && (d->format() == format)) return d;
    }
    ADD_FAILURE() << "no such description";
    return nullptr;
  }

  // The default desktop mode is 1024 wide, so this opens the windowed description in the default
  // RGB format.
  void openWindowed() { egl->open(description(WINDOW_TARGET, 1024)); }

  // Builds a model over a fresh, unindexed coloured stream that covers all of its vertices. It
  // uses flat shading and the null texture, so only the vertex count, primitive type and blender
  // vary between callers.
  EGLModel* colouredModel(std::int32_t vertices, std::int32_t interpretation = TRIANGLE_STRIP,
                          std::int32_t blender = OPAQUE_BLENDING) {
    EGLStream* stream = egl->openStream(COLORED_VERTICES, vertices, 0);
    return egl->openModel(stream, EGLRange{0, vertices}, egl->interpretation(interpretation),
                          egl->shading(FLAT_SHADING), egl->blender(blender), egl->nullTexture());
  }

  // Walks the log from its end, so it returns the most recent call of that kind. It returns null
  // if no such call was recorded.
  const EGLRecordedCall* last(EGLCall call) const {
    for (auto entry = recording->calls.rbegin(); entry != recording->calls.rend(); ++entry) {
      if (entry->call == call) return &*entry;
    }
    return nullptr;
  }
};

// Every texel gets the same colour. For example, square(4, c) gives a 4 by 4 image of c.
EGLImage square(std::int32_t side, EGLColor color) {
  EGLImage image;
  image.resize(side, side);
  for (std::int32_t row = 0; row < side; ++row) {
    for (std::int32_t column = 0; column < side; ++column) image.texel(column, row) = color;
  }
  return image;
}

// Reinterprets uploaded bytes as 32-bit words in host byte order. Trailing bytes that do not fill
// a whole word are dropped.
std::vector<std::uint32_t> words(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint32_t> result(bytes.size() / 4);
  std::memcpy(result.data(), bytes.data(), result.size() * 4);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Descriptions

TEST_F(Headless, DescriptionsComeFromTheAdaptersModes) {
  // Windowed on the desktop mode and full screen on every mode, each in both back-buffer formats.
  ASSERT_EQ(egl->deviceCount(), 8);
  // With the default adapters, 8 descriptions are 2 windowed (one desktop mode in two formats)
  // plus 6 full screen, which means three modes in two formats each.
  int windowed = 0;
  for (std::int32_t i = 0; i < egl->deviceCount(); ++i) {
    EGLDevice* d = egl->device(i);
    EXPECT_EQ(d->type(), HARDWARE_DEVICE);
    EXPECT_TRUE(d->isDefaultAdapter());
    EXPECT_EQ(d->name(), "Headless adapter");
    EXPECT_EQ(d->rate(), 60);
    if (WINDOW_TARGET == d->target()) {
      ++windowed;
      EXPECT_EQ(d->width(), 1024);
      EXPECT_EQ(d->height(), 768);
    }
  }
  EXPECT_EQ(windowed, 2);
  EXPECT_EQ(description(SCREEN_TARGET, 640, ARGB_FORMAT)->height(), 480);
  // Indices are checked against the open list at both ends: one past the last is refused, and so
  // is -1.
  EXPECT_STREQ(caughtException([&] { egl->device(egl->deviceCount()); }).description(),
               "mOpenDevices.end() != deviceIterator");
  EXPECT_STREQ(caughtException([&] { egl->device(-1); }).description(),
               "mOpenDevices.end() != deviceIterator");
  // With no argument, device() returns the description that is currently open, and none is open
  // yet.
  EXPECT_EQ(egl->device(), nullptr);
}

TEST_F(Headless, SecondAdapterAndUnknownRatesAreReported) {
  stop();
  // Two adapters with one mode each give 2 windowed and 2 full-screen descriptions apiece, 8 in
  // all. The second adapter's descriptions therefore end at index 7. A rate of 0 is passed through
  // as reported.
  setHeadlessAdapters({EGLAdapter{"first", {800, 600, 0}, {{800, 600, 0}}},
                       EGLAdapter{"second", {1280, 1024, 75}, {{1280, 1024, 75}}}});
  start();
  ASSERT_EQ(egl->deviceCount(), 8);
  EXPECT_EQ(egl->device(0)->rate(), 0);
  EXPECT_TRUE(egl->device(0)->isDefaultAdapter());
  EXPECT_EQ(egl->device(7)->name(), "second");
  EXPECT_FALSE(egl->device(7)->isDefaultAdapter());
  EXPECT_EQ(egl->device(7)->rate(), 75);
}

TEST_F(Headless, DescriptionsAreInvalidAfterClose) {
  // A description pointer is only valid while it belongs to the current open list. Closing
  // rebuilds that list, so the old pointer no longer names an open description.
  EGLDevice* before = description(SCREEN_TARGET, 800);
  egl->open(before);
  EXPECT_EQ(egl->device(), before);
  // The recorded open call carries the width and a flag. For a full-screen description the flag is
  // false.
  const EGLRecordedCall* opened = last(EGLCall::OPEN_DEVICE);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->value, 800);
  EXPECT_FALSE(opened->flag);
  egl->close();
  EXPECT_EQ(egl->device(), nullptr);
  EXPECT_STREQ(caughtException([&] { egl->open(before); }).description(), "isOpen(device)");
  // A description fetched again after the close is accepted.
  EXPECT_NO_THROW(egl->open(description(SCREEN_TARGET, 800)));
}

TEST_F(Headless, FacetsRefuseAForeignKey) {
  // Facets check that the key passed in was issued by their own EGL, so a default-made key is
  // refused for switching and for resource opening alike.
  EGLKey foreign;
  EXPECT_STREQ(caughtException([&] { egl->device(0)->switchOn(&foreign); }).description(),
               "isSwitchKey(switchKey)");
  EGLTexture* texture = egl->openTexture(square(4, 0u));
  EXPECT_STREQ(caughtException([&] { texture->openResource(&foreign); }).description(),
               "isResourceKey(resourceKey)");
  egl->closeTexture(texture);
}

// ---------------------------------------------------------------------------------------------
// States

TEST_F(Headless, StateFollowsScenesAndTheDevice) {
  EXPECT_EQ(egl->state(), EGL::CLOSED);
  // The cooperative level is only queried while a device is open and no scene is in progress.
  EXPECT_EQ(recording->count(EGLCall::TEST_COOPERATIVE_LEVEL), 0u) << "nothing is asked while closed";
  openWindowed();
  EXPECT_EQ(egl->state(), EGL::OPEN);

  EGLSpace* space = egl->openSpace(-800, 800, -600, 600);
  // Scenes nest. The second beginScene only deepens the count, so two endScene calls are needed
  // before the state returns to OPEN.
  egl->beginScene(space);
  egl->beginScene(space);
  // The log is cleared after the scenes begin, so the count below only covers the state query made
  // while drawing.
  recording->clear();
  EXPECT_EQ(egl->state(), EGL::DRAWING);
  EXPECT_EQ(recording->count(EGLCall::TEST_COOPERATIVE_LEVEL), 0u) << "nothing is asked while drawing";
  egl->endScene();
  EXPECT_EQ(egl->state(), EGL::DRAWING) << "still inside the outer scene";
  // Close is refused while any scene depth remains.
  EXPECT_STREQ(caughtException([&] { egl->close(); }).description(),
               "(OPEN == mState) || (PAUSED == mState) || (DOWN == mState)");
  egl->endScene();
  EXPECT_EQ(egl->state(), EGL::OPEN);

  // Losing the device, then being allowed to reset it, then drawing again.
  recording->conditions = {EGLDeviceCondition::LOST, EGLDeviceCondition::LOST, EGLDeviceCondition::NOT_RESET,
                           EGLDeviceCondition::USABLE};
  EXPECT_EQ(egl->state(), EGL::PAUSED);
  EXPECT_EQ(egl->state(), EGL::PAUSED);
  EXPECT_EQ(egl->state(), EGL::DOWN);
  EXPECT_EQ(egl->state(), EGL::OPEN);

  recording->conditions = {EGLDeviceCondition::NOT_RESET};
  EXPECT_EQ(egl->state(), EGL::DOWN);
  // Closing is allowed from DOWN as well as from OPEN and PAUSED.
  egl->close();
  EXPECT_EQ(egl->state(), EGL::CLOSED);
  EXPECT_STREQ(caughtException([&] { egl->close(); }).description(),
               "(OPEN == mState) || (PAUSED == mState) || (DOWN == mState)");
  // The scene depth is already zero, so another endScene is refused.
  EXPECT_STREQ(caughtException([&] { egl->endScene(); }).description(), "0 < mSceneDepth");
  egl->closeSpace(space);
}

TEST_F(Headless, DestroyingNeedsAClosedEGL) {
  openWindowed();
  // Destroying an open EGL is refused and leaves it registered; the fixture's stop closes it
  // properly afterwards.
  EXPECT_STREQ(caughtException([&] { closeEGL(egl); }).description(), "CLOSED == mState");
  EXPECT_TRUE(isOpenEGL(egl));
}

TEST_F(Headless, KindsOutsideTheTablesAreErrors) {
  // Kind numbers are the table values: interpretations run 1 to 6, with a fan at 6, Gouraud
  // shading is 2 and additive blending is 3. A value one past either end of a table is an error.
  EXPECT_EQ(egl->interpretation(TRIANGLE_FAN)->kind(), 6);
  EXPECT_EQ(egl->shading(GOURAUD_SHADING)->kind(), 2);
  EXPECT_EQ(egl->blender(ADDITIVE_BLENDING)->kind(), 3);
  EXPECT_STREQ(caughtException([&] { egl->interpretation(0); }).description(),
               "Unknown interpretation method.");
  EXPECT_STREQ(caughtException([&] { egl->interpretation(7); }).description(),
               "Unknown interpretation method.");
  EXPECT_STREQ(caughtException([&] { egl->shading(3); }).description(), "Unknown shading method");
  EXPECT_STREQ(caughtException([&] { egl->blender(4); }).description(), "Unknown blending method.");
  EXPECT_STREQ(caughtException([&] { egl->openStream(3, 4, 0); }).description(), "Unknown vertex format");
  EXPECT_STREQ(caughtException([&] { egl->openStream(COLORED_VERTICES, -1, 0); }).description(),
               "\"Valid vertex count.\" && (0 <= vertexCount)");
  // An unknown implementation number is refused before any EGL is made.
  EXPECT_STREQ(caughtException([&] { openEGL(3, nullptr); }).description(), "Unknown EGL implementation.");
}

// ---------------------------------------------------------------------------------------------
// Changes and uploads

TEST_F(Headless, StreamsMadeWhileClosedAreUploadedAtOpenAndReleasedAtClose) {
  EGLStream* plain = egl->openStream(COLORED_VERTICES, 2, 0);
  EGLStream* indexed = egl->openStream(TEXTURED_VERTICES, 3, 6);
  // A change can be made while closed. The data is kept in the stream, and no device call is
  // issued until a device exists.
  egl->beginChange(plain);
  plain->setColors(0, EGLRange{0, 2}, {EGLColor(0xFF112233u), EGLColor(0x80445566u)});
  egl->endChange(plain);
  EXPECT_EQ(recording->calls.size(), 0u) << "nothing reaches a closed device";

  openWindowed();
  // Opening creates a device buffer for each stream and an index buffer only for the stream that
  // has indices, then uploads each of them.
  EXPECT_EQ(recording->count(EGLCall::CREATE_VERTEX_BUFFER), 2u);
  EXPECT_EQ(recording->count(EGLCall::CREATE_INDEX_BUFFER), 1u);
  EXPECT_EQ(recording->count(EGLCall::UPLOAD_VERTEX_BUFFER), 2u);
  EXPECT_EQ(recording->count(EGLCall::UPLOAD_INDEX_BUFFER), 1u);
  const EGLRecordedCall* upload = nullptr;
  for (const EGLRecordedCall& call : recording->calls) {
    // A coloured vertex is 16 bytes, so the 32-byte upload belongs to the 2-vertex plain stream.
    // Its colour is the fourth word of each vertex, which puts the two colours at words 3 and 7.
    if ((EGLCall::UPLOAD_VERTEX_BUFFER == call.call) && (call.data.size() == 2 * 16)) upload = &call;
  }
  ASSERT_NE(upload, nullptr);
  const std::vector<std::uint32_t> vertexWords = words(upload->data);
  EXPECT_EQ(vertexWords[3], 0xFF112233u);
  EXPECT_EQ(vertexWords[7], 0x80445566u);
  // Three device copies exist: two vertex buffers and one index buffer.
  EXPECT_EQ(recording->memory.size(), 3u);

  // A stream made while open gets its buffer and upload at once.
  recording->clear();
  // While a device is open, a new stream is created and uploaded in one step, with nothing else in
  // between.
  EGLStream* late = egl->openStream(COLORED_VERTICES, 1, 0);
  EXPECT_EQ(recording->callsExcept({}),
            (std::vector<EGLCall>{EGLCall::CREATE_VERTEX_BUFFER, EGLCall::UPLOAD_VERTEX_BUFFER}));

  egl->close();
  // Closing releases every device copy, but the streams themselves stay open in the EGL.
  EXPECT_TRUE(recording->memory.empty()) << "every device copy released";
  EXPECT_EQ(recording->count(EGLCall::RELEASE_INDEX_BUFFER), 1u);

  // And everything comes back, data included, at the next open.
  openWindowed();
  // The count is one more than before because the stream opened late is now rebuilt too. Colours
  // set before the close survive because the stream keeps its own copy of the data.
  EXPECT_EQ(recording->memory.size(), 4u);
  std::vector<EGLColor> colors;
  plain->colors(EGLRange{0, 2}, colors);
  EXPECT_EQ(colors[1], EGLColor(0x80445566u));
  for (EGLStream* stream : {plain, indexed, late}) egl->closeStream(stream);
  EXPECT_TRUE(recording->memory.empty());
}

TEST_F(Headless, ChangesNestAndUploadWhenTheOutermostEnds) {
  openWindowed();
  EGLStream* stream = egl->openStream(COLORED_VERTICES, 1, 0);
  recording->clear();
  // Changes nest like scenes. The upload happens only when the outermost change ends, carrying
  // every edit made inside it.
  egl->beginChange(stream);
  egl->beginChange(stream);
  EXPECT_TRUE(stream->isChanging());
  stream->setColors(0, EGLRange{0, 1}, {EGLColor(0xFFABCDEFu)});
  egl->endChange(stream);
  EXPECT_EQ(recording->count(EGLCall::UPLOAD_VERTEX_BUFFER), 0u);
  egl->endChange(stream);
  ASSERT_EQ(recording->count(EGLCall::UPLOAD_VERTEX_BUFFER), 1u);
  EXPECT_EQ(words(last(EGLCall::UPLOAD_VERTEX_BUFFER)->data)[3], 0xFFABCDEFu);
  // One endChange too many is refused.
  EXPECT_STREQ(caughtException([&] { egl->endChange(stream); }).description(), "isChanging()");

  // An indexed stream uploads its vertices, then its indices, and cannot be drawn mid-change.
  EGLStream* indexed = egl->openStream(COLORED_VERTICES, 3, 3);
  recording->clear();
  egl->beginChange(indexed);
  indexed->setIndices(0, EGLRange{0, 3}, {2, 1, 0});
  // Drawing is refused while the stream is mid-change, because its device copy is stale.
  EXPECT_STREQ(caughtException([&] { indexed->draw(EGLRange{0, 3}); }).description(), "!isChanging()");
  egl->endChange(indexed);
  // Ending the change uploads the vertices first and the indices second, even though only the
  // indices changed.
  EXPECT_EQ(recording->callsExcept({}),
            (std::vector<EGLCall>{EGLCall::UPLOAD_VERTEX_BUFFER, EGLCall::UPLOAD_INDEX_BUFFER}));
  // Indices go up as two bytes each with the low byte first, so {2, 1, 0} becomes 2,0, 1,0, 0,0.
  EXPECT_EQ(last(EGLCall::UPLOAD_INDEX_BUFFER)->data, (std::vector<std::uint8_t>{2, 0, 1, 0, 0, 0}));
  egl->closeStream(indexed);
  egl->closeStream(stream);
}

TEST_F(Headless, TexelsReachTheDeviceAsBlueGreenRedAlpha) {
  openWindowed();
  EGLImage image;
  image.resize(2, 2);
  image.texel(0, 0) = EGLColor(0xFF0000FFu);
  image.texel(1, 0) = EGLColor(0x80FF0000u);
  image.texel(0, 1) = EGLColor(0x0000FF00u);
  image.texel(1, 1) = EGLColor(0x01020304u);
  EGLTexture* texture = egl->openTexture(image);
  const EGLRecordedCall* upload = last(EGLCall::UPLOAD_TEXTURE);
  ASSERT_NE(upload, nullptr);
  // Each texel goes up as four bytes, row by row. The colour word 0x01020304 arrives as 04 03 02
  // 01, which is the word in low-byte-first order.
  EXPECT_EQ(upload->data, (std::vector<std::uint8_t>{0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x80, 0x00,
                                                     0xFF, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01}));

  // A new image goes up when the change ends; one of another size gets a device texture of its
  // own size rather than overrunning the old one.
  EXPECT_STREQ(caughtException([&] { texture->setImage(square(2, 0u)); }).description(), "isChanging()");
  egl->beginChange(texture);
  texture->setImage(square(4, EGLColor(0x11223344u)));
  // Applying is refused while a change is still open; only endChange applies it.
  EXPECT_STREQ(caughtException([&] { texture->applyChange(nullptr); }).description(), "!isChanging()");
  egl->endChange(texture);
  const EGLRecordedCall* created = last(EGLCall::CREATE_TEXTURE);
  // The 4 by 4 image does not fit the 2 by 2 device texture, so a new device texture of side 4 is
  // created and 4*4*4 = 64 bytes are uploaded.
  EXPECT_EQ(created->value, 4);
  EXPECT_EQ(last(EGLCall::UPLOAD_TEXTURE)->data.size(), 64u);
  // Only one device copy remains, so the old 2 by 2 texture has been released.
  EXPECT_EQ(recording->memory.size(), 1u);
  EXPECT_EQ(texture->image().texel(3, 3), EGLColor(0x11223344u));
  egl->closeTexture(texture);
  EXPECT_TRUE(recording->memory.empty());
}

TEST_F(Headless, OnlySquarePowerOfTwoTexturesGetADeviceCopy) {
  openWindowed();
  // 64 by 32 is not square, 48 is not a power of two, and sides 0 and 3 are refused as well.
  const std::vector<std::pair<std::int32_t, std::int32_t>> refused = {{64, 32}, {48, 48}, {0, 0}, {3, 3}};
  for (auto [columns, rows] : refused) {
    EGLImage image;
    image.resize(columns, rows);
    EXPECT_STREQ(caughtException([&] { egl->openTexture(image); }).description(),
                 "\"Valid texture size.\" && isValidTextureSize(width, height)");
  }
  // The refused textures stay listed (the program stops there anyway); close them here.
  for (EGLTexture* refusedTexture : egl->textures()) egl->closeTexture(refusedTexture);
  // Square power-of-two sides from 1 to 1024 are accepted and closed again right away.
  for (std::int32_t side : {1, 2, 256, 1024}) {
    EXPECT_NO_THROW(egl->closeTexture(egl->openTexture(square(side, 0u)))) << side;
  }
  // Made while closed, a texture gets its device copy at the next open.
  egl->close();
  // While closed, only the image is kept; an 8 by 8 image becomes 8*8*4 = 256 bytes at the next
  // open.
  EGLTexture* texture = egl->openTexture(square(8, 0xFF00FF00u));
  EXPECT_EQ(recording->memory.size(), 0u);
  openWindowed();
  EXPECT_EQ(recording->memory.size(), 1u);
  EXPECT_EQ(last(EGLCall::UPLOAD_TEXTURE)->data.size(), 8u * 8u * 4u);
  egl->closeTexture(texture);
}

TEST_F(Headless, TextureAddressesAreTexelCentres) {
  EGLTexture* texture = egl->openTexture(square(64, 0u));
  // Addresses point at texel centres, (i + 0.5) / side. For side 64, texel 0 is 0.5/64 = 0.0078125
  // and texel 63 is 63.5/64 = 0.9921875.
  EXPECT_EQ(texture->adress(0, 0), (EGLVector{0.0078125f, 0.0078125f}));
  EXPECT_EQ(texture->adress(63, 63), (EGLVector{0.9921875f, 0.9921875f}));
  // No clamping is done, so texels outside the image give addresses outside 0 to 1.
  EXPECT_LT(texture->adressU(-1), 0.0f);
  EXPECT_GT(texture->adressV(64), 1.0f);
  egl->closeTexture(texture);

  // The null texture belongs to the EGL and is not closed here. It refuses every image and address
  // call.
  EGLTexture* none = egl->nullTexture();
  EXPECT_STREQ(caughtException([&] { none->image(); }).description(), "Null texture has no image.");
  EXPECT_STREQ(caughtException([&] { none->setImage(square(1, 0u)); }).description(),
               "Null texture has no image.");
  EXPECT_STREQ(caughtException([&] { none->adress(0, 0); }).description(),
               "Null texture can not be adressed.");
  EXPECT_STREQ(caughtException([&] { none->adressU(0); }).description(), "Null texture can not be adressed.");
  EXPECT_STREQ(caughtException([&] { none->adressV(0); }).description(), "Null texture can not be adressed.");
}

// ---------------------------------------------------------------------------------------------
// Streams

TEST_F(Headless, StreamOperationsFollowFormatAndKind) {
  EGLStream* coloured = egl->openStream(COLORED_VERTICES, 8, 0);
  EXPECT_FALSE(coloured->isIndexed());
  EXPECT_EQ(coloured->indexCount(), 0);
  EXPECT_EQ(coloured->format(), COLORED_VERTICES);
  std::vector<EGLVector> adresses;
  std::vector<std::int32_t> indices;
  // Coloured vertices carry no texture addresses and an unindexed stream has no indices, so each
  // of these four calls must throw its own message.
  const std::pair<std::function<void()>, const char*> missing[] = {
      {[&] {
         coloured->setAdresses(0, EGLRange{0, 1}, {EGLVector{}});
       },
       "Vertex format has no adresses."},
      {[&] {
         coloured->adresses(EGLRange{0, 1}, adresses);
       },
       "Vertex format has no adresses."},
      {[&] {
         coloured->setIndices(0, EGLRange{0, 1}, {0});
       },
       "Vertex format has no indices."},
      {[&] {
         coloured->indices(EGLRange{0, 1}, indices);
       },
       "Vertex format has no indices."},
  };
  for (const auto& [call, text] : missing) EXPECT_STREQ(caughtException(call).description(), text);

  // Source elements 2..4 go to vertices 4..6.
  const std::vector<EGLColor> colors = {1u, 2u, 3u, 4u, 5u, 6u};
  coloured->setColors(4, EGLRange{2, 3}, colors);
  std::vector<EGLColor> out;
  coloured->colors(EGLRange{4, 3}, out);
  EXPECT_EQ(out, (std::vector<EGLColor>{3u, 4u, 5u}));
  // Vertex 3 was never written and reads back as 0, so new streams start zeroed.
  coloured->colors(EGLRange{3, 1}, out);
  EXPECT_EQ(out, (std::vector<EGLColor>{0u}));

  EGLStream* textured = egl->openStream(TEXTURED_VERTICES, 4, 6);
  EXPECT_TRUE(textured->isIndexed());
  // The indices of a new indexed stream all start at 0.
  textured->indices(EGLRange{0, 6}, indices);
  EXPECT_EQ(indices, (std::vector<std::int32_t>(6, 0)));
  textured->setPositions(1, EGLRange{0, 1}, {EGLVector{3.5f, -2.0f}});
  // Only source element 1 is taken, so vertex 3 gets (0.25, 0.75) and the empty vector at element
  // 0 is ignored.
  textured->setAdresses(3, EGLRange{1, 1}, {EGLVector{}, EGLVector{0.25f, 0.75f}});
  std::vector<EGLVector> positions;
  textured->positions(EGLRange{0, 2}, positions);
  EXPECT_EQ(positions, (std::vector<EGLVector>{{0.0f, 0.0f}, {3.5f, -2.0f}}));
  textured->adresses(EGLRange{3, 1}, adresses);
  EXPECT_EQ(adresses[0], (EGLVector{0.25f, 0.75f}));

  // Cloning copies the shape, not the data; indexed streams do not clone.
  std::unique_ptr<EGLObject> copy(coloured->clone());
  auto* clone = dynamic_cast<EGLStream*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->vertexCount(), 8);
  clone->colors(EGLRange{4, 1}, out);
  EXPECT_EQ(out[0], EGLColor(0u));
  EXPECT_STREQ(caughtException([&] { textured->clone(); }).description(),
               "Index stream cloning not implemented.");
  EGLTransform* transform = egl->openTransform();
  EXPECT_STREQ(caughtException([&] { transform->clone(); }).description(), "Cloneing not implemented.");
  egl->closeTransform(transform);
  egl->closeStream(coloured);
  egl->closeStream(textured);
}

TEST_F(Headless, NothingIsWrittenOrReadBeyondTheStream) {
  EGLStream* stream = egl->openStream(TEXTURED_VERTICES, 4, 3);
  const std::vector<EGLColor> two = {1u, 2u};
  std::vector<EGLColor> out;
  // Expected messages are kept in variables because several calls must fail with the same one.
  const char* vertices =
      "\"Vertices within the stream.\" && rangeWithin(vertices, static_cast<std::size_t>(mVertexCount))";
  const char* source = "\"Source range within the source.\" && rangeWithin(range, colors.size())";
  // Starting at vertex 3 and writing two runs past the fourth vertex; a negative first vertex is
  // refused as well.
  EXPECT_STREQ(caughtException([&] { stream->setColors(3, EGLRange{0, 2}, two); }).description(), vertices);
  EXPECT_STREQ(caughtException([&] { stream->setColors(-1, EGLRange{0, 1}, two); }).description(), vertices);
  // The source range is checked against the source list itself: {1, 2} needs elements 1 and 2 of a
  // two-element list, and a negative count is refused.
  EXPECT_STREQ(caughtException([&] { stream->setColors(0, EGLRange{1, 2}, two); }).description(), source);
  EXPECT_STREQ(caughtException([&] { stream->setColors(0, EGLRange{0, -1}, two); }).description(), source);
  EXPECT_STREQ(caughtException([&] { stream->colors(EGLRange{2, 3}, out); }).description(), vertices);
  EXPECT_STREQ(caughtException([&] {
                 // A first index of 0x7FFFFFFF plus 2 would overflow a 32-bit int, and the range
                 // check still refuses it.
                 stream->colors(EGLRange{0x7FFFFFFF, 2}, out);
               }).description(),
               vertices);
  const char* index =
      "\"Index names a vertex.\" && (0 <= index) && (index < vertexCount()) && (index <= 0xFFFF)";
  // An index must name an existing vertex, so 4 in a four-vertex stream is refused; so is -1.
  EXPECT_STREQ(caughtException([&] { stream->setIndices(0, EGLRange{0, 1}, {4}); }).description(), index);
  EXPECT_STREQ(caughtException([&] { stream->setIndices(0, EGLRange{0, 1}, {-1}); }).description(), index);
  EXPECT_STREQ(
      caughtException([&] {
        // Writing two indices starting at index 2 needs indices 2 and 3, but the stream has only
        // 3.
        stream->setIndices(2, EGLRange{0, 2}, {0, 1});
      }).description(),
      "\"Indices within the stream.\" && rangeWithin(EGLRange{first, range.count}, mIndices.size())");
  egl->closeStream(stream);

  // Indices start as 0, which is no vertex of an empty stream.
  openWindowed();
  // An empty coloured stream with three zeroed indices, all naming vertex 0, which does not exist.
  EGLStream* empty = egl->openStream(COLORED_VERTICES, 0, 3);
  EGLModel* model =
      egl->openModel(empty, EGLRange{0, 3}, egl->interpretation(TRIANGLE_LIST), egl->shading(FLAT_SHADING),
                     egl->blender(OPAQUE_BLENDING), egl->nullTexture());
  EGLSpace* space = egl->openSpace(-1, 1, -1, 1);
  egl->beginScene(space);
  // Indices are checked at draw time against the vertex count, so the zero indices are refused
  // here.
  EXPECT_STREQ(
      caughtException([&] { egl->draw(model); }).description(),
      "\"Index names a vertex.\" && (mIndices[static_cast<std::size_t>(range.first + k)] < vertexCount())");
  // Range {1, 3} needs indices 1 to 3 of three, so it fails the range check before any index is
  // read.
  model->setRange(EGLRange{1, 3});
  EXPECT_STREQ(caughtException([&] { egl->draw(model); }).description(),
               "\"Indices within the stream.\" && rangeWithin(range, mIndices.size())");
  // Neither refused draw reached the device.
  EXPECT_EQ(recording->draws.size(), 0u);
  egl->endScene();
}

TEST_F(Headless, PrimitiveCountsByType) {
  struct Case {
    std::int32_t type, vertices, primitives;
  };
  // The expected counts follow the primitive rules: strips and fans give n - 2, lists of triangles
  // n / 3 rounded down, line lists n / 2, line strips n - 1 and points n. Each is floored at 0,
  // for example one vertex for a fan gives 0.
  const Case cases[] = {{TRIANGLE_STRIP, 4, 2}, {TRIANGLE_LIST, 5, 1}, {LINE_STRIP, 1, 0},
                        {LINE_LIST, 7, 3},      {POINT_LIST, 3, 3},    {TRIANGLE_FAN, 5, 3},
                        {LINE_STRIP, 0, 0},     {TRIANGLE_FAN, 1, 0}};
  openWindowed();
  EGLSpace* space = egl->openSpace(-1, 1, -1, 1);
  egl->beginScene(space);
  for (const Case& c : cases) {
    EXPECT_EQ(primitiveCount(c.type, c.vertices), c.primitives);
    EGLModel* model = colouredModel(c.vertices, c.type);
    egl->draw(model);
    // The count and type recorded with the draw call are the same ones the free function computes.
    EXPECT_EQ(recording->draws.back().primitiveCount, c.primitives);
    EXPECT_EQ(recording->draws.back().primitiveType, c.type);
  }
  EXPECT_STREQ(caughtException([&] { primitiveCount(7, 3); }).description(), "Unknown D3D primitive type.");
  egl->endScene();
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(Headless, ModelsSwitchOnlyThePartsThatDiffer) {
  openWindowed();
  EGLSpace* space = egl->openSpace(-800, 800, -600, 600);
  EGLTexture* texture = egl->openTexture(square(4, 0xFFFFFFFFu));
  EGLStream* stream = egl->openStream(TEXTURED_VERTICES, 4, 0);
  EGLModel* first = egl->openModel(stream, EGLRange{0, 4}, egl->interpretation(TRIANGLE_STRIP),
                                   egl->shading(FLAT_SHADING), egl->blender(ALPHA_BLENDING), texture);
  EGLModel* additive = egl->openModel(stream, EGLRange{0, 4}, egl->interpretation(TRIANGLE_STRIP),
                                      egl->shading(FLAT_SHADING), egl->blender(ADDITIVE_BLENDING), texture);
  // The first draw in a scene sets every part, then the view, then draws.
  const std::vector<EGLCall> everything = {EGLCall::SET_STREAM_SOURCE, EGLCall::SET_SHADE_MODE,
                                           EGLCall::SET_BLENDING,      EGLCall::SET_TEXTURE,
                                           EGLCall::SET_VIEW,          EGLCall::DRAW};

  egl->beginScene(space);
  recording->clear();
  egl->draw(first);
  EXPECT_EQ(recording->callsExcept({}), everything);
  const EGLDrawCall& drawn = recording->draws.back();
  EXPECT_EQ(drawn.parts.stream, stream);
  EXPECT_EQ(drawn.parts.texture, texture);
  EXPECT_EQ(drawn.parts.blender, egl->blender(ALPHA_BLENDING));
  EXPECT_EQ(drawn.projection, space->projection());

  recording->clear();
  // Drawing the same model again skips every part that is already current; only the view and the
  // draw are repeated.
  egl->draw(first);
  EXPECT_EQ(recording->callsExcept({}), (std::vector<EGLCall>{EGLCall::SET_VIEW, EGLCall::DRAW}));

  recording->clear();
  egl->draw(additive);
  // Only the blender differs between the models, so only blending is set again. Additive blending
  // has ONE as its destination factor.
  EXPECT_EQ(recording->callsExcept({}),
            (std::vector<EGLCall>{EGLCall::SET_BLENDING, EGLCall::SET_VIEW, EGLCall::DRAW}));
  EXPECT_EQ(recording->calls[0].destination, EGLBlendFactor::ONE);

  // The end of the scene unbinds the stream and texture and forgets every current part.
  recording->clear();
  egl->endScene();
  // Ending the scene ends it on the device and then binds handle 0 for the stream and the texture,
  // which is why a model drawn in the next scene sets every part again.
  EXPECT_EQ(recording->callsExcept({}), (std::vector<EGLCall>{EGLCall::END_SCENE, EGLCall::SET_STREAM_SOURCE,
                                                              EGLCall::SET_INDICES, EGLCall::SET_TEXTURE}));
  EXPECT_EQ(recording->calls[1].handle, 0u);
  EXPECT_EQ(recording->calls[3].handle, 0u);
  egl->beginScene(space);
  recording->clear();
  egl->draw(additive);
  EXPECT_EQ(recording->callsExcept({}), everything);
  egl->endScene();

  // Drawing outside a scene is refused.
  EXPECT_STREQ(caughtException([&] { egl->draw(first); }).description(), "DRAWING == mState");
}

// A label changing its text mid-scene closes the stream and texture just drawn with and opens new
// ones, which may take the old addresses: those must be bound afresh, and the scene's end must not
// touch the closed ones.
TEST_F(Headless, ClosingTheCurrentStreamAndTextureMidSceneForgetsThem) {
  openWindowed();
  EGLSpace* space = egl->openSpace(-800, 800, -600, 600);
  auto textured = [&](EGLStream* stream, EGLTexture* texture) {
    return egl->openModel(stream, EGLRange{0, 4}, egl->interpretation(TRIANGLE_STRIP),
                          egl->shading(FLAT_SHADING), egl->blender(ALPHA_BLENDING), texture);
  };
  EGLTexture* texture = egl->openTexture(square(4, 0xFFFFFFFFu));
  EGLStream* stream = egl->openStream(TEXTURED_VERTICES, 4, 0);
  EGLModel* model = textured(stream, texture);
  egl->beginScene(space);
  egl->draw(model);
  egl->closeModel(model);
  egl->closeStream(stream);
  egl->closeTexture(texture);

  EGLTexture* newTexture = egl->openTexture(square(4, 0xFF00FF00u));
  EGLStream* newStream = egl->openStream(TEXTURED_VERTICES, 4, 0);
  EGLModel* newModel = textured(newStream, newTexture);
  recording->clear();
  egl->draw(newModel);
  std::vector<EGLCall> calls = recording->callsExcept({});
  EXPECT_NE(std::find(calls.begin(), calls.end(), EGLCall::SET_STREAM_SOURCE), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), EGLCall::SET_TEXTURE), calls.end());
  EXPECT_EQ(recording->draws.back().parts.stream, newStream);
  EXPECT_EQ(recording->draws.back().parts.texture, newTexture);
  egl->endScene();
  egl->closeModel(newModel);
  egl->closeStream(newStream);
  egl->closeTexture(newTexture);
}

TEST_F(Headless, BlendersAndShadingsSetTheirStates) {
  struct Case {
    std::int32_t blender;
    bool enabled;
    EGLBlendFactor source, destination;
  };
  // Opaque blending is switched off with factors ONE and ZERO. Alpha and additive blending both
  // use SRC_ALPHA as the source and differ in the destination factor.
  const Case cases[] = {{OPAQUE_BLENDING, false, EGLBlendFactor::ONE, EGLBlendFactor::ZERO},
                        {ALPHA_BLENDING, true, EGLBlendFactor::SRC_ALPHA, EGLBlendFactor::INV_SRC_ALPHA},
                        {ADDITIVE_BLENDING, true, EGLBlendFactor::SRC_ALPHA, EGLBlendFactor::ONE}};
  for (const Case& c : cases) {
    // Switching a facet on records its device call even without a key, so these cases run on the
    // unopened EGL.
    egl->blender(c.blender)->switchOn(nullptr);
    const EGLRecordedCall* call = last(EGLCall::SET_BLENDING);
    EXPECT_EQ(call->flag, c.enabled);
    EXPECT_EQ(call->source, c.source);
    EXPECT_EQ(call->destination, c.destination);
  }
  egl->shading(GOURAUD_SHADING)->switchOn(nullptr);
  EXPECT_EQ(last(EGLCall::SET_SHADE_MODE)->value, GOURAUD_SHADING);
}

TEST_F(Headless, PushedTransformsApplyInTheOrderPushed) {
  openWindowed();
  EGLSpace* space = egl->openSpace(-800, 800, -600, 600);
  // A quarter turn takes (1, 0) to (0, 1).
  EGLTransform* rotation = openRotation(egl, std::numbers::pi_v<float> / 2.0f);
  EGLTransform* translation = openTranslation(egl, EGLVector{100.0f, 0.0f});
  EGLModel* model = colouredModel(1, POINT_LIST);

  // Returns where the drawn view sends (1, 0). The transforms are pushed inside a scene so that
  // the draw records the combined view.
  auto drawnAt = [&](EGLTransform* firstPushed, EGLTransform* secondPushed) {
    egl->beginScene(space);
    egl->pushTransform(firstPushed);
    egl->pushTransform(secondPushed);
    egl->draw(model);
    egl->popTransform();
    egl->popTransform();
    egl->endScene();
    return recording->draws.back().view.transformPoint(EGLVector{1.0f, 0.0f});
  };
  // The first pushed transform is applied to the point first. Rotating gives (0, 1) and
  // translating by 100 gives (100, 1); in the other order, (1, 0) moves to (101, 0) and then turns
  // to (0, 101).
  const EGLVector rotatedFirst = drawnAt(rotation, translation);
  EXPECT_NEAR(rotatedFirst.x, 100.0f, 1e-4);
  EXPECT_NEAR(rotatedFirst.y, 1.0f, 1e-4);
  const EGLVector movedFirst = drawnAt(translation, rotation);
  EXPECT_NEAR(movedFirst.x, 0.0f, 1e-4);
  EXPECT_NEAR(movedFirst.y, 101.0f, 1e-4);

  // Two pushes and one pop leave the view at the first pushed matrix.
  EGLTransform* scaling = openScaling(egl, EGLVector{2.0f, 3.0f});
  egl->pushTransform(scaling);
  egl->pushTransform(translation);
  egl->popTransform();
  // Each pop sets the view back to the matrix below it. The bottom of the stack is the identity,
  // and it can never be popped.
  EXPECT_EQ(last(EGLCall::SET_VIEW)->matrix, scaling->matrix());
  egl->popTransform();
  EXPECT_EQ(last(EGLCall::SET_VIEW)->matrix, EGLMatrix::identity());
  EXPECT_STREQ(caughtException([&] { egl->popTransform(); }).description(),
               "\"Transform pushed before.\" && (1 < mMatrixStack.size())");

  // Changing a translation replaces its offset, so the origin now maps to (-5, 7).
  changeTranslation(egl, translation, EGLVector{-5.0f, 7.0f});
  EXPECT_EQ(translation->matrix().transformPoint(EGLVector{}), (EGLVector{-5.0f, 7.0f}));
  egl->close();
  // Pushing and popping need an open device, because each one sets the view on it.
  EXPECT_STREQ(caughtException([&] { egl->pushTransform(rotation); }).description(), "d3DDeviceIsOpen()");
  EXPECT_STREQ(caughtException([&] { egl->popTransform(); }).description(), "d3DDeviceIsOpen()");
}

TEST_F(Headless, SpaceProjectsItsBoundsOntoThePicture) {
  openWindowed();
  EGLSpace* space = egl->openSpace(-800, 800, -600, 600);
  // The projection maps the bounds onto -1 to 1 on each axis, so the corner (800, 600) goes to (1,
  // 1) and the centre stays at the origin.
  EXPECT_EQ(space->projection().transformPoint(EGLVector{800.0f, 600.0f}), (EGLVector{1.0f, 1.0f}));
  EXPECT_EQ(space->projection().transformPoint(EGLVector{0.0f, 0.0f}), (EGLVector{0.0f, 0.0f}));
  egl->beginScene(space);
  // Beginning a scene sets the space's projection on the device.
  EXPECT_EQ(last(EGLCall::SET_PROJECTION)->matrix, space->projection());
  egl->endScene();

  // Bounds are changed inside a change, and the projection is rebuilt from the new bounds, so
  // (100, 50) is now the corner that maps to (1, 1).
  egl->beginChange(space);
  space->setBounds(0, 100, 0, 50);
  egl->endChange(space);
  EXPECT_EQ(space->left(), 0.0f);
  EXPECT_EQ(space->right(), 100.0f);
  EXPECT_EQ(space->bottom(), 0.0f);
  EXPECT_EQ(space->top(), 50.0f);
  EXPECT_EQ(space->projection().transformPoint(EGLVector{100.0f, 50.0f}), (EGLVector{1.0f, 1.0f}));
  EXPECT_STREQ(caughtException([&] { space->unproject(EGLVector{}); }).description(), "Not implemented.");
}

TEST_F(Headless, DrawingNeedsADevice) {
  EGLSpace* space = egl->openSpace(-1, 1, -1, 1);
  // Scenes, clearing and presenting all need an open device.
  EXPECT_STREQ(caughtException([&] { egl->beginScene(space); }).description(), "d3DDeviceIsOpen()");
  EXPECT_STREQ(caughtException([&] { egl->clear(0u); }).description(), "d3DDeviceIsOpen()");
  EXPECT_STREQ(caughtException([&] { egl->present(); }).description(), "d3DDeviceIsOpen()");
  openWindowed();
  egl->beginScene(space);
  egl->clear(0xFF102030u);
  egl->endScene();
  // Presenting succeeds with 0 once a device is open, and the clear records its colour unchanged.
  EXPECT_EQ(egl->present(), 0);
  EXPECT_EQ(last(EGLCall::CLEAR)->color, EGLColor(0xFF102030u));
}

// ---------------------------------------------------------------------------------------------
// Bookkeeping

TEST_F(Headless, HoldersAndOpenLists) {
  EGLStream* stream = egl->openStream(COLORED_VERTICES, 4, 0);
  EGLStream* other = egl->openStream(COLORED_VERTICES, 4, 0);
  // Objects are held by the EGL that opened them, and a model holds each of its parts.
  EXPECT_TRUE(stream->isHeldBy(egl));
  EGLModel* model =
      egl->openModel(stream, EGLRange{0, 4}, egl->interpretation(TRIANGLE_FAN), egl->shading(FLAT_SHADING),
                     egl->blender(ALPHA_BLENDING), egl->nullTexture());
  EXPECT_TRUE(stream->isHeldBy(model));
  EXPECT_TRUE(egl->blender(ALPHA_BLENDING)->isHeldBy(model));
  // Replacing the stream moves the hold from the old stream to the new one.
  model->setStream(other);
  EXPECT_FALSE(stream->isHeldBy(model));
  EXPECT_TRUE(other->isHeldBy(model));
  EXPECT_EQ(egl->models(), (std::vector<EGLModel*>{model}));
  // Open lists keep their objects in opening order.
  EXPECT_EQ(egl->streams(), (std::vector<EGLStream*>{stream, other}));

  // Closing a model releases every part it held, including the null texture.
  egl->closeModel(model);
  EXPECT_FALSE(other->isHeldBy(model));
  EXPECT_FALSE(egl->nullTexture()->isHeldBy(model));
  EXPECT_TRUE(egl->models().empty());
  egl->closeStream(stream);
  // Closing a stream twice is refused because it is no longer in the open list.
  EXPECT_STREQ(caughtException([&] { egl->closeStream(stream); }).description(),
               "std::find(mOpenStreams.begin(), mOpenStreams.end(), stream) != mOpenStreams.end()");
  EXPECT_STREQ(caughtException([&] {
                 // A model needs every part: a null interpretation is refused.
                 egl->openModel(other, EGLRange{0, 4}, nullptr, egl->shading(FLAT_SHADING),
                                egl->blender(ALPHA_BLENDING), egl->nullTexture());
               }).description(),
               "interpretation");
  egl->closeStream(other);

  EGLTransform* transform = egl->openTransform();
  // A new transform starts as the identity and joins the open transform list.
  EXPECT_EQ(transform->matrix(), EGLMatrix::identity());
  EXPECT_EQ(egl->transforms().size(), 1u);
  egl->closeTransform(transform);
  // Closing a transform twice is refused because it is no longer open on this EGL.
  EXPECT_STREQ(caughtException([&] { egl->closeTransform(transform); }).description(),
               "\"Object is open on this EGL.\" && (list.end() != objectIterator)");
}

}  // namespace
