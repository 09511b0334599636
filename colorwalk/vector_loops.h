// The walk's vector loops behind one entry: on x86-64 processors with AVX2
// (and AVX-512 for the 16-bit layouts' grayscale and channel maps), built
// with gcc only (they use its vector builtins), and on arm64 with NEON.
// Elsewhere, or where the processor lacks them, the entry declines and the
// portable loops run. All give the same pixels.
#pragma once

#include <cstddef>

#include "channel_maps.h"
#include "pixel_rows.h"

namespace colorwalk {

// Applies the maps (or, with none, the grayscale average) to the rows with
// vector instructions and returns true, or returns false having touched
// nothing. In the 24- and 32-bit layouts the maps come as positionsFor gave
// them. Byte maps that only complement are flipped before this.
bool walkRowsVector(Format format, const PixelRows &rows, ptrdiff_t step, const ChannelMaps *maps,
                    const BytePositions &positions);

}  // namespace colorwalk
