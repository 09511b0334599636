// Grayscale with NEON. In the byte layouts an interleaving load splits 16
// pixels into a register per byte position and a storing one puts the
// averages back into all three channels; in the 16-bit layouts each field is
// unpacked and widened as the walk does, and the average packed into all
// three fields by one multiply. Sums are divided by 3 with a high-half
// multiply, exact for every sum.
#include "neon_kernels.h"
#include "pixel_layouts.h"
#include "thirds.h"

#ifdef COLORWALK_NEON_LOOPS

namespace colorwalk::neonLoops {
namespace {

using namespace pixelLayouts;

// sum / 3 in each lane: vqdmulh doubles the product before taking its high
// half, so it multiplies by half of kThird.
static_assert(kThird % 2 == 0);
inline uint16x8_t third(uint16x8_t sum) {
  return vreinterpretq_u16_s16(vqdmulhq_n_s16(vreinterpretq_s16_u16(sum), kThird / 2));
}

// The averages of 16 pixels given as their three channels.
inline uint8x16_t averages(uint8x16_t a, uint8x16_t b, uint8x16_t c) {
  const uint16x8_t low = vaddw_u8(vaddl_u8(vget_low_u8(a), vget_low_u8(b)), vget_low_u8(c));
  const uint16x8_t high = vaddw_high_u8(vaddl_high_u8(a, b), c);
  return vmovn_high_u16(vmovn_u16(third(low)), third(high));
}

void grayscale24(const PixelRows &rows, ptrdiff_t step) {
  walkBlocks<16, 48>(
      rows, step,
      [](uint8_t *p) {
        uint8x16x3_t pixels = vld3q_u8(p);
        const uint8x16_t gray = averages(pixels.val[0], pixels.val[1], pixels.val[2]);
        pixels.val[0] = pixels.val[1] = pixels.val[2] = gray;
        vst3q_u8(p, pixels);
      },
      [](uint8_t *p, int32_t count) { grayRow<Layout24>(p, count); });
}

void grayscale32(const PixelRows &rows, ptrdiff_t step) {
  walkBlocks<16, 64>(
      rows, step,
      [](uint8_t *p) {
        uint8x16x4_t pixels = vld4q_u8(p);  // blue, green, red, the kept top byte
        const uint8x16_t gray = averages(pixels.val[0], pixels.val[1], pixels.val[2]);
        pixels.val[0] = pixels.val[1] = pixels.val[2] = gray;
        vst4q_u8(p, pixels);
      },
      [](uint8_t *p, int32_t count) { grayRow<Layout32>(p, count); });
}

// A field of L's unpacking widened as expand() does: 0 stays 0, anything
// else gets its three low bits set.
inline uint16x8_t widened(uint16x8_t value) { return value | (vtstq_u16(value, value) & 7); }

template <class L>
void grayscaleWords(const PixelRows &rows, ptrdiff_t step) {
  constexpr int redShift = L::redField - 3, greenShift = L::greenPacked - 3;
  constexpr uint16_t greenMask = L::greenBits == 6 ? 0xFC : 0xF8;
  // The average's top five bits into each field at once.
  constexpr uint16_t spread = (1u << L::redField) | (1u << L::greenPacked) | 1u;
  walkBlocks<8, 16>(
      rows, step,
      [](uint8_t *p) {
        const uint16x8_t word = vreinterpretq_u16_u8(vld1q_u8(p));
        const uint16x8_t sum = widened((word >> redShift) & 0xF8) + widened((word >> greenShift) & greenMask) +
                               widened((word << 3) & 0xF8);
        const uint16x8_t gray = (third(sum) >> 3) * spread;
        vst1q_u8(p, vreinterpretq_u8_u16(gray));
      },
      [](uint8_t *p, int32_t count) { grayRow<L>(p, count); });
}

}  // namespace

void grayscale(Format format, const PixelRows &rows, ptrdiff_t step) {
  withLayout(format, [&](auto layout) {
    using L = decltype(layout);
    if constexpr (L::bytes == 2)
      grayscaleWords<L>(rows, step);
    else if constexpr (L::bytes == 3)
      grayscale24(rows, step);
    else
      grayscale32(rows, step);
  });
}

}  // namespace colorwalk::neonLoops

#endif
