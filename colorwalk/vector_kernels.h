// The vector loops behind walkRowsVector, for its files alone. Each runs
// over whole rows and leaves each row's last pixels to the portable loops.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define COLORWALK_AVX_LOOPS 1

#include <cstddef>
#include <cstdint>

#include "block_walk.h"
#include "channel_maps.h"
#include "pixel_rows.h"
#include "thirds.h"

namespace colorwalk::vectorLoops {

typedef char Bytes32 __attribute__((vector_size(32)));
typedef uint8_t UnsignedBytes32 __attribute__((vector_size(32)));
typedef uint16_t Words16 __attribute__((vector_size(32)));
typedef short Shorts16 __attribute__((vector_size(32)));
typedef int Lanes8 __attribute__((vector_size(32)));
typedef long long Quads __attribute__((vector_size(32)));
typedef long long Halves __attribute__((vector_size(16)));

// Grayscale in every layout.
void grayscale(Format format, const PixelRows &rows, ptrdiff_t step);
// Channel maps in the 24- and 32-bit layouts, by byte position.
void mapByteRows(Format format, const PixelRows &rows, ptrdiff_t step, const BytePositions &positions);
// Channel maps in the 16-bit layouts, by field. With avx512, maps that do
// more than keep or complement fields are looked up by mapWordRowsAvx512.
void mapWordRows(Format format, const PixelRows &rows, ptrdiff_t step, const FieldTables &tables, bool avx512);

// The 16-bit layouts with AVX-512 (F, BW and VL): channel maps and grayscale.
void mapWordRowsAvx512(Format format, const PixelRows &rows, ptrdiff_t step, const FieldTables &tables);
void grayscaleWordsAvx512(Format format, const PixelRows &rows, ptrdiff_t step);

}  // namespace colorwalk::vectorLoops

#endif
