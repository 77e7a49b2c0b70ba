// The sound library's rules, over the recording back end: no audio device, no files.
#include <gtest/gtest.h>

#include <functional>

#include "support/diskaudio.h"
#include "ssl/ssl.h"
#include "ssl/sslrecording.h"

namespace {

// Each test gets a fresh recording library; TearDown closes it, and closing also releases whatever
// a test left open, as the SSLShutDown test below shows.
struct RecordingSSL : ::testing::Test {
  SSL* ssl = nullptr;
  void SetUp() override {
    // Cleared before opening, so calls recorded by earlier tests never show up in operations().
    clearSSLRecordedCalls();
    ssl = openSSL(RECORDING_IMPLEMENTATION);
  }
  void TearDown() override {
    if (ssl) closeSSL(ssl);
  }
  // Flattens the record into "operation fileName" strings, so a whole call sequence is checked
  // with one EXPECT_EQ; a sample load of a.wav reads "load sample a.wav".
  std::vector<std::string> operations() const {
    std::vector<std::string> out;
    for (const SSLRecordedCall& call : sslRecordedCalls())
      out.push_back(call.operation + " " + call.fileName);
    return out;
  }
};

// Library assertions arrive as exceptions titled "Assertion failure", with the asserted expression
// as text as the description and the module name as the file.
void expectAssertion(const DBGException& e, const char* text, const char* module) {
  EXPECT_STREQ(e.title(), "Assertion failure");
  EXPECT_STREQ(e.description(), text);
  EXPECT_STREQ(e.file(), module);
}

TEST(SSLFactory, RefusesUnknownImplementationsNullAndUnknownLibraries) {
  // Ids that name no implementation all fail the same check in sslboot.
  for (int id : {0, 3, -1}) {
    expectAssertion(caughtException([id] { openSSL(id); }),
                    "\"Valid implementation.\" && (implementation == DIRECT_AUDIO_IMPLEMENTATION)",
                    "sslboot");
  }
  expectAssertion(caughtException([] { closeSSL(nullptr); }), "\"Valid SSL.\" && ssl", "sslboot");

  // This library is closed at once and its handle is never used again, so only "other" stays open
  // while the unknown pointer is tried.
  SSL* ssl = openSSL(RECORDING_IMPLEMENTATION);
  closeSSL(ssl);
  SSL* other = openSSL(RECORDING_IMPLEMENTATION);
  // Not null, so it gets past the null check, but it is absent from the factory's set of open
  // libraries, so only the membership check can refuse it.
  SSL* never = reinterpret_cast<SSL*>(&other);  // an address the factory never handed out
  expectAssertion(caughtException([never] { closeSSL(never); }),
                  "\"Open SSL.\" && (fOpenSSLs.find(ssl) != fOpenSSLs.end())", "sslboot");
  closeSSL(other);
}

// The sets returned by samples() and tracks() hold exactly the handles opened and not yet closed.
TEST_F(RecordingSSL, OpenSetsFollowOpenAndClose) {
  SSLSample* a = ssl->openSample("a.wav");
  SSLSample* b = ssl->openSample("b.wav");
  SSLTrack* t = ssl->openTrack("t.mid");
  EXPECT_EQ(ssl->samples(), (std::set<SSLSample*>{a, b}));
  EXPECT_EQ(ssl->tracks(), (std::set<SSLTrack*>{t}));

  ssl->closeSample(a);
  EXPECT_EQ(ssl->samples(), (std::set<SSLSample*>{b}));
  ssl->closeTrack(t);  // never played: closing a stopped track is fine
  EXPECT_TRUE(ssl->tracks().empty());
  ssl->closeSample(b);
  EXPECT_TRUE(ssl->samples().empty());
  // Releases are recorded by file name alone, for samples and tracks alike, in the order of
  // closing.
  EXPECT_EQ(operations(),
            (std::vector<std::string>{"load sample a.wav", "load sample b.wav", "load track t.mid",
                                      "release a.wav", "release t.mid", "release b.wav"}));
}

TEST_F(RecordingSSL, SamplesPlayEveryTimeAndTheTrackStopsAndRestarts) {
  SSLSample* boom = ssl->openSample("boom.wav");
  SSLTrack* music = ssl->openTrack("music.mid");
  // Keeps the three loads out of the record, so only plays and stops are compared below.
  clearSSLRecordedCalls();

  ssl->playTrack(music);
  ssl->playSample(boom);
  ssl->playSample(boom);  // the same sample again while it still sounds
  ssl->stopTrack(music);
  // A stopped track may be played again; playing it twice without a stop is refused in the misuse
  // test.
  ssl->playTrack(music);
  EXPECT_EQ(operations(),
            (std::vector<std::string>{"play track music.mid", "play sample boom.wav", "play sample boom.wav",
                                      "stop track music.mid", "play track music.mid"}));
  ssl->stopTrack(music);
  ssl->closeTrack(music);
  ssl->closeSample(boom);
}

TEST_F(RecordingSSL, MisuseIsRefusedWithItsReason) {
  SSLSample* sample = ssl->openSample("s.wav");
  SSLTrack* first = ssl->openTrack("first.mid");
  SSLTrack* second = ssl->openTrack("second.mid");
  // A second library's handles are valid pointers that ssl never opened, which tests the ownership
  // checks apart from the null checks.
  SSL* elsewhere = openSSL(RECORDING_IMPLEMENTATION);
  SSLSample* foreignSample = elsewhere->openSample("foreign.wav");
  SSLTrack* foreignTrack = elsewhere->openTrack("foreign.mid");
  // Puts ssl into the state the track cases need: first playing, second open and stopped.
  ssl->playTrack(first);

  struct Case {
    const char* what;
    std::function<void()> call;
    const char* text;
  };
  const Case cases[] = {
      {"play null sample", [&] { ssl->playSample(nullptr); }, "\"Valid sample.\" && sample"},
      {"close null sample", [&] { ssl->closeSample(nullptr); }, "\"Valid sample.\" && sample"},
      {"play null track", [&] { ssl->playTrack(nullptr); }, "\"Valid track.\" && track"},
      {"stop null track", [&] { ssl->stopTrack(nullptr); }, "\"Valid track.\" && track"},
      {"close null track", [&] { ssl->closeTrack(nullptr); }, "\"Valid track.\" && track"},
      {"play another SSL's sample", [&] { ssl->playSample(foreignSample); },
       "\"Open sample.\" && isOpen(sample)"},
      {"close another SSL's sample", [&] { ssl->closeSample(foreignSample); },
       "\"Open sample.\" && isOpen(sample)"},
      {"play another SSL's track", [&] { ssl->playTrack(foreignTrack); }, "\"Open track.\" && isOpen(track)"},
      {"stop another SSL's track", [&] { ssl->stopTrack(foreignTrack); }, "\"Open track.\" && isOpen(track)"},
      {"second track while one plays", [&] { ssl->playTrack(second); },
       "\"No track is playing.\" && (mPlayingTrack == 0)"},
      {"same track again", [&] { ssl->playTrack(first); },
       "\"No track is playing.\" && (mPlayingTrack == 0)"},
      {"stop a track that does not play", [&] { ssl->stopTrack(second); },
       "\"Track is playing.\" && (track == mPlayingTrack)"},
      {"close the playing track", [&] { ssl->closeTrack(first); },
       "\"Track is not playing.\" && (track != mPlayingTrack)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every refusal comes from sslimp, whatever the call.
    expectAssertion(caughtException(c.call), c.text, "sslimp");
  }

  // Nothing was disturbed by the refusals: the first track still plays and can be stopped.
  EXPECT_EQ(ssl->tracks(), (std::set<SSLTrack*>{first, second}));
  // Order matters here: first must stop before second can play, and a track must be stopped before
  // it can be closed.
  ssl->stopTrack(first);
  ssl->playTrack(second);
  ssl->stopTrack(second);
  ssl->closeTrack(first);
  ssl->closeTrack(second);
  ssl->closeSample(sample);
  elsewhere->closeSample(foreignSample);
  elsewhere->closeTrack(foreignTrack);
  // Closed last, after its own handles are released through it.
  closeSSL(elsewhere);
}

// Nothing is closed before closeSSL, yet two releases are recorded: one for the sample and one for
// the track, even though it was still playing.
TEST(SSLShutDown, ClosingTheLibraryFreesWhatWasLeftOpen) {
  clearSSLRecordedCalls();
  SSL* ssl = openSSL(RECORDING_IMPLEMENTATION);
  ssl->openSample("left.wav");
  ssl->playTrack(ssl->openTrack("left.mid"));
  closeSSL(ssl);
  int released = 0;
  // The comparison adds as 1 for each release and 0 for any other call.
  for (const SSLRecordedCall& call : sslRecordedCalls()) released += call.operation == "release";
  EXPECT_EQ(released, 2);
}

}  // namespace
