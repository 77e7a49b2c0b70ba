// The game as a desktop installs it: `cmake --install` into a fresh prefix and the Debian
// package CPack makes, each checked with the desktop's own validators and started from there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

struct Result {
  int status = -1;
  std::string output;  // standard output and error together
};

// Runs a shell command line to its end.
Result run(const std::string& command) {
  Result result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  const int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

// Every file under a folder, as paths relative to it.
std::set<std::string> filesUnder(const std::string& folder) {
  std::set<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) files.insert(fs::relative(it->path(), folder).string());
  }
  return files;
}

// Width and height from a PNG file's header; 0 x 0 when it is no PNG.
std::pair<int, int> pngSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[24] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  if (!file || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
  auto big = [&](int at) {
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  return {big(16), big(20)};
}

const int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};

// The files of an installed tree below its prefix (the program's folder given apart).
std::vector<std::string> expectedFiles(const std::string& programFolder) {
  std::vector<std::string> files = {
      programFolder + "/vorplex",
      "share/applications/vorplex.desktop",
      "share/metainfo/vorplex.metainfo.xml",
      "share/man/man6/vorplex.6.gz",
      "share/doc/vorplex/copyright",
      "share/doc/vorplex/changelog.Debian.gz",
      "share/vorplex/highscores.txt",
      "share/vorplex/gametrack.mid",
      "share/vorplex/gametrack.sf2",
  };
  for (const char* picture : {"font", "blobs", "pills", "bullets", "gun", "vorplex", "tarnwick", "particles",
                              "stars", "plate", "scenery"}) {
    files.push_back(std::string("share/vorplex/") + picture + ".egl");
  }
  for (int size : ICON_SIZES) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    files.push_back("share/icons/hicolor/" + name + "/apps/vorplex.png");
  }
  return files;
}

// The desktop's validators and the manual page on an installed tree.
void expectDesktopFilesValid(const std::string& prefix) {
  const Result desktop =
      run("desktop-file-validate " + quoted(prefix + "/share/applications/vorplex.desktop"));
  EXPECT_EQ(desktop.status, 0) << desktop.output;
  EXPECT_EQ(desktop.output, "");

  const Result appstream =
      run("appstreamcli validate --no-net " + quoted(prefix + "/share/metainfo/vorplex.metainfo.xml"));
  EXPECT_EQ(appstream.status, 0) << appstream.output;

  // man -l formats the page as it would show it; --warnings makes groff name every mistake.
  const Result manual =
      run("MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l " + quoted(prefix + "/share/man/man6/vorplex.6.gz") +
          " 2>/dev/null; MANWIDTH=80 man --warnings -l " +
          quoted(prefix + "/share/man/man6/vorplex.6.gz") + " 2>&1 >/dev/null");
  EXPECT_EQ(manual.status, 0) << manual.output;
  for (const char* part :
       {"SYNOPSIS", "OPTIONS", "--windowed", "--frame-stats", "--quit-after", "--record", "--replay", "--verify", "--watch", "--server", "--help",
        "--version", "FILES", "ENVIRONMENT",
        "XDG_DATA_HOME", "~/.local/share/vorplex/highscores.txt", "F11"}) {
    EXPECT_THAT(manual.output, HasSubstr(part));
  }
  EXPECT_THAT(manual.output, Not(HasSubstr("warning"))) << manual.output;

  for (int size : ICON_SIZES) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_EQ(pngSize(prefix + "/share/icons/hicolor/" + name + "/apps/vorplex.png"),
              std::make_pair(size, size))
        << name;
  }
}

// Starts the installed program as a launcher would (from a folder of no importance, in a fresh
// home), sees the intro, closes the window, and checks that the game wrote nothing but its
// score file.
void expectStartsAndWritesOnlyTheScoreFile(const std::string& program, const std::string& prefix) {
  TemporaryFolder home("packaging-home"), workingFolder("packaging-run");
  const std::set<std::string> installed = filesUnder(prefix);

  const Result version =
      run("cd " + quoted(workingFolder.string()) + " && " + quoted(program) + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "Vorplex 1.0\n");

  {
    e2e::VirtualScreen screen(800, 600);
    e2e::Program game(screen,
                      {"/bin/sh", "-c", "cd \"$1\" && exec env -u XDG_DATA_HOME \"$2\" --windowed", "start",
                       workingFolder.string(), program},
                      {{"SDL_AUDIODRIVER", "dummy"}, {"HOME", home.string()}});
    e2e::Desktop desktop(screen);
    const std::string id = desktop.findWindow("Vorplex 1.0");
    ASSERT_FALSE(id.empty()) << game.standardError();
    const std::string shot =
        workingFolder.string() + "/../vorplex-packaging-intro-" + std::to_string(getpid()) + ".png";
    EXPECT_TRUE(e2e::waitFor(
        [&] {
          desktop.screenshot(shot);
          return e2e::pixelColor(shot, 790, 590) == "#303080";
        },
        20.0, 0.3))
        << "the intro's blue, last seen " << e2e::pixelColor(shot, 790, 590);
    std::remove(shot.c_str());
    desktop.closeWindow(id);
    EXPECT_EQ(game.wait(10.0), 0) << game.standardError();
    EXPECT_EQ(game.standardError(), "");
  }

  EXPECT_EQ(filesUnder(prefix), installed) << "nothing written where it is installed";
  EXPECT_EQ(filesUnder(workingFolder.string()), std::set<std::string>{}) << "nor in the working folder";
  EXPECT_EQ(filesUnder(home.string()), std::set<std::string>{".local/share/vorplex/highscores.txt"});
}

TEST(VorplexPackaging, InstallsIntoAPrefixThatValidatesAndStartsFromAnyFolder) {
  TemporaryFolder prefix("packaging-prefix");
  const Result install = run(quoted(CMAKE_COMMAND) + " --install " + quoted(VORPLEX_BUILD_DIR) +
                             " --prefix " + quoted(prefix.string()));
  ASSERT_EQ(install.status, 0) << install.output;
  for (const std::string& file : expectedFiles("bin")) {
    EXPECT_TRUE(fs::is_regular_file(prefix.string() + "/" + file)) << file;
  }
  expectDesktopFilesValid(prefix.string());
  expectStartsAndWritesOnlyTheScoreFile(prefix.string() + "/bin/vorplex", prefix.string());
}

TEST(VorplexPackaging, TheDebianPackagePassesLintianAndPlaysFromWhereItIsUnpacked) {
  TemporaryFolder out("packaging-deb");
  const Result pack =
      run(quoted(CPACK_COMMAND) + " -G DEB --config " +
          quoted(std::string(VORPLEX_BUILD_DIR) + "/CPackConfig.cmake") + " -B " + quoted(out.string()));
  ASSERT_EQ(pack.status, 0) << pack.output;
  std::string architecture = run("dpkg --print-architecture").output;
  architecture.erase(architecture.find_last_not_of('\n') + 1);
  const std::string deb = out.string() + "/vorplex_1.0-1_" + architecture + ".deb";
  ASSERT_TRUE(fs::is_regular_file(deb)) << pack.output;

  // Errors fail; warnings and notes are printed for whoever looks.
  const Result lint = run("lintian --fail-on error --tag-display-limit 0 " + quoted(deb));
  std::printf("lintian:\n%s\n", lint.output.c_str());
  EXPECT_EQ(lint.status, 0) << lint.output;
  EXPECT_THAT(lint.output, Not(testing::ContainsRegex("(^|\n)E: "))) << lint.output;

  const std::string depends = run("dpkg-deb -f " + quoted(deb) + " Depends").output;
  for (const char* package : {"fonts-dejavu-core", "libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libfluidsynth3",
                              "libepoxy0", "libc6"}) {
    EXPECT_THAT(depends, HasSubstr(package));
  }
  // The music brings its own instruments.
  EXPECT_THAT(depends, Not(HasSubstr("soundfont"))) << depends;
  EXPECT_EQ(run("dpkg-deb -f " + quoted(deb) + " Section").output, "games\n");

  TemporaryFolder root("packaging-root");
  const Result unpack = run("dpkg-deb -x " + quoted(deb) + " " + quoted(root.string()));
  ASSERT_EQ(unpack.status, 0) << unpack.output;
  const std::string prefix = root.string() + "/usr";
  // Debian keeps games in /usr/games.
  for (const std::string& file : expectedFiles("games")) {
    EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
  }
  EXPECT_FALSE(fs::exists(prefix + "/bin/vorplex"));
  expectDesktopFilesValid(prefix);
  expectStartsAndWritesOnlyTheScoreFile(prefix + "/games/vorplex", prefix);
}

}  // namespace
