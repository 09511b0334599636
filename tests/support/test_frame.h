// A frame buffer of any pixel layout for the SDL host's tests, its padding
// bytes set to 0xEE so that reading them shows.
#pragma once

#include <cstdint>
#include <vector>

#include "core/pixels.h"

namespace testframe {

struct TestFrame {
  std::vector<uint8_t> bytes;
  layer::PixelBuffer buffer;
  TestFrame(layer::PixelLayout layout, int width, int height, int extraPitch = 0) {
    buffer.width = width;
    buffer.height = height;
    buffer.layout = layout;
    buffer.pitch = width * layout.bytesPerPixel() + extraPitch;
    bytes.assign(static_cast<size_t>(buffer.pitch) * static_cast<size_t>(height), 0xEE);  // padding shows
    buffer.bits = bytes.data();
  }
  void set(int x, int y, uint32_t colorref) {
    layer::writePixel(buffer, x, y, layer::packColor(buffer.layout, colorref));
  }
};

}  // namespace testframe
