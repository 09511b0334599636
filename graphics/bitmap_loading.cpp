// Moving Windows bitmaps into DirectDraw surfaces: a file into a new
// surface of its size, and a resource or the file again over a surface.
#include "graphics/bitmap_loading.h"

#include <cstring>

// Set from each bitmap file that loadBitmapSurface opens, before the surface is made, so they hold
// that file's size even when creating the surface then fails; they stay zero until a file has
// loaded.
int32_t lastBitmapWidth = 0;
int32_t lastBitmapHeight = 0;

namespace {

// LR_LOADFROMFILE makes the name a path rather than a resource name; LR_CREATEDIBSECTION keeps the
// pixels as a DIB section.
const UINT kFromFile = LR_LOADFROMFILE | LR_CREATEDIBSECTION;
const UINT kFromResource = LR_CREATEDIBSECTION;

// Width and height of a GDI bitmap; zeros when it cannot be asked.
BITMAP bitmapInfo(HBITMAP bitmap) {
  BITMAP info;
  std::memset(&info, 0, sizeof(info));
  GetObjectA(bitmap, sizeof(info), &info);
  return info;
}

}  // namespace

IDirectDrawSurface *loadBitmapSurface(IDirectDraw *directDraw, const char *fileName) {
  // With no module and sizes of 0, 0, the file is read at its own size.
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, fileName, IMAGE_BITMAP, 0, 0, kFromFile));
  if (bitmap == nullptr) return nullptr;
  BITMAP info = bitmapInfo(bitmap);
  lastBitmapWidth = info.bmWidth;
  lastBitmapHeight = info.bmHeight;
  // The surface is made exactly the bitmap's size, so the copy below fills it one to one.
  IDirectDrawSurface *surface = createOffscreenSurface(directDraw, info.bmWidth, info.bmHeight);
  // A surface whose copy failed is still the picture's surface.
  if (surface != nullptr) copyBitmapToSurface(surface, bitmap, info.bmWidth, info.bmHeight);
  // The surface keeps its own copy of the pixels, so the GDI bitmap is freed whether or not a
  // surface was made.
  DeleteObject(bitmap);
  return surface;
}

// Null when there is no DirectDraw object or CreateSurface fails; otherwise the caller holds the
// surface's one reference.
IDirectDrawSurface *createOffscreenSurface(IDirectDraw *directDraw, int32_t width, int32_t height) {
  if (directDraw == nullptr) return nullptr;
  DDSURFACEDESC description;
  std::memset(&description, 0, sizeof(description));
  description.dwSize = sizeof(description);
  // Only the fields these flags name are read, so without DDSD_HEIGHT and DDSD_WIDTH the size
  // would be ignored.
  description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  description.dwHeight = static_cast<DWORD>(height);
  description.dwWidth = static_cast<DWORD>(width);
  description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  IDirectDrawSurface *surface = nullptr;
  if (directDraw->CreateSurface(&description, &surface, nullptr) != DD_OK) return nullptr;
  return surface;
}

HRESULT copyBitmapToSurface(IDirectDrawSurface *surface, HBITMAP bitmap, int32_t width, int32_t height) {
  HDC memory = CreateCompatibleDC(nullptr);
  // The bitmap is selected into a memory DC to act as BitBlt's source; the earlier object goes
  // back in before DeleteDC.
  HGDIOBJ previous = SelectObject(memory, bitmap);
  HDC target = nullptr;
  // Only GetDC's result is returned; a failed BitBlt goes unreported.
  HRESULT result = surface->GetDC(&target);
  if (result == DD_OK) {
    BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    surface->ReleaseDC(target);
  }
  SelectObject(memory, previous);
  DeleteDC(memory);
  return result;
}

HRESULT reloadBitmap(IDirectDrawSurface *surface, const char *name) {
  // The executable's own resource of that name is tried first, and a file of the same name only if
  // there is none.
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0, kFromResource));
  if (bitmap == nullptr) bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, name, IMAGE_BITMAP, 0, 0, kFromFile));
  if (bitmap == nullptr) {
    OutputDebugStringA("handle is null\n");
    return E_FAIL;
  }
  // Zero width and height take the whole bitmap, which is then stretched over the whole surface.
  HRESULT result = copyBitmap(surface, bitmap, 0, 0, 0, 0);
  if (result != DD_OK) OutputDebugStringA("ddcopybitmap failed\n");
  DeleteObject(bitmap);
  return result;
}

// Stretches the bitmap's rectangle at x, y over the entire surface: a 64 by 32 bitmap on a 128 by
// 64 surface draws each pixel as a 2 by 2 block.
HRESULT copyBitmap(IDirectDrawSurface *surface, HBITMAP bitmap, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (bitmap == nullptr || surface == nullptr) return E_FAIL;
  // A lost surface gets its memory back before the picture goes into it.
  surface->Restore();
  HDC memory = CreateCompatibleDC(nullptr);
  if (memory == nullptr) OutputDebugStringA("createcompatible dc failed\n");
  SelectObject(memory, bitmap);
  BITMAP info = bitmapInfo(bitmap);
  if (width == 0) width = info.bmWidth;
  if (height == 0) height = info.bmHeight;

  DDSURFACEDESC description;
  std::memset(&description, 0, sizeof(description));
  description.dwSize = sizeof(description);
  description.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
  // This reads the surface's own size, which becomes the destination rectangle of the stretch.
  surface->GetSurfaceDesc(&description);

  HDC target = nullptr;
  HRESULT result = surface->GetDC(&target);
  if (result == DD_OK) {
    StretchBlt(target, 0, 0, static_cast<int>(description.dwWidth), static_cast<int>(description.dwHeight), memory, x,
               y, width, height, SRCCOPY);
    surface->ReleaseDC(target);
  }
  DeleteDC(memory);
  return result;
}
