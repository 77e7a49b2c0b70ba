/*
 * Checks how data files are found and read: egcDataDirectories lists the folders to search,
 * egcFindDataFile resolves a name against them or throws a DBGException naming every folder tried,
 * and egcReadDataFile runs a reading callback and, if it throws, reports the file on standard
 * error before passing the exception on. Each test runs with the working folder moved into a fresh
 * temporary folder.
 */
#include "platform/datafiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbg/dbg.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

struct InTempDir : ::testing::Test {
  // Taken when the fixture is built, before SetUp moves away, so TearDown can return there before
  // dir is destroyed.
  fs::path old = fs::current_path();
  TemporaryFolder dir{"datafiles"};
  void SetUp() override { fs::current_path(dir.path()); }
  void TearDown() override { fs::current_path(old); }
};

TEST_F(InTempDir, WorkingDirectoryComesFirstThenTheBuildData) {
  auto dirs = egcDataDirectories();
  ASSERT_GE(dirs.size(), 2u);
  EXPECT_EQ(fs::path(dirs[0]), fs::current_path());
  // Test programs live in <build>/tests, so the build's data folder is found beside them.
  EXPECT_EQ(fs::path(dirs[1]), fs::path(VORPLEX_TEST_DATA_DIR).lexically_normal());

  // A file in the working folder resolves to that copy, since the working folder is searched
  // first.
  std::ofstream(dir / "here.txt") << "x";
  EXPECT_EQ(fs::path(egcFindDataFile("here.txt")), fs::current_path() / "here.txt");
}

TEST_F(InTempDir, MissingFileNamesItselfAndThePlacesSearched) {
  try {
    egcFindDataFile("nowhere.egl");
    FAIL() << "no exception";
  } catch (const DBGException& e) {
    std::string text = e.description();
    EXPECT_STREQ(e.title(), "Error");
    EXPECT_NE(text.find("\"nowhere.egl\""), std::string::npos) << text;
    EXPECT_NE(text.find(fs::current_path().string()), std::string::npos) << text;
    EXPECT_NE(text.find(fs::path(VORPLEX_TEST_DATA_DIR).lexically_normal().string()), std::string::npos)
        << text;
  }
}

TEST_F(InTempDir, AFailedReadNamesTheFileAndItsFolderAndGoesOnUnchanged) {
  const std::string path = (dir / "blobs.egl").string();
  ::testing::internal::CaptureStderr();
  // No file is created here; the callback alone produces the result, and its 42 comes back
  // unchanged and silently.
  EXPECT_EQ(egcReadDataFile(path, [] { return 42; }), 42);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a good read says nothing";

  ::testing::internal::CaptureStderr();
  DBGException e("Assertion failure", "\"Image file holds every texel.\" && (texelCount <= texelsInFile)",
                 "egltypes", 133);
  try {
    // The caught object is compared field by field with the original, so egcReadDataFile must let
    // the same description, file and line through.
    egcReadDataFile(path, [&] { throw e; });
    FAIL() << "no exception";
  } catch (const DBGException& thrown) {
    EXPECT_EQ(thrown.description(), e.description());
    EXPECT_EQ(thrown.file(), e.file());
    EXPECT_EQ(thrown.line(), e.line());
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Vorplex: cannot read the data file \"blobs.egl\" from the folder " + dir.string() + ".\n");
}

}  // namespace
