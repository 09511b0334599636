// CreateDIBSection: a bitmap whose pixels the program writes directly, in
// the layouts GDI offers for it (8 bits with a palette, 16, 24 and 32 bits,
// with masks for BI_BITFIELDS).
#include <windows.h>

#include <cstring>

#include "core/format.h"
#include "core/trace.h"
#include "gdi_objects.h"

namespace {

// The stride of a DIB row: rows are DWORD-aligned.
int64_t dibStride(int64_t width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

}  // namespace

using namespace layer;
using namespace layer::gdi;

extern "C" {

// Checks the header, sizes and zero-fills the storage, builds the pixel layout and palette, then
// hands the bitmap to createBitmap; `section` must be null and `offset` is ignored.
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section, DWORD offset) {
  auto arguments = [&] {
    std::string text = labelOf(dc);
    if (info)
      text += format(", %dx%d, %d bpp, compression %u", int(info->bmiHeader.biWidth), int(info->bmiHeader.biHeight),
                     int(info->bmiHeader.biBitCount), unsigned(info->bmiHeader.biCompression));
    else
      text += ", null";
    return text + format(", %u", unsigned(usage));
  };
  // Cleared first so that every failure, the traced fault included, leaves the caller's pointer
  // null.
  if (bits) *bits = nullptr;
  if (auto fault = traceCall("CreateDIBSection", arguments)) return failWith(DWORD(*fault), HBITMAP(nullptr));
  (void)offset;
  if (!info || section) return failWith(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  if (dc && !toDC(dc)) return failWith(ERROR_INVALID_HANDLE, HBITMAP(nullptr));
  const BITMAPINFOHEADER &h = info->bmiHeader;
  int64_t width = h.biWidth, height = h.biHeight;
  bool topDown = height < 0;
  if (topDown) height = -height;
  int bpp = h.biBitCount;
  bool sizeOk = h.biSize >= sizeof(BITMAPINFOHEADER) && h.biPlanes == 1 && width > 0 && height > 0 && width <= 32768 &&
                height <= 32768;
  bool formatOk = (h.biCompression == BI_RGB && (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) ||
                  (h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32));
  if (!sizeOk || !formatOk || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS))
    return failWith(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  // Rows round up to 4 bytes: 100 pixels at 24 bpp give (2400 + 31) / 32 * 4 = 300. With both
  // sides at most 32768, the product below fits in int64.
  int64_t stride = dibStride(width, bpp);
  // Pictures over 256 MiB are refused: 32768 × 32768 at 32 bpp would need 4 GiB.
  if (stride * height > (int64_t(256) << 20)) return failWith(ERROR_NOT_ENOUGH_MEMORY, HBITMAP(nullptr));

  // Colour table or masks follow the header.
  const uint8_t *after = reinterpret_cast<const uint8_t *>(info) + h.biSize;
  PixelLayout layout;
  switch (bpp) {
    case 8:
      layout = layout8();
      break;
    case 16:
      layout = layout555();
      break;
    default:
      layout = PixelLayout{bpp, 0xFF0000, 0x00FF00, 0x0000FF};
      break;
  }
  if (h.biCompression == BI_BITFIELDS) {
    // With a header of 52 bytes or more, the masks sit inside it at offset 40; after a 40-byte
    // header they follow it. Only all-zero masks are refused.
    const uint8_t *masks = h.biSize >= 52 ? reinterpret_cast<const uint8_t *>(info) + 40 : after;
    DWORD m[3];
    std::memcpy(m, masks, sizeof m);
    layout.redMask = m[0], layout.greenMask = m[1], layout.blueMask = m[2];
    if ((layout.redMask | layout.greenMask | layout.blueMask) == 0)
      return failWith(ERROR_INVALID_PARAMETER, HBITMAP(nullptr));
  }

  std::unique_ptr<Bitmap> bitmap;
  try {
    bitmap = std::make_unique<Bitmap>();
    // Zero-filled, so the pixels start black.
    bitmap->storage.assign(static_cast<size_t>(stride * height), 0);
    if (bpp == 8) bitmap->palette.assign(256, 0x000000);
  } catch (const std::bad_alloc &) {
    return failWith(ERROR_NOT_ENOUGH_MEMORY, HBITMAP(nullptr));
  }
  if (bpp == 8) {
    // biClrUsed of 0, or 256 and up, means 256 entries; 16 reads 16, and entries past them stay
    // black.
    DWORD count = h.biClrUsed && h.biClrUsed < 256 ? h.biClrUsed : 256;
    for (DWORD i = 0; i < count; ++i) {
      if (usage == DIB_PAL_COLORS) {
        WORD index;
        std::memcpy(&index, after + i * sizeof(WORD), sizeof index);
        // Only the low byte of each WORD index is used.
        bitmap->palette[i] = defaultPalette()[index & 0xFF];
      } else {
        RGBQUAD q;
        std::memcpy(&q, after + i * sizeof(RGBQUAD), sizeof q);
        bitmap->palette[i] = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
      }
    }
  }
  PixelBuffer &p = bitmap->pixels;
  p.width = static_cast<int>(width);
  p.height = static_cast<int>(height);
  p.layout = layout;
  p.palette = bpp == 8 ? bitmap->palette.data() : nullptr;
  // A bottom-up section starts its view at the last storage row with a negative pitch, so `pixels`
  // always begins at the top row.
  p.pitch = topDown ? static_cast<int>(stride) : -static_cast<int>(stride);
  p.bits = bitmap->storage.data() + (topDown ? 0 : (height - 1) * stride);
  // The caller gets the start of storage, the first row in the header's order, not the top-row
  // view.
  if (bits) *bits = bitmap->storage.data();
  return createBitmap(std::move(bitmap));
}

}  // extern "C"
