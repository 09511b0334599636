// A byte map that lies on a line, f(c) = base + floor((c * slope + offset) / 65536),
// as brightening and darkening maps do. The vector loops apply such a map
// with multiplies instead of looking each byte up. A map is taken for a line
// only when the line gives every one of its 256 entries exactly.
#pragma once

#include <cstdint>

namespace colorwalk {

struct ByteLine {
  bool valid = false;
  uint16_t slope = 0, offset = 0;
  uint8_t base = 0;
  // The same line with an 8-bit fraction where one fits every entry,
  // f(c) = base + ((c * narrowSlope + narrowOffset) >> 8): its products stay
  // within 16 bits (slope up to 256, offset up to 255).
  bool narrow = false;
  uint16_t narrowSlope = 0;
  uint8_t narrowOffset = 0;
};

// The map's line, or one that is not valid. The search costs more than a
// small picture's walk, and the same few maps come back press after press,
// so the last lines found are kept.
ByteLine lineOf(const uint8_t *map);

}  // namespace colorwalk
