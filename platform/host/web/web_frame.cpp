#include "web_frame.h"

#include <cstddef>

namespace layer::web {
namespace {

// The display's 24-bit layout holds red, green, blue from the lowest byte:
// each pixel only gains its alpha byte.
void rgbRow(const uint8_t *in, uint8_t *out, int width) {
  for (int x = 0; x < width; ++x, in += 3, out += 4) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = 0xFF;
  }
}

}  // namespace

void toRgba(const PixelBuffer &frame, uint8_t *out) {
  const size_t outPitch = static_cast<size_t>(frame.width) * 4;
  if (frame.layout == layout24()) {
    for (int y = 0; y < frame.height; ++y) rgbRow(frame.row(y), out + outPitch * static_cast<size_t>(y), frame.width);
    return;
  }
  const uint32_t *palette = frame.layout.bitsPerPixel == 8 && !frame.palette ? defaultPalette() : frame.palette;
  for (int y = 0; y < frame.height; ++y) {
    uint8_t *o = out + outPitch * static_cast<size_t>(y);
    for (int x = 0; x < frame.width; ++x, o += 4) {
      const uint32_t color = unpackColor(frame.layout, readPixel(frame, x, y), palette);  // 0x00BBGGRR
      o[0] = static_cast<uint8_t>(color);
      o[1] = static_cast<uint8_t>(color >> 8);
      o[2] = static_cast<uint8_t>(color >> 16);
      o[3] = 0xFF;
    }
  }
}

}  // namespace layer::web
