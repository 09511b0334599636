// Drawing a line of text into a device context's pixels: the opaque box,
// the glyphs' set bits in the text colour, underline and strike-out, all
// clipped to the target.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "core/raw_pixel.h"
#include "font_face.h"
#include "gdi_objects.h"

namespace layer::gdi {
namespace {

// Uses the face of the DC's selected font when it has one; with no font selected, or a font whose
// face is null, text uses the built-in face.
FontFace &faceOf(const DeviceContext &dc) {
  if (dc.font && dc.font->face) return *dc.font->face;
  return builtinFace();
}

// Edges come in as long long, so x + advance cannot overflow int. Each edge is clamped into [0,
// width] or [0, height]. For example, left -5 and right 30 on a 20-wide target give 0..20, and a
// box wholly past the right edge collapses to an empty one at width.
PixelRect clipTo(const PixelBuffer &t, long long left, long long top, long long right, long long bottom) {
  auto clampTo = [](long long v, int hi) { return static_cast<int>(std::clamp<long long>(v, 0, hi)); };
  return {clampTo(left, t.width), clampTo(top, t.height), clampTo(right, t.width), clampTo(bottom, t.height)};
}

// Expects a rectangle already clipped to the target, as clipTo gives.
template <int Bytes>
void fill(const PixelBuffer &t, const PixelRect &r, uint32_t v) {
  if (r.empty()) return;
  // One row pixel by pixel, the others copied from it.
  uint8_t *first = t.row(r.top) + static_cast<size_t>(r.left) * Bytes;
  for (int x = 0; x < r.right - r.left; ++x) storeRaw<Bytes>(first + x * Bytes, v);
  const size_t span = static_cast<size_t>(r.right - r.left) * Bytes;
  for (int y = r.top + 1; y < r.bottom; ++y) std::memcpy(t.row(y) + static_cast<size_t>(r.left) * Bytes, first, span);
}

template <int Bytes>
void plotGlyph(const PixelBuffer &t, const Glyph &g, int gx, int gy, uint32_t v) {
  // Glyph columns and rows that land inside the target. For example, gx -3 with glyph width 10 on
  // a 5-wide target gives c0 3 and c1 8.
  const int c0 = std::max(0, -gx), c1 = std::min(g.width, t.width - gx);
  const int r0 = std::max(0, -gy), r1 = std::min(g.rows, t.height - gy);
  if (c0 >= c1) return;
  const int firstByte = c0 >> 3, lastByte = (c1 - 1) >> 3;
  // Columns outside [c0, c1) masked off in the first and last byte.
  const unsigned firstMask = 0xFFu >> (c0 & 7), lastMask = (0xFF00u >> (((c1 - 1) & 7) + 1)) & 0xFF;
  for (int r = r0; r < r1; ++r) {
    const uint8_t *src = g.bits.data() + static_cast<size_t>(r) * g.pitch;
    uint8_t *dst = t.row(gy + r);
    for (int k = firstByte; k <= lastByte; ++k) {
      unsigned byte = src[k];
      if (k == firstByte) byte &= firstMask;
      if (k == lastByte) byte &= lastMask;
      // The top bit is the leftmost column, so countl_zero gives the column within the byte; each
      // set bit is cleared after it is plotted.
      while (byte) {
        const int bit = std::countl_zero(static_cast<uint8_t>(byte));
        byte &= ~(0x80u >> bit);
        storeRaw<Bytes>(dst + static_cast<ptrdiff_t>(gx + k * 8 + bit) * Bytes, v);
      }
    }
  }
}

// Summed in long long, so a long string of wide glyphs cannot overflow.
long long advanceOf(FontFace &face, const unsigned char *text, int length) {
  long long advance = 0;
  for (int i = 0; i < length; ++i) advance += face.glyph(text[i]).advance;
  return advance;
}

// The callers return int, so an advance past INT_MAX is reported as INT_MAX.
int clampAdvance(long long advance) { return static_cast<int>(std::min<long long>(advance, INT_MAX)); }

template <int Bytes>
int draw(DeviceContext &dc, FontFace &face, int x, int y, const unsigned char *text, int length) {
  const PixelBuffer &t = dc.target;
  const long long advance = advanceOf(face, text, length);
  const int height = face.metrics.tmHeight;
  const uint32_t ink = packForTarget(t, dc.textColor);
  // The opaque box is the whole advance wide and the face's tmHeight high, from (x, y).
  if (dc.backMode == OPAQUE)
    fill<Bytes>(t, clipTo(t, x, y, x + advance, static_cast<long long>(y) + height), packForTarget(t, dc.backColor));
  // Glyphs, as far as any of them can reach into the target.
  long long pen = x;
  // A glyph whose pen lies past width plus the widest left overhang cannot reach back into the
  // target, so the loop stops there.
  const long long lastPen = static_cast<long long>(t.width) + face.maxLeftOverhang;
  for (int i = 0; i < length && pen < lastPen; ++i) {
    const Glyph &g = face.glyph(text[i]);
    const long long gx = pen + g.left, gy = static_cast<long long>(y) + g.top;
    pen += g.advance;
    // Skips empty glyphs and those wholly left, above or below the target; plotGlyph's column
    // check drops those past the right edge.
    if (g.rows == 0 || gx + g.width <= 0 || gy + g.rows <= 0 || gy >= t.height) continue;
    plotGlyph<Bytes>(t, g, static_cast<int>(gx), static_cast<int>(gy), ink);
  }
  // Underline and strike-out run the text's whole advance, in the text colour.
  const long long top = y;
  // Only a selected font can ask for underline or strike-out; the default font draws neither.
  if (dc.font && dc.font->underline)
    fill<Bytes>(t, clipTo(t, x, top + face.underlineTop, x + advance, top + face.underlineTop + face.underlineRows),
                ink);
  if (dc.font && dc.font->strikeOut)
    fill<Bytes>(t, clipTo(t, x, top + face.strikeOutTop, x + advance, top + face.strikeOutTop + face.strikeOutRows),
                ink);
  return clampAdvance(advance);
}

}  // namespace

int drawText(DeviceContext &dc, int x, int y, const char *text, int length) {
  if (!text || length <= 0) return 0;
  FontFace &face = faceOf(dc);
  const auto *chars = reinterpret_cast<const unsigned char *>(text);
  const PixelBuffer &t = dc.target;
  // With no pixels to draw on, the call only measures.
  if (!t.bits || t.width <= 0 || t.height <= 0) return clampAdvance(advanceOf(face, chars, length));
  // 15- and 16-bit layouts both use two bytes per pixel. Other depths draw nothing but still
  // report the advance.
  switch (t.layout.bitsPerPixel) {
    case 8:
      return draw<1>(dc, face, x, y, chars, length);
    case 15:
    case 16:
      return draw<2>(dc, face, x, y, chars, length);
    case 24:
      return draw<3>(dc, face, x, y, chars, length);
    case 32:
      return draw<4>(dc, face, x, y, chars, length);
    default:
      return clampAdvance(advanceOf(face, chars, length));
  }
}

int measureText(DeviceContext &dc, const char *text, int length, int *height) {
  FontFace &face = faceOf(dc);
  // The height is reported even when the text is empty or null.
  if (height) *height = face.metrics.tmHeight;
  if (!text || length <= 0) return 0;
  return clampAdvance(advanceOf(face, reinterpret_cast<const unsigned char *>(text), length));
}

}  // namespace layer::gdi
