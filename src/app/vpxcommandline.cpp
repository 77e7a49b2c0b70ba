#include "app/vpxcommandline.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "app/vpxmain.h"
#include "net/vpxworld.h"

namespace {

// One row per option. An option that takes a value names it in valueName (shown in the usage
// as "--name=VALUE"); apply receives the value, or an empty string for an option without one.
struct OptionRow {
  const char* name;
  const char* valueName;  // null: the option takes no value
  const char* help;
  void (*apply)(VPXCommandLine& commandLine, const std::string& value);
};

const OptionRow OPTION_ROWS[] = {
    {"windowed", nullptr, "start in an 800x600 window instead of full screen",
     [](VPXCommandLine& c, const std::string&) { c.options.windowed = true; }},
    {"frame-stats", nullptr, "at exit, print frame-time statistics to standard error",
     [](VPXCommandLine& c, const std::string&) { c.options.frameStats = true; }},
    {"quit-after", "FRAMES", "close by itself after FRAMES frames (for measurements)",
     [](VPXCommandLine& c, const std::string& value) {
       // Digits only: strtol alone would take " 12", "+12" or "12abc" and hide a typing slip.
       char* end = nullptr;
       errno = 0;
       const long frames = value.empty() || value.find_first_not_of("0123456789") != std::string::npos
                               ? 0
                               : std::strtol(value.c_str(), &end, 10);
       if (frames <= 0 || errno == ERANGE) {
         c.outcome = VPXCommandLine::USAGE_ERROR;
         c.error = "invalid frame count '" + value + "' for '--quit-after'";
         return;
       }
       c.options.quitAfterFrames = frames;
     }},
    {"record", "FILE", "play, and write everything the game read into FILE",
     [](VPXCommandLine& c, const std::string& value) { c.options.recordFile = value; }},
    {"replay", "FILE", "replay the game recorded in FILE and print its score",
     [](VPXCommandLine& c, const std::string& value) { c.options.replayFile = value; }},
    {"verify", "FILE", "check the kept game in FILE, without a display",
     [](VPXCommandLine& c, const std::string& value) { c.options.verifyFile = value; }},
    {"watch", "RANK|FILE", "watch entry RANK's game, or a kept game's FILE or URL",
     [](VPXCommandLine& c, const std::string& value) {
       // One or two digits are a rank (a file so named is "./12"); anything else a file or address.
       const bool digits = value.size() <= 2 && value.find_first_not_of("0123456789") == std::string::npos;
       if (!digits) {
         c.options.watchFile = value;
         return;
       }
       const int rank = std::atoi(value.c_str());
       if (rank < 1 || 10 < rank) {
         c.outcome = VPXCommandLine::USAGE_ERROR;
         c.error = "invalid rank '" + value + "' for '--watch' (1 to 10)";
         return;
       }
       c.options.watchRank = rank;
     }},
    {"server", "URL", "send kept games to the shared hall of fame at URL",
     [](VPXCommandLine& c, const std::string& value) {
       if (!isWebAddress(value) || value.find_first_of(" \t\r\n") != std::string::npos) {
         c.outcome = VPXCommandLine::USAGE_ERROR;
         c.error = "invalid server '" + value + "' for '--server' (http://HOST:PORT)";
         return;
       }
       c.options.server = value;
     }},
    {"help", nullptr, "show this help and exit",
     [](VPXCommandLine& c, const std::string&) {
       if (c.outcome == VPXCommandLine::RUN) c.outcome = VPXCommandLine::SHOW_HELP;
     }},
    {"version", nullptr, "show the version and exit",
     [](VPXCommandLine& c, const std::string&) {
       if (c.outcome == VPXCommandLine::RUN) c.outcome = VPXCommandLine::SHOW_VERSION;
     }},
};

// The row an option's name means: the exact name, else the one name it begins (GNU's
// abbreviations). Null when none matches, and also with ambiguous set when several names begin
// with it.
const OptionRow* findOption(const std::string& name, bool& ambiguous) {
  ambiguous = false;
  const OptionRow* prefixMatch = nullptr;
  int prefixMatches = 0;
  for (const OptionRow& row : OPTION_ROWS) {
    const std::string rowName = row.name;
    if (rowName == name) return &row;
    if (!name.empty() && rowName.compare(0, name.size(), name) == 0) {
      prefixMatch = &row;
      ++prefixMatches;
    }
  }
  if (prefixMatches > 1) {
    ambiguous = true;
    return nullptr;
  }
  return prefixMatch;
}

VPXCommandLine usageError(std::string error) {
  VPXCommandLine result;
  result.outcome = VPXCommandLine::USAGE_ERROR;
  result.error = std::move(error);
  return result;
}

}  // namespace

VPXCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  VPXCommandLine result;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      // The game reads no file names: whatever follows is as wrong as any other operand.
      if (i + 1 < arguments.size()) return usageError("unexpected argument '" + arguments[i + 1] + "'");
      break;
    }
    if (argument.rfind("--", 0) != 0) {
      if (argument.size() > 1 && argument[0] == '-')
        return usageError("unrecognized option '" + argument + "'");
      return usageError("unexpected argument '" + argument + "'");
    }
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    bool ambiguous = false;
    const OptionRow* row = findOption(name, ambiguous);
    if (ambiguous) return usageError("option '--" + name + "' is ambiguous");
    if (!row) return usageError("unrecognized option '--" + name + "'");

    std::string value;
    if (row->valueName) {
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return usageError(std::string("option '--") + row->name + "' requires an argument");
      }
    } else if (equals != std::string::npos) {
      return usageError(std::string("option '--") + row->name + "' doesn't allow an argument");
    }
    if (row->valueName && value.empty())
      return usageError(std::string("option '--") + row->name + "' requires an argument");
    row->apply(result, value);
    // A value the option refuses is a usage error like any other: the first one is reported.
    if (VPXCommandLine::USAGE_ERROR == result.outcome) return result;
  }
  if (!result.options.recordFile.empty() && !result.options.replayFile.empty())
    return usageError("options '--record' and '--replay' cannot be used together");
  {
    const VPXOptions& o = result.options;
    const int sessions = !o.recordFile.empty() + !o.replayFile.empty() + !o.verifyFile.empty() + (o.watchRank > 0) +
                         !o.watchFile.empty();
    if (sessions > 1)
      return usageError("only one of '--record', '--replay', '--verify' and '--watch' can be used at a time");
    // A record holds all the game read from outside, and a server's answers are no part of it; a
    // replay or a proof keeps no new game to send.
    if (!o.server.empty() && (!o.recordFile.empty() || !o.replayFile.empty() || !o.verifyFile.empty()))
      return usageError("option '--server' cannot be used with '--record', '--replay' or '--verify'");
  }
  return result;
}

std::string usageText() {
  std::string text =
      "Usage: vorplex [OPTION]...\n"
      "Play Vorplex: shoot the falling blobs with bullets of their own colour\n"
      "before they wear down the shield.\n"
      "\n";
  constexpr std::size_t HELP_COLUMN = 24;
  for (const OptionRow& row : OPTION_ROWS) {
    std::string left = std::string("  --") + row.name;
    if (row.valueName) left += std::string("=") + row.valueName;
    // A long name and value push the help text to a line of its own.
    left += left.size() + 2 <= HELP_COLUMN ? std::string(HELP_COLUMN - left.size(), ' ')
                                           : "\n" + std::string(HELP_COLUMN, ' ');
    text += left + row.help + "\n";
  }
  text +=
      "\n"
      "While playing, F11 or Alt+Enter switches between the window and full screen.\n"
      "The hall of fame is kept in $XDG_DATA_HOME/vorplex/highscores.txt\n"
      "(~/.local/share/vorplex/highscores.txt when XDG_DATA_HOME is not set),\n"
      "each entry's game beside it; in the hall of fame, Up and Down pick an entry\n"
      "marked as kept and Return watches its game. With --server, each game kept\n"
      "is also sent to that shared hall of fame, and the line under the table\n"
      "says where it stands there.\n";
  return text;
}

std::string versionText() {
  return std::string(PRODUCT_NAME) + "\n";
}

VPXCommandLineReply replyTo(const VPXCommandLine& commandLine) {
  VPXCommandLineReply reply;
  switch (commandLine.outcome) {
    case VPXCommandLine::SHOW_HELP:
      reply.standardOutput = usageText();
      break;
    case VPXCommandLine::SHOW_VERSION:
      reply.standardOutput = versionText();
      break;
    case VPXCommandLine::USAGE_ERROR:
      reply.standardError = "vorplex: " + commandLine.error + "\n" + usageText();
      reply.status = 2;
      break;
    case VPXCommandLine::RUN:
      break;
  }
  return reply;
}
