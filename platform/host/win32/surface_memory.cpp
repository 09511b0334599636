// GDI on Windows for DirectDraw's surfaces: their memory is a section that a
// DIB section maps again, so that GetDC gives a Windows DC drawing on the
// surface's own pixels, with no copy. Windows keeps 24-bit pixels blue first,
// and so do the surfaces; Lock shows them red first.
//
// The DIB section and its memory DC are made at a surface memory's first
// GetDC and kept with the memory (a flip moves them with it) until it is
// freed; they are made again only if the pixels' shape changes. Each GetDC
// saves the DC's state and ReleaseDC restores it, so that every GetDC hands
// out the DC as it was made: the program's font and colours do not stay.
// Making them cost more than a whole frame's text on Wine.
#include <windows.h>

#include <unordered_map>

#include "dib_info.h"
#include "gdi/device_contexts.h"

namespace layer::gdi {
namespace {

// A memory DC with a DIB section on a surface's memory selected into it.
struct SectionDC {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  PixelBuffer shape;  // the pixels it was made for
};

struct Section {
  HANDLE mapping = nullptr;
  SectionDC drawing;
};

std::unordered_map<uint8_t *, Section> &sections() {
  static auto *map = new std::unordered_map<uint8_t *, Section>;
  return *map;
}

// The DCs handed out and not yet released.
std::unordered_map<HDC, uint8_t *> &handedOut() {
  static auto *map = new std::unordered_map<HDC, uint8_t *>;
  return *map;
}

bool sameShape(const PixelBuffer &a, const PixelBuffer &b) {
  return a.width == b.width && a.height == b.height && a.pitch == b.pitch && a.layout == b.layout &&
         a.palette == b.palette;
}

void release(SectionDC &drawing) {
  if (!drawing.dc) return;
  SelectObject(drawing.dc, drawing.previous);
  DeleteObject(drawing.bitmap);
  DeleteDC(drawing.dc);
  drawing = SectionDC{};
}

bool make(Section &section, const PixelBuffer &target) {
  win32::DibInfo info;
  if (!win32::describeDib(target, &info)) return false;
  void *bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, win32::asBitmapInfo(info), DIB_RGB_COLORS, &bits, section.mapping, 0);
  if (!bitmap) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    DeleteObject(bitmap);
    return false;
  }
  HGDIOBJ previous = SelectObject(dc, bitmap);
  // A DIB as wide as the pitch holds may be wider than the surface; a clip
  // region costs every SetPixel a test, so only then.
  if (info.header.biWidth != target.width) IntersectClipRect(dc, 0, 0, target.width, target.height);
  section.drawing = SectionDC{dc, bitmap, previous, target};
  return true;
}

}  // namespace

uint8_t *allocateSurfaceMemory(size_t bytes) {
  const auto size = static_cast<unsigned long long>(bytes);
  // Memory backed by the paging file starts zeroed.
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(size >> 32),
                                      static_cast<DWORD>(size), nullptr);
  if (!mapping) return nullptr;
  auto *view = static_cast<uint8_t *>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, bytes));
  if (!view) {
    CloseHandle(mapping);
    return nullptr;
  }
  sections()[view].mapping = mapping;
  return view;
}

void freeSurfaceMemory(uint8_t *memory) {
  auto found = sections().find(memory);
  if (found == sections().end()) return;
  Section &section = found->second;
  if (section.drawing.dc) handedOut().erase(section.drawing.dc);
  release(section.drawing);
  UnmapViewOfFile(memory);
  CloseHandle(section.mapping);
  sections().erase(found);
}

PixelLayout gdiLayout(const PixelLayout &layout) {
  if (layout == layout24()) return PixelLayout{24, 0xFF0000, 0x00FF00, 0x0000FF};
  return layout;
}

HDC createSurfaceDC(const PixelBuffer &target, const std::string &) {
  auto found = sections().find(target.bits);
  if (found == sections().end()) return nullptr;
  Section &section = found->second;
  if (section.drawing.dc && !sameShape(section.drawing.shape, target)) release(section.drawing);
  if (!section.drawing.dc && !make(section, target)) return nullptr;
  HDC dc = section.drawing.dc;
  if (SaveDC(dc) == 0) return nullptr;
  handedOut()[dc] = target.bits;
  return dc;
}

void destroyDC(HDC dc) {
  if (handedOut().erase(dc) == 0) return;
  GdiFlush();         // what GDI still holds back lands in the pixels now
  RestoreDC(dc, -1);  // back as it was made, the program's objects deselected
}

// The call record names DCs; Windows' own DCs have no label here.
const std::string *liveDcLabel(HDC) { return nullptr; }

}  // namespace layer::gdi
