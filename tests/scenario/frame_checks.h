// What every presented frame of the viewer must show, whatever came before:
// zoom within 0.1 to 16, the zoom line's box at the top left and the same
// pixels each time one percentage is shown, the red frame lines (under the
// help texts where those cross them), the prompt or the two help lines in
// place, and at zoom 1 the picture one to one inside the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/surface_image.h"

namespace scenario {

class FrameChecks {
 public:
  using Report = std::function<void(const std::string &problem)>;

  // Checks `image`, the `frames`th presented frame, against the viewer's
  // state; each problem goes to `report`.
  void check(const layer::SurfaceImage &image, size_t frames, const Report &report);
  // The surfaces were lost at the `frames`th frame: the picture is not
  // compared for the next two.
  void surfacesLost(size_t frames);

 private:
  std::vector<std::vector<uint32_t>> zoomLines_;  // the zoom line's pixels by per cent
  size_t lastLoss_ = 0;
  bool lossSeen_ = false;
};

}  // namespace scenario
