#include "byte_lines.h"

#include <algorithm>
#include <cstring>

namespace colorwalk {
namespace {

ByteLine search(const uint8_t *map) {
  ByteLine line;
  const int64_t base0 = map[0];
  // The slopes that could fit, from the entries' distance to the first one.
  double low = 0.0, high = 1.0;
  for (int c = 1; c < 256; ++c) {
    low = std::max(low, (map[c] - base0 - 1.0) / c);
    high = std::min(high, (map[c] + 1.0 - base0) / c);
  }
  if (low > high) return line;
  const int64_t first = static_cast<int64_t>(low * 65536.0) - 1, last = static_cast<int64_t>(high * 65536.0) + 1;
  if (last - first > 2048) return line;
  // The slopes that fit lie together, most likely around the middle.
  const int64_t middle = (first + last) / 2;
  for (int64_t step = 0; step <= last - first + 2; ++step) {
    const int64_t p = middle + ((step & 1) ? (step + 1) / 2 : -(step / 2));
    if (p < 0 || p > 65535) continue;
    // The offsets that keep every entry in its unit step.
    int64_t lowest = 0, highest = 65535;
    for (int64_t c = 0; c < 256; ++c) {
      lowest = std::max(lowest, 65536 * (map[c] - base0) - c * p);
      highest = std::min(highest, 65536 * (map[c] + 1 - base0) - c * p - 1);
    }
    if (lowest > highest) continue;
    bool exact = true;
    for (int64_t c = 0; c < 256 && exact; ++c) exact = base0 + ((c * p + lowest) >> 16) == map[c];
    if (!exact) continue;
    line.slope = static_cast<uint16_t>(p);
    line.offset = static_cast<uint16_t>(lowest);
    line.base = static_cast<uint8_t>(base0);
    line.valid = true;
    return line;
  }
  return line;
}

// The 8-bit form: for each slope, the offsets that keep every entry in its
// unit step, as above but in steps of 1/256.
void searchNarrow(const uint8_t *map, ByteLine &line) {
  const int base = map[0];
  for (int slope = 0; slope <= 256; ++slope) {
    int lowest = 0, highest = 255;
    for (int c = 0; c < 256 && lowest <= highest; ++c) {
      lowest = std::max(lowest, 256 * (map[c] - base) - c * slope);
      highest = std::min(highest, 256 * (map[c] - base + 1) - c * slope - 1);
    }
    if (lowest > highest) continue;
    line.narrow = true;
    line.narrowSlope = static_cast<uint16_t>(slope);
    line.narrowOffset = static_cast<uint8_t>(lowest);
    line.base = static_cast<uint8_t>(base);
    return;
  }
}

}  // namespace

ByteLine lineOf(const uint8_t *map) {
  struct Found {
    uint8_t map[256];
    ByteLine line;
  };
  static Found found[4];
  static int count = 0, next = 0;
  for (int i = 0; i < count; ++i)
    if (std::memcmp(found[i].map, map, 256) == 0) return found[i].line;
  ByteLine line = search(map);
  if (line.valid) searchNarrow(map, line);
  std::memcpy(found[next].map, map, 256);
  found[next].line = line;
  next = (next + 1) % 4;
  count = std::max(count, next == 0 ? 4 : next);
  return line;
}

}  // namespace colorwalk
