// A colour operation over the whole surface: the display's layout, the lock,
// the walk, the unlock. Every operation but grayscale changes each channel
// by its old value and its own amount alone, so each channel's 256 values
// are put through Graphic::transformPixel once and the colour walk applies
// the resulting maps: every pixel gets what transforming it alone would give.
#include <cstring>

#include "colorwalk/color_walk.h"
#include "graphics/graphic.h"

namespace {

// The walk's description of each layout.
colorwalk::Layout walkLayout(PixelFormat format) {
  switch (format) {
    case PixelFormat::Rgb555:
      return {16, 0x7C00, 0x03E0, 0x001F};
    case PixelFormat::Rgb565:
      return {16, 0xF800, 0x07E0, 0x001F};
    case PixelFormat::Rgb24:
      return {24, 0x0000FF, 0x00FF00, 0xFF0000};
    case PixelFormat::Rgb32:
      return {32, 0xFF0000, 0x00FF00, 0x0000FF};
    case PixelFormat::Unsupported:
      break;
  }
  return {};
}

// Bytes from one row's start to the next as the walk steps them: in the
// 16- and 32-bit layouts the skip beyond the row is counted in whole pixels,
// truncating, so a pitch that is not a multiple of the pixel size steps
// rows a little short of it.
ptrdiff_t rowStep(PixelFormat format, int32_t pitch, int32_t width) {
  if (format == PixelFormat::Rgb24) return pitch;
  const ptrdiff_t bytes = format == PixelFormat::Rgb32 ? 4 : 2;
  return (static_cast<ptrdiff_t>(width) + (static_cast<ptrdiff_t>(pitch) - bytes * width) / bytes) * bytes;
}

// A channel value into 0..255. Only amounts outside the public ranges give
// values beyond it; they are stored clamped rather than spilling into other
// channels.
uint8_t clampChannel(int32_t value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

void buildChannelMaps(ColorOp op, float redAmount, float greenAmount, float blueAmount, colorwalk::ChannelMaps &maps) {
  for (int32_t value = 0; value < 256; ++value) {
    int32_t red = value, green = value, blue = value;
    Graphic::transformPixel(op, red, green, blue, redAmount, greenAmount, blueAmount);
    maps.red[value] = clampChannel(red);
    maps.green[value] = clampChannel(green);
    maps.blue[value] = clampChannel(blue);
  }
}

}  // namespace

PixelFormat Graphic::pixelFormat() {
  if (owner == nullptr || owner->directDraw == nullptr) return PixelFormat::Unsupported;
  DDSURFACEDESC mode;
  std::memset(&mode, 0, sizeof(mode));
  mode.dwSize = sizeof(mode);
  // A failed query leaves no mode to go by.
  if (owner->directDraw->GetDisplayMode(&mode) != DD_OK) return PixelFormat::Unsupported;
  switch (mode.ddpfPixelFormat.dwRGBBitCount) {
    case 16:
      return mode.ddpfPixelFormat.dwGBitMask == 0x3E0 ? PixelFormat::Rgb555 : PixelFormat::Rgb565;
    case 24:
      return PixelFormat::Rgb24;
    case 32:
      return PixelFormat::Rgb32;
    default:
      return PixelFormat::Unsupported;
  }
}

void Graphic::lockSurface(DDSURFACEDESC &description) {
  std::memset(&description, 0, sizeof(description));
  description.dwSize = sizeof(description);
  if (surface->Lock(nullptr, &description, 0, nullptr) != DD_OK) std::memset(&description, 0, sizeof(description));
}

int32_t Graphic::applyColorOp(ColorOp op, float redAmount, float greenAmount, float blueAmount) {
  if (surface == nullptr) return 0;
  PixelFormat format = pixelFormat();
  if (format == PixelFormat::Unsupported) return -1;

  DDSURFACEDESC description;
  lockSurface(description);
  if (description.lpSurface == nullptr) {
    surface->Unlock(nullptr);
    return 0;
  }
  if (format == PixelFormat::Rgb32) {
    char line[32];
    wsprintfA(line, "pitch: %i\n", static_cast<int>(description.lPitch));
    OutputDebugStringA(line);
  }
  colorwalk::Rows rows;
  rows.first = static_cast<uint8_t *>(description.lpSurface);
  rows.step = rowStep(format, description.lPitch, width);
  rows.width = width;
  rows.height = height;
  colorwalk::ColorKey key;
  key.enabled = colorKeyEnabled;
  key.value = colorKey;
  const colorwalk::Layout layout = walkLayout(format);
  if (op == ColorOp::Grayscale) {
    colorwalk::applyGrayscale(layout, rows, key);
  } else {
    colorwalk::ChannelMaps maps;
    buildChannelMaps(op, redAmount, greenAmount, blueAmount, maps);
    colorwalk::applyMaps(layout, rows, maps, key);
  }
  surface->Unlock(nullptr);
  return 0;
}
