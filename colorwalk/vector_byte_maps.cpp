// Channel maps in the 24- and 32-bit layouts with AVX2: a map that lies on a
// line is applied by 16-bit multiplies, any other by byte shuffles, 32
// bytes at a time; where one byte of each pixel changes, that byte is
// gathered from several blocks and looked up once.
#include <algorithm>
#include <cstring>

#include "byte_lines.h"
#include "loop_instances.h"
#include "vector_kernels.h"
#include "vector_shuffle_table.h"

#ifdef COLORWALK_AVX_LOOPS

namespace colorwalk::vectorLoops {
namespace {

// All 256 entries: the low and the high half looked up apart, the index's
// own bit 7 choosing between them.
struct ByteTable {
  ShuffleTable<8> low, high;

  void prepare(const uint8_t *map) {
    low.prepare([map](int i) { return map[i]; });
    high.prepare([map](int i) { return map[128 + i]; });
  }

  [[gnu::target("avx2"), gnu::always_inline]] inline Bytes32 lookup(Bytes32 index) const {
    return __builtin_ia32_pblendvb256(low.lookup(index), high.lookup(index ^ broadcast(char(0x80))), index);
  }
};

// A byte map that lies on a line (byte_lines.h), applied with 16-bit
// multiplies: a third of a table lookup's cost.
struct LinearByteMap {
  bool valid = false;
  bool carries = false;  // the line has an offset, so a low half can carry
  Shorts16 slope{}, base{}, carryFrom{};

  void prepare(const uint8_t *map) {
    const ByteLine line = lineOf(map);
    valid = line.valid;
    carries = line.offset != 0;
    // Spread once here, not in the loop: the stores into the rows may alias
    // this object, so the loop would read and spread them at every block.
    slope = Shorts16{} + static_cast<short>(line.slope);
    base = Shorts16{} + static_cast<short>(line.base);
    carryFrom = Shorts16{} + static_cast<short>(65536 - line.offset);  // a low half at least this carries
  }

  [[gnu::target("avx2"), gnu::always_inline]] inline Shorts16 apply16(Shorts16 c) const {
    const Shorts16 high = __builtin_ia32_pmulhuw256(c, slope);
    // The low half of each product wraps: multiplied unsigned, where wrapping is defined.
    const Shorts16 lowHalf =
        reinterpret_cast<Shorts16>(reinterpret_cast<Words16>(c) * reinterpret_cast<Words16>(slope));
    // carry: lowHalf + offset overflows 16 bits, that is lowHalf >= 65536 - offset (unsigned)
    Shorts16 carry = __builtin_ia32_pmaxuw256(lowHalf, carryFrom) == lowHalf;
    if (!carries) carry = carry & 0;
    return high - carry + base;
  }

  [[gnu::target("avx2"), gnu::always_inline]] inline Bytes32 apply(Bytes32 bytes) const {
    const Bytes32 zero = broadcast(0);
    const Shorts16 lowBytes = reinterpret_cast<Shorts16>(__builtin_ia32_punpcklbw256(bytes, zero));
    const Shorts16 highBytes = reinterpret_cast<Shorts16>(__builtin_ia32_punpckhbw256(bytes, zero));
    return __builtin_ia32_packuswb256(apply16(lowBytes), apply16(highBytes));
  }
};

// One lookup pass per distinct map: each byte takes the looked-up value of
// the pass that owns its position, or stays.
struct BytePass {
  ByteTable table;
  LinearByteMap linear;
  Bytes32 lanes[3];  // 0xFF where the pass applies, for blocks starting at each phase of the pixel
  bool everyLane;
};

// The rows with a fixed number of passes, so that each block's lookups
// unroll into one stretch of shuffles.
template <int Period, int Passes>
[[gnu::target("avx2")]] void mapByteRowsWithPasses(const PixelRows &rows, ptrdiff_t step,
                                                   const BytePositions &positions, const BytePass *given) {
  // Copied here, where no store into the rows can alias them, so that the
  // loop keeps them in registers rather than reading them at every block.
  BytePass passes[Passes];
  for (int k = 0; k < Passes; ++k) passes[k] = given[k];
  // Each block of 32 bytes starts this many bytes further into a pixel.
  constexpr int phaseStep = 32 % Period;
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(rows.width) * Period;
  uint8_t *row = rows.first;
  for (int32_t y = 0; y < rows.height; ++y, row += step) {
    uint8_t *p = row;
    ptrdiff_t i = 0;
    int phase = 0;
    for (; i + 32 <= rowBytes; i += 32, p += 32) {
      Bytes32 bytes;
      __builtin_memcpy(&bytes, p, sizeof(bytes));
      Bytes32 mapped = bytes;
      for (int k = 0; k < Passes; ++k) {
        Bytes32 looked = passes[k].linear.valid ? passes[k].linear.apply(bytes) : passes[k].table.lookup(bytes);
        mapped = passes[k].everyLane ? looked : __builtin_ia32_pblendvb256(mapped, looked, passes[k].lanes[phase]);
      }
      __builtin_memcpy(p, &mapped, sizeof(mapped));
      phase += phaseStep;
      if (phase >= Period) phase -= Period;
    }
    // The rest of the row: finish the pixel the last block ended in, then whole pixels.
    for (int position = phase; position > 0 && position < Period; ++position, ++i, ++p)
      if (const uint8_t *map = positions.map[position]) *p = map[*p];
    mapBytes<Period>(p, (rowBytes - i) / Period, positions);
  }
}

// Where only one byte of each pixel changes (adding or taking one colour),
// the bytes of that position from Period blocks of 32 are gathered into one
// block, looked up together, and put back: a third or a quarter of the
// lookups. Each 16-byte lane gathers from the same lane of every block,
// which holds exactly 16 bytes of the position across the Period blocks.
template <int Period>
struct OneChannelShuffles {
  Bytes32 gather[Period];   // for each slot of the gathered block, its byte in block j (bit 7: none)
  Bytes32 scatter[Period];  // for each byte of block j, its slot
  Bytes32 owned[Period];    // 0xFF on the bytes of the position

  explicit OneChannelShuffles(int position) {
    int slots[2] = {0, 0};
    for (int j = 0; j < Period; ++j)
      for (int i = 0; i < 32; ++i) {
        gather[j][i] = scatter[j][i] = char(0x80);
        owned[j][i] = 0;
      }
    for (int j = 0; j < Period; ++j)
      for (int lane = 0; lane < 2; ++lane)
        for (int i = 0; i < 16; ++i) {
          if ((32 * j + 16 * lane + i) % Period != position) continue;
          const int slot = slots[lane]++;
          gather[j][16 * lane + slot] = static_cast<char>(i);
          scatter[j][16 * lane + i] = static_cast<char>(slot);
          owned[j][16 * lane + i] = char(0xFF);
        }
  }
};

template <int Period>
[[gnu::target("avx2")]] void mapOneChannelAvx2(const PixelRows &rows, ptrdiff_t step, const BytePositions &positions,
                                               int position, const BytePass &pass) {
  const OneChannelShuffles<Period> shuffles(position);
  constexpr ptrdiff_t group = 32 * Period;
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(rows.width) * Period;
  uint8_t *row = rows.first;
  for (int32_t y = 0; y < rows.height; ++y, row += step) {
    uint8_t *p = row;
    ptrdiff_t i = 0;
    for (; i + group <= rowBytes; i += group, p += group) {
      Bytes32 blocks[Period];
#pragma GCC unroll 4
      for (int j = 0; j < Period; ++j) __builtin_memcpy(&blocks[j], p + 32 * j, sizeof(Bytes32));
      Bytes32 gathered = __builtin_ia32_pshufb256(blocks[0], shuffles.gather[0]);
#pragma GCC unroll 4
      for (int j = 1; j < Period; ++j) gathered |= __builtin_ia32_pshufb256(blocks[j], shuffles.gather[j]);
      const Bytes32 mapped = pass.linear.valid ? pass.linear.apply(gathered) : pass.table.lookup(gathered);
#pragma GCC unroll 4
      for (int j = 0; j < Period; ++j) {
        const Bytes32 back = __builtin_ia32_pshufb256(mapped, shuffles.scatter[j]);
        const Bytes32 merged = __builtin_ia32_pblendvb256(blocks[j], back, shuffles.owned[j]);
        __builtin_memcpy(p + 32 * j, &merged, sizeof(Bytes32));
      }
    }
    mapBytes<Period>(p, (rowBytes - i) / Period, positions);
  }
}

template <int Period>
[[gnu::target("avx2")]] void mapByteRowsAvx2(const PixelRows &rows, ptrdiff_t step, const BytePositions &positions) {
  BytePass passes[3];
  for (int m = 0; m < positions.distinctCount; ++m) {
    const uint8_t *map = positions.distinct[m];
    BytePass &pass = passes[m];
    pass.table.prepare(map);
    pass.linear.prepare(map);
    pass.everyLane = true;
    for (int phase = 0; phase < 3; ++phase)
      for (int i = 0; i < 32; ++i) {
        bool owned = positions.map[(phase + i) % Period] == map;
        pass.lanes[phase][i] = owned ? char(0xFF) : 0;
        pass.everyLane = pass.everyLane && owned;
      }
  }
  if (positions.loneOwner < 0)
    return withMapCount(positions.distinctCount,
                        [&](auto count) { mapByteRowsWithPasses<Period, count>(rows, step, positions, passes); });
  mapOneChannelAvx2<Period>(rows, step, positions, positions.loneOwner, passes[0]);
}

}  // namespace

void mapByteRows(Format format, const PixelRows &rows, ptrdiff_t step, const BytePositions &positions) {
  withPeriod(format, [&](auto period) { mapByteRowsAvx2<period>(rows, step, positions); });
}

}  // namespace colorwalk::vectorLoops

#endif
