// Grayscale of 24-bit rows with WebAssembly SIMD: 16 pixels (three vectors)
// at a time, their red, green and blue bytes gathered apart by shuffles,
// summed in 16 bits, divided by 3 exactly, and spread back over the three
// bytes of each pixel.
#include "simd128_loops.h"

#ifdef COLORWALK_SIMD128_LOOPS

#include <wasm_simd128.h>

#include "pixel_layouts.h"

namespace colorwalk::simd128Loops {
namespace {

// sum / 3 for sums of three bytes: (sum * 43691) >> 17 is exact below 2^16.
inline v128_t thirds(v128_t sums) {
  const v128_t k = wasm_u16x8_splat(43691);
  const v128_t low = wasm_u32x4_shr(wasm_u32x4_extmul_low_u16x8(sums, k), 17);
  const v128_t high = wasm_u32x4_shr(wasm_u32x4_extmul_high_u16x8(sums, k), 17);
  return wasm_u16x8_narrow_i32x4(low, high);
}

void grayBlock(uint8_t *p) {
  const v128_t a = wasm_v128_load(p), b = wasm_v128_load(p + 16), c = wasm_v128_load(p + 32);
  // Bytes 0..15 in a, 16..31 in b, 32..47 in c; red at 3i, green at 3i + 1, blue at 3i + 2.
  const v128_t red = wasm_i8x16_shuffle(wasm_i8x16_shuffle(a, b, 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0),
                                        c, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29);
  const v128_t green =
      wasm_i8x16_shuffle(wasm_i8x16_shuffle(a, b, 1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 0, 0, 0, 0, 0), c, 0, 1, 2,
                         3, 4, 5, 6, 7, 8, 9, 10, 18, 21, 24, 27, 30);
  const v128_t blue =
      wasm_i8x16_shuffle(wasm_i8x16_shuffle(a, b, 2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 0, 0, 0, 0, 0, 0), c, 0, 1, 2, 3,
                         4, 5, 6, 7, 8, 9, 16, 19, 22, 25, 28, 31);
  const v128_t lowSums =
      wasm_i16x8_add(wasm_i16x8_add(wasm_u16x8_extend_low_u8x16(red), wasm_u16x8_extend_low_u8x16(green)),
                     wasm_u16x8_extend_low_u8x16(blue));
  const v128_t highSums =
      wasm_i16x8_add(wasm_i16x8_add(wasm_u16x8_extend_high_u8x16(red), wasm_u16x8_extend_high_u8x16(green)),
                     wasm_u16x8_extend_high_u8x16(blue));
  const v128_t gray = wasm_u8x16_narrow_i16x8(thirds(lowSums), thirds(highSums));
  wasm_v128_store(p, wasm_i8x16_shuffle(gray, gray, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5));
  wasm_v128_store(p + 16, wasm_i8x16_shuffle(gray, gray, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10));
  wasm_v128_store(p + 32,
                  wasm_i8x16_shuffle(gray, gray, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15));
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
