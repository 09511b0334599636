#include "core/integer_names.h"

#ifdef __wasm__
extern "C" char __global_base;  // the linker's first byte of static data
#endif

namespace layer {

uintptr_t integerNameLimit() {
  constexpr uintptr_t kPlatformLimit = 0x10000;
#ifdef __wasm__
  const uintptr_t data = reinterpret_cast<uintptr_t>(&__global_base);
  return data < kPlatformLimit ? data : kPlatformLimit;
#else
  return kPlatformLimit;
#endif
}

}  // namespace layer
