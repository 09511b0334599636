// Pixel memory, two kinds. Bitmaps (DIB sections, loaded pictures) are
// written whole by whoever fills them, so their memory is not cleared, and
// on Linux big ones get a mapping of their own that the kernel can back with
// huge pages: loading a large picture then costs little more than copying
// it. DirectDraw surfaces are drawn on before anything fills them, so theirs
// is zeroed, and starts on a 64-byte line for the vector loops.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

void *allocatePixelMemory(size_t bytes) {
  if (bytes < kMappedPixels) return std::malloc(bytes ? bytes : 1);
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

void freePixelMemory(void *memory, size_t bytes) {
  if (!memory) return;
  if (bytes < kMappedPixels) {
    std::free(memory);
    return;
  }
  munmap(memory, (bytes + kHugePage - 1) & ~(kHugePage - 1));
}

#else

void *allocatePixelMemory(size_t bytes) { return std::malloc(bytes ? bytes : 1); }

void freePixelMemory(void *memory, size_t) { std::free(memory); }

#endif

// Surface memory starts on a 64-byte line, so that rows whose pitch is a
// multiple of 64 load and store as whole lines in the vector loops.
uint8_t *allocateSurfaceMemory(size_t bytes) {
  if (bytes > SIZE_MAX - 63) return nullptr;
  const size_t rounded = (bytes + 63) & ~size_t{63};
  void *memory = std::aligned_alloc(64, rounded);
  if (memory) std::memset(memory, 0, rounded);
  return static_cast<uint8_t *>(memory);
}

void freeSurfaceMemory(uint8_t *memory) { std::free(memory); }

}  // namespace layer::gdi
