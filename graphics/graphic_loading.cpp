// Loading a Graphic from its bitmap file and restoring it from there.
#include <cstring>

#include "graphics/bitmap_loading.h"
#include "graphics/graphic.h"

bool Graphic::load(const char *name, DisplaySurfaces *newOwner) {
  owner = newOwner;
  return load(name);
}

bool Graphic::load(const char *name) {
  // A name that does not fit is refused rather than cut: a cut name would
  // open some other file.
  if (name == nullptr || std::strlen(name) >= sizeof(fileName)) return false;
  std::memmove(fileName, name, std::strlen(name) + 1);  // name may be fileName itself
  if (owner == nullptr) return false;

  IDirectDrawSurface *replaced = surface;
  surface = loadBitmapSurface(owner->directDraw, fileName);
  if (replaced != nullptr) replaced->Release();
  if (surface == nullptr) return false;
  width = lastBitmapWidth;
  height = lastBitmapHeight;
  return true;
}

HRESULT Graphic::restore() { return reloadBitmap(surface, fileName); }
