// The walk's vector loops, for x86-64 processors with AVX2 (and AVX-512 for
// the 16-bit layouts' grayscale and channel maps), behind one entry. Built
// with gcc only (they use its vector builtins); elsewhere, or where the
// processor lacks AVX2, the entry declines and the portable loops run. All
// give the same pixels.
#pragma once

#include <cstddef>

#include "channel_maps.h"
#include "pixel_rows.h"

namespace colorwalk {

// Applies the maps (or, with none, the grayscale average) to the rows with
// vector instructions and returns true, or returns false having touched
// nothing. Byte maps that only complement are flipped before this.
bool walkRowsVector(Format format, const PixelRows &rows, ptrdiff_t step, const ChannelMaps *maps);

}  // namespace colorwalk
