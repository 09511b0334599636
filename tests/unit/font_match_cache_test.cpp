// The faces kept from one run to the next: an answer comes back while its
// font file is unchanged and is refused once the file changes; answers
// survive into the next run (after layer::reset()), a changed answer
// replaces the old one, and where nothing can be written nothing is kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gdi/font_match_cache.h"
#include "layer_test.h"

namespace {

namespace fs = std::filesystem;
using layer::gdi::fontMatchCachePath;
using layer::gdi::rememberedMatch;
using layer::gdi::rememberMatch;

class FontMatchCache : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "corvane-fonts-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const char *old = std::getenv("XDG_CACHE_HOME");
    hadCacheHome_ = old != nullptr;
    if (old) oldCacheHome_ = old;
    setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
    layer::reset();
  }
  void TearDown() override {
    if (hadCacheHome_)
      setenv("XDG_CACHE_HOME", oldCacheHome_.c_str(), 1);
    else
      unsetenv("XDG_CACHE_HOME");
    layer::reset();
    fs::remove_all(dir_);
  }
  // A font file of its own, `bytes` long.
  std::string fontFile(const std::string &name, size_t bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << std::string(bytes, 'f');
    return path.string();
  }

  fs::path dir_;
  bool hadCacheHome_ = false;
  std::string oldCacheHome_;
};

TEST_F(FontMatchCache, AnAnswerComesBackIntoTheNextRunWhileItsFileIsUnchanged) {
  EXPECT_EQ(fontMatchCachePath(), (dir_ / "cache" / "corvane" / "font-matches").string());
  const std::string sans = fontFile("Sans.ttf", 100);
  std::string file;
  int index = -1;
  EXPECT_FALSE(rememberedMatch("Arial|400|roman", &file, &index)) << "nothing kept yet";

  rememberMatch("Arial|400|roman", sans, 2);
  ASSERT_TRUE(rememberedMatch("Arial|400|roman", &file, &index));
  EXPECT_EQ(file, sans);
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(rememberedMatch("Arial|700|roman", &file, &index)) << "another weight is another request";

  layer::reset();  // a new run reads the file
  ASSERT_TRUE(rememberedMatch("Arial|400|roman", &file, &index));
  EXPECT_EQ(file, sans);

  // The font file changed since: fontconfig must be asked again.
  fontFile("Sans.ttf", 120);
  EXPECT_FALSE(rememberedMatch("Arial|400|roman", &file, &index));
  fs::remove(sans);
  EXPECT_FALSE(rememberedMatch("Arial|400|roman", &file, &index));
}

TEST_F(FontMatchCache, ANewAnswerReplacesTheOldAndOddRequestsAreNotKept) {
  const std::string sans = fontFile("Sans.ttf", 100), serif = fontFile("Serif.ttf", 200);
  rememberMatch("Arial|400|roman", sans, 0);
  rememberMatch("Times|400|italic", serif, 0);
  rememberMatch("Arial|400|roman", serif, 1);
  rememberMatch("Bad\tname|400|roman", sans, 0);
  rememberMatch("Arial|400|roman\n", sans, 0);
  layer::reset();
  std::string file;
  int index = 0;
  ASSERT_TRUE(rememberedMatch("Arial|400|roman", &file, &index));
  EXPECT_EQ(file, serif);
  EXPECT_EQ(index, 1);
  ASSERT_TRUE(rememberedMatch("Times|400|italic", &file, &index));
  EXPECT_EQ(file, serif);
  EXPECT_FALSE(rememberedMatch("Bad\tname|400|roman", &file, &index));
  std::ifstream kept(fontMatchCachePath());
  int lines = 0;
  for (std::string line; std::getline(kept, line);) ++lines;
  EXPECT_EQ(lines, 2);
}

TEST_F(FontMatchCache, WhereNothingCanBeWrittenNothingIsKept) {
  // The cache folder's place is taken by a file.
  std::ofstream(dir_ / "cache") << "not a folder";
  const std::string sans = fontFile("Sans.ttf", 100);
  rememberMatch("Arial|400|roman", sans, 0);
  layer::reset();
  std::string file;
  int index = 0;
  EXPECT_FALSE(rememberedMatch("Arial|400|roman", &file, &index));
  // No home at all: no place.
  unsetenv("XDG_CACHE_HOME");
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  unsetenv("HOME");
  EXPECT_EQ(fontMatchCachePath(), "");
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
}

}  // namespace
