/*
 * Checks that parseCommandLine turns an argument list, without the program name, into a
 * VPXCommandLine with an outcome (RUN, SHOW_HELP, SHOW_VERSION or USAGE_ERROR), the parsed options
 * and an error message. It also checks that replyTo turns that result into an exit status and text
 * for standard output and standard error. Most tests are tables: each row's arguments go through
 * parseCommandLine and every expected field is compared, with the printed arguments attached to
 * each failure so the failing row can be found. The usage text is checked on its own for its first
 * line, the options it lists and its width.
 */
#include "app/vpxcommandline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::HasSubstr;

// One row of the option table: the arguments, the expected outcome, the two flags (checked only
// when the outcome is not USAGE_ERROR) and the exact error text, which must be empty for every
// other outcome.
struct Case {
  std::vector<std::string> arguments;
  VPXCommandLine::Outcome outcome;
  bool windowed;
  bool frameStats;
  const char* error;  // for USAGE_ERROR
};

// The rows cover getopt_long's behaviour. Unique prefixes are accepted, and a repeated flag is
// harmless. A lone "--" ends option parsing, so anything after it is a positional argument and is
// rejected. The unknown short option "-w" is refused. A value attached with "=" to an option that
// takes none is also refused.
TEST(VPXCommandLine, ReadsOptionsTheGnuWay) {
  const Case cases[] = {
      {{}, VPXCommandLine::RUN, false, false, ""},
      {{"--windowed"}, VPXCommandLine::RUN, true, false, ""},
      {{"--frame-stats", "--windowed"}, VPXCommandLine::RUN, true, true, ""},
      {{"--windowed", "--windowed"}, VPXCommandLine::RUN, true, false, ""},
      // Unambiguous abbreviations, as getopt_long takes them.
      {{"--win", "--frame"}, VPXCommandLine::RUN, true, true, ""},
      {{"--windowed", "--"}, VPXCommandLine::RUN, true, false, ""},
      {{"--help"}, VPXCommandLine::SHOW_HELP, false, false, ""},
      {{"--version"}, VPXCommandLine::SHOW_VERSION, false, false, ""},
      {{"--h"}, VPXCommandLine::SHOW_HELP, false, false, ""},
      {{"--vers"}, VPXCommandLine::SHOW_VERSION, false, false, ""},
      {{"--frame-statsx"}, VPXCommandLine::USAGE_ERROR, false, false, "unrecognized option '--frame-statsx'"},
      // The first of --help and --version wins; the options around them still count.
      {{"--windowed", "--version", "--help"}, VPXCommandLine::SHOW_VERSION, true, false, ""},
      {{"--bogus"}, VPXCommandLine::USAGE_ERROR, false, false, "unrecognized option '--bogus'"},
      {{"-w"}, VPXCommandLine::USAGE_ERROR, false, false, "unrecognized option '-w'"},
      {{"--"}, VPXCommandLine::RUN, false, false, ""},
      {{"--", "--windowed"}, VPXCommandLine::USAGE_ERROR, false, false, "unexpected argument '--windowed'"},
      {{"level1"}, VPXCommandLine::USAGE_ERROR, false, false, "unexpected argument 'level1'"},
      {{"-"}, VPXCommandLine::USAGE_ERROR, false, false, "unexpected argument '-'"},
      {{"--windowed=yes"},
       VPXCommandLine::USAGE_ERROR,
       false,
       false,
       "option '--windowed' doesn't allow an argument"},
      // "--" followed by nothing but "=" names no option.
      {{"--=x"}, VPXCommandLine::USAGE_ERROR, false, false, "unrecognized option '--'"},
      // A usage error wins over --help that comes after it: the command line is wrong.
      {{"--bogus", "--help"}, VPXCommandLine::USAGE_ERROR, false, false, "unrecognized option '--bogus'"},
  };
  // The error is compared for every row, not just the failing ones. An empty expected error
  // therefore requires result.error to be empty as well.
  for (const Case& c : cases) {
    // PrintToString renders the vector in gtest's container form, so a failed expectation shows
    // which argument list produced it.
    const std::string shown = testing::PrintToString(c.arguments);
    const VPXCommandLine result = parseCommandLine(c.arguments);
    EXPECT_EQ(result.outcome, c.outcome) << shown;
    EXPECT_EQ(result.error, c.error) << shown;
    // The flags are compared only when the parse did not end in a usage error.
    if (result.outcome != VPXCommandLine::USAGE_ERROR) {
      EXPECT_EQ(result.options.windowed, c.windowed) << shown;
      EXPECT_EQ(result.options.frameStats, c.frameStats) << shown;
    }
  }
}

// Accepted counts land in options.quitAfterFrames, and the abbreviation "--quit" works too. Zero,
// negatives, trailing letters, a leading space and a number too large for the count are each
// rejected, and the error quotes the text exactly as typed. An empty value after "=" is reported
// as a missing argument rather than an invalid count.
TEST(VPXCommandLine, QuitAfterTakesAPositiveWholeNumberOfFrames) {
  struct QuitCase {
    std::vector<std::string> arguments;
    long frames;        // when accepted
    const char* error;  // "" when accepted
  };
  // A required value may follow as the next argument ("--quit-after 3600") or after "=". A
  // trailing "--quit-after" with nothing after it is reported the same way as "--quit-after=".
  const QuitCase cases[] = {
      {{"--quit-after=1"}, 1, ""},
      {{"--quit-after", "3600"}, 3600, ""},
      {{"--quit=25", "--windowed"}, 25, ""},
      {{"--quit-after=0"}, 0, "invalid frame count '0' for '--quit-after'"},
      {{"--quit-after=-5"}, 0, "invalid frame count '-5' for '--quit-after'"},
      {{"--quit-after=12abc"}, 0, "invalid frame count '12abc' for '--quit-after'"},
      {{"--quit-after= 12"}, 0, "invalid frame count ' 12' for '--quit-after'"},
      {{"--quit-after="}, 0, "option '--quit-after' requires an argument"},
      {{"--quit-after=99999999999999999999999"}, 0,
       "invalid frame count '99999999999999999999999' for '--quit-after'"},
      {{"--quit-after"}, 0, "option '--quit-after' requires an argument"},
      // The first error is the one reported, even before --help.
      {{"--quit-after=x", "--help"}, 0, "invalid frame count 'x' for '--quit-after'"},
  };
  for (const QuitCase& c : cases) {
    const std::string shown = testing::PrintToString(c.arguments);
    const VPXCommandLine result = parseCommandLine(c.arguments);
    EXPECT_EQ(result.error, c.error) << shown;
    // *c.error is the first character of the expected message. If it is nonzero the row expects a
    // usage error; otherwise the row expects RUN with the given count.
    if (*c.error) {
      EXPECT_EQ(result.outcome, VPXCommandLine::USAGE_ERROR) << shown;
    } else {
      EXPECT_EQ(result.outcome, VPXCommandLine::RUN) << shown;
      EXPECT_EQ(result.options.quitAfterFrames, c.frames) << shown;
    }
  }
  // With no arguments the count stays 0, which the test treats as no limit. Because the parser
  // rejects "0" from the user, no limit can only be had by leaving the option out.
  EXPECT_EQ(parseCommandLine({}).options.quitAfterFrames, 0) << "no limit unless asked";
}

// "--rec" and "--repl" are unique prefixes, but "--re" fits both "--record" and "--replay", so it
// is ambiguous. The message quotes the prefix as typed. An empty "--record=" counts as a missing
// argument.
TEST(VPXCommandLine, RecordAndReplayTakeAFileEachButNotTogether) {
  EXPECT_EQ(parseCommandLine({"--record", "game.vpr"}).options.recordFile, "game.vpr");
  EXPECT_EQ(parseCommandLine({"--record=game.vpr", "--windowed"}).options.recordFile, "game.vpr");
  EXPECT_EQ(parseCommandLine({"--repl", "old.vpr"}).options.replayFile, "old.vpr");
  EXPECT_EQ(parseCommandLine({"--rec=x"}).options.recordFile, "x");
  EXPECT_EQ(parseCommandLine({"--re", "x"}).error, "option '--re' is ambiguous");
  EXPECT_EQ(parseCommandLine({"--replay"}).error, "option '--replay' requires an argument");
  EXPECT_EQ(parseCommandLine({"--record="}).error, "option '--record' requires an argument");
  // Each option is valid on its own, so the conflict is reported as a separate usage error naming
  // both. replyTo gives it status 2, the same as any other usage error.
  const VPXCommandLine both = parseCommandLine({"--record", "a", "--replay", "b"});
  EXPECT_EQ(both.outcome, VPXCommandLine::USAGE_ERROR);
  EXPECT_EQ(both.error, "options '--record' and '--replay' cannot be used together");
  EXPECT_EQ(replyTo(both).status, 2);
}

// --watch takes a rank when its value is one or two digits, and only 1 to 10 are valid. Any other
// text is kept as given in watchFile, with watchRank left at 0. --server must be an http or https
// URL: a missing scheme, another scheme or a space is rejected. At most one of --record, --replay,
// --verify and --watch may be given. --server may appear alone or with --watch only.
TEST(VPXCommandLine, WatchTakesARankAFileOrAnAddressAndServerAnAddress) {
  struct WatchCase {
    std::vector<std::string> arguments;
    int rank;
    const char* file;
    const char* server;
    const char* error;  // "" when accepted
  };
  // These two messages are shared by several rows below, so each conflict case is checked against
  // the exact same text.
  const char* const ONLY_ONE = "only one of '--record', '--replay', '--verify' and '--watch' can be used at a time";
  const char* const SERVER_ALONE = "option '--server' cannot be used with '--record', '--replay' or '--verify'";
  const WatchCase cases[] = {
      {{"--watch", "3"}, 3, "", "", ""},
      {{"--watch=10"}, 10, "", "", ""},
      {{"--watch=0"}, 0, "", "", "invalid rank '0' for '--watch' (1 to 10)"},
      {{"--watch=11"}, 0, "", "", "invalid rank '11' for '--watch' (1 to 10)"},
      // Anything but one or two digits is a kept game's file or address; "./12" is the file 12.
      {{"--watch", "./12"}, 0, "./12", "", ""},
      {{"--watch", "game-0123456789abcdef.vpg"}, 0, "game-0123456789abcdef.vpg", "", ""},
      {{"--watch", "http://127.0.0.1:8080/api/games/0123456789abcdef"}, 0,
       "http://127.0.0.1:8080/api/games/0123456789abcdef", "", ""},
      {{"--server", "http://127.0.0.1:8080"}, 0, "", "http://127.0.0.1:8080", ""},
      {{"--server=https://hof.example.org/", "--watch=2"}, 2, "", "https://hof.example.org/", ""},
      {{"--server", "127.0.0.1:8080"}, 0, "", "", "invalid server '127.0.0.1:8080' for '--server' (http://HOST:PORT)"},
      {{"--server", "file:///etc/passwd"}, 0, "", "",
       "invalid server 'file:///etc/passwd' for '--server' (http://HOST:PORT)"},
      {{"--server", "http://a b"}, 0, "", "", "invalid server 'http://a b' for '--server' (http://HOST:PORT)"},
      {{"--watch", "a.vpg", "--verify", "b.vpg"}, 0, "", "", ONLY_ONE},
      {{"--watch", "a.vpg", "--replay", "b.vpr"}, 0, "", "", ONLY_ONE},
      {{"--server", "http://127.0.0.1:8080", "--watch", "a.vpg"}, 0, "a.vpg", "http://127.0.0.1:8080", ""},
      {{"--server", "http://h", "--record", "a.vpr"}, 0, "", "", SERVER_ALONE},
      {{"--replay", "a.vpr", "--server", "http://h"}, 0, "", "", SERVER_ALONE},
      {{"--verify", "a.vpg", "--server", "http://h"}, 0, "", "", SERVER_ALONE},
  };
  for (const WatchCase& c : cases) {
    const std::string shown = testing::PrintToString(c.arguments);
    const VPXCommandLine result = parseCommandLine(c.arguments);
    EXPECT_EQ(result.error, c.error) << shown;
    // A rejected row stops after its outcome is checked. An accepted row must leave watchFile
    // empty when a rank was given, and leave watchRank at 0 when a file or address was given.
    if (*c.error) {
      EXPECT_EQ(result.outcome, VPXCommandLine::USAGE_ERROR) << shown;
      continue;
    }
    EXPECT_EQ(result.outcome, VPXCommandLine::RUN) << shown;
    EXPECT_EQ(result.options.watchRank, c.rank) << shown;
    EXPECT_EQ(result.options.watchFile, c.file) << shown;
    EXPECT_EQ(result.options.server, c.server) << shown;
  }
}

// Help and version go to standard output with status 0 and nothing on standard error. A usage
// error goes to standard error with status 2: the program name, a colon, the message and a
// newline, followed by the whole usage text, while standard output stays empty.
TEST(VPXCommandLine, HelpAndVersionGoToStandardOutputAndErrorsToStandardErrorWithStatusTwo) {
  const VPXCommandLineReply help = replyTo(parseCommandLine({"--help"}));
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.standardOutput, usageText());
  EXPECT_EQ(help.standardError, "");

  const VPXCommandLineReply version = replyTo(parseCommandLine({"--version"}));
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.standardOutput, "Vorplex 1.0\n");
  EXPECT_EQ(version.standardError, "");

  const VPXCommandLineReply wrong = replyTo(parseCommandLine({"--bogus"}));
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.standardOutput, "");
  EXPECT_EQ(wrong.standardError, "vorplex: unrecognized option '--bogus'\n" + usageText());
}

// The usage must begin with its "Usage:" line and list every option. It must mention the keys that
// switch the display and the high-score file, keep each line within 80 columns and end with a
// newline.
TEST(VPXCommandLine, TheUsageNamesEveryOptionAndTheKeysThatSwitchTheDisplay) {
  const std::string usage = usageText();
  // rfind with position 0 can only match at index 0, so it returns 0 exactly when usage starts
  // with that line.
  EXPECT_EQ(usage.rfind("Usage: vorplex [OPTION]...\n", 0), 0u);
  for (const char* option :
       {"--windowed", "--frame-stats", "--quit-after=FRAMES", "--record=FILE", "--replay=FILE", "--watch=RANK|FILE",
        "--server=URL", "--help", "--version"}) {
    // The leading newline and two spaces, plus the trailing space, require each option to start
    // its own indented line. This also keeps an option from matching as the prefix of a longer
    // one.
    EXPECT_THAT(usage, HasSubstr(std::string("\n  ") + option + " ")) << option;
  }
  EXPECT_THAT(usage, HasSubstr("F11 or Alt+Enter"));
  EXPECT_THAT(usage, HasSubstr("highscores.txt"));
  // Fits a terminal of 80 columns.
  std::size_t start = 0;
  // end is the next newline, so end - start is one line's length without it. After the final
  // newline, start equals usage.size() and the loop stops.
  while (start < usage.size()) {
    const std::size_t end = usage.find('\n', start);
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
