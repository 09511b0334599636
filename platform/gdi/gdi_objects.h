// GDI's objects inside GDI: device contexts, bitmaps (DIB sections), fonts
// and stock brushes. The other modules see only gdi/gdi_internal.h. Handles are pointers to these records; every
// entry point checks a handle against the live set before trusting it.
#pragma once

#include <windows.h>

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/pixels.h"
#include "gdi/device_contexts.h"

namespace layer::gdi {

enum class ObjectType { Bitmap = OBJ_BITMAP, Font = OBJ_FONT, Brush = OBJ_BRUSH };

struct Object {
  ObjectType type;
  bool stock = false;  // stock objects are never freed
  std::string label;   // "bitmap#3", "font#2", "BLACK_BRUSH": used in the call record
  explicit Object(ObjectType t) : type(t) {}
  virtual ~Object() = default;
};

// Memory for pixels: not cleared when allocated (whoever fills a bitmap
// writes every byte it uses), and for large pictures mapped where the system
// can back it with huge pages, so that loading a big bitmap costs little more
// than copying its bytes.
void *allocatePixelMemory(size_t bytes);
void freePixelMemory(void *memory, size_t bytes);

template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U> &) {}
  T *allocate(size_t n) {
    void *memory = allocatePixelMemory(n * sizeof(T));
    if (!memory) throw std::bad_alloc();
    return static_cast<T *>(memory);
  }
  void deallocate(T *memory, size_t n) { freePixelMemory(memory, n * sizeof(T)); }
  template <class U>
  void construct(U *p) noexcept {
    ::new (static_cast<void *>(p)) U;  // default initialisation: resize() leaves the bytes as they are
  }
  template <class U, class... Args>
  void construct(U *p, Args &&...args) {
    ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const PixelAllocator<U> &) const {
    return true;
  }
};

using PixelStorage = std::vector<uint8_t, PixelAllocator<uint8_t>>;

// A DIB section: pixels in the file's own layout (1, 4, 8 bits with a
// palette; 16, 24, 32 packed), top row first in `pixels` whatever the file's
// row order. Indexed bitmaps hold one index per byte (8-bit layout) with a
// 256-entry palette. `storage` keeps the platform's row order (bottom row
// first for bottom-up DIBs), so `pixels.pitch` is negative for those.
struct Bitmap : Object {
  Bitmap() : Object(ObjectType::Bitmap) {}
  PixelStorage storage;
  std::vector<uint32_t> palette;  // COLORREF entries for indexed layouts
  PixelBuffer pixels;             // views `storage`
  int selectedInto = 0;           // number of DCs holding it
  int reportedBitsPerPixel = 0;   // depth GetObjectA reports when it differs from the storage's (1 for monochrome)
};

struct FontFace;  // the rasteriser's font, defined by the text code

struct Font : Object {
  Font() : Object(ObjectType::Font) {}
  int height = 0;
  int weight = FW_NORMAL;
  bool italic = false, underline = false, strikeOut = false;
  std::string faceName;
  std::shared_ptr<FontFace> face;  // null: the layer's built-in font
};

struct Brush : Object {
  Brush() : Object(ObjectType::Brush) {}
  COLORREF color = 0;
  bool hollow = false;
};

enum class DcKind { Memory, Surface, Screen };

struct DeviceContext {
  DcKind kind = DcKind::Memory;
  std::string label;   // "dc#4", used in the call record
  PixelBuffer target;  // what drawing writes to: the surface, or the selected bitmap
  Bitmap *bitmap = nullptr;
  Font *font = nullptr;  // null: the default font
  Brush *brush = nullptr;
  COLORREF textColor = 0x000000;
  COLORREF backColor = 0xFFFFFF;
  int backMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
  int screenBitsPerPixel = 0;  // for Screen DCs: the desktop's depth
};

// Live-handle checks; null when the handle is not a live object of that kind.
DeviceContext *toDC(HDC dc);
Object *toObject(HGDIOBJ object);
Bitmap *toBitmap(HGDIOBJ object);
Font *toFont(HGDIOBJ object);

// A DC's or an object's label for the call record; the address for a dead one.
std::string labelOf(HDC dc);
std::string labelOf(HGDIOBJ object);

// Registration of new objects and DCs (the handle is the record's address).
HGDIOBJ addObject(std::unique_ptr<Object> object);
HDC addDC(std::unique_ptr<DeviceContext> dc);
void removeDC(HDC dc);

// Makes a bitmap from decoded pixels (used by LoadImageA).
HBITMAP createBitmap(std::unique_ptr<Bitmap> bitmap);

// Text drawing, supplied by the text code: draws `text` with the DC's font
// and colours, (x, y) the top left corner of the cell; returns the advance.
int drawText(DeviceContext &dc, int x, int y, const char *text, int length);
int measureText(DeviceContext &dc, const char *text, int length, int *height);

// Fails a BOOL- or handle-returning call the way the platform does.
template <typename T>
T failWith(DWORD error, T result) {
  SetLastError(error);
  return result;
}

// A colour as a raw pixel of a DC's target and back: 8-bit targets use the
// nearest entry of their palette (the layer's default palette when none).
uint32_t packForTarget(const PixelBuffer &target, COLORREF color);
COLORREF unpackFromTarget(const PixelBuffer &target, uint32_t pixel);

}  // namespace layer::gdi
