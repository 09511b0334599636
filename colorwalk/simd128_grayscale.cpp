// Grayscale of 24-bit rows with WebAssembly SIMD, 16 pixels (48 bytes) at a
// time. Four loads, 12 bytes apart, hold four pixels each in their first 12
// bytes (the last load starts at byte 32 and holds them in its last 12); a
// swizzle spreads each pixel over a 32-bit lane, red, green, blue, 0. A
// pairwise add and a dot product sum each lane's channels and multiply the
// sum by a third at once; two narrows gather the 16 averages, and three
// swizzles spread each over its pixel's three bytes.
#include "simd128_loops.h"

#ifdef COLORWALK_SIMD128_LOOPS

#include <wasm_simd128.h>

#include "pixel_layouts.h"
#include "thirds.h"

namespace colorwalk::simd128Loops {
namespace {

// Four pixels' averages, one in each 32-bit lane: red + green and blue + 0
// as 16-bit pairs, dotted with a third each.
inline v128_t averages(v128_t pixels, v128_t spread) {
  const v128_t lanes = wasm_i8x16_swizzle(pixels, spread);
  return wasm_u32x4_shr(wasm_i32x4_dot_i16x8(wasm_u16x8_extadd_pairwise_u8x16(lanes), wasm_i16x8_splat(kThird)), 16);
}

inline void grayBlock(uint8_t *p) {
  const v128_t first = wasm_i8x16_const(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1),
               last = wasm_i8x16_const(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
  const v128_t gray0 = averages(wasm_v128_load(p), first), gray1 = averages(wasm_v128_load(p + 12), first),
               gray2 = averages(wasm_v128_load(p + 24), first), gray3 = averages(wasm_v128_load(p + 32), last);
  const v128_t gray =
      wasm_u8x16_narrow_i16x8(wasm_u16x8_narrow_i32x4(gray0, gray1), wasm_u16x8_narrow_i32x4(gray2, gray3));
  wasm_v128_store(p, wasm_i8x16_swizzle(gray, wasm_i8x16_const(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5)));
  wasm_v128_store(p + 16, wasm_i8x16_swizzle(gray, wasm_i8x16_const(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10)));
  wasm_v128_store(p + 32, wasm_i8x16_swizzle(
                              gray, wasm_i8x16_const(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)));
}

}  // namespace

void grayscale24(const PixelRows &rows, ptrdiff_t step) {
  uint8_t *row = rows.first;
  const int32_t width = rows.width, height = rows.height;
  for (int32_t y = 0; y < height; ++y, row += step) {
    uint8_t *p = row;
    int32_t x = 0;
    for (; x + 16 <= width; x += 16, p += 48) grayBlock(p);
    grayRow<pixelLayouts::Layout24>(p, width - x);
  }
}

}  // namespace colorwalk::simd128Loops

#endif
