// Pixel memory, two kinds. Bitmaps (DIB sections, loaded pictures) are
// written whole by whoever fills them, so their memory is not cleared, and
// on Linux big ones get a mapping of their own that the kernel can back with
// huge pages: loading a large picture then costs little more than copying
// it. DirectDraw surfaces are drawn on before anything fills them, so theirs
// is zeroed, and starts on a 64-byte line for the vector loops; on Linux,
// from 512 KiB on (a 640x480 display's pages too), they are such a mapping,
// whose fresh pages the kernel gives zeroed: no clearing pass, and few page
// faults.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "gdi_objects.h"

// A mapping of its own is aligned by trimming a larger one with partial
// munmaps, which only Linux offers among our targets (WebAssembly's mmap
// refuses them, and a refused trim would leak the whole mapping).
#if defined(__linux__) && defined(MADV_HUGEPAGE)
#define CORVANE_HUGE_PAGE_PIXELS 1
#endif

namespace layer::gdi {

#ifdef CORVANE_HUGE_PAGE_PIXELS

// Pictures from this size on get a mapping of their own, aligned and advised
// for huge pages; smaller ones come from the heap.
constexpr size_t kMappedPixels = size_t(4) << 20;
constexpr size_t kHugePage = size_t(2) << 20;
// Surfaces from a quarter of a huge page on, a 640x480 display's pages at 16
// and more bits among them: one fault for a huge page instead of one for
// each of its 4 KiB pages.
constexpr size_t kMappedSurface = kHugePage / 4;

namespace {

// A mapping of its own for a big buffer, aligned and advised for huge pages.
// Its pages come zeroed, which surfaces count on.
void *mapZeroedPages(size_t bytes) {
  size_t length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void *map = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return nullptr;
  // Keep the aligned part and give back the rest.
  uintptr_t start = reinterpret_cast<uintptr_t>(map);
  uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t(kHugePage) - 1);
  if (aligned > start) munmap(map, aligned - start);
  size_t tail = (start + length + kHugePage) - (aligned + length);
  if (tail) munmap(reinterpret_cast<void *>(aligned + length), tail);
  madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void *>(aligned);
}

void unmapPages(void *memory, size_t bytes) { munmap(memory, (bytes + kHugePage - 1) & ~(kHugePage - 1)); }

// The sizes of the surfaces that have a mapping of their own, by address.
std::unordered_map<uint8_t *, size_t> &mappedSurfaces() {
  static auto *sizes = new std::unordered_map<uint8_t *, size_t>;  // surfaces may go during static destruction
  return *sizes;
}

}  // namespace

void *allocatePixelMemory(size_t bytes) {
  if (bytes < kMappedPixels) return std::malloc(bytes ? bytes : 1);
  return mapZeroedPages(bytes);
}

void freePixelMemory(void *memory, size_t bytes) {
  if (!memory) return;
  if (bytes < kMappedPixels) {
    std::free(memory);
    return;
  }
  unmapPages(memory, bytes);
}

#else

void *allocatePixelMemory(size_t bytes) { return std::malloc(bytes ? bytes : 1); }

void freePixelMemory(void *memory, size_t) { std::free(memory); }

#endif

// Surface memory starts on a 64-byte line, so that rows whose pitch is a
// multiple of 64 load and store as whole lines in the vector loops.
uint8_t *allocateSurfaceMemory(size_t bytes) {
  if (bytes > SIZE_MAX - (size_t(4) << 20)) return nullptr;
#ifdef CORVANE_HUGE_PAGE_PIXELS
  if (bytes >= kMappedSurface) {
    auto *memory = static_cast<uint8_t *>(mapZeroedPages(bytes));
    if (!memory) return nullptr;
    mappedSurfaces()[memory] = bytes;
    return memory;
  }
#endif
  const size_t rounded = (bytes + 63) & ~size_t{63};
  void *memory = std::aligned_alloc(64, rounded);
  if (memory) std::memset(memory, 0, rounded);
  return static_cast<uint8_t *>(memory);
}

void freeSurfaceMemory(uint8_t *memory) {
  if (!memory) return;
#ifdef CORVANE_HUGE_PAGE_PIXELS
  auto &mapped = mappedSurfaces();
  if (auto found = mapped.find(memory); found != mapped.end()) {
    const size_t bytes = found->second;
    mapped.erase(found);
    unmapPages(memory, bytes);
    return;
  }
#endif
  std::free(memory);
}

}  // namespace layer::gdi
