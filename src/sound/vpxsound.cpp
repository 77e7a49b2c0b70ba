/*
 * Keeps the game's sound state in file-level globals: the sound library, the samples and tracks
 * opened from data files, one current track and the two on/off switches. openSounds must come
 * first; it opens every table entry and starts the game track, and closeSounds stops the music and
 * closes everything. The current track is remembered even while music is switched off, so
 * switching music on again can start it, and fPlaying records whether it really was started, so it
 * is stopped only once.
 */
#include "sound/vpxsound.h"

#include <cstdint>
#include <map>

#include "dbg/dbg.h"
#include "platform/datafiles.h"
#include "ssl/ssl.h"

DBG_SOURCE("vpxsound");

namespace {

struct SoundFileRow {
  std::int32_t id;
  char name[128];
};

const SoundFileRow SAMPLE_TABLE[] = {
    {PILL_PILL_BOUNCE_SAMPLE, "pillpillbounce.wav"},
    {PILL_BLOB_BOUNCE_SAMPLE, "pillblobbounce.wav"},
    {BLOB_BLOB_BOUNCE_SAMPLE, "blobblobbounce.wav"},
    {PILL_EXPLOSION_SAMPLE, "pillexplosion.wav"},
    {BULLET_EXPLOSION_SAMPLE, "bulletexplosion.wav"},
    {BLOB_EXPLOSION_SAMPLE, "blobexplosion.wav"},
    {RED_PILL_SAMPLE, "redpill.wav"},
    {GREEN_PILL_SAMPLE, "greenpill.wav"},
    {YELLOW_PILL_SAMPLE, "yellowpill.wav"},
    {FIRE_GUN_SAMPLE, "firegun.wav"},
    {RELOAD_GUN_SAMPLE, "reloadgun.wav"},
    {ACTIVATE_MENU_ITEM_SAMPLE, "activatemenuitem.wav"},
    {SELECT_MENU_ITEM_SAMPLE, "selectmenuitem.wav"},
};

const SoundFileRow TRACK_TABLE[] = {
    {GAME_TRACK, "gametrack.mid"},
};

SSL* fSoundLibrary = nullptr;
bool fSamplesSwitchedOn = true;
bool fMusicSwitchedOn = true;
// Keyed by table id; an empty map is how samplesAreOpen tells closed from open.
std::map<std::int32_t, SSLSample*> fSamples;
std::map<std::int32_t, SSLTrack*> fTracks;
SSLTrack* fCurrentTrack = nullptr;
// True only between handing fCurrentTrack to playTrack and stopping it.
bool fPlaying = false;

template <typename Object>
Object* lookUp(const std::map<std::int32_t, Object*>& objects, int id) {
  auto found = objects.find(id);
  return found == objects.end() ? nullptr : found->second;
}

void openSamples() {
  DBG_ASSERT(!samplesAreOpen());
  for (const SoundFileRow& row : SAMPLE_TABLE) {
    const std::string path = egcFindDataFile(row.name);
    fSamples[row.id] = egcReadDataFile(path, [&] { return fSoundLibrary->openSample(path); });
  }
  DBG_ASSERT(samplesAreOpen());
}

void openTracks() {
  DBG_ASSERT(!tracksAreOpen());
  for (const SoundFileRow& row : TRACK_TABLE) {
    const std::string path = egcFindDataFile(row.name);
    fTracks[row.id] = egcReadDataFile(path, [&] { return fSoundLibrary->openTrack(path); });
  }
  DBG_ASSERT(tracksAreOpen());
}

void stopCurrentTrack() {
  if (fCurrentTrack && fPlaying) {
    fSoundLibrary->stopTrack(fCurrentTrack);
    fPlaying = false;
  }
}

}  // namespace

bool samplesAreOpen() {
  return !fSamples.empty();
}

bool tracksAreOpen() {
  return !fTracks.empty();
}

void openSounds(SSL* soundLibrary) {
  DBG_ASSERT(!samplesAreOpen());
  DBG_ASSERT("Valid SSL." && soundLibrary);
  fSoundLibrary = soundLibrary;
  fSamplesSwitchedOn = true;
  fMusicSwitchedOn = true;
  fCurrentTrack = nullptr;
  fPlaying = false;
  openSamples();
  openTracks();
  // Must follow openTracks, since playMusic asserts the tracks are open.
  playMusic(GAME_TRACK);
}

void closeSounds() {
  // The music is stopped before its track is closed.
  stopMusic();
  DBG_ASSERT(tracksAreOpen());
  // Erasing in the loop step empties the map as each track is closed, so tracksAreOpen ends false.
  for (auto it = fTracks.begin(); it != fTracks.end(); it = fTracks.erase(it))
    fSoundLibrary->closeTrack(it->second);
  DBG_ASSERT(!tracksAreOpen());
  DBG_ASSERT(samplesAreOpen());
  for (auto it = fSamples.begin(); it != fSamples.end(); it = fSamples.erase(it)) {
    fSoundLibrary->closeSample(it->second);
  }
  DBG_ASSERT(!samplesAreOpen());
  fSoundLibrary = nullptr;
}

bool playSound(int sampleID) {
  // With samples switched off nothing is played and false is returned, even for an unknown id.
  if (!fSamplesSwitchedOn) return false;
  DBG_ASSERT(samplesAreOpen());
  // An id outside the table finds no sample, which the sound library refuses.
  fSoundLibrary->playSample(lookUp(fSamples, sampleID));
  return true;
}

void playMusic(int trackID) {
  DBG_ASSERT(tracksAreOpen());
  stopCurrentTrack();
  fCurrentTrack = nullptr;
  SSLTrack* track = lookUp(fTracks, trackID);
  // With music switched off the track is only remembered, unplayed, for switchMusic to start
  // later.
  if (fMusicSwitchedOn) {
    fSoundLibrary->playTrack(track);
    fPlaying = true;
  }
  fCurrentTrack = track;
}

void stopMusic() {
  if (!fCurrentTrack) return;
  stopCurrentTrack();
  fCurrentTrack = nullptr;
}

bool switchSamples() {
  fSamplesSwitchedOn = !fSamplesSwitchedOn;
  return fSamplesSwitchedOn;
}

bool switchMusic() {
  fMusicSwitchedOn = !fMusicSwitchedOn;
  if (!fMusicSwitchedOn) {
    stopCurrentTrack();
  } else if (fCurrentTrack && !fPlaying) {
    fSoundLibrary->playTrack(fCurrentTrack);
    fPlaying = true;
  }
  return fMusicSwitchedOn;
}

bool samplesAreSwitchedOn() {
  return fSamplesSwitchedOn;
}

bool musicIsSwitchedOn() {
  return fMusicSwitchedOn;
}
