// The arm64 program, run by qemu's user-mode emulator in a real window on an
// X server of the test's own, shows the same screens as this machine's
// program for the same picture and keys: the first frame, a colour key
// (grayscale, through the NEON loops there), a zoom step and W. This
// machine's program goes first, each of its screens waited for until it is
// the frame the program draws (the scenario driver's); the arm64 program
// must then come to show each of those screens exactly. Windows and frames
// are waited for, never a fixed time: under emulation the start alone takes
// about 1.5 s.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/scenario_run.h"
#include "support/x_screen.h"

namespace {

using namespace scenario;
using namespace xscreen;
namespace fs = std::filesystem;

// Each key typed, with the name of the frame the scenario driver dumps after
// it; the first step shows the start.
struct Step {
  std::string key, frame;
};
const std::vector<Step> kSteps = {{"", "first"}, {"q", "gray"}, {"KP_Add", "zoom"}, {"w", "reloaded"}};
const char kReferenceScript[] =
    "frame; dump first; key Q; frame; dump gray; key ADD; frame; dump zoom; key W; frame; dump reloaded; key ESCAPE";

class Arm64WindowTest : public XScreenTest {
 protected:
  void SetUp() override {
    // The package test points these at the program and picture it unpacked.
    const char *viewer = std::getenv("CORVANE_TEST_VIEWER");
    const char *picture = std::getenv("CORVANE_TEST_PICTURE");
    arm64Viewer_ = fs::absolute(viewer ? viewer : CORVANE_ARM64_VIEWER).string();  // run from the test's folder
    std::string missing;
    if (!toolsPresent(&missing)) GTEST_SKIP() << missing;
    if (!fs::exists(arm64Viewer_)) GTEST_SKIP() << "no arm64 program at " << arm64Viewer_ << " (tools/arm64-build.sh)";
    makeRunFolder("arm64");
    fs::copy_file(picture ? picture : introPath(), dir_ + "/intro.bmp");
  }

  // Runs a program on the screen through every step: waits for its window,
  // types each key and waits until the screen is `expected` of that step.
  // Returns the screens it showed: all of them, or those before a failure.
  std::vector<RgbImage> play(const std::vector<std::string> &argv, const std::string &name,
                             const std::function<RgbImage(size_t)> &expected, double seconds) {
    const std::string log = dir_ + "/" + name + ".log";
    Child program;
    if (!program.start(argv, viewerEnvironment(), dir_, log)) {
      ADD_FAILURE() << name << ": cannot start " << argv.front();
      return {};
    }
    if (waitForWindow(program, "^Corvane$", seconds).empty()) {
      ADD_FAILURE() << name << ": no window: " << readFile(log);
      return {};
    }
    std::vector<RgbImage> shown;
    for (size_t i = 0; i < kSteps.size(); ++i) {
      if (!kSteps[i].key.empty()) key(kSteps[i].key);
      const std::string difference = waitForScreen(expected(i), name + "-" + kSteps[i].frame, 0, 0, seconds);
      if (!difference.empty()) {
        ADD_FAILURE() << name << ", key \"" << kSteps[i].key << "\": " << difference;
        return shown;
      }
      shown.push_back(screenshot());
    }
    key("Escape");
    EXPECT_EQ(program.wait(seconds), 27) << name << ": " << readFile(log);
    return shown;
  }

  std::string arm64Viewer_;
};

TEST_F(Arm64WindowTest, ShowsTheSameScreensAsThisMachinesProgram) {
  ScenarioRun reference(kReferenceScript);
  ASSERT_EQ(reference.exitCode, 27) << reference.describe();
  startScreen(kScreenWidth, kScreenHeight);
  ASSERT_FALSE(HasFatalFailure());

  const std::vector<RgbImage> native = play(
      {CORVANE_VIEWER}, "x86-64", [&](size_t i) { return reference.frame(kSteps[i].frame); }, 15);
  ASSERT_EQ(native.size(), kSteps.size()) << "this machine's program did not show every frame";

  const std::vector<RgbImage> arm64 = play(
      {CORVANE_ARM64_EMULATOR, "-L", "/", arm64Viewer_}, "arm64", [&](size_t i) { return native[i]; }, 60);
  EXPECT_EQ(arm64.size(), kSteps.size());
}

}  // namespace
