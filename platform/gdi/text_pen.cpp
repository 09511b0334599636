// gdi::TextPen: GDI's text drawing without a device context handle, for
// windows a host draws itself.
#include "gdi/text_pen.h"
#include "font_face.h"
#include "gdi_objects.h"

namespace layer::gdi {

// The pen owns both the font and a DC that points at that font. Keeping both in one heap object
// means the DC's pointer stays valid when the pen itself is moved.
struct TextPen::State {
  Font font;
  DeviceContext dc;
};

TextPen::TextPen(const char *faceName, int height, COLORREF color, const PixelBuffer &target)
    : state(std::make_unique<State>()) {
  FontRequest request;
  request.height = height;
  request.faceName = faceName;
  state->font.face = openFace(request);
  state->dc.target = target;
  state->dc.font = &state->font;
  // A transparent background mode means only the glyphs are drawn, in the given colour, over the
  // target.
  state->dc.backMode = TRANSPARENT;
  state->dc.textColor = color;
}

TextPen::~TextPen() = default;

int TextPen::width(const std::string &text) {
  return measureText(state->dc, text.data(), static_cast<int>(text.size()), nullptr);
}

int TextPen::lineHeight() {
  int height = 0;
  // Measuring the empty string yields only the line height, and the returned width is ignored.
  measureText(state->dc, "", 0, &height);
  return height;
}

void TextPen::write(int x, int y, const std::string &text) {
  drawText(state->dc, x, y, text.data(), static_cast<int>(text.size()));
}

}  // namespace layer::gdi
