/*
 * Gives each run a unique folder named after the current gtest test, with an out/ subfolder, and
 * removes it afterwards unless the test has failed.
 */
#include "support/run_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace runfolder {

std::string make(const std::string &area, const std::string &fallbackName) {
  const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : fallbackName;
  // Value-parameterized gtest names contain slashes, which would otherwise turn into nested
  // folders.
  for (char &c : name)
    if (c == '/') c = '_';
  const fs::path base = fs::path(CORVANE_BINARY_DIR) / area;
  fs::create_directories(base);
  std::string pattern = (base / (name + "-XXXXXX")).string();
  // mkdtemp replaces the XXXXXX in place, so on success pattern already holds the created path.
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a folder in " << base;
    return {};
  }
  fs::create_directories(pattern + "/out");
  return pattern;
}

void finish(const std::string &folder, const std::string &what) {
  if (folder.empty()) return;
  if (::testing::Test::HasFailure()) {
    std::printf("%s files kept in %s\n", what.c_str(), folder.c_str());
    return;
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace runfolder
