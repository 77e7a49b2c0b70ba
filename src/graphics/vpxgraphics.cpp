/*
 * Opens, switches and closes the game's graphics device, choosing a display mode from the device
 * table, and holds what everything else draws with: textures, sprite types, fonts and the one
 * space. Every piece of state lives in file-scope variables; a null device or space pointer, or an
 * empty map, is what marks that part as closed. openGraphics must run first and builds in a fixed
 * order, because sprite types and fonts look up textures by id; closeGraphics undoes it in
 * reverse. closeDevice, reopenDevice and changeDevice touch only the device and leave the
 * textures, sprite types, fonts and space in place.
 */
#include "graphics/vpxgraphics.h"

#include <algorithm>
#include <map>

#include "dbg/dbg.h"
#include "egc/egc.h"
#include "platform/datafiles.h"

DBG_SOURCE("vpxgraphics");

// Full-screen modes ask for at least 50 Hz; the 4:3 check is off everywhere, so a 5:4 screen is
// used too (the picture is letterboxed, never stretched).
const VPXDevices::DeviceRecord VPXDevices::DEVICE_RECORDS[VPXDevices::DEVICE_RECORD_COUNT] = {
    {WINDOW_DEVICE_ID, HARDWARE_DEVICE, WINDOW_TARGET, 0, 0, 0, RATIO_CHECK_OFF, 0, 0},
    {LOW_RESOLUTION_ID, HARDWARE_DEVICE, SCREEN_TARGET, 640, 480, 50, RATIO_CHECK_OFF, 4, 3},
    {MEDIUM_RESOLUTION_ID, HARDWARE_DEVICE, SCREEN_TARGET, 800, 600, 50, RATIO_CHECK_OFF, 4, 3},
    {HIGH_RESOLUTION_ID, HARDWARE_DEVICE, SCREEN_TARGET, 1024, 768, 50, RATIO_CHECK_OFF, 4, 3},
};

// openTextures opens these in this order; every textureID in the sprite and font tables must
// appear here, or textureOf asserts.
const std::vector<VPXTextureRecord> VPX_TEXTURE_RECORDS = {
    {FONT_TEXTURE, "font.egl"},         {BLOBS_TEXTURE, "blobs.egl"},
    {PILLS_TEXTURE, "pills.egl"},       {BULLETS_TEXTURE, "bullets.egl"},
    {GUN_TEXTURE, "gun.egl"},           {VORPLEX_TEXTURE, "vorplex.egl"},
    {TARNWICK_TEXTURE, "tarnwick.egl"}, {PARTICLES_TEXTURE, "particles.egl"},
    {STARS_TEXTURE, "stars.egl"},       {PLATE_TEXTURE, "plate.egl"},
    {SCENERY_TEXTURE, "scenery.egl"},
};

// Sprite types of size 1 are scaled by the transforms their users push.
const std::vector<VPXSpriteTypeRecord> VPX_SPRITE_TYPE_RECORDS = {
    {BLOB_SPRITE, ALPHA_BLENDING, BLOBS_TEXTURE, 4, 4, 1.0f, 1.0f, 0.5f, 0.5f},
    {PILL_SPRITE, ALPHA_BLENDING, PILLS_TEXTURE, 8, 8, 1.0f, 1.0f, 0.5f, 0.5f},
    {BULLET_SPRITE, ALPHA_BLENDING, BULLETS_TEXTURE, 2, 2, 1.0f, 1.0f, 0.5f, 0.5f},
    {GUN_SPRITE, ALPHA_BLENDING, GUN_TEXTURE, 1, 1, 1.0f, 1.0f, 0.5f, 0.5f},
    {VORPLEX_LOGO_SPRITE, ADDITIVE_BLENDING, VORPLEX_TEXTURE, 1, 1, 1200.0f, 600.0f, 0.5f, 1.0f},
    {TARNWICK_LOGO_SPRITE, ALPHA_BLENDING, TARNWICK_TEXTURE, 1, 1, 512.0f, 512.0f, 0.5f, 0.0f},
    {PARTICLE_SPRITE, ADDITIVE_BLENDING, PARTICLES_TEXTURE, 4, 4, 2.0f, 2.0f, 0.5f, 0.5f},
    {STAR_SPRITE, ALPHA_BLENDING, STARS_TEXTURE, 4, 4, 1.0f, 1.0f, 0.5f, 0.5f},
    {PLATE_SPRITE, ALPHA_BLENDING, PLATE_TEXTURE, 1, 1, 1.0f, 1.0f, 0.5f, 0.5f},
    {SCENERY_SPRITE, OPAQUE_BLENDING, SCENERY_TEXTURE, 1, 1, 1.0f, 1.0f, 0.5f, 0.5f},
};

// Both fonts share the one font texture and differ only in frame size, 32 against 64.
const std::vector<VPXFontRecord> VPX_FONT_RECORDS = {
    {SMALL_FONT, FONT_TEXTURE, PROPORTIONAL_WIDTH, 4.0f, 0.0f, 32.0f, 32.0f},
    {LARGE_FONT, FONT_TEXTURE, PROPORTIONAL_WIDTH, 4.0f, 0.0f, 64.0f, 64.0f},
};

namespace {

// The world is 1600 x 1200 units with the origin at the centre and y up, whatever the mode.
constexpr float SPACE_LEFT = -800.0f;
constexpr float SPACE_RIGHT = 800.0f;
constexpr float SPACE_BOTTOM = -600.0f;
constexpr float SPACE_TOP = 600.0f;

// Where the window goes before windowed drawing, so that it is on the screen at its usual size.
constexpr EGCRectangle WINDOW_RECTANGLE{0, 0, 800, 600};

// Borrowed from the caller between openGraphics and closeGraphics, and forgotten by closeGraphics.
EGL* fEGL = nullptr;
EGCWindow* fWindow = nullptr;
// Null whenever the EGL is closed; deviceIsOpen reads only this pointer.
EGLDevice* fCurrentDevice = nullptr;
// Survives closeDevice and closeGraphics, so reopenDevice can reopen the same mode. It is 0 before
// the first opening, which reopenDevice's range check rejects.
std::int32_t mDeviceID = 0;
// openDeviceFor updates this only for full-screen ids, so opening in a window keeps the last
// screen mode.
std::int32_t fLastScreenDeviceID = VPXDevices::MEDIUM_RESOLUTION_ID;
std::map<std::int32_t, EGLTexture*> fTextures;
std::map<std::int32_t, EGLSpriteType*> fSpriteTypes;
std::map<std::int32_t, EGLFont*> fFonts;
EGLSpace* fSpace = nullptr;

// A strict ordering for std::stable_sort. Areas are taken as 64-bit so that large sizes cannot
// overflow: 800 x 600 = 480000 sorts before 1024 x 768 = 786432. At equal area a rate of 0 comes
// before 60, then the default adapter comes first, then the lower format value.
bool comesBefore(const EGLDevice* a, const EGLDevice* b) {
  const std::int64_t areaA = std::int64_t{a->width()} * a->height();
  const std::int64_t areaB = std::int64_t{b->width()} * b->height();
  if (areaA != areaB) return areaA < areaB;
  if (a->rate() != b->rate()) return a->rate() < b->rate();
  if (a->isDefaultAdapter() != b->isDefaultAdapter()) return a->isDefaultAdapter();
  return a->format() < b->format();
}

// Asserts that a window was passed, so choosing the window mode after openGraphics was given a
// null window fails here.
void placeWindowForWindowedMode() {
  DBG_ASSERT(fWindow);
  fWindow->setRectangle(WINDOW_RECTANGLE);
}

// The chosen description and id are recorded only after the open call, so the state reflects what
// the EGL was asked to open.
void openDeviceFor(std::int32_t deviceID) {
  EGLDevice* device = VPXDevices::chooseDevice(fEGL, deviceID);
  fEGL->open(device);
  fCurrentDevice = device;
  mDeviceID = deviceID;
  if (VPXDevices::WINDOW_DEVICE_ID != deviceID) fLastScreenDeviceID = deviceID;
}

// egcFindDataFile resolves each name to a path. The loader callback fills image inside
// egcReadDataFile, and only then is the image moved into the EGL's texture.
void openTextures() {
  DBG_ASSERT(!texturesAreOpen());
  for (const VPXTextureRecord& record : VPX_TEXTURE_RECORDS) {
    EGLImage image;
    const std::string path = egcFindDataFile(record.fileName);
    egcReadDataFile(path, [&] { loadImage(path, image); });
    fTextures[record.id] = fEGL->openTexture(std::move(image));
  }
  DBG_ASSERT(texturesAreOpen());
}

// Shared by the sprite type and font builders. An unknown id is an assertion.
EGLTexture* textureOf(std::int32_t textureID) {
  const auto found = fTextures.find(textureID);
  DBG_ASSERT("Known texture ID." && (fTextures.end() != found));
  return found->second;
}

void openSpriteTypes() {
  DBG_ASSERT(!spriteTypesAreOpen());
  for (const VPXSpriteTypeRecord& record : VPX_SPRITE_TYPE_RECORDS) {
    fSpriteTypes[record.id] = openSpriteType(
        fEGL, fEGL->blender(record.blendingKind), textureOf(record.textureID), record.frameColumnCount,
        record.frameRowCount, record.width, record.height, record.hotSpotX, record.hotSpotY);
  }
  DBG_ASSERT(spriteTypesAreOpen());
}

void openFonts() {
  DBG_ASSERT(!fontsAreOpen());
  for (const VPXFontRecord& record : VPX_FONT_RECORDS) {
    fFonts[record.id] = openFont(textureOf(record.textureID), record.widthMode, record.glyphSpaceX,
                                 record.glyphSpaceY, record.frameWidth, record.frameHeight);
  }
  DBG_ASSERT(fontsAreOpen());
}

void openTheSpace() {
  DBG_ASSERT(!spaceIsOpen());
  fSpace = fEGL->openSpace(SPACE_LEFT, SPACE_RIGHT, SPACE_BOTTOM, SPACE_TOP);
  DBG_ASSERT(spaceIsOpen());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Choosing a device

const VPXDevices::DeviceRecord& VPXDevices::deviceRecord(std::int32_t deviceID) {
  // The range check runs before the linear search. For example, id 3 passes the range check and is
  // found at index 2.
  DBG_ASSERT((VPXDevices::MIN_DEVICE_ID < deviceID) && (deviceID < VPXDevices::MAX_DEVICE_ID));
  std::int32_t i = 0;
  while ((i < DEVICE_RECORD_COUNT) && (DEVICE_RECORDS[i].id != deviceID)) ++i;
  DBG_ASSERT("DeviceRecord found." && (i < DEVICE_RECORD_COUNT));
  return DEVICE_RECORDS[i];
}

// A missing entry is reported as such rather than crashing the sort.
void VPXDevices::sortDevices(std::vector<EGLDevice*>& descriptions) {
  // comesBefore dereferences both pointers, so a null entry is caught before the sort.
  for (const EGLDevice* device : descriptions) DBG_ASSERT(device);
  // Being stable, the sort keeps the EGL's own order among descriptions that compare equal.
  std::stable_sort(descriptions.begin(), descriptions.end(), comesBefore);
}

// The vector is taken by value, so sorting it never reorders the caller's list.
EGLDevice* VPXDevices::chooseDevice(std::vector<EGLDevice*> descriptions, std::int32_t deviceID) {
  const DeviceRecord& record = deviceRecord(deviceID);
  sortDevices(descriptions);
  const auto DEVICE_COUNT = static_cast<std::int32_t>(descriptions.size());
  // An empty list of descriptions is an assertion.
  DBG_ASSERT(0 < DEVICE_COUNT);

  bool someDevicesHaveOkType = false;
  bool someDevicesHaveOkTarget = false;
  bool someDevicesHaveOkWidth = false;
  bool someDevicesHaveOkHeight = false;
  bool someDevicesHaveOkRate = false;
  bool someDevicesHaveOkRatio = false;
  std::int32_t i = 0;
  // Each flag records whether any description seen so far passed that one criterion. The loop
  // stops at the first description that passes all six.
  for (; i < DEVICE_COUNT; ++i) {
    const EGLDevice* device = descriptions[static_cast<std::size_t>(i)];
    const std::int32_t rate = device->rate();
    DBG_ASSERT(0 <= rate);
    const bool typeIsOk = device->type() == record.type;
    const bool targetIsOk = device->target() == record.target;
    const bool widthIsOk = device->width() >= record.minWidth;
    const bool heightIsOk = device->height() >= record.minHeight;
    // A rate of 0 stands for the display's default and is always accepted.
    const bool rateIsOk = (0 == rate) || (rate >= record.minRate);
    // When the check's low byte is zero, the test short-circuits, so the window record's ratio of
    // 0 is never divided by. With the check on, 1280 x 1024 at 4:3 fails: 1280 / 4 x 3 = 960, not
    // 1024.
    const bool ratioIsOk = (0 == (record.ratioCheck & 0xFF)) ||
                           ((0 == device->width() % record.ratioWidth) &&
                            (device->height() == device->width() / record.ratioWidth * record.ratioHeight));
    someDevicesHaveOkType = someDevicesHaveOkType || typeIsOk;
    someDevicesHaveOkTarget = someDevicesHaveOkTarget || targetIsOk;
    someDevicesHaveOkWidth = someDevicesHaveOkWidth || widthIsOk;
    someDevicesHaveOkHeight = someDevicesHaveOkHeight || heightIsOk;
    someDevicesHaveOkRate = someDevicesHaveOkRate || rateIsOk;
    someDevicesHaveOkRatio = someDevicesHaveOkRatio || ratioIsOk;
    if (typeIsOk && targetIsOk && widthIsOk && heightIsOk && rateIsOk && ratioIsOk) break;
  }
  if (i < DEVICE_COUNT) return descriptions[static_cast<std::size_t>(i)];
  // With no match, the first criterion that no description met is the one that asserts. If each
  // was met by some description but none met all six, the final assertion fires instead.
  DBG_ASSERT(someDevicesHaveOkType);
  DBG_ASSERT(someDevicesHaveOkTarget);
  DBG_ASSERT(someDevicesHaveOkWidth);
  DBG_ASSERT(someDevicesHaveOkHeight);
  DBG_ASSERT(someDevicesHaveOkRate);
  DBG_ASSERT(someDevicesHaveOkRatio);
  DBG_ASSERT("Device found." && (i < DEVICE_COUNT));
  return nullptr;
}

// Gathers the EGL's descriptions by index and then applies the list overload.
EGLDevice* VPXDevices::chooseDevice(EGL* egl, std::int32_t deviceID) {
  DBG_ASSERT(egl);
  std::vector<EGLDevice*> descriptions;
  const std::int32_t count = egl->deviceCount();
  for (std::int32_t index = 0; index < count; ++index) {
    EGLDevice* device = egl->device(index);
    DBG_ASSERT(device);
    descriptions.push_back(device);
  }
  return chooseDevice(std::move(descriptions), deviceID);
}

// ---------------------------------------------------------------------------------------------
// The module

bool deviceIsOpen() {
  return nullptr != fCurrentDevice;
}
// This and the following checks report open exactly when their map is non-empty.
bool texturesAreOpen() {
  return !fTextures.empty();
}
bool spriteTypesAreOpen() {
  return !fSpriteTypes.empty();
}
bool fontsAreOpen() {
  return !fFonts.empty();
}
bool spaceIsOpen() {
  return nullptr != fSpace;
}

void openGraphics(EGL* egl, EGCWindow* window) {
  openGraphics(egl, window, VPXDevices::MEDIUM_RESOLUTION_ID);
}

// The window is placed before the device opens in windowed mode. Textures follow the device
// because the EGL opens them, and sprite types and fonts follow the textures they look up.
void openGraphics(EGL* egl, EGCWindow* window, std::int32_t deviceID) {
  DBG_ASSERT(!deviceIsOpen());
  DBG_ASSERT(egl);
  fEGL = egl;
  fWindow = window;
  // Each opening starts afresh: a mode an earlier opening chose is not this one's to go back to.
  fLastScreenDeviceID = VPXDevices::MEDIUM_RESOLUTION_ID;
  if (VPXDevices::WINDOW_DEVICE_ID == deviceID) placeWindowForWindowedMode();
  openDeviceFor(deviceID);
  DBG_ASSERT(deviceIsOpen());
  openTextures();
  openSpriteTypes();
  openFonts();
  openTheSpace();
}

// Fonts and sprite types are closed before the textures they were built on, and the device is
// closed last. mDeviceID is left as it was.
void closeGraphics() {
  DBG_ASSERT(spaceIsOpen());
  fEGL->closeSpace(fSpace);
  fSpace = nullptr;

  DBG_ASSERT(fontsAreOpen());
  for (auto& [id, font] : fFonts) closeFont(font);
  fFonts.clear();
  DBG_ASSERT(!fontsAreOpen());

  DBG_ASSERT(spriteTypesAreOpen());
  for (auto& [id, spriteType] : fSpriteTypes) closeSpriteType(spriteType);
  fSpriteTypes.clear();
  DBG_ASSERT(!spriteTypesAreOpen());

  DBG_ASSERT(texturesAreOpen());
  for (auto& [id, texture] : fTextures) fEGL->closeTexture(texture);
  fTextures.clear();
  DBG_ASSERT(!texturesAreOpen());

  DBG_ASSERT(deviceIsOpen());
  fEGL->close();
  fCurrentDevice = nullptr;
  fEGL = nullptr;
  fWindow = nullptr;
}

// Leaves fEGL, the maps, the space and mDeviceID untouched; only deviceIsOpen turns false.
void closeDevice() {
  DBG_ASSERT(deviceIsOpen());
  fEGL->close();
  fCurrentDevice = nullptr;
}

// Reopens the mode recorded in mDeviceID, placing the window first when that mode is windowed, as
// openGraphics and changeDevice do.
void reopenDevice() {
  DBG_ASSERT(!deviceIsOpen());
  switch (mDeviceID) {
    case VPXDevices::WINDOW_DEVICE_ID:
      placeWindowForWindowedMode();
      openDeviceFor(mDeviceID);
      break;
    case VPXDevices::LOW_RESOLUTION_ID:
    case VPXDevices::MEDIUM_RESOLUTION_ID:
    case VPXDevices::HIGH_RESOLUTION_ID:
      openDeviceFor(mDeviceID);
      break;
    // An id that fails the range check asserts; an id inside the range but not handled above is
    // reported as unknown.
    default:
      DBG_ASSERT((VPXDevices::MIN_DEVICE_ID < mDeviceID) && (mDeviceID < VPXDevices::MAX_DEVICE_ID));
      DBG_ERROR("Unknown device ID.");
  }
}

// Closes the current device before choosing the new one. On success fLastScreenDeviceID follows
// the new id when it is a full-screen mode.
void changeDevice(std::int32_t deviceID) {
  DBG_ASSERT(deviceIsOpen());
  fEGL->close();
  fCurrentDevice = nullptr;
  if (VPXDevices::WINDOW_DEVICE_ID == deviceID) placeWindowForWindowedMode();
  openDeviceFor(deviceID);
  DBG_ASSERT(deviceIsOpen());
}

EGLDevice* currentDevice() {
  DBG_ASSERT(deviceIsOpen());
  return fCurrentDevice;
}

// Unlike currentDevice, this does not assert that the device is open; after closeDevice it still
// returns the mode that was open last.
std::int32_t currentDeviceID() {
  return mDeviceID;
}

// openGraphics resets this to the medium resolution on every opening.
std::int32_t lastScreenDeviceID() {
  return fLastScreenDeviceID;
}

EGL* graphicsEGL() {
  return fEGL;
}

EGLSpace* space() {
  return fSpace;
}

EGLSpriteType* spriteType(std::int32_t spriteTypeID) {
  const auto found = fSpriteTypes.find(spriteTypeID);
  DBG_ASSERT("Known sprite type ID." && (fSpriteTypes.end() != found));
  return found->second;
}

EGLFont* font(std::int32_t fontID) {
  const auto found = fFonts.find(fontID);
  DBG_ASSERT("Known font ID." && (fFonts.end() != found));
  return found->second;
}

// Asserts only that an EGL is known, not that its device is open.
void clearScreen(EGLColor color) {
  DBG_ASSERT(fEGL);
  fEGL->clear(color);
}
