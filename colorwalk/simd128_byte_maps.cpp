// Channel maps in the 24- and 32-bit layouts with WebAssembly SIMD, 16
// bytes at a time. A map that lies on a line (byte_lines.h) is applied by
// 16-bit multiplies (one a byte where the line has an 8-bit fraction, two
// otherwise), any other by sixteen 16-entry lookups (swizzles). Each
// distinct map is applied once to a vector and its bytes kept where its
// position owns them; where one byte of each pixel changes, that byte of 16
// pixels is gathered into one vector first, looked up once and put back.
#include "simd128_loops.h"

#ifdef COLORWALK_SIMD128_LOOPS

#include <wasm_simd128.h>

#include "byte_lines.h"

namespace colorwalk::simd128Loops {
namespace {

// One map, ready to apply to 16 bytes: its constants splat once, so that
// the loops hold them in registers rather than reading the map again after
// every store (stores through byte pointers may alias anything).
struct VectorMap {
  enum class Kind { NarrowLine, Line, Table } kind = Kind::Table;
  v128_t slope, offset, slopeLow, offsetLow, base;
  v128_t lowBytes, highBytes;  // 0x00FF and 0xFF00 in each 16-bit lane
  v128_t table[16];

  // Made at run time, where the compiler cannot fold the constants back in:
  // engines rebuild a constant vector each time a loop uses it.
  [[gnu::noinline]] void prepare(const uint8_t *map) {
    lowBytes = wasm_i16x8_splat(0xFF);
    highBytes = wasm_i16x8_splat(-256);
    const ByteLine line = lineOf(map);
    kind = line.narrow ? Kind::NarrowLine : line.valid ? Kind::Line : Kind::Table;
    if (line.narrow) {
      slope = wasm_i16x8_splat(static_cast<int16_t>(line.narrowSlope));
      offset = wasm_i16x8_splat(line.narrowOffset);
    } else {
      slope = wasm_i16x8_splat(static_cast<int16_t>(line.slope >> 8));
      offset = wasm_i16x8_splat(static_cast<int16_t>(line.offset >> 8));
      slopeLow = wasm_i16x8_splat(static_cast<int16_t>(line.slope & 0xFF));
      offsetLow = wasm_i16x8_splat(static_cast<int16_t>(line.offset & 0xFF));
    }
    base = wasm_u8x16_splat(line.base);
    for (int k = 0; k < 16; ++k) table[k] = wasm_v128_load(map + 16 * k);
  }

  v128_t apply(v128_t bytes) const {
    switch (kind) {
      case Kind::NarrowLine:
        return onNarrowLine(bytes);
      case Kind::Line:
        return onLine(bytes);
      default:
        return lookUp(bytes);
    }
  }

  // The even and the odd bytes of each 16-bit lane apart, mapped, and put
  // back: an even byte's result is its lane shifted down, an odd byte's is
  // already in the high byte of its lane.
  v128_t evenBytes(v128_t bytes) const { return wasm_v128_and(bytes, lowBytes); }
  static v128_t oddBytes(v128_t bytes) { return wasm_u16x8_shr(bytes, 8); }
  v128_t rejoin(v128_t even, v128_t odd) const {
    return wasm_i8x16_add(wasm_v128_or(wasm_u16x8_shr(even, 8), wasm_v128_and(odd, highBytes)), base);
  }

  // base + ((c * slope + offset) >> 8).
  v128_t onNarrowLine(v128_t bytes) const {
    const v128_t even = wasm_i16x8_add(wasm_i16x8_mul(evenBytes(bytes), slope), offset);
    const v128_t odd = wasm_i16x8_add(wasm_i16x8_mul(oddBytes(bytes), slope), offset);
    return rejoin(even, odd);
  }

  // base + ((c * slope + offset) >> 16). With slope = 256 sh + sl and
  // offset = 256 oh + ol the sum is 256 t + (c sl + ol) % 256 for
  // t = c sh + oh + ((c sl + ol) >> 8), which stays below 65536 as c sl + ol
  // does: the result is t >> 8.
  v128_t onLine(v128_t bytes) const {
    auto top = [this](v128_t c) {
      const v128_t lowPart = wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_mul(c, slopeLow), offsetLow), 8);
      return wasm_i16x8_add(wasm_i16x8_add(wasm_i16x8_mul(c, slope), offset), lowPart);
    };
    return rejoin(top(evenBytes(bytes)), top(oddBytes(bytes)));
  }

  // A swizzle yields 0 for an index of 16 or more, so each sixteenth of the
  // table answers only the bytes that fall in it.
  v128_t lookUp(v128_t bytes) const {
    v128_t result = wasm_i8x16_swizzle(table[0], bytes);
    for (int k = 1; k < 16; ++k)
      result = wasm_v128_or(result, wasm_i8x16_swizzle(table[k], wasm_i8x16_sub(bytes, wasm_u8x16_splat(16 * k))));
    return result;
  }
};

// A distinct map and the bytes it owns in each of a group's vectors: the
// group is 16 pixels, so its j-th vector starts 16 * j bytes into it.
template <int Period>
struct Pass {
  VectorMap map;
  v128_t owned[Period];
  bool everyByte = true;
};

// The rows with a fixed number of passes, each copied here so that the
// loop keeps its constants.
template <int Period, int Passes>
void mapRowsWithPasses(const PixelRows &rows, ptrdiff_t step, const BytePositions &positions,
                       const Pass<Period> *given) {
  Pass<Period> passes[Passes];
  for (int k = 0; k < Passes; ++k) passes[k] = given[k];
  uint8_t *row = rows.first;
  for (int32_t y = 0; y < rows.height; ++y, row += step) {
    uint8_t *p = row;
    int32_t x = 0;
    for (; x + 16 <= rows.width; x += 16) {
      for (int j = 0; j < Period; ++j, p += 16) {
        const v128_t bytes = wasm_v128_load(p);
        v128_t mapped = bytes;
        for (int k = 0; k < Passes; ++k) {
          const v128_t looked = passes[k].map.apply(bytes);
          mapped = passes[k].everyByte ? looked : wasm_v128_bitselect(looked, mapped, passes[k].owned[j]);
        }
        wasm_v128_store(p, mapped);
      }
    }
    mapBytes<Period>(p, rows.width - x, positions);
  }
}

// The one position's bytes of a group's vectors: where each comes from and
// goes back to. Indices of 16 or more make swizzles give 0.
template <int Period>
struct OneChannel {
  v128_t gather[Period];   // for each byte of the gathered vector, its byte in vector j
  v128_t scatter[Period];  // for each byte of vector j, its byte in the gathered vector
  v128_t owned[Period];

  explicit OneChannel(int position) {
    uint8_t gathers[Period][16], scatters[Period][16], owns[Period][16];
    int slot = 0;
    for (int j = 0; j < Period; ++j)
      for (int i = 0; i < 16; ++i) {
        gathers[j][i] = scatters[j][i] = 0x80;
        owns[j][i] = 0;
      }
    for (int j = 0; j < Period; ++j)
      for (int i = 0; i < 16; ++i) {
        if ((16 * j + i) % Period != position) continue;
        gathers[j][slot] = static_cast<uint8_t>(i);
        scatters[j][i] = static_cast<uint8_t>(slot++);
        owns[j][i] = 0xFF;
      }
    for (int j = 0; j < Period; ++j) {
      gather[j] = wasm_v128_load(gathers[j]);
      scatter[j] = wasm_v128_load(scatters[j]);
      owned[j] = wasm_v128_load(owns[j]);
    }
  }
};

template <int Period>
void mapOneChannel(const PixelRows &rows, ptrdiff_t step, const BytePositions &positions, int position,
                   const VectorMap &given) {
  const OneChannel<Period> shuffles(position);
  const VectorMap map = given;
  uint8_t *row = rows.first;
  for (int32_t y = 0; y < rows.height; ++y, row += step) {
    uint8_t *p = row;
    int32_t x = 0;
    for (; x + 16 <= rows.width; x += 16, p += 16 * Period) {
      v128_t blocks[Period];
      v128_t gathered = wasm_i8x16_splat(0);
      for (int j = 0; j < Period; ++j) {
        blocks[j] = wasm_v128_load(p + 16 * j);
        gathered = wasm_v128_or(gathered, wasm_i8x16_swizzle(blocks[j], shuffles.gather[j]));
      }
      const v128_t mapped = map.apply(gathered);
      for (int j = 0; j < Period; ++j)
        wasm_v128_store(p + 16 * j, wasm_v128_bitselect(wasm_i8x16_swizzle(mapped, shuffles.scatter[j]), blocks[j],
                                                        shuffles.owned[j]));
    }
    mapBytes<Period>(p, rows.width - x, positions);
  }
}

template <int Period>
void mapRows(const PixelRows &rows, ptrdiff_t step, const BytePositions &positions) {
  Pass<Period> passes[3];
  int passCount = 0, owners = 0, owner = -1;
  for (int position = 0; position < Period; ++position) {
    const uint8_t *map = positions.map[position];
    if (map) ++owners, owner = position;
    bool seen = map == nullptr;
    for (int earlier = 0; earlier < position && !seen; ++earlier) seen = positions.map[earlier] == map;
    if (seen) continue;
    Pass<Period> &pass = passes[passCount++];
    pass.map.prepare(map);
    for (int j = 0; j < Period; ++j) {
      uint8_t owns[16];
      for (int i = 0; i < 16; ++i) {
        const bool owned = positions.map[(16 * j + i) % Period] == map;
        owns[i] = owned ? 0xFF : 0;
        pass.everyByte = pass.everyByte && owned;
      }
      pass.owned[j] = wasm_v128_load(owns);
    }
  }
  if (owners == 1) return mapOneChannel<Period>(rows, step, positions, owner, passes[0].map);
  switch (passCount) {
    case 1:
      return mapRowsWithPasses<Period, 1>(rows, step, positions, passes);
    case 2:
      return mapRowsWithPasses<Period, 2>(rows, step, positions, passes);
    case 3:
      return mapRowsWithPasses<Period, 3>(rows, step, positions, passes);
  }
}

}  // namespace

void mapByteRows(Format format, const PixelRows &rows, ptrdiff_t step, const BytePositions &positions) {
  if (format == Format::Rgb24) return mapRows<3>(rows, step, positions);
  mapRows<4>(rows, step, positions);
}

}  // namespace colorwalk::simd128Loops

#endif
