// Fuzzes the whole viewer on the headless host: the input is read as a
// sequence of key presses, activation changes, focus losses (which lose the
// surfaces) and changes to intro.bmp (replaced by another picture, cut
// short, not a BMP, deleted, a directory, put back), played between frames.
// Each input starts from a fresh layer and freshly made viewer objects.
//
// Checked on every frame: zoom within 0.1 to 16, the frame lines and the
// texts in place, no surface left locked; putting the file back and pressing
// W brings back its pixels exactly; the run ends with Esc and exit code 27,
// with the cursor shown again.
#include <unistd.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "layer_test.h"
#include "scenario/viewer_player.h"
#include "support/bmp_writer.h"
#include "support/sample_bitmaps.h"
#include "viewer/viewer_state.h"

namespace {

using scenario::Step;

std::string originalPath;

// A small picture keeps the colour commands quick; its size is odd so that
// stretching shows.
std::vector<uint8_t> fuzzPicture() {
  bmptest::BmpContents bmp;
  bmp.width = 161;
  bmp.height = 121;
  bmp.bitsPerPixel = 24;
  for (int y = 0; y < bmp.height; ++y)
    for (int x = 0; x < bmp.width; ++x)
      bmp.pixels.push_back(bmptest::bmpColor((x * 3) & 0xFF, (y * 5) & 0xFF, ((x ^ y) * 7) & 0xFF));
  return bmptest::writeBmp(bmp);
}

// Steps from bytes: each byte chooses a step and may take the next one as
// its argument.
std::vector<Step> stepsFromBytes(const uint8_t *data, size_t size) {
  const std::vector<unsigned> &keys = scenario::commandKeys();
  std::vector<Step> steps;
  size_t i = 0;
  auto next = [&]() -> int { return i < size ? data[i++] : 0; };
  while (i < size) {
    const int b = next();
    const int choice = b % 24;
    if (choice < 14) {
      steps.push_back(scenario::key(keys[static_cast<size_t>(choice + 1)]));  // every command key but Esc
    } else if (choice == 14) {
      steps.push_back(scenario::key(keys[scenario::kEscapeIndex]));
    } else if (choice == 15) {
      steps.push_back(scenario::key(static_cast<unsigned>(next())));
    } else if (choice == 16) {
      const int n = next();
      steps.push_back(scenario::heldKey(keys[static_cast<size_t>(n % 15)], static_cast<size_t>((n >> 4) % 8)));
    } else if (choice <= 21) {
      const Step changes[] = {scenario::activateApp(false), scenario::activateApp(true), scenario::focus(false),
                              scenario::focus(true), scenario::loseSurfaces()};
      steps.push_back(changes[choice - 17]);
    } else if (choice == 22) {
      const int n = next();
      switch (n % 6) {
        case 0:
          steps.push_back(scenario::picture(Step::Sample, static_cast<size_t>(n >> 3)));
          break;
        case 1:
          steps.push_back(scenario::picture(Step::Cut, static_cast<size_t>(next())));
          break;
        case 2:
          steps.push_back(scenario::picture((n >> 3) % 2 == 0 ? Step::Png : Step::Text));
          break;
        case 3:
          steps.push_back(scenario::deleteFile("intro.bmp"));
          break;
        case 4:
          steps.push_back(scenario::picture(Step::Directory));
          break;
        default:
          // Putting the file back and pressing W brings back its pixels exactly
          // (with the focus back, so that W reaches the viewer).
          steps.push_back(scenario::focus(true));
          steps.push_back(scenario::picture(Step::Original));
          steps.push_back(scenario::key(keys[scenario::kRestoreKeyIndex]));
          steps.push_back(scenario::checkPicture());
          break;
      }
    } else {
      steps.push_back(scenario::frames(static_cast<size_t>((b >> 5) + 1)));
    }
  }
  return steps;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("CORVANE_QUIET_DEBUG", "1", 0);
  char pattern[] = "/tmp/corvane-viewer-fuzz-XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern) != nullptr, "no scratch directory");
  FUZZ_CHECK(chdir(pattern) == 0, "cannot enter %s", pattern);
  originalPath = std::string(pattern) + "/original.bmp";
  FUZZ_CHECK(bmptest::writeFile(originalPath, fuzzPicture()), "cannot write %s", originalPath.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 256) return 0;  // longer inputs add time, not paths
  scenario::resetViewer();
  scenario::PlayOptions options;
  options.watch = true;
  options.checkFrames = true;
  options.maxFrames = 48;
  options.originalFile = originalPath;
  options.placeOriginal = true;
  scenario::ViewerPlayer player(stepsFromBytes(data, size), options);
  const int exitCode = player.run();
  FUZZ_CHECK(exitCode == VK_ESCAPE, "the viewer ended with %d", exitCode);
  FUZZ_CHECK(layer::cursorCounter() == 0, "cursor counter %d after Esc", layer::cursorCounter());
  for (IDirectDrawSurface *surface :
       {viewerGraphic.surface, viewerScreen.surfaces.backBuffer, viewerScreen.surfaces.primary})
    FUZZ_CHECK(!surface || !layer::isSurfaceBusy(surface), "%s left locked or with a DC out",
               layer::surfaceLabel(surface).c_str());
  return 0;
}
