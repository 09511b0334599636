// The colour walk: rows of pixels in memory, changed in place, each pixel's
// red, green and blue put through a map per channel or replaced by their
// average. It knows four layouts and nothing of where the rows come from.
//
// Channels are worked on a 0..255 scale. The 16-bit layouts widen each
// 5- or 6-bit field to eight bits (a field that is not 0 gets its three low
// bits set) and pack five bits of each channel back, so 5-5-5 comes back
// with bit 15 clear and 5-6-5 with green's lowest bit clear. The 32-bit
// layout keeps its top byte. The portable loops run everywhere; x86-64
// builds by gcc add AVX2 and AVX-512 loops, used where the processor and
// its system offer them, arm64 builds NEON loops, and WebAssembly builds
// with -msimd128 add loops of its 128-bit SIMD. Every path gives the same
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace colorwalk {

// A layout as a display mode gives it. The walk knows these four:
//   16 bits 0x7C00 0x03E0 0x001F   5-5-5 (bit 15 not a channel)
//   16 bits 0xF800 0x07E0 0x001F   5-6-5
//   24 bits 0x0000FF 0x00FF00 0xFF0000   red in the byte at the lowest address
//   32 bits 0xFF0000 0x00FF00 0x0000FF   X8R8G8B8 (top byte kept)
struct Layout {
  int bitsPerPixel = 0;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0;
};

// Pixel memory: `height` rows of `width` pixels, each row `step` bytes after
// the one before. The bytes between rows are never read or written.
struct Rows {
  uint8_t *first = nullptr;
  ptrdiff_t step = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Each channel's new value for every old one.
struct ChannelMaps {
  uint8_t red[256];
  uint8_t green[256];
  uint8_t blue[256];
};

// A pixel to leave untouched: its channels as unpacked (16-bit fields
// widened), (blue << 16) | (green << 8) | red, compared in all 32 bits.
struct ColorKey {
  bool enabled = false;
  uint32_t value = 0;
};

bool knows(const Layout &layout);

// Each returns false, having touched nothing, for a layout it does not know;
// rows without pixels are walked without touching anything.
bool applyMaps(const Layout &layout, const Rows &rows, const ChannelMaps &maps, ColorKey key = {});
bool applyGrayscale(const Layout &layout, const Rows &rows, ColorKey key = {});

// The instruction set extensions of this processor that its system saves
// the registers of: on x86 asked once through cpuid and xgetbv; on arm64
// NEON (Advanced SIMD), which every such processor has; on WebAssembly its
// SIMD, which the build decides.
struct InstructionSets {
  bool ssse3 = false, sse41 = false, sse42 = false, avx = false, avx2 = false;
  bool avx512 = false;   // F, BW and VL together: the walk's AVX-512 loops need all three
  bool neon = false;     // arm64's Advanced SIMD
  bool simd128 = false;  // WebAssembly's 128-bit SIMD: there in a build for it (-msimd128)
};
InstructionSets instructionSets();

// For tests: the walk and instructionSets() act as on a processor without
// any of them (the portable loops run), or without AVX-512 alone, until
// called again with false.
void hideInstructionSets(bool hidden);
void hideAvx512(bool hidden);

}  // namespace colorwalk
