// GDI's object tables and the entry points that make, select, inspect and
// free device contexts and objects (DIB sections are made in dib_section.cpp). Handles are record addresses, checked
// against the live tables before use; stock objects live for the process.
#include "gdi_objects.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "core/desktop.h"
#include "core/trace.h"

namespace layer::gdi {
namespace {

// The objects GetStockObject hands out, plus the bitmap new memory DCs start with; their addresses
// are their handles, and they never enter the object table.
struct StockObjects {
  // Indexed by the stock index itself, WHITE_BRUSH being 0 and NULL_BRUSH 5, which both the
  // constructor and GetStockObject rely on.
  Brush brushes[6];  // WHITE_BRUSH .. NULL_BRUSH
  Font systemFont;
  Font guiFont;
  Bitmap monochrome;  // the 1x1 bitmap every new memory DC holds

  StockObjects() {
    // The black and null brushes share black; the null brush differs only by being hollow.
    static const COLORREF colors[6] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000, 0x000000};
    static const char *const names[6] = {"WHITE_BRUSH",  "LTGRAY_BRUSH", "GRAY_BRUSH",
                                         "DKGRAY_BRUSH", "BLACK_BRUSH",  "NULL_BRUSH"};
    for (int i = 0; i < 6; ++i) {
      brushes[i].stock = true;
      brushes[i].label = names[i];
      brushes[i].color = colors[i];
    }
    brushes[NULL_BRUSH].hollow = true;
    systemFont.stock = guiFont.stock = true;
    systemFont.label = "SYSTEM_FONT";
    systemFont.faceName = "System";
    systemFont.height = 16;
    guiFont.label = "DEFAULT_GUI_FONT";
    guiFont.faceName = "MS Shell Dlg";
    guiFont.height = 11;
    monochrome.stock = true;
    monochrome.label = "DEFAULT_BITMAP";
    // Kept as one 8-bit pixel in a 4-byte row with a black and white palette, but reported as 1
    // bit per pixel by GetObjectA and GetDeviceCaps.
    monochrome.storage.assign(4, 0);
    monochrome.palette.assign(256, 0x000000);
    monochrome.palette[1] = 0xFFFFFF;
    monochrome.reportedBitsPerPixel = 1;
    PixelBuffer &b = monochrome.pixels;
    b.bits = monochrome.storage.data();
    b.width = b.height = 1;
    b.pitch = 4;
    b.layout = layout8();
    b.palette = monochrome.palette.data();
  }
};

StockObjects &stock() {
  static StockObjects *s = new StockObjects;  // never destroyed: DCs may be freed during static destruction
  return *s;
}

// Owns every non-stock object and every DC, each keyed by its record's address, which is also its
// handle; the counters number labels per kind from 1.
struct GdiState {
  std::unordered_map<const void *, std::unique_ptr<Object>> objects;  // not the stock ones
  std::unordered_map<const void *, std::unique_ptr<DeviceContext>> dcs;
  int nextDc = 1, nextBitmap = 1, nextFont = 1, nextBrush = 1;
};

void resetGdi();

GdiState &state() { return lazyState<GdiState>(resetGdi); }

void resetGdi() {
  GdiState &s = state();
  s.dcs.clear();
  s.objects.clear();
  // After a reset the next DC is labelled dc#1 again.
  s.nextDc = s.nextBitmap = s.nextFont = s.nextBrush = 1;
}

// Compares the handle with the address of each stock object in turn.
Object *stockObject(const void *handle) {
  StockObjects &k = stock();
  for (Brush &b : k.brushes)
    if (handle == &b) return &b;
  if (handle == &k.systemFont) return &k.systemFont;
  if (handle == &k.guiFont) return &k.guiFont;
  if (handle == &k.monochrome) return &k.monochrome;
  return nullptr;
}

HGDIOBJ handleOf(Object *object) { return static_cast<HGDIOBJ>(object); }

// Scans every live DC for the object as its font, brush or bitmap.
bool selectedAnywhere(const Object *object) {
  for (auto &[handle, dc] : state().dcs)
    if (dc->font == object || dc->brush == object || dc->bitmap == object) return true;
  return false;
}

}  // namespace

// A handle is used only once found in the table, so a stale or foreign value gives null and is
// never dereferenced.
DeviceContext *toDC(HDC dc) {
  if (!dc) return nullptr;
  auto &dcs = state().dcs;
  auto it = dcs.find(dc);
  return it == dcs.end() ? nullptr : it->second.get();
}

Object *toObject(HGDIOBJ object) {
  if (!object) return nullptr;
  // Stock objects are checked first because they are never in the table.
  if (Object *s = stockObject(object)) return s;
  auto &objects = state().objects;
  auto it = objects.find(object);
  return it == objects.end() ? nullptr : it->second.get();
}

Bitmap *toBitmap(HGDIOBJ object) {
  Object *o = toObject(object);
  // A live object of another kind gives null, as an unknown handle does.
  return o && o->type == ObjectType::Bitmap ? static_cast<Bitmap *>(o) : nullptr;
}

Font *toFont(HGDIOBJ object) {
  Object *o = toObject(object);
  return o && o->type == ObjectType::Font ? static_cast<Font *>(o) : nullptr;
}

HGDIOBJ addObject(std::unique_ptr<Object> object) {
  if (!object) return nullptr;
  GdiState &s = state();
  // A label already set is kept; otherwise each kind is numbered on its own, so the first font is
  // font#1 even after several bitmaps.
  if (object->label.empty()) {
    switch (object->type) {
      case ObjectType::Bitmap:
        object->label = format("bitmap#%d", s.nextBitmap++);
        break;
      case ObjectType::Font:
        object->label = format("font#%d", s.nextFont++);
        break;
      case ObjectType::Brush:
        object->label = format("brush#%d", s.nextBrush++);
        break;
    }
  }
  Object *raw = object.get();
  s.objects.emplace(raw, std::move(object));
  return handleOf(raw);
}

HDC addDC(std::unique_ptr<DeviceContext> dc) {
  if (!dc) return nullptr;
  GdiState &s = state();
  if (dc->label.empty()) dc->label = format("dc#%d", s.nextDc++);
  DeviceContext *raw = dc.get();
  s.dcs.emplace(raw, std::move(dc));
  return reinterpret_cast<HDC>(raw);
}

void removeDC(HDC dc) {
  DeviceContext *d = toDC(dc);
  if (!d) return;
  // Releases the DC's hold on a non-stock bitmap so SelectObject can put that bitmap into another
  // DC.
  if (d->bitmap && !d->bitmap->stock) --d->bitmap->selectedInto;
  state().dcs.erase(dc);
}

PixelLayout gdiLayout(const PixelLayout &layout) { return layout; }

HDC createSurfaceDC(const PixelBuffer &target, const std::string &surfaceLabel) {
  (void)surfaceLabel;  // the DC is known by its own label; DirectDraw records the surface
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DcKind::Surface;
  // Takes a copy of the buffer description, so drawing goes straight into the surface's memory.
  dc->target = target;
  return addDC(std::move(dc));
}

HDC createScreenDC(int bitsPerPixel) { return createScreenDC(bitsPerPixel, kDesktopWidth, kDesktopHeight); }

// The screen DC has a size but no bits, so transfers to or from it succeed without drawing, while
// GetDeviceCaps still reports its size.
HDC createScreenDC(int bitsPerPixel, int width, int height) {
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = DcKind::Screen;
  dc->screenBitsPerPixel = bitsPerPixel;
  dc->target.width = width;  // no pixels: nothing draws onto the screen itself
  dc->target.height = height;
  return addDC(std::move(dc));
}

bool isScreenDC(HDC dc) {
  const DeviceContext *record = toDC(dc);
  return record && record->kind == DcKind::Screen;
}

const std::string *liveDcLabel(HDC dc) {
  const DeviceContext *record = toDC(dc);
  return record ? &record->label : nullptr;
}

void destroyDC(HDC dc) {
  DeviceContext *d = toDC(dc);
  // Memory DCs are left alone here; they go only through DeleteDC.
  if (d && d->kind != DcKind::Memory) removeDC(dc);
}

HBITMAP createBitmap(std::unique_ptr<Bitmap> bitmap) {
  return static_cast<HBITMAP>(addObject(std::unique_ptr<Object>(bitmap.release())));
}

// Counts non-stock objects and DCs of every kind; stock objects are never included.
int liveObjectCount() { return static_cast<int>(state().objects.size() + state().dcs.size()); }

uint32_t packForTarget(const PixelBuffer &target, COLORREF color) {
  // An 8-bit target takes the palette index nearest the colour, with the COLORREF's top byte
  // masked off; a missing palette means the default one.
  if (target.layout.bitsPerPixel == 8)
    return nearestPaletteIndex(target.palette ? target.palette : defaultPalette(), color & 0xFFFFFF);
  return packColor(target.layout, color);
}

COLORREF unpackFromTarget(const PixelBuffer &target, uint32_t pixel) {
  return unpackColor(target.layout, pixel, target.palette);
}

std::string labelOf(HDC dc) {
  if (!dc) return "null";
  if (DeviceContext *d = toDC(dc)) return d->label;
  return format("%p", static_cast<void *>(dc));
}

std::string labelOf(HGDIOBJ object) {
  if (!object) return "null";
  if (Object *o = toObject(object)) return o->label;
  return format("%p", object);
}

}  // namespace layer::gdi

using namespace layer;
using namespace layer::gdi;

extern "C" {

HDC WINAPI CreateCompatibleDC(HDC dc) {
  if (auto fault = traceCall("CreateCompatibleDC", [&] { return labelOf(dc); }))
    return failWith(DWORD(*fault), HDC(nullptr));
  // A null DC is allowed; a non-null one must be live.
  if (dc && !toDC(dc)) return failWith(ERROR_INVALID_HANDLE, HDC(nullptr));
  auto memory = std::make_unique<DeviceContext>();
  memory->kind = DcKind::Memory;
  // Every new memory DC starts with the stock 1x1 monochrome bitmap, whose selections are never
  // counted, so any number of DCs may hold it.
  memory->bitmap = &stock().monochrome;
  memory->target = memory->bitmap->pixels;
  return addDC(std::move(memory));
}

BOOL WINAPI DeleteDC(HDC dc) {
  if (auto fault = traceCall("DeleteDC", [&] { return labelOf(dc); })) return failWith(DWORD(*fault), FALSE);
  DeviceContext *d = toDC(dc);
  // DCs of surfaces and of the screen go back through their own ReleaseDC.
  if (!d || d->kind != DcKind::Memory) return failWith(ERROR_INVALID_HANDLE, FALSE);
  removeDC(dc);
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  if (auto fault = traceCall("SelectObject", [&] { return labelOf(dc) + ", " + labelOf(object); }))
    return failWith(DWORD(*fault), HGDIOBJ(nullptr));
  DeviceContext *d = toDC(dc);
  Object *o = toObject(object);
  if (!d || !o) return failWith(ERROR_INVALID_HANDLE, HGDIOBJ(nullptr));
  StockObjects &k = stock();
  switch (o->type) {
    case ObjectType::Bitmap: {
      auto *bitmap = static_cast<Bitmap *>(o);
      if (d->kind != DcKind::Memory) return failWith(ERROR_INVALID_PARAMETER, HGDIOBJ(nullptr));
      // Selecting the bitmap already held returns its own handle and changes nothing.
      if (bitmap == d->bitmap) return object;
      // A bitmap can be selected into one memory DC at a time.
      if (!bitmap->stock && bitmap->selectedInto > 0) return failWith(ERROR_INVALID_PARAMETER, HGDIOBJ(nullptr));
      // Moves the selection count from the bitmap given up to the new one; stock bitmaps are not
      // counted.
      Bitmap *previous = d->bitmap ? d->bitmap : &k.monochrome;
      if (!previous->stock) --previous->selectedInto;
      if (!bitmap->stock) ++bitmap->selectedInto;
      d->bitmap = bitmap;
      d->target = bitmap->pixels;
      return handleOf(previous);
    }
    case ObjectType::Font: {
      Object *previous = d->font ? static_cast<Object *>(d->font) : &k.systemFont;
      // The system font is stored as null, so a DC that never had a font and one given SYSTEM_FONT
      // both report the system font as previous.
      d->font = o == &k.systemFont ? nullptr : static_cast<Font *>(o);
      return handleOf(previous);
    }
    case ObjectType::Brush: {
      // A DC with no brush yet reports WHITE_BRUSH as its previous brush.
      Object *previous = d->brush ? static_cast<Object *>(d->brush) : &k.brushes[WHITE_BRUSH];
      d->brush = static_cast<Brush *>(o);
      return handleOf(previous);
    }
  }
  return failWith(ERROR_INVALID_HANDLE, HGDIOBJ(nullptr));
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  if (auto fault = traceCall("DeleteObject", [&] { return labelOf(object); })) return failWith(DWORD(*fault), FALSE);
  Object *o = toObject(object);
  if (!o) return failWith(ERROR_INVALID_HANDLE, FALSE);
  if (o->stock) return TRUE;  // stock objects ignore deletion
  // An object still selected into a DC stays.
  if (selectedAnywhere(o)) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  // Erasing the entry destroys the record; the handle is dead from here on.
  state().objects.erase(object);
  return TRUE;
}

int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) {
  if (auto fault = traceCall("GetObjectA", [&] { return format("%s, %d", labelOf(object).c_str(), size); }))
    return failWith(DWORD(*fault), 0);
  Bitmap *bitmap = toBitmap(object);
  // A live object that is not a bitmap fails with ERROR_INVALID_PARAMETER, an unknown handle with
  // ERROR_INVALID_HANDLE.
  if (!bitmap) return failWith(toObject(object) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE, 0);
  // A null buffer returns the size a BITMAP needs without writing anything.
  if (!buffer) return static_cast<int>(sizeof(BITMAP));
  if (size < static_cast<int>(sizeof(BITMAP))) return failWith(ERROR_INVALID_PARAMETER, 0);
  BITMAP record{};
  const PixelBuffer &p = bitmap->pixels;
  record.bmType = 0;
  record.bmWidth = p.width;
  record.bmHeight = p.height;
  record.bmPlanes = 1;
  if (bitmap->stock) {
    // The default monochrome bitmap is a device bitmap: word-aligned rows, no bits pointer.
    record.bmBitsPixel = 1;
    // One pixel at 1 bit a pixel still fills a 2-byte row.
    record.bmWidthBytes = 2;
    record.bmBits = nullptr;
  } else {
    record.bmBitsPixel =
        static_cast<WORD>(bitmap->reportedBitsPerPixel ? bitmap->reportedBitsPerPixel : p.layout.bitsPerPixel);
    // A negative pitch is reported by its size.
    record.bmWidthBytes = p.pitch < 0 ? -p.pitch : p.pitch;
    record.bmBits = bitmap->storage.data();
  }
  std::memcpy(buffer, &record, sizeof record);
  return static_cast<int>(sizeof(BITMAP));
}

HGDIOBJ WINAPI GetStockObject(int index) {
  if (auto fault = traceCall("GetStockObject", [&] { return format("%d", index); }))
    return failWith(DWORD(*fault), HGDIOBJ(nullptr));
  StockObjects &k = stock();
  // Only the six brushes and the two fonts can be asked for; DEFAULT_BITMAP and every other index
  // fail.
  if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return handleOf(&k.brushes[index]);
  if (index == SYSTEM_FONT) return handleOf(&k.systemFont);
  if (index == DEFAULT_GUI_FONT) return handleOf(&k.guiFont);
  return failWith(ERROR_INVALID_PARAMETER, HGDIOBJ(nullptr));
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
  if (auto fault = traceCall("GetDeviceCaps", [&] { return format("%s, %d", labelOf(dc).c_str(), index); }))
    return failWith(DWORD(*fault), 0);
  DeviceContext *d = toDC(dc);
  if (!d) return failWith(ERROR_INVALID_HANDLE, 0);
  switch (index) {
    case BITSPIXEL:
      // The screen reports the depth it was made with; a memory DC reports its bitmap's stated
      // depth, such as 1 for the default bitmap, before falling back to the layout's.
      if (d->kind == DcKind::Screen) return d->screenBitsPerPixel;
      if (d->kind == DcKind::Memory && d->bitmap && d->bitmap->reportedBitsPerPixel)
        return d->bitmap->reportedBitsPerPixel;
      return d->target.layout.bitsPerPixel;
    case HORZRES:
      // For a memory DC this is the selected bitmap's size, since SelectObject copies its pixel
      // buffer into target.
      return d->target.width;
    case VERTRES:
      return d->target.height;
    case PLANES:
      return 1;
    case VREFRESH:
      return d->kind == DcKind::Memory ? 0 : 60;
  }
  // Unsupported indices return 0 without setting an error.
  return 0;
}

int WINAPI SetStretchBltMode(HDC dc, int mode) {
  if (auto fault = traceCall("SetStretchBltMode", [&] { return format("%s, %d", labelOf(dc).c_str(), mode); }))
    return failWith(DWORD(*fault), 0);
  DeviceContext *d = toDC(dc);
  if (!d) return failWith(ERROR_INVALID_HANDLE, 0);
  // Accepts BLACKONWHITE to HALFTONE; the mode is only stored and returned, and transfers sample
  // nearest neighbour whatever it is.
  if (mode < BLACKONWHITE || mode > HALFTONE) return failWith(ERROR_INVALID_PARAMETER, 0);
  int previous = d->stretchMode;
  d->stretchMode = mode;
  return previous;
}

}  // extern "C"
