/*
 * A back end that makes no sound and only notes, with the segment's file name, each load, play,
 * stop and release it is asked for. The notes go into one list shared by every recording back end.
 * sslRecordedCalls reads the list and clearSSLRecordedCalls empties it.
 */
#include <string>

#include "dbg/dbg.h"
#include "ssl/sslrecording.h"
#include "sslbackend.h"

// A back end, yet it reports as "sslimp", the name the sound library's reports have always
// carried; kept on purpose, do not rename it.
DBG_SOURCE("sslimp");

namespace {

// The list outlives the back ends and grows until it is cleared.
std::vector<SSLRecordedCall> fRecordedCalls;

class RecordedSegment final : public SSLSegment {
 public:
  explicit RecordedSegment(std::string fileName) : mFileName(std::move(fileName)) {}
  const std::string& fileName() const { return mFileName; }

 private:
  std::string mFileName;
};

// Checks the segment is not null before treating it as a recorded one. setRepeats, download and
// unload call it only for that check.
const std::string& nameOf(SSLSegment* segment) {
  DBG_ASSERT("Valid segment." && segment);
  return static_cast<RecordedSegment*>(segment)->fileName();
}

class RecordingBackEnd final : public SSLBackEnd {
 public:
  bool isReady() const override { return true; }
  SSLSegment* loadSegment(const std::string& fileName, SSLSegmentKind kind) override {
    fRecordedCalls.push_back({kind == SSLSegmentKind::SAMPLE ? "load sample" : "load track", fileName});
    return new RecordedSegment(fileName);
  }
  void setRepeats(SSLSegment* segment, bool) override { nameOf(segment); }
  void download(SSLSegment* segment) override { nameOf(segment); }
  void unload(SSLSegment* segment) override { nameOf(segment); }
  void playPrimary(SSLSegment* segment) override {
    fRecordedCalls.push_back({"play track", nameOf(segment)});
  }
  void playSecondary(SSLSegment* segment) override {
    fRecordedCalls.push_back({"play sample", nameOf(segment)});
  }
  void stop(SSLSegment* segment) override { fRecordedCalls.push_back({"stop track", nameOf(segment)}); }
  // Records nothing, so no note follows a stopAll.
  void stopAll() override {}
  void release(SSLSegment* segment) override {
    // The note is taken before the delete, since nameOf refers to the segment's own string.
    fRecordedCalls.push_back({"release", nameOf(segment)});
    delete segment;
  }
};

}  // namespace

const std::vector<SSLRecordedCall>& sslRecordedCalls() {
  return fRecordedCalls;
}

void clearSSLRecordedCalls() {
  fRecordedCalls.clear();
}

std::unique_ptr<SSLBackEnd> openRecordingBackEnd() {
  return std::make_unique<RecordingBackEnd>();
}
