/*
 * Keeps intro.bmp in the working directory replaced by other contents and can put the original
 * back. The constructor reads the original's bytes once. `become` rewrites the file through
 * `write`, which first deletes whatever holds the name. `compareWith` decodes those saved bytes on
 * its first call and then checks a surface against them pixel by pixel.
 */
#include "scenario/picture_file.h"

#include <sys/stat.h>

#include <filesystem>

#include "core/format.h"
#include "gdi/bmp_decoder.h"
#include "layer_test.h"
#include "support/sample_bitmaps.h"

namespace scenario {
namespace {

constexpr char kPictureName[] = "intro.bmp";

}  // namespace

// If the original cannot be read, `original_` stays empty and a later `Original` step reports that
// rather than writing an empty file.
PictureFile::PictureFile(const std::string &originalPath)
    : originalPath_(originalPath), original_(bmptest::readFile(originalPath)) {}

std::string PictureFile::remove(const std::string &name) {
  std::error_code error;
  // remove_all also clears a directory left by a `Directory` step.
  std::filesystem::remove_all(name, error);
  return error ? "delete " + name + ": " + error.message() : "";
}

std::string PictureFile::write(const std::vector<uint8_t> &bytes) {
  // The delete's message is dropped; a leftover that blocks the write shows up as the write's own
  // failure.
  remove(kPictureName);
  return bmptest::writeFile(kPictureName, bytes) ? "" : "cannot write intro.bmp";
}

std::string PictureFile::become(Step::PictureKind kind, size_t argument) {
  switch (kind) {
    case Step::Sample: {
      const std::vector<bmptest::SampleBitmap> &samples = bmptest::sampleBitmaps();
      // The argument wraps around the sample list, so any value picks a sample.
      return write(samples[argument % samples.size()].bytes);
    }
    case Step::Cut: {
      // Keeps (argument & 0xFF)/256 of the original: 128 on a 1000-byte file gives 500 bytes, and
      // 0 gives an empty file, so the whole file is never kept.
      const size_t length = original_.size() * (argument & 0xFF) / 256;
      return write(std::vector<uint8_t>(original_.begin(), original_.begin() + static_cast<ptrdiff_t>(length)));
    }
    case Step::Png:
      return write(bmptest::pngSignatureFile());
    case Step::Text:
      return write(bmptest::textFile());
    case Step::Directory:
      remove(kPictureName);
      return mkdir(kPictureName, 0755) == 0 ? "" : "cannot make the directory intro.bmp";
    case Step::Original:
      if (original_.empty()) return "cannot read " + originalPath_;
      return write(original_);
  }
  return "";
}

std::string PictureFile::compareWith(IDirectDrawSurface *surface) {
  // The decode is tried only once; if it fails, the expected size stays 0x0 and any non-empty
  // surface reports a size mismatch.
  if (!decoded_) {
    decoded_ = true;
    layer::gdi::BmpResult decoded = layer::gdi::decodeBmp(original_.data(), original_.size());
    if (decoded.bitmap) {
      const layer::PixelBuffer &p = decoded.bitmap->pixels;
      expectedWidth_ = p.width;
      expectedHeight_ = p.height;
      expected_.reserve(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
          expected_.push_back(layer::unpackColor(p.layout, layer::readPixel(p, x, y), p.palette));
    }
  }
  if (!surface) return "no picture to compare with its file";
  layer::SurfaceImage image = layer::readSurface(surface);
  if (image.width != expectedWidth_ || image.height != expectedHeight_)
    return layer::format("the picture is %dx%d, its file %dx%d", image.width, image.height, expectedWidth_,
                         expectedHeight_);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // Row-major index into `expected_`, which is valid because the sizes matched above.
      COLORREF want = expected_[static_cast<size_t>(y) * image.width + x];
      COLORREF got = image.color(x, y);
      // Only the first differing pixel is reported.
      if (got != want)
        return layer::format("W left (%d, %d) at 0x%06X instead of the file's 0x%06X", x, y, unsigned(got),
                             unsigned(want));
    }
  return "";
}

}  // namespace scenario
