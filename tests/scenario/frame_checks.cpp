#include "scenario/frame_checks.h"

#include <windows.h>

#include "core/format.h"
#include "layer_test.h"
#include "viewer/viewer_state.h"

namespace scenario {
namespace {

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kTextBack = 0x000001;
constexpr COLORREF kBlack = 0x000000;

// The frame the viewer draws: the clip rectangle and the rows of its texts.
constexpr int kLeft = 21, kTop = 16, kRight = 619, kBottom = 464;
constexpr int kCellRows = 13;
constexpr int kPromptTop = 460, kHelpTop1 = 435, kHelpTop2 = 455;
constexpr int kZoomLineColumns = 128;

bool inBand(int y, int top) { return y >= top && y < top + kCellRows; }

}  // namespace

void FrameChecks::surfacesLost(size_t frames) {
  lossSeen_ = true;
  lastLoss_ = frames;
}

void FrameChecks::check(const layer::SurfaceImage &image, size_t frames, const Report &report) {
  if (!(zoom >= 0.1f && zoom <= 16.0f)) report(layer::format("zoom %.9g outside 0.1 to 16", double(zoom)));
  if (image.width != 640 || image.height != 480 || image.bitsPerPixel != 24) {
    report(layer::format("a %dx%d frame at %d bits", image.width, image.height, image.bitsPerPixel));
    return;
  }
  auto color = [&](int x, int y) { return image.color(x, y); };

  // The zoom line's box from x 0, and the same pixels every time for one zoom.
  for (int y = 0; y < kCellRows; ++y)
    if (color(0, y) != kTextBack)
      report(layer::format("(0, %d) is 0x%06X, not the zoom line's box", y, unsigned(color(0, y))));
  const int percent = static_cast<int>(static_cast<double>(zoom) * 100.0);
  if (percent >= 0 && percent <= 1600) {
    if (zoomLines_.empty()) zoomLines_.resize(1601);
    std::vector<uint32_t> line;
    line.reserve(kCellRows * kZoomLineColumns);
    for (int y = 0; y < kCellRows; ++y)
      for (int x = 0; x < kZoomLineColumns; ++x) line.push_back(color(x, y));
    std::vector<uint32_t> &seen = zoomLines_[static_cast<size_t>(percent)];
    if (seen.empty())
      seen = std::move(line);
    else if (seen != line)
      report(layer::format("the zoom line for %d %% differs from the last time it was shown", percent));
  }

  // The frame lines, under the help texts where those cross them.
  auto underText = [&](int y) {
    return menuVisible ? inBand(y, kHelpTop1) || inBand(y, kHelpTop2) : inBand(y, kPromptTop);
  };
  auto onLine = [&](int x, int y) {
    COLORREF c = color(x, y);
    if (c == kRed || (underText(y) && c == kTextBack)) return;
    report(layer::format("frame pixel (%d, %d) is 0x%06X", x, y, unsigned(c)));
  };
  for (int x = kLeft; x <= kRight; ++x) {
    onLine(x, kTop);
    onLine(x, kBottom);
  }
  for (int y = kTop; y <= kBottom; ++y) {
    onLine(kLeft, y);
    onLine(kRight, y);
  }

  // The help texts: two lines with the menu, the prompt without; left of the
  // frame nothing else is drawn.
  auto isText = [](COLORREF c) { return c == kTextBack || c == kRed; };
  if (menuVisible) {
    if (!isText(color(0, kHelpTop1 + 5)) || !isText(color(0, kHelpTop2 + 3)) || color(0, kPromptTop + 10) != kBlack)
      report("the help lines are not where the menu puts them");
  } else {
    if (color(0, kHelpTop1 + 5) != kBlack || !isText(color(0, kPromptTop + 6)))
      report("the prompt is not where it belongs");
  }

  // At zoom 1 the picture lies one to one under the frame; checked now and
  // then, and not right after the surfaces were lost.
  if (zoom == 1.0f && frames % 16 == 0 && (!lossSeen_ || frames > lastLoss_ + 2) && viewerGraphic.surface) {
    layer::SurfaceImage picture = layer::readSurface(viewerGraphic.surface);
    if (picture.width == 640 && picture.height == 480) {
      for (int y = kTop + 1; y < kHelpTop1; ++y)
        for (int x = kLeft + 1; x < kRight - 1; ++x)
          if (color(x, y) != picture.color(x, y)) {
            report(layer::format("at zoom 1 the frame shows 0x%06X at (%d, %d) where the picture has 0x%06X",
                                 unsigned(color(x, y)), x, y, unsigned(picture.color(x, y))));
            return;
          }
    }
  }
}

}  // namespace scenario
