// Where the game's data files (pictures, samples, music, the score file) are found.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dbg/dbg.h"

// The folders searched, in order: the working directory first, then the installed data folder
// found relative to the executable (the build tree's data/ beside bin/, or <prefix>/share/vorplex
// once installed).
std::vector<std::string> egcDataDirectories();

// The path of the first existing file of that name in egcDataDirectories(). A file found
// nowhere raises an "Error" that names the file and every folder searched.
std::string egcFindDataFile(const std::string& name);

// The line itself: `Vorplex: cannot read the data file "NAME" from the folder FOLDER.`
void egcSayDataFileUnreadable(const std::string& path);

// Runs read(), which reads the data file at path (as egcFindDataFile gave it). Should it fail,
// one line on standard error first names the file and the folder it came from, so that a player
// knows what to reinstall; the failure itself goes on unchanged to the fatal report. Every reader
// of a data file goes through this, for example
//
//     egcReadDataFile(path, [&] { loadImage(path, image); });
//     SSLSample* sample = egcReadDataFile(path, [&] { return library->openSample(path); });
template <typename Read>
decltype(auto) egcReadDataFile(const std::string& path, Read&& read) {
  try {
    return std::forward<Read>(read)();
  } catch (const DBGException&) {
    egcSayDataFileUnreadable(path);
    throw;
  }
}
