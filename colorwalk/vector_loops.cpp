// The one entry to the vector loops: picks the loop for the layout and the
// work by the instruction sets the processor offers. AVX-512 serves the
// 16-bit layouts' grayscale and channel maps; all else runs on AVX2.
#include "vector_loops.h"

#include "colorwalk/color_walk.h"
#include "pixel_layouts.h"
#include "vector_kernels.h"

#ifdef COLORWALK_AVX_LOOPS

namespace colorwalk {
namespace {

using namespace pixelLayouts;

bool isWordFormat(Format format) { return format == Format::Rgb555 || format == Format::Rgb565; }

void grayscale(Format format, const PixelRows &rows, ptrdiff_t step, bool avx512) {
  if (avx512 && isWordFormat(format)) return vectorLoops::grayscaleWordsAvx512(format, rows, step);
  vectorLoops::grayscale(format, rows, step);
}

void map(Format format, const PixelRows &rows, ptrdiff_t step, const ChannelMaps &maps, bool avx512) {
  FieldTables tables;
  switch (format) {
    case Format::Rgb555:
      buildFieldTables<Layout555>(maps, tables);
      return vectorLoops::mapWordRows(format, rows, step, tables, avx512);
    case Format::Rgb565:
      buildFieldTables<Layout565>(maps, tables);
      return vectorLoops::mapWordRows(format, rows, step, tables, avx512);
    case Format::Rgb24:
    case Format::Rgb32:
      return vectorLoops::mapByteRows(format, rows, step, positionsFor(format, maps));
  }
}

}  // namespace

bool walkRowsVector(Format format, const PixelRows &rows, ptrdiff_t step, const ChannelMaps *maps) {
  const InstructionSets sets = instructionSets();
  if (!sets.avx2) return false;
  if (maps)
    map(format, rows, step, *maps, sets.avx512);
  else
    grayscale(format, rows, step, sets.avx512);
  return true;
}

}  // namespace colorwalk

#else

namespace colorwalk {

bool walkRowsVector(Format, const PixelRows &, ptrdiff_t, const ChannelMaps *) { return false; }

}  // namespace colorwalk

#endif
