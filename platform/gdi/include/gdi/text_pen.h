// What GDI offers a host's own windows (the SDL host's fallback message
// box): text in the layer's fonts onto a pixel buffer, and an early start
// of the font lookup.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "core/pixels.h"

namespace layer::gdi {

// Starts loading fontconfig's configuration and caches on a thread of their
// own, so that a host can overlap it with its own start; the first face
// lookup waits for it. Later calls do nothing.
void prepareFonts();

// The face GDI's CreateFontA would find for `faceName` at a cell `height`
// pixels high, drawn transparently.
class TextPen {
 public:
  TextPen(const char *faceName, int height, COLORREF color, const PixelBuffer &target = {});
  ~TextPen();
  int width(const std::string &text);
  int lineHeight();
  void write(int x, int y, const std::string &text);

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace layer::gdi
