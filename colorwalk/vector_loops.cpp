// The one entry to the vector loops: the widest loops that the build and the
// processor offer, handed the maps in the form they take (tables by field in
// the 16-bit layouts, maps by byte position in the others). On x86-64,
// AVX-512 serves the 16-bit layouts' grayscale and channel maps and AVX2 all
// else; on arm64, NEON serves everything; on WebAssembly, its SIMD serves
// 24-bit grayscale and the byte layouts' maps.
#include "vector_loops.h"

#include "colorwalk/color_walk.h"
#include "neon_kernels.h"
#include "pixel_layouts.h"
#include "simd128_loops.h"
#include "vector_kernels.h"

namespace colorwalk {
namespace {

using namespace pixelLayouts;

// One instruction set's loops, by the work they do. Work that `serves`
// declines (when there is one) is left to the portable loops.
struct VectorLoops {
  void (*grayscale)(Format format, const PixelRows &rows, ptrdiff_t step);
  void (*mapBytes)(Format format, const PixelRows &rows, ptrdiff_t step, const BytePositions &positions);
  void (*mapWords)(Format format, const PixelRows &rows, ptrdiff_t step, const FieldTables &tables);
  bool (*serves)(Format format, bool maps) = nullptr;
};

#ifdef COLORWALK_AVX_LOOPS

void grayscaleAvx512(Format format, const PixelRows &rows, ptrdiff_t step) {
  if (format == Format::Rgb555 || format == Format::Rgb565)
    return vectorLoops::grayscaleWordsAvx512(format, rows, step);
  vectorLoops::grayscale(format, rows, step);
}
void mapWordsAvx2(Format format, const PixelRows &rows, ptrdiff_t step, const FieldTables &tables) {
  vectorLoops::mapWordRows(format, rows, step, tables, false);
}
void mapWordsAvx512(Format format, const PixelRows &rows, ptrdiff_t step, const FieldTables &tables) {
  vectorLoops::mapWordRows(format, rows, step, tables, true);
}

constexpr VectorLoops kAvx2{vectorLoops::grayscale, vectorLoops::mapByteRows, mapWordsAvx2};
constexpr VectorLoops kAvx512{grayscaleAvx512, vectorLoops::mapByteRows, mapWordsAvx512};

#endif

#ifdef COLORWALK_NEON_LOOPS
constexpr VectorLoops kNeon{neonLoops::grayscale, neonLoops::mapByteRows, neonLoops::mapWordRows};
#endif

#ifdef COLORWALK_SIMD128_LOOPS
// The compiler's own vectors serve the rest.
void grayscaleSimd128(Format, const PixelRows &rows, ptrdiff_t step) { simd128Loops::grayscale24(rows, step); }
bool servedBySimd128(Format format, bool maps) { return format == Format::Rgb24 || (maps && format == Format::Rgb32); }
constexpr VectorLoops kSimd128{grayscaleSimd128, simd128Loops::mapByteRows, nullptr, servedBySimd128};
#endif

// The widest loops this build has for this processor, or none.
const VectorLoops *widestLoops([[maybe_unused]] const InstructionSets &sets) {
#ifdef COLORWALK_AVX_LOOPS
  if (sets.avx2) return sets.avx512 ? &kAvx512 : &kAvx2;
#endif
#ifdef COLORWALK_NEON_LOOPS
  if (sets.neon) return &kNeon;
#endif
#ifdef COLORWALK_SIMD128_LOOPS
  if (sets.simd128) return &kSimd128;
#endif
  return nullptr;
}

}  // namespace

bool walkRowsVector(Format format, const PixelRows &rows, ptrdiff_t step, const ChannelMaps *maps,
                    const BytePositions &positions) {
  const VectorLoops *loops = widestLoops(instructionSets());
  if (loops == nullptr || (loops->serves && !loops->serves(format, maps != nullptr))) return false;
  if (maps == nullptr) {
    loops->grayscale(format, rows, step);
    return true;
  }
  FieldTables tables;
  switch (format) {
    case Format::Rgb555:
      buildFieldTables<Layout555>(*maps, tables);
      loops->mapWords(format, rows, step, tables);
      break;
    case Format::Rgb565:
      buildFieldTables<Layout565>(*maps, tables);
      loops->mapWords(format, rows, step, tables);
      break;
    case Format::Rgb24:
    case Format::Rgb32:
      loops->mapBytes(format, rows, step, positions);
      break;
  }
  return true;
}

}  // namespace colorwalk
