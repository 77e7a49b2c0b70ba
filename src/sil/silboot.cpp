/*
 * Creates and destroys input libraries, picking the back end from the implementation id, and keeps
 * a registry of the open ones so that closing checks the pointer came from here.
 */
#include <set>

#include "dbg/dbg.h"
#include "sil/sil.h"
#include "silheadless_source.h"
#include "silrecording_source.h"
#include "silimp.h"

DBG_SOURCE("silboot");

namespace {
// Built on first use, so the registry exists whenever openSIL runs, even during another file's
// static initialisation.
std::set<SIL*>& openSILs() {
  static std::set<SIL*> mOpenSILs;
  return mOpenSILs;
}
}  // namespace

SIL* openSIL(std::int32_t implementation, void* windowHandle) {
  DBG_ASSERT("Valid implementation." && ((implementation == DIRECT_INPUT_IMPLEMENTATION) ||
                                         (implementation == HEADLESS_INPUT_IMPLEMENTATION) ||
                                         (implementation == RECORDING_INPUT_IMPLEMENTATION)));
  DBG_ASSERT("Valid window handle pointer." && windowHandle);
  // Any id other than headless or recording falls to the plain SDL back end, so with assertions
  // off an unknown id gets that one.
  SILImp* silImp = (implementation == HEADLESS_INPUT_IMPLEMENTATION)    ? new SILHeadless(windowHandle)
                   : (implementation == RECORDING_INPUT_IMPLEMENTATION) ? new SILRecording(windowHandle)
                                                                        : new SILImp(windowHandle);
  DBG_ASSERT("SIL implementation created successfully." && silImp);
  openSILs().insert(silImp);
  return silImp;
}

void closeSIL(SIL* sil) {
  std::set<SIL*>& mOpenSILs = openSILs();
  DBG_ASSERT("Valid SIL pointer." && sil);
  DBG_ASSERT("SIL is open." && (mOpenSILs.find(sil) != mOpenSILs.end()));
  // Removed from the registry before deletion, so the set never holds a freed pointer.
  mOpenSILs.erase(sil);
  delete sil;
}
