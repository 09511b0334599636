// A folder of its own for one run of a program under test, in the build
// tree and named after the test: made before the run, and removed after it
// unless the test failed, when it is kept for a look and said so.
#pragma once

#include <string>

namespace runfolder {

// A new folder under CORVANE_BINARY_DIR/`area`, with an empty folder out/
// in it for what the run writes; empty, and the test failed, when none could
// be made.
std::string make(const std::string &area, const std::string &fallbackName);
// Removes the folder, or keeps it and prints where when the test failed.
void finish(const std::string &folder, const std::string &what);

}  // namespace runfolder
