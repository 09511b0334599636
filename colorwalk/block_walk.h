// The vector loops' walk through the blocks of every row (AVX2 and NEON).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixel_rows.h"

namespace colorwalk {

// Calls block(p) on each whole block of `Pixels` pixels (`Bytes` bytes) of
// every row, and tail(p, count) on the pixels left at the row's end. The
// bounds are read once, so that stores into the rows cannot change them.
// On x86 the blocks are AVX2 code, which only a function compiled for AVX2
// may inline, so there the walk is compiled for AVX2: only the vector loops
// include this file, and the portable ones must not.
#if defined(__x86_64__) || defined(__i386__)
#define COLORWALK_BLOCKS_TARGET gnu::target("avx2"),
#else
#define COLORWALK_BLOCKS_TARGET
#endif
template <int Pixels, int Bytes, class Block, class Tail>
[[COLORWALK_BLOCKS_TARGET gnu::always_inline]] inline void walkBlocks(const PixelRows &rows, ptrdiff_t step,
                                                                      Block block, Tail tail) {
  uint8_t *row = rows.first;
  const int32_t width = rows.width, height = rows.height;
  for (int32_t y = 0; y < height; ++y, row += step) {
    uint8_t *p = row;
    int32_t x = 0;
    for (; x + Pixels <= width; x += Pixels, p += Bytes) block(p);
    tail(p, width - x);
  }
}

}  // namespace colorwalk
