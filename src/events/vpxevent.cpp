/*
 * Keeps one ECA event for each identifier in a map that openEvents fills and closeEvents empties,
 * so eventsAreOpen is just whether the map holds any. The single key handler is registered with
 * the window while the events are open. It turns key and close messages into broadcast messages
 * naming the event looked up by identifier. Lookups before opening or after closing find nothing.
 */
#include "events/vpxevent.h"

#include <map>

#include "dbg/dbg.h"
#include "eca/eca.h"
#include "platform/platform.h"

DBG_SOURCE("vpxevent");

namespace {
std::map<std::int32_t, ECAEvent*> fEvents;

bool isKeyID(std::int32_t keyID) {
  return (EGCKeyIDs::MIN_KEY_ID < keyID) && (keyID < EGCKeyIDs::MAX_KEY_ID);
}

void postBroadcast(std::int32_t eventID) {
  eca::postMessage(ECAMessage(eventForID(eventID)));
}
}  // namespace

bool eventsAreOpen() {
  return !fEvents.empty();
}

void openEvents() {
  // Both bounds are exclusive, so identifiers 1 to 188 each get an event.
  for (std::int32_t id = VPXEventIDs::MIN_EVENT_ID + 1; id < VPXEventIDs::MAX_EVENT_ID; ++id) {
    ECAEvent* event = eca::createEvent();
    DBG_ASSERT(event);
    fEvents[id] = event;
  }
  window()->addMessageHandler(&keyHandler());
}

void closeEvents() {
  window()->removeMessageHandler(&keyHandler());
  // No message may outlive the event it names.
  eca::clearMessages();
  while (!fEvents.empty()) {
    eca::destroyEvent(fEvents.begin()->second);
    fEvents.erase(fEvents.begin());
  }
}

ECAEvent* eventForID(std::int32_t eventID) {
  auto found = fEvents.find(eventID);
  return found == fEvents.end() ? nullptr : found->second;
}

bool VPXKeyHandler::onKeyDown(EGCWindow*, std::int32_t keyID) {
  if (!isKeyID(keyID)) DBG_ERROR("Unknown key ID.");
  if (EGCKeyIDs::ALT_KEY == keyID) mAltDown = true;
  // Return with Alt held, or again while one is already swallowed (key repeat), sets the flag, so
  // onKeyUp drops the matching release too.
  if (EGCKeyIDs::RETURN_KEY == keyID && (mAltDown || mSwallowedReturn)) {
    mSwallowedReturn = true;
    return true;
  }
  // Key id k becomes event KEY_DOWN_BASE + k; Return (4) gives 30.
  postBroadcast(VPXEventIDs::KEY_DOWN_BASE + keyID);
  return true;
}

bool VPXKeyHandler::onKeyUp(EGCWindow*, std::int32_t keyID) {
  if (!isKeyID(keyID)) DBG_ERROR("Unknown key ID.");
  if (EGCKeyIDs::ALT_KEY == keyID) mAltDown = false;
  if (EGCKeyIDs::RETURN_KEY == keyID && mSwallowedReturn) {
    mSwallowedReturn = false;
    return true;
  }
  postBroadcast(VPXEventIDs::KEY_UP_BASE + keyID);
  return true;
}

// Focus loss clears both flags, since Alt's release goes to another window; returning false
// reports it unhandled.
bool VPXKeyHandler::onDeactivate(EGCWindow*) {
  mAltDown = false;
  mSwallowedReturn = false;
  return false;
}

bool VPXKeyHandler::onClose(EGCWindow*) {
  // The same end as the menu's exit item: every machine leaves on QUIT and the loop stops.
  postBroadcast(VPXEventIDs::QUIT);
  return true;
}

VPXKeyHandler& keyHandler() {
  static VPXKeyHandler handler;
  return handler;
}
