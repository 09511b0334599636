// intro.bmp in the working directory, changed as a user might change it
// while the viewer runs, and the original it started as, to put back and to
// compare the viewer's picture with.
#pragma once

#include <ddraw.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scenario/viewer_step.h"

namespace scenario {

class PictureFile {
 public:
  // Reads the original from `originalPath` now, before anything changes it.
  explicit PictureFile(const std::string &originalPath);

  bool hasOriginal() const { return !original_.empty(); }
  // Each returns "" when done, else what went wrong.
  std::string become(Step::PictureKind kind, size_t argument);
  std::string remove(const std::string &name);
  // "" when the surface holds the original's pixels exactly.
  std::string compareWith(IDirectDrawSurface *surface);

 private:
  std::string write(const std::vector<uint8_t> &bytes);

  std::string originalPath_;
  std::vector<uint8_t> original_;
  std::vector<uint32_t> expected_;  // the original's colours, row by row, once decoded
  int expectedWidth_ = 0, expectedHeight_ = 0;
  bool decoded_ = false;
};

}  // namespace scenario
