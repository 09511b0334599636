// Applying channel maps: the tables derived from the maps for each layout,
// and the portable loops that apply them. Every pixel gets exactly what
// unpacking it, mapping each channel and packing it would give it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colorwalk/color_walk.h"
#include "pixel_layouts.h"
#include "pixel_rows.h"

namespace colorwalk {

struct BytePositions;
// Applies the maps to every pixel of the rows in the given layout; in the
// 24- and 32-bit layouts, the maps by byte position that positionsFor gave.
void mapPixels(Format format, const PixelRows &rows, ptrdiff_t step, const ChannelMaps &maps,
               const BytePositions &positions);

// ---- the 16-bit layouts: one table per field ----

// For each value of a field, the packed bits of its mapped channel. The
// packing of a pixel is the OR of its channels' packings.
struct FieldTables {
  uint16_t red[32];
  uint16_t green[64];
  uint16_t blue[32];
};

// Built through the layout's own unpacking and packing: a word holding only
// the one field is unpacked, its channel mapped and packed alone.
template <class L>
void buildFieldTables(const ChannelMaps &maps, FieldTables &tables) {
  using namespace pixelLayouts;
  uint8_t word[2];
  int32_t red, green, blue;
  tables = FieldTables{};  // 5-bit green leaves half its table unused: kept zero, so tables compare whole
  for (uint32_t field = 0; field < 32; ++field) {
    store16(word, field << L::redField);
    L::unpack(word, red, green, blue);
    L::pack(word, 0, maps.red[red], 0, 0);
    tables.red[field] = static_cast<uint16_t>(load16(word));
    store16(word, field);
    L::unpack(word, red, green, blue);
    L::pack(word, 0, 0, 0, maps.blue[blue]);
    tables.blue[field] = static_cast<uint16_t>(load16(word));
  }
  for (uint32_t field = 0; field < (1u << L::greenBits); ++field) {
    store16(word, field << L::greenField);
    L::unpack(word, red, green, blue);
    L::pack(word, 0, 0, maps.green[green], 0);
    tables.green[field] = static_cast<uint16_t>(load16(word));
  }
}

template <class L>
inline void mapWords(uint8_t *p, int32_t count, const FieldTables &tables) {
  using namespace pixelLayouts;
  constexpr uint32_t greenMask = (1u << L::greenBits) - 1;
  for (int32_t x = 0; x < count; ++x, p += 2) {
    uint32_t word = load16(p);
    store16(p, tables.red[(word >> L::redField) & 31] | tables.green[(word >> L::greenField) & greenMask] |
                   tables.blue[word & 31]);
  }
}

// ---- the byte layouts: one map per byte position ----

// The map for each byte of a pixel; null for a byte that is kept.
struct BytePositions {
  int period;  // bytes per pixel
  const uint8_t *map[4];
  // The different maps, each once, in the order of the positions that first
  // have them (a pixel's fourth byte is never mapped, so three at most).
  const uint8_t *distinct[3] = {};
  int distinctCount = 0;
  int loneOwner = -1;  // the one position with a map; -1 for none or several
};

// Positions whose map changes nothing are kept as they are, and positions
// with equal maps share one, so that each distinct map is applied once.
BytePositions positionsFor(Format format, const ChannelMaps &maps);

// True when every map left complements its bytes (x to 255 - x), as
// inverting does: the bytes are then flipped by XOR, as fast as a copy.
bool onlyComplements(const BytePositions &positions);
void flipBytes(const PixelRows &rows, ptrdiff_t step, const BytePositions &positions);

template <int Period>
inline void mapBytes(uint8_t *p, ptrdiff_t pixels, const BytePositions &positions) {
  for (ptrdiff_t x = 0; x < pixels; ++x, p += Period)
    for (int position = 0; position < Period; ++position)
      if (const uint8_t *map = positions.map[position]) p[position] = map[p[position]];
}

}  // namespace colorwalk
