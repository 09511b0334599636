// A frame as the canvas takes it: RGBA bytes, red first, opaque, rows
// without padding (ImageData's layout).
#pragma once

#include <cstdint>

#include "core/pixels.h"

namespace layer::web {

// Writes width * height * 4 bytes to `out`. Eight-bit frames go through
// their palette, or the layer's default palette when they have none.
void toRgba(const PixelBuffer &frame, uint8_t *out);

}  // namespace layer::web
