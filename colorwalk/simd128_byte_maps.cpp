// Channel maps in the 24- and 32-bit layouts with WebAssembly SIMD, 16
// bytes at a time. A map that lies on a line (byte_lines.h) is applied by
// 32-bit multiplies, any other by sixteen 16-entry lookups (swizzles). Each
// distinct map is applied once to a vector and its bytes kept where its
// position owns them; where one byte of each pixel changes, that byte of 16
// pixels is gathered into one vector first, looked up once and put back.
#include "simd128_loops.h"

#ifdef COLORWALK_SIMD128_LOOPS

#include <wasm_simd128.h>

#include "byte_lines.h"

namespace colorwalk::simd128Loops {
namespace {

class VectorMap {
 public:
  void prepare(const uint8_t *map) {
    line_ = lineOf(map);
    for (int k = 0; k < 16; ++k) table_[k] = wasm_v128_load(map + 16 * k);
  }

  v128_t apply(v128_t bytes) const { return line_.valid ? onLine(bytes) : lookUp(bytes); }

 private:
  // base + ((c * slope + offset) >> 16), in four lanes of 32 bits at a time.
  v128_t onLine(v128_t bytes) const {
    const v128_t slope = wasm_u16x8_splat(line_.slope), offset = wasm_u32x4_splat(line_.offset);
    auto quarter = [&](v128_t products) { return wasm_u32x4_shr(wasm_i32x4_add(products, offset), 16); };
    auto half = [&](v128_t words) {
      return wasm_u16x8_narrow_i32x4(quarter(wasm_u32x4_extmul_low_u16x8(words, slope)),
                                     quarter(wasm_u32x4_extmul_high_u16x8(words, slope)));
    };
    const v128_t mapped =
        wasm_u8x16_narrow_i16x8(half(wasm_u16x8_extend_low_u8x16(bytes)), half(wasm_u16x8_extend_high_u8x16(bytes)));
    return wasm_i8x16_add(mapped, wasm_u8x16_splat(line_.base));
  }

  // A swizzle yields 0 for an index of 16 or more, so each sixteenth of the
  // table answers only the bytes that fall in it.
  v128_t lookUp(v128_t bytes) const {
    v128_t result = wasm_i8x16_swizzle(table_[0], bytes);
    for (int k = 1; k < 16; ++k)
      result = wasm_v128_or(result, wasm_i8x16_swizzle(table_[k], wasm_i8x16_sub(bytes, wasm_u8x16_splat(16 * k))));
    return result;
  }

  ByteLine line_;
  v128_t table_[16];
};

// A distinct map and the bytes it owns in each of a group's vectors: the
// group is 16 pixels, so its j-th vector starts 16 * j bytes into it.
template <int Period>
struct Pass {
  VectorMap map;
  v128_t owned[Period];
  bool everyByte = true;
};

template <int Period>
uint8_t *mapGroup(uint8_t *p, const Pass<Period> *passes, int passCount) {
  for (int j = 0; j < Period; ++j, p += 16) {
    const v128_t bytes = wasm_v128_load(p);
    v128_t mapped = bytes;
    for (int k = 0; k < passCount; ++k) {
      const v128_t looked = passes[k].map.apply(bytes);
      mapped = passes[k].everyByte ? looked : wasm_v128_bitselect(looked, mapped, passes[k].owned[j]);
    }
    wasm_v128_store(p, mapped);
  }
  return p;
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
                   const VectorMap &map) {
  const OneChannel<Period> shuffles(position);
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
  if (owners == 0) return;
  if (owners == 1) return mapOneChannel<Period>(rows, step, positions, owner, passes[0].map);
  uint8_t *row = rows.first;
  for (int32_t y = 0; y < rows.height; ++y, row += step) {
    uint8_t *p = row;
    int32_t x = 0;
    for (; x + 16 <= rows.width; x += 16) p = mapGroup<Period>(p, passes, passCount);
    mapBytes<Period>(p, rows.width - x, positions);
  }
}

}  // namespace

void mapByteRows(Format format, const PixelRows &rows, ptrdiff_t step, const BytePositions &positions) {
  if (format == Format::Rgb24) return mapRows<3>(rows, step, positions);
  mapRows<4>(rows, step, positions);
}

}  // namespace colorwalk::simd128Loops

#endif
