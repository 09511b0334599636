// Names the platform passes as small integers in a string pointer's place:
// atoms (MAKEINTATOM) and resource ordinals (MAKEINTRESOURCE). They are told
// from strings by value, below a limit where no data can lie. On the
// platform, and on Linux, nothing is ever mapped in the first 64 KiB, so the
// limit is 0x10000. WebAssembly's linear memory holds the program's static
// data from the linker's __global_base (1024 unless the link moves it) on,
// string literals among it, so there the limit is that address.
#pragma once

#include <cstdint>

namespace layer {

// The first value that may be a string's address.
uintptr_t integerNameLimit();

inline bool isIntegerName(const void *name) { return reinterpret_cast<uintptr_t>(name) < integerNameLimit(); }

inline unsigned integerNameValue(const void *name) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)); }

}  // namespace layer
