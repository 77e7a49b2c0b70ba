// The program's command line, read the GNU way: long options only, "--name value" or
// "--name=value" for the options that take a value, an unambiguous prefix of a name for the
// name, "--" to end the options. Pure: it reads strings and answers what to do, so it is
// tested without a display.
#pragma once

#include <string>
#include <vector>

// What the player asked for.
struct VPXOptions {
  bool windowed = false;    // start in the 800 x 600 window instead of full screen
  bool frameStats = false;  // print the frame-time statistics line at exit
  long quitAfterFrames = 0;  // end by itself after this many presented frames; 0: never
  std::string recordFile;   // --record: write the game down into this file
  std::string replayFile;   // --replay: run the program on this record
  std::string verifyFile;   // --verify: prove the game record in this file, without a display
  int watchRank = 0;        // --watch: start by watching this entry of the hall of fame (1 to 10)
  std::string watchFile;    // --watch: or the kept game in this file or at this web address
  std::string server;       // --server: send kept games to this shared hall of fame (http://...)
};

struct VPXCommandLine {
  enum Outcome { RUN, SHOW_HELP, SHOW_VERSION, USAGE_ERROR };
  Outcome outcome = RUN;
  VPXOptions options;
  // For USAGE_ERROR: what was wrong, one line without the program's name.
  std::string error;
};

// The arguments after the program's name.
VPXCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The short usage --help prints (and a usage error repeats), ending in a line feed.
std::string usageText();
// "Vorplex 1.0" and a line feed.
std::string versionText();

// What the program does with a command line that does not run the game: the text for standard
// output and for standard error and the exit status (0 for --help and --version, 2 for a usage
// error). Only meaningful when the outcome is not RUN.
struct VPXCommandLineReply {
  std::string standardOutput;
  std::string standardError;
  int status = 0;
};
VPXCommandLineReply replyTo(const VPXCommandLine& commandLine);
