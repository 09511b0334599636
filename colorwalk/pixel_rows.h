// Rows of pixel memory as the walk's loops see them, the layouts by name,
// the plain grayscale loop over one row, which the portable walk runs over
// whole rows and the vector loops over the pixels left at a row's end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixel_layouts.h"

namespace colorwalk {

// The extent of a walk; the step between rows is passed beside it.
struct PixelRows {
  uint8_t *first = nullptr;  // the first pixel
  int32_t width = 0;
  int32_t height = 0;
};

// The average of a pixel's three channels, in all three. Everything the row
// reads comes by value, so that the stores into it (bytes, which may alias
// anything) cannot change the loop's bounds.
template <class L>
[[gnu::always_inline]] inline void grayRow(uint8_t *row, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    uint8_t *p = row + static_cast<ptrdiff_t>(x) * L::bytes;
    int32_t red, green, blue;
    uint32_t kept = L::unpack(p, red, green, blue);
    const int32_t average = (red + green + blue) / 3;
    L::pack(p, kept, average, average, average);
  }
}

template <class L>
[[gnu::always_inline]] inline void grayRows(const PixelRows &rows, ptrdiff_t step) {
  uint8_t *row = rows.first;
  const int32_t width = rows.width, height = rows.height;
  for (int32_t y = 0; y < height; ++y, row += step) grayRow<L>(row, width);
}

}  // namespace colorwalk
