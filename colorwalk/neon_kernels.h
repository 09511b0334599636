// The NEON loops behind walkRowsVector on arm64, for their files alone.
// Advanced SIMD is part of every arm64 processor, so only the build is
// checked. Each loop works through whole blocks of a row with the
// interleaving loads and stores and the table lookups of <arm_neon.h>, and
// leaves the pixels at the row's end to the portable loops.
#pragma once

#if defined(__aarch64__) && defined(__ARM_NEON)
#define COLORWALK_NEON_LOOPS 1

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "block_walk.h"
#include "channel_maps.h"
#include "pixel_rows.h"

namespace colorwalk::neonLoops {

// Grayscale in every layout.
void grayscale(Format format, const PixelRows &rows, ptrdiff_t step);
// Channel maps in the 24- and 32-bit layouts, by byte position.
void mapByteRows(Format format, const PixelRows &rows, ptrdiff_t step, const BytePositions &positions);
// Channel maps in the 16-bit layouts, by field.
void mapWordRows(Format format, const PixelRows &rows, ptrdiff_t step, const FieldTables &tables);

}  // namespace colorwalk::neonLoops

#endif
