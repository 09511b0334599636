// Applying channel maps with portable loops: one table lookup per channel,
// by byte in the 24- and 32-bit layouts and by field in the 16-bit ones.
#include "channel_maps.h"

#include <algorithm>
#include <cstring>

namespace colorwalk {
namespace {

using namespace pixelLayouts;

// Checks all 256 entries, so a map that changes even one value is not treated as identity.
bool isIdentity(const uint8_t *map) {
  for (int i = 0; i < 256; ++i)
    if (map[i] != i) return false;
  return true;
}

// Complement means entry i holds 255 - i, e.g. entry 0 holds 255 and entry 200 holds 55; flipBytes
// relies on this to use XOR with 0xFF.
bool isComplement(const uint8_t *map) {
  for (int i = 0; i < 256; ++i)
    if (map[i] != 255 - i) return false;
  return true;
}

// The field tables are built once per call, before any row, and every row reuses them.
template <class L>
void mapWordRows(const PixelRows &rows, ptrdiff_t step, const ChannelMaps &maps) {
  FieldTables tables;
  buildFieldTables<L>(maps, tables);
  uint8_t *row = rows.first;
  for (int32_t y = 0; y < rows.height; ++y, row += step) mapWords<L>(row, rows.width, tables);
}

template <int Period>
void mapByteRows(const PixelRows &rows, ptrdiff_t step, const BytePositions &positions) {
  uint8_t *row = rows.first;
  for (int32_t y = 0; y < rows.height; ++y, row += step) mapBytes<Period>(row, rows.width, positions);
}

}  // namespace

// Rgb24 positions follow the red, green, blue byte order; the other format takes the 32-bit word's
// low-to-high bytes, which are blue, green, red, then the kept top byte.
BytePositions positionsFor(Format format, const ChannelMaps &maps) {
  BytePositions positions = format == Format::Rgb24
                                ? BytePositions{3, {maps.red, maps.green, maps.blue, nullptr}}
                                : BytePositions{4, {maps.blue, maps.green, maps.red, nullptr}};  // top byte kept
  for (int position = 0; position < positions.period; ++position) {
    const uint8_t *&map = positions.map[position];
    if (map == nullptr) continue;
    // An identity map becomes null, so mapBytes and flipBytes leave that byte unchanged.
    if (isIdentity(map)) {
      map = nullptr;
      continue;
    }
    // Each earlier map was already replaced by its first equal, so equal contents end up as one
    // pointer. For example, three separate complement maps in Rgb24 all become maps.red.
    for (int earlier = 0; earlier < position; ++earlier)
      if (positions.map[earlier] && std::memcmp(positions.map[earlier], map, 256) == 0) map = positions.map[earlier];
  }
  // owners counts positions that have a map, not distinct maps. In the example above, owners is 3
  // and distinctCount is 1.
  int owners = 0;
  for (int position = 0; position < positions.period; ++position) {
    const uint8_t *map = positions.map[position];
    if (map == nullptr) continue;
    ++owners;
    positions.loneOwner = position;
    if (std::find(positions.distinct, positions.distinct + positions.distinctCount, map) ==
        positions.distinct + positions.distinctCount)
      positions.distinct[positions.distinctCount++] = map;
  }
  if (owners != 1) positions.loneOwner = -1;
  return positions;
}

// A default BytePositions has period 0 and no maps, so this returns false; the 16-bit and
// grayscale walks therefore never reach flipBytes.
bool onlyComplements(const BytePositions &positions) {
  bool any = false;
  for (int position = 0; position < positions.period; ++position) {
    const uint8_t *map = positions.map[position];
    if (map && !isComplement(map)) return false;
    any = any || map;
  }
  return any;
}

void flipBytes(const PixelRows &rows, ptrdiff_t step, const BytePositions &positions) {
  // The flips over a span that holds whole pixels of either size and whole
  // vectors, so that the compiler's loop over it needs no remainder.
  constexpr ptrdiff_t kSpan = 96;
  uint8_t pattern[kSpan];
  // 96 is a multiple of both 3 and 4, so pattern[i % 96] always lines up with i's byte position,
  // including in the leftover bytes at a row's end.
  for (ptrdiff_t i = 0; i < kSpan; ++i) pattern[i] = positions.map[i % positions.period] ? 0xFF : 0;
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(rows.width) * positions.period;
  uint8_t *row = rows.first;
  for (int32_t y = 0; y < rows.height; ++y, row += step) {
    ptrdiff_t i = 0;
    for (; i + kSpan <= rowBytes; i += kSpan)
      for (ptrdiff_t k = 0; k < kSpan; ++k) row[i + k] ^= pattern[k];
    for (; i < rowBytes; ++i) row[i] ^= pattern[i % kSpan];
  }
}

// For the byte layouts, only positions is used; maps is ignored.
void mapPixels(Format format, const PixelRows &rows, ptrdiff_t step, const ChannelMaps &maps,
               const BytePositions &positions) {
  switch (format) {
    case Format::Rgb555:
      return mapWordRows<Layout555>(rows, step, maps);
    case Format::Rgb565:
      return mapWordRows<Layout565>(rows, step, maps);
    case Format::Rgb24:
      return mapByteRows<3>(rows, step, positions);
    case Format::Rgb32:
      return mapByteRows<4>(rows, step, positions);
  }
}

}  // namespace colorwalk
