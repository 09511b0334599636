// DirectDraw's face for the layer's test API.
#include "ddraw/ddraw_testing.h"

#include <algorithm>

#include "ddraw_objects.h"

namespace layer::ddraw {

// Gives the pixel view only while the surface still has memory; a reset frees the memory of
// forgotten surfaces that were not locked and nulls their bits, so those give null, as does any
// pointer toSurface does not recognise.
const PixelBuffer *surfacePixels(IDirectDrawSurface *surface) {
  Surface *s = toSurface(surface);
  return s && s->pixels.bits ? &s->pixels : nullptr;
}

void loseSurface(IDirectDrawSurface *surface) {
  if (Surface *s = toSurface(surface)) s->lose();
}

bool surfaceLocked(IDirectDrawSurface *surface) {
  Surface *s = toSurface(surface);
  return s && s->locked;
}

bool surfaceBusy(IDirectDrawSurface *surface) {
  Surface *s = toSurface(surface);
  return s && s->busy();
}

std::string surfaceLabel(IDirectDrawSurface *surface) {
  Surface *s = toSurface(surface);
  return s ? s->label : std::string();
}

// state().surfaces keeps forgotten surfaces too, so its size alone would count those left over
// from a reset.
int liveSurfaceCount() {
  const auto &all = state().surfaces;
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](const Surface *s) { return !s->forgotten; }));
}

int liveDirectDrawCount() { return static_cast<int>(state().objects.size()); }

// Negative values become zero.
void setExtraPitch(int bytes) { state().extraPitch = std::max(bytes, 0); }

void setUse555(bool use555) { state().use555 = use555; }

}  // namespace layer::ddraw
