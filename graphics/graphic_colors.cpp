// The public colour operations: clamp the amounts, then walk the surface.
#include "graphics/graphic.h"

// The negated test also catches NaN, which fails every comparison, so a NaN amount becomes lo.
void clampFloat(float &value, float lo, float hi) {
  if (!(value >= lo)) value = lo;
  if (value > hi) value = hi;
}

int32_t Graphic::grayscale() { return applyColorOp(ColorOp::Grayscale, 0.0f, 0.0f, 0.0f); }

int32_t Graphic::invert() { return applyColorOp(ColorOp::Invert, 0.0f, 0.0f, 0.0f); }

int32_t Graphic::brighten(float amount) {
  // Amounts outside 0 to 1 are clamped, so brighten(1.5) does what brighten(1) does.
  clampFloat(amount, 0.0f, 1.0f);
  return applyColorOp(ColorOp::Brighten, amount, amount, amount);
}

int32_t Graphic::darken(float amount) {
  clampFloat(amount, 0.0f, 1.0f);
  return applyColorOp(ColorOp::Darken, amount, amount, amount);
}

int32_t Graphic::addColor(float red, float green, float blue) {
  // Each channel is clamped to -1 to 1 on its own, so addColor(2, 0.5, -3) becomes (1, 0.5, -1).
  clampFloat(red, -1.0f, 1.0f);
  clampFloat(green, -1.0f, 1.0f);
  clampFloat(blue, -1.0f, 1.0f);
  return applyColorOp(ColorOp::AddColor, red, green, blue);
}
