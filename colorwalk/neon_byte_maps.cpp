// Channel maps in the 24- and 32-bit layouts with NEON, 16 pixels at a time:
// an interleaving load splits them into a register per byte position, each
// position with a map is looked up in its 256 entries by four table
// instructions, and a storing one puts them back together. Positions that
// are kept are neither looked up nor changed.
#include "loop_instances.h"
#include "neon_kernels.h"

#ifdef COLORWALK_NEON_LOOPS

namespace colorwalk::neonLoops {
namespace {

// A map's 256 entries in four quarters of four registers each. The first
// quarter's lookup gives 0 for indexes past its 64 entries; each further
// one, looked up by the index less its start, fills in only the indexes
// that land inside it and leaves the rest.
struct ByteTable {
  uint8x16x4_t quarter[4];

  void prepare(const uint8_t *map) {
    for (int q = 0; q < 4; ++q)
      for (int r = 0; r < 4; ++r) quarter[q].val[r] = vld1q_u8(map + 64 * q + 16 * r);
  }

  uint8x16_t lookup(uint8x16_t index) const {
    uint8x16_t result = vqtbl4q_u8(quarter[0], index);
    result = vqtbx4q_u8(result, quarter[1], index - 64);
    result = vqtbx4q_u8(result, quarter[2], index - 128);
    return vqtbx4q_u8(result, quarter[3], index - 192);
  }
};

// Each position's table, or null where the position is kept; positions with
// the same map share its table.
template <int Period>
class PositionTables {
 public:
  explicit PositionTables(const BytePositions &positions) {
    for (int position = 0; position < Period; ++position) {
      const uint8_t *map = positions.map[position];
      if (map == nullptr) continue;
      for (int earlier = 0; earlier < position && !at[position]; ++earlier)
        if (positions.map[earlier] == map) at[position] = at[earlier];
      if (!at[position]) {
        tables[position].prepare(map);
        at[position] = &tables[position];
      }
    }
  }

  // 16 pixels at p: split by position, looked up, put back together.
  void mapBlock(uint8_t *p) const {
    if constexpr (Period == 3) {
      uint8x16x3_t planes = vld3q_u8(p);
      map(planes.val);
      vst3q_u8(p, planes);
    } else {
      uint8x16x4_t planes = vld4q_u8(p);
      map(planes.val);
      vst4q_u8(p, planes);
    }
  }

 private:
  ByteTable tables[Period];
  const ByteTable *at[Period] = {};

  void map(uint8x16_t *planes) const {
    for (int position = 0; position < Period; ++position)
      if (at[position]) planes[position] = at[position]->lookup(planes[position]);
  }
};

template <int Period>
void mapRows(const PixelRows &rows, ptrdiff_t step, const BytePositions &positions) {
  const PositionTables<Period> tables(positions);
  walkBlocks<16, 16 * Period>(
      rows, step, [&](uint8_t *p) { tables.mapBlock(p); },
      [&](uint8_t *p, int32_t count) { mapBytes<Period>(p, count, positions); });
}

}  // namespace

void mapByteRows(Format format, const PixelRows &rows, ptrdiff_t step, const BytePositions &positions) {
  withPeriod(format, [&](auto period) { mapRows<period>(rows, step, positions); });
}

}  // namespace colorwalk::neonLoops

#endif
