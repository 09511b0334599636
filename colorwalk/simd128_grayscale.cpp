// Grayscale of 24-bit rows with WebAssembly SIMD: 16 pixels (three vectors)
// at a time, their channels gathered by swizzles and summed in 16 bits,
// divided by 3 exactly by one multiply, and spread back over the three bytes
// of each pixel.
#include "simd128_loops.h"

#ifdef COLORWALK_SIMD128_LOOPS

#include <wasm_simd128.h>

#include <initializer_list>

#include "pixel_layouts.h"

namespace colorwalk::simd128Loops {
namespace {

// The shuffles and constants of a block. Engines rebuild a constant vector
// each time a loop uses it, so these are made once, at run time, where the
// compiler cannot fold them back into constants, and kept in registers.
struct GrayConstants {
  // Pixels 0 to 7 lie in bytes 0 to 23 (a and the first half of b), 8 to 15
  // in bytes 24 to 47 (the second half of b and c). Red and green side by
  // side are summed by one pairwise add; blue comes apart.
  v128_t redGreen0[2], blue0[2], redGreen1[2], blue1[2];  // from a and b, then from b and c
  v128_t spread[3];                                       // each output vector's bytes from the 16 grays
  v128_t one, third;
};

// A swizzle mask taking bytes `from` to `from + 15` of the block at the
// given positions: other lanes get 0x80, which swizzles to 0.
v128_t picks(std::initializer_list<int> positions, int from) {
  uint8_t mask[16];
  int lane = 0;
  for (int position : positions) mask[lane++] = position >= from && position < from + 16 ? position - from : 0x80;
  while (lane < 16) mask[lane++] = 0x80;
  return wasm_v128_load(mask);
}

[[gnu::noinline]] GrayConstants grayConstants() {
  GrayConstants k;
  const auto redGreen0 = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22},
             blue0 = {2, 5, 8, 11, 14, 17, 20, 23};
  const auto redGreen1 = {24, 25, 27, 28, 30, 31, 33, 34, 36, 37, 39, 40, 42, 43, 45, 46},
             blue1 = {26, 29, 32, 35, 38, 41, 44, 47};
  for (int i = 0; i < 2; ++i) {
    k.redGreen0[i] = picks(redGreen0, 16 * i);
    k.blue0[i] = picks(blue0, 16 * i);
    k.redGreen1[i] = picks(redGreen1, 16 + 16 * i);
    k.blue1[i] = picks(blue1, 16 + 16 * i);
  }
  for (int j = 0; j < 3; ++j) {
    uint8_t mask[16];
    for (int i = 0; i < 16; ++i) mask[i] = static_cast<uint8_t>((16 * j + i) / 3);
    k.spread[j] = wasm_v128_load(mask);
  }
  k.one = wasm_i16x8_splat(1);
  k.third = wasm_i16x8_splat(10923);
  return k;
}

// sum / 3, rounded down, for sums of three bytes (0 to 765): rounding
// (sum - 1) / 3 to nearest gives it, since a third is never a half, and the
// Q15 multiply by 10923 (32768 / 3, a little more) rounds to nearest with an
// error far below a sixth up to 764.
inline v128_t thirds(v128_t sums, const GrayConstants &k) {
  return wasm_i16x8_q15mulr_sat(wasm_i16x8_sub(sums, k.one), k.third);
}

inline v128_t gather(v128_t x, v128_t y, const v128_t *masks) {
  return wasm_v128_or(wasm_i8x16_swizzle(x, masks[0]), wasm_i8x16_swizzle(y, masks[1]));
}

inline void grayBlock(uint8_t *p, const GrayConstants &k) {
  const v128_t a = wasm_v128_load(p), b = wasm_v128_load(p + 16), c = wasm_v128_load(p + 32);
  const v128_t sums0 = wasm_i16x8_add(wasm_u16x8_extadd_pairwise_u8x16(gather(a, b, k.redGreen0)),
                                      wasm_u16x8_extend_low_u8x16(gather(a, b, k.blue0)));
  const v128_t sums1 = wasm_i16x8_add(wasm_u16x8_extadd_pairwise_u8x16(gather(b, c, k.redGreen1)),
                                      wasm_u16x8_extend_low_u8x16(gather(b, c, k.blue1)));
  const v128_t gray = wasm_u8x16_narrow_i16x8(thirds(sums0, k), thirds(sums1, k));
  for (int j = 0; j < 3; ++j) wasm_v128_store(p + 16 * j, wasm_i8x16_swizzle(gray, k.spread[j]));
}

}  // namespace

void grayscale24(const PixelRows &rows, ptrdiff_t step) {
  const GrayConstants k = grayConstants();
  uint8_t *row = rows.first;
  const int32_t width = rows.width, height = rows.height;
  for (int32_t y = 0; y < height; ++y, row += step) {
    uint8_t *p = row;
    int32_t x = 0;
    for (; x + 16 <= width; x += 16, p += 48) grayBlock(p, k);
    grayRow<pixelLayouts::Layout24>(p, width - x);
  }
}

}  // namespace colorwalk::simd128Loops

#endif
