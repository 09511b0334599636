// The walk's entry: the layout recognised by its masks, rows that abut
// joined into one, and the work handed to the colour-keyed loop, the
// byte flips, the vector loops or the portable ones, in that order.
#include "colorwalk/color_walk.h"

#include "channel_maps.h"
#include "pixel_layouts.h"
#include "pixel_rows.h"
#include "vector_loops.h"

namespace colorwalk {
namespace {

using namespace pixelLayouts;

struct KnownLayout {
  Format format;
  Layout layout;
};

constexpr KnownLayout kKnown[] = {
    {Format::Rgb555, {16, 0x7C00, 0x03E0, 0x001F}},
    {Format::Rgb565, {16, 0xF800, 0x07E0, 0x001F}},
    {Format::Rgb24, {24, 0x0000FF, 0x00FF00, 0xFF0000}},
    {Format::Rgb32, {32, 0xFF0000, 0x00FF00, 0x0000FF}},
};

const KnownLayout *find(const Layout &layout) {
  for (const KnownLayout &known : kKnown)
    if (known.layout.bitsPerPixel == layout.bitsPerPixel && known.layout.redMask == layout.redMask &&
        known.layout.greenMask == layout.greenMask && known.layout.blueMask == layout.blueMask)
      return &known;
  return nullptr;
}

// The colour-key walk is rare (a picture with a key is drawn, not often
// recoloured), so it stays plain: one loop for maps and grayscale alike.
template <class L>
void keyedRows(const PixelRows &rows, ptrdiff_t step, const ChannelMaps *maps, uint32_t key) {
  uint8_t *row = rows.first;
  for (int32_t y = 0; y < rows.height; ++y, row += step) {
    for (int32_t x = 0; x < rows.width; ++x) {
      uint8_t *p = row + static_cast<ptrdiff_t>(x) * L::bytes;
      int32_t red, green, blue;
      uint32_t kept = L::unpack(p, red, green, blue);
      uint32_t color =
          (static_cast<uint32_t>(blue) << 16) | (static_cast<uint32_t>(green) << 8) | static_cast<uint32_t>(red);
      if (color == key) continue;
      if (maps) {
        red = maps->red[red];
        green = maps->green[green];
        blue = maps->blue[blue];
      } else {
        red = green = blue = (red + green + blue) / 3;
      }
      L::pack(p, kept, red, green, blue);
    }
  }
}

template <class L>
void walkLayout(Format format, const PixelRows &rows, ptrdiff_t step, const ChannelMaps *maps,
                const BytePositions &positions, ColorKey key) {
  if (key.enabled) return keyedRows<L>(rows, step, maps, key.value);
  if (maps) return mapPixels(format, rows, step, *maps, positions);
  grayRows<L>(rows, step);
}

bool walk(const Layout &layout, const Rows &rows, const ChannelMaps *maps, ColorKey key) {
  const KnownLayout *known = find(layout);
  if (!known) return false;
  if (rows.first == nullptr || rows.width <= 0 || rows.height <= 0) return true;
  const Format format = known->format;
  const ptrdiff_t rowBytes =
      static_cast<ptrdiff_t>(rows.width) * withLayout(format, [](auto layout) { return decltype(layout)::bytes; });
  // Rows that abut are walked as one, so that the vector loops meet no row
  // ends between them.
  PixelRows walked{rows.first, rows.width, rows.height};
  if (rows.height > 1 && rows.step == rowBytes && static_cast<int64_t>(rows.width) * rows.height <= INT32_MAX) {
    walked.width = rows.width * rows.height;
    walked.height = 1;
  }
  // The byte layouts' maps by position, worked out once for every loop.
  BytePositions positions{};
  if (maps && (format == Format::Rgb24 || format == Format::Rgb32)) positions = positionsFor(format, *maps);
  if (!key.enabled) {
    if (onlyComplements(positions)) {
      flipBytes(walked, rows.step, positions);
      return true;
    }
    if (walkRowsVector(format, walked, rows.step, maps, positions)) return true;
  }
  withLayout(format,
             [&](auto layout) { walkLayout<decltype(layout)>(format, walked, rows.step, maps, positions, key); });
  return true;
}

}  // namespace

bool knows(const Layout &layout) { return find(layout) != nullptr; }

bool applyMaps(const Layout &layout, const Rows &rows, const ChannelMaps &maps, ColorKey key) {
  return walk(layout, rows, &maps, key);
}

bool applyGrayscale(const Layout &layout, const Rows &rows, ColorKey key) { return walk(layout, rows, nullptr, key); }

}  // namespace colorwalk
