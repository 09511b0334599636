// What DirectDraw offers the layer's test API: a look at a surface's pixels
// and state, surfaces lost on demand, the live objects counted, and the
// layouts and pitches its surfaces get.
#pragma once

#include <ddraw.h>

#include <string>

#include "core/pixels.h"

namespace layer::ddraw {

// A live surface's pixels; null for anything else or a surface without memory.
const PixelBuffer *surfacePixels(IDirectDrawSurface *surface);
void loseSurface(IDirectDrawSurface *surface);
bool surfaceLocked(IDirectDrawSurface *surface);
bool surfaceBusy(IDirectDrawSurface *surface);
std::string surfaceLabel(IDirectDrawSurface *surface);  // empty for anything but a live surface

int liveSurfaceCount();
int liveDirectDrawCount();

// Extra bytes at the end of every new surface's rows; 15-bit (5-5-5) modes
// where 16-bit ones are asked for.
void setExtraPitch(int bytes);
void setUse555(bool use555);

// The layout of a display depth (16 follows setUse555); false for depths
// the layer has no display mode for.
bool layoutForDepth(int bitsPerPixel, PixelLayout *layout);

}  // namespace layer::ddraw
