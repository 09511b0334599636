// What GDI offers a host's own windows (the SDL host's fallback message
// box): text in the layer's fonts onto a pixel buffer, an early start of
// the font lookup, and its confirmation once the first frame is out.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "core/pixels.h"

namespace layer::gdi {

// Starts loading fontconfig's configuration and caches on a thread of their
// own, so that a host can overlap it with its own start; the first face
// lookup waits for it. Later calls do nothing. Without it, the first lookup
// that needs fontconfig loads it on the calling thread.
void prepareFonts();
// Has fontconfig confirm the faces that were taken from earlier runs'
// answers (font_match_cache.h), for the next run; a host calls it once its
// first frame is on the screen. Faces already open stay as they are.
void confirmFontMatches();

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
