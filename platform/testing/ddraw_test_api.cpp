// The DirectDraw part of the layer's test API.
#include <cstring>

#include "ddraw/ddraw_internal.h"
#include "ddraw/ddraw_testing.h"
#include "layer_test.h"

namespace layer {
namespace {

// Starts from the 32-bit layout. A 16-bit image with no green mask gets the default 16-bit layout.
// A 16-bit image whose green mask equals the 555 one is read as 555, and any other mask as 565.
// Every other depth is looked up by its bit count.
PixelLayout imageLayout(const SurfaceImage &image) {
  PixelLayout layout = layout32();
  if (image.bitsPerPixel == 16 && image.greenMask == 0)
    ddraw::layoutForDepth(16, &layout);
  else if (image.bitsPerPixel == 16)
    layout = image.greenMask == layout555().greenMask ? layout555() : layout565();
  else
    ddraw::layoutForDepth(image.bitsPerPixel, &layout);
  return layout;
}

// The buffer points into the image's own bytes without copying them, so it is valid only while the
// image lives. The const_cast is needed because PixelBuffer holds a writable pointer.
PixelBuffer imageBuffer(const SurfaceImage &image) {
  PixelBuffer buffer;
  buffer.bits = const_cast<uint8_t *>(image.bytes.data());
  buffer.width = image.width;
  buffer.height = image.height;
  buffer.pitch = image.pitch;
  buffer.layout = imageLayout(image);
  return buffer;
}

}  // namespace

uint32_t SurfaceImage::pixel(int x, int y) const {
  PixelBuffer buffer = imageBuffer(*this);
  // Gives 0 for a point outside the image, or when the bytes are fewer than height times pitch.
  // For example, 4 rows at pitch 16 need 64 bytes.
  if (!buffer.contains(x, y) || bytes.size() < static_cast<size_t>(height) * pitch) return 0;
  return readPixel(buffer, x, y);
}

// A point that pixel() rejects is unpacked from the value 0.
uint32_t SurfaceImage::color(int x, int y) const { return unpackColor(imageLayout(*this), pixel(x, y)); }

SurfaceImage readSurface(IDirectDrawSurface *surface) {
  SurfaceImage image;
  const PixelBuffer *p = ddraw::surfacePixels(surface);
  // A surface without pixels yields an image whose fields are all zero and whose bytes are empty.
  if (!p) return image;
  image.width = p->width;
  image.height = p->height;
  image.pitch = p->pitch;
  image.bitsPerPixel = p->layout.bitsPerPixel;
  // The green mask is kept only at 16 bits, which is where imageLayout needs it to tell 555 from
  // 565.
  if (image.bitsPerPixel == 16) image.greenMask = p->layout.greenMask;
  // The copy includes each row's padding up to the pitch.
  image.bytes.assign(p->bits, p->bits + static_cast<size_t>(image.height) * image.pitch);
  return image;
}

void writeSurface(IDirectDrawSurface *surface, const SurfaceImage &image) {
  const PixelBuffer *found = ddraw::surfacePixels(surface);
  if (!found) return;
  const PixelBuffer &p = *found;
  // A size or depth mismatch leaves the surface as it was, without telling the caller. The 16-bit
  // green mask is not compared.
  if (image.width != p.width || image.height != p.height || image.bitsPerPixel != p.layout.bitsPerPixel) return;
  if (image.bytes.size() < static_cast<size_t>(image.height) * image.pitch) return;
  // Only each row's pixel bytes are copied, so the two pitches may differ and the surface's
  // padding is untouched. For example, width 10 at 2 bytes per pixel copies 20 bytes per row.
  const size_t rowBytes = static_cast<size_t>(p.width) * p.layout.bytesPerPixel();
  if (static_cast<size_t>(image.pitch) < rowBytes) return;
  for (int y = 0; y < p.height; ++y)
    std::memcpy(p.row(y), image.bytes.data() + static_cast<size_t>(y) * image.pitch, rowBytes);
}

void loseSurface(IDirectDrawSurface *surface) { ddraw::loseSurface(surface); }

void loseAllSurfaces() { ddraw::loseAllSurfaces(); }

bool isSurfaceLocked(IDirectDrawSurface *surface) { return ddraw::surfaceLocked(surface); }

bool isSurfaceBusy(IDirectDrawSurface *surface) { return ddraw::surfaceBusy(surface); }

int liveSurfaceCount() { return ddraw::liveSurfaceCount(); }

int liveDirectDrawCount() { return ddraw::liveDirectDrawCount(); }

void setExtraPitch(int bytes) { ddraw::setExtraPitch(bytes); }

void setUse555(bool use555) { ddraw::setUse555(use555); }

std::string surfaceLabel(IDirectDrawSurface *surface) { return ddraw::surfaceLabel(surface); }

}  // namespace layer
