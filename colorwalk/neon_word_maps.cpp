// Channel maps in the 16-bit layouts with NEON, 16 words at a time. Each
// field's table of packed words is split into its low and its high bytes;
// the field's value (below 32, or 64 for six-bit green) indexes both with
// one table instruction each, and the three fields' bytes are ORed together
// and stored interleaved, low byte first.
#include <type_traits>

#include "neon_kernels.h"
#include "pixel_layouts.h"

#ifdef COLORWALK_NEON_LOOPS

namespace colorwalk::neonLoops {
namespace {

using namespace pixelLayouts;

inline uint8x16_t lookUp(const uint8x16x2_t &table, uint8x16_t index) { return vqtbl2q_u8(table, index); }
inline uint8x16_t lookUp(const uint8x16x4_t &table, uint8x16_t index) { return vqtbl4q_u8(table, index); }

// One field's table, by byte of the packed word, in two or four registers.
template <int Entries>
struct FieldBytes {
  static_assert(Entries == 32 || Entries == 64);
  using Registers = std::conditional_t<Entries == 32, uint8x16x2_t, uint8x16x4_t>;
  Registers low, high;

  explicit FieldBytes(const uint16_t *words) {
    uint8_t lows[Entries], highs[Entries];
    for (int i = 0; i < Entries; ++i) {
      lows[i] = static_cast<uint8_t>(words[i]);
      highs[i] = static_cast<uint8_t>(words[i] >> 8);
    }
    for (int r = 0; r < Entries / 16; ++r) {
      low.val[r] = vld1q_u8(lows + 16 * r);
      high.val[r] = vld1q_u8(highs + 16 * r);
    }
  }
};

// Bits `Mask` of each word from bit `Shift` on, as bytes: the field values
// of 16 words.
template <int Shift, uint16_t Mask>
inline uint8x16_t fieldOf(uint16x8_t first, uint16x8_t second) {
  return vmovn_high_u16(vmovn_u16((first >> Shift) & Mask), (second >> Shift) & Mask);
}

template <class L>
void mapFields(const PixelRows &rows, ptrdiff_t step, const FieldTables &tables) {
  constexpr uint16_t greenMask = (1u << L::greenBits) - 1;
  const FieldBytes<32> red(tables.red), blue(tables.blue);
  const FieldBytes<(1 << L::greenBits)> green(tables.green);
  walkBlocks<16, 32>(
      rows, step,
      [&](uint8_t *p) {
        const uint16x8_t first = vreinterpretq_u16_u8(vld1q_u8(p)), second = vreinterpretq_u16_u8(vld1q_u8(p + 16));
        const uint8x16_t r = fieldOf<L::redField, 31>(first, second),
                         g = fieldOf<L::greenField, greenMask>(first, second), b = fieldOf<0, 31>(first, second);
        uint8x16x2_t mapped;
        mapped.val[0] = lookUp(red.low, r) | lookUp(green.low, g) | lookUp(blue.low, b);
        mapped.val[1] = lookUp(red.high, r) | lookUp(green.high, g) | lookUp(blue.high, b);
        vst2q_u8(p, mapped);
      },
      [&](uint8_t *p, int32_t count) { mapWords<L>(p, count, tables); });
}

}  // namespace

void mapWordRows(Format format, const PixelRows &rows, ptrdiff_t step, const FieldTables &tables) {
  if (format == Format::Rgb555) return mapFields<Layout555>(rows, step, tables);
  mapFields<Layout565>(rows, step, tables);
}

}  // namespace colorwalk::neonLoops

#endif
