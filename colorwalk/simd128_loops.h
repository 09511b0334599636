// The walk's loops for WebAssembly's 128-bit SIMD (builds with -msimd128),
// behind walkRowsVector: grayscale of 24-bit rows, and channel maps in the
// 24- and 32-bit layouts. The compiler vectorises the other layouts'
// grayscale itself but leaves these scalar (3-byte pixels, table lookups).
// Each runs over whole blocks of 16 (or 4) pixels and leaves a row's last
// pixels to the portable loops; all give the portable loops' bytes.
#pragma once

#if defined(__wasm_simd128__)
#define COLORWALK_SIMD128_LOOPS 1

#include <cstddef>

#include "channel_maps.h"
#include "pixel_rows.h"

namespace colorwalk::simd128Loops {

void grayscale24(const PixelRows &rows, ptrdiff_t step);
// By byte position, in the 24-bit (period 3) and 32-bit (period 4) layouts.
void mapByteRows(Format format, const PixelRows &rows, ptrdiff_t step, const BytePositions &positions);

}  // namespace colorwalk::simd128Loops

#endif
