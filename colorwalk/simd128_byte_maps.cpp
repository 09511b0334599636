// Channel maps in the 24- and 32-bit layouts with WebAssembly SIMD, 16
// bytes at a time. A map that lies on a line (byte_lines.h) is applied by
// 16-bit multiplies (one a byte where the line has an 8-bit fraction, two
// otherwise), any other by sixteen 16-entry lookups (swizzles). Each
// distinct map is applied once to a vector and its bytes kept where its
// position owns them. Where one byte of each pixel changes, a line is
// worked out four pixels at a time in 32-bit lanes by one dot product, and
// a table looks up that byte of 16 pixels gathered into one vector.
#include "simd128_loops.h"

#ifdef COLORWALK_SIMD128_LOOPS

#include <wasm_simd128.h>

#include <array>

#include "byte_lines.h"
#include "loop_instances.h"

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

// One byte of each pixel on a line f(c) = base + ((c * slope + offset) >> 16),
// four pixels a vector: a swizzle puts each pixel's byte c into both 16-bit
// halves of a 32-bit lane, and a dot product with two halves of
// slope - 65536 and an add give c * (slope - 65536) + offset + 65536 * base,
// whose byte 2 is f(c) - c (mod 256): another swizzle takes it to the
// pixel's byte, and an add to the pixel makes it f(c). The swizzles are
// constants of the position, which engines apply as they stand (a swizzle
// by a vector in a register costs an add more). Blocks of four pixels lie
// 4 * Period bytes apart, so in 24-bit rows each 16-byte store also
// rewrites the next block's first 4 bytes as they were. A load that
// overlaps a pending store only in part waits for it, so the next 16
// pixels' first block is loaded before this group's last store.
template <int Period, int Position>
struct OneLine {
  static constexpr int kStride = 4 * Period;  // bytes of four pixels
  static constexpr std::array<uint8_t, 16> kGather = [] {
    std::array<uint8_t, 16> gather{};
    for (int i = 0; i < 16; ++i) gather[i] = i % 2 == 0 ? static_cast<uint8_t>(Period * (i / 4) + Position) : 0x80;
    return gather;
  }();
  static constexpr std::array<uint8_t, 16> kScatter = [] {
    std::array<uint8_t, 16> scatter{};
    for (int i = 0; i < 16; ++i)
      scatter[i] = i < kStride && i % Period == Position ? static_cast<uint8_t>(4 * (i / Period) + 2) : 0x80;
    return scatter;
  }();
  v128_t factors, offsets;

  explicit OneLine(const ByteLine &line) {
    const int32_t slope = static_cast<int32_t>(line.slope) - 65536, half = slope / 2;
    factors =
        wasm_i32x4_splat(static_cast<uint16_t>(half) | static_cast<int32_t>(static_cast<uint16_t>(slope - half)) << 16);
    offsets = wasm_i32x4_splat(static_cast<int32_t>(line.offset) + 65536 * static_cast<int32_t>(line.base));
  }

  v128_t apply(v128_t block) const {
    const v128_t lanes = wasm_i8x16_swizzle(block, wasm_v128_load(kGather.data()));
    const v128_t sums = wasm_i32x4_add(wasm_i32x4_dot_i16x8(lanes, factors), offsets);
    return wasm_i8x16_add(block, wasm_i8x16_swizzle(sums, wasm_v128_load(kScatter.data())));
  }
};

template <int Period, int Position>
void mapOneLine(const PixelRows &rows, ptrdiff_t step, const BytePositions &positions, const ByteLine &line) {
  using Line = OneLine<Period, Position>;
  const Line made(line);
  // Whole pixels that a load 16 bytes past the group, and one 16 - kStride
  // bytes past its block, read beyond what is mapped.
  constexpr int32_t groupReach = (16 + Period - 1) / Period, blockReach = (16 - Line::kStride + Period - 1) / Period;
  uint8_t *row = rows.first;
  for (int32_t y = 0; y < rows.height; ++y, row += step) {
    const Line applied = made;  // copied here, so that the loop keeps its constants
    uint8_t *p = row;
    int32_t x = 0;
    if (16 + groupReach <= rows.width) {
      v128_t next = wasm_v128_load(p);
      for (; x + 16 + groupReach <= rows.width; x += 16, p += 16 * Period) {
        const v128_t block0 = next, block1 = wasm_v128_load(p + Line::kStride),
                     block2 = wasm_v128_load(p + 2 * Line::kStride), block3 = wasm_v128_load(p + 3 * Line::kStride);
        next = wasm_v128_load(p + 16 * Period);
        wasm_v128_store(p, applied.apply(block0));
        wasm_v128_store(p + Line::kStride, applied.apply(block1));
        wasm_v128_store(p + 2 * Line::kStride, applied.apply(block2));
        wasm_v128_store(p + 3 * Line::kStride, applied.apply(block3));
      }
    }
    for (; x + 4 + blockReach <= rows.width; x += 4, p += Line::kStride)
      wasm_v128_store(p, applied.apply(wasm_v128_load(p)));
    mapBytes<Period>(p, rows.width - x, positions);
  }
}

// The loop for each position that can change alone (the 32-bit layouts'
// fourth byte never does).
template <int Period>
using OneLineLoop = void (*)(const PixelRows &, ptrdiff_t, const BytePositions &, const ByteLine &);
template <int Period>
constexpr OneLineLoop<Period> kOneLineLoops[] = {mapOneLine<Period, 0>, mapOneLine<Period, 1>, mapOneLine<Period, 2>};

template <int Period>
void mapRows(const PixelRows &rows, ptrdiff_t step, const BytePositions &positions) {
  const int owner = positions.loneOwner;
  if (owner >= 0) {
    const ByteLine line = lineOf(positions.map[owner]);
    if (line.valid && owner < 3) return kOneLineLoops<Period>[owner](rows, step, positions, line);
    VectorMap map;
    map.prepare(positions.map[owner]);
    return mapOneChannel<Period>(rows, step, positions, owner, map);
  }
  Pass<Period> passes[3];
  for (int m = 0; m < positions.distinctCount; ++m) {
    const uint8_t *map = positions.distinct[m];
    Pass<Period> &pass = passes[m];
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
  withMapCount(positions.distinctCount,
               [&](auto count) { mapRowsWithPasses<Period, count>(rows, step, positions, passes); });
}

}  // namespace

void mapByteRows(Format format, const PixelRows &rows, ptrdiff_t step, const BytePositions &positions) {
  withPeriod(format, [&](auto period) { mapRows<period>(rows, step, positions); });
}

}  // namespace colorwalk::simd128Loops

#endif
