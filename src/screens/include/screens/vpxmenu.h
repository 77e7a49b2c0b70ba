// The menu: an overlay the player opens with Escape over whatever screen shows. A main page
// (GRAPHICS, SOUND, INPUT, EXIT) leads to three settings pages: the display resolution, the sound
// switches and the mouse sensitivity. It is the only place where these settings change. Its
// machine runs from start-up to the end of the program; Up and Down move between the items of a
// page (the lists do not wrap), Return enters a page or applies a setting, Escape goes back and
// finally closes the menu. EXIT posts QUIT, which ends the program.
//
// The rest of the program sees the menu only through MENU_OPENED and MENU_CLOSED (the game pauses
// and resumes on them), QUIT, and the settings its items change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "egl/egltypes.h"

class ECAMachineType;
class ECAState;
class EGLLabel;
class EGLTransform;

// One entry of a page: a label in the large font that grows while the item is highlighted.
class VPXMenuItem {
 public:
  static constexpr EGLColor NORMAL_COLOR = 0xFF00C000;
  static constexpr EGLColor ACTIVE_COLOR = 0xFF00FF00;
  static constexpr float NORMAL_SCALE = 1.0f;
  static constexpr float ACTIVE_SCALE = 1.5f;
  // The share of the way to the target scale an item covers each tick.
  static constexpr float SCALE_RATE = 0.1f;

  explicit VPXMenuItem(const std::string& text);
  VPXMenuItem(const VPXMenuItem&) = delete;
  VPXMenuItem& operator=(const VPXMenuItem&) = delete;
  virtual ~VPXMenuItem();

  // What Return does on the item; nothing for the items that only lead to a page.
  virtual void select();

  // Highlights the item and plays the activate sound, unless it is highlighted already.
  void activate();
  // Back to the normal look, silently.
  void deactivate();
  // One tick of the scale animation towards the target scale.
  void animate();
  void setColor(EGLColor color);
  void setText(const std::string& text);

  EGLLabel* label() const { return mLabel; }
  EGLTransform* scaleTransform() const { return mScaleTransform; }
  EGLTransform* translationTransform() const { return mTranslationTransform; }
  float currentScale() const { return mCurrentScale; }
  float targetScale() const { return mTargetScale; }
  // The colour last given through the item; 0 until then.
  EGLColor color() const { return mColor; }
  bool isActivated() const { return mActivated; }
  bool invariant() const;

 private:
  EGLTransform* mScaleTransform = nullptr;
  EGLTransform* mTranslationTransform = nullptr;
  EGLLabel* mLabel = nullptr;
  float mCurrentScale = NORMAL_SCALE;
  float mTargetScale = NORMAL_SCALE;
  EGLColor mColor = 0;
  bool mActivated = false;
};

// Switches the display to one of the full-screen modes (a VPXDevices id of 2, 3 or 4).
class VPXResolutionMenuItem : public VPXMenuItem {
 public:
  explicit VPXResolutionMenuItem(std::int32_t deviceID);
  void select() override;
  std::int32_t deviceID() const { return mDeviceID; }

 private:
  std::int32_t mDeviceID;
};

// Sets the mouse sensitivity (a VPXMouseVelocities id).
class VPXVelocityMenuItem : public VPXMenuItem {
 public:
  explicit VPXVelocityMenuItem(std::int32_t velocityID);
  void select() override;
  std::int32_t velocityID() const { return mVelocityID; }

 private:
  std::int32_t mVelocityID;
};

// Flips the sound effects and shows their new setting.
class VPXSamplesMenuItem : public VPXMenuItem {
 public:
  VPXSamplesMenuItem();
  void select() override;
};

// Flips the music and shows its new setting.
class VPXMusicMenuItem : public VPXMenuItem {
 public:
  VPXMusicMenuItem();
  void select() override;
};

// The items of one page in display order; the page does not own them.
class VPXMenuPage {
 public:
  void add(VPXMenuItem* menuItem);
  const std::vector<VPXMenuItem*>& items() const { return mItems; }

 private:
  std::vector<VPXMenuItem*> mItems;
};

// The items, in page order.
struct VPXMenuItemIDs {
  enum : std::int32_t {
    MIN_MENU_ITEM_ID = 0,  // exclusive
    GRAPHICS = 1,
    SOUND = 2,
    INPUT = 3,
    EXIT = 4,
    LOW_RESOLUTION = 5,
    MEDIUM_RESOLUTION = 6,
    HIGH_RESOLUTION = 7,
    SOUND_EFFECTS = 8,
    MUSIC = 9,
    LOW_SENSITIVITY = 10,
    MEDIUM_SENSITIVITY = 11,
    HIGH_SENSITIVITY = 12,
    MAX_MENU_ITEM_ID = 13,  // exclusive
  };
};

// The pages.
struct VPXMenuPageIDs {
  enum : std::int32_t {
    MIN_MENU_PAGE_ID = 0,  // exclusive
    MAIN_PAGE = 1,
    GRAPHICS_PAGE = 2,
    SOUND_PAGE = 3,
    INPUT_PAGE = 4,
    MAX_MENU_PAGE_ID = 5,  // exclusive
  };
};

// Needs the events, the graphics set-up, the sound set and the input module. Starts the menu's
// machine in its closed state.
void openMenu();
// Destroys the machine type (the machine must have ended), then everything the menu built.
void closeMenu();
bool menuIsOpen();

ECAMachineType* menuMachineType();
ECAState* menuClosedState();
ECAState* menuFinalState();
// The state in which the item is highlighted.
ECAState* menuItemState(std::int32_t menuItemID);
VPXMenuItem* menuItem(std::int32_t menuItemID);
VPXMenuPage* menuPage(std::int32_t menuPageID);
