// 24-bit pixels between the two byte orders: red at the lowest address (the
// layer's own layout) and blue there (GDI's on Windows, and BMP files).
// Self-contained, so that it can join the other pixel loops later.
#pragma once

#include <cstddef>
#include <cstdint>

namespace layer {

// Writes `pixels` 24-bit pixels from `from` to `to` with the first and third
// byte of each exchanged. `from` may be `to` (in place); otherwise the two
// must not overlap. Uses byte shuffles where the processor has SSSE3.
void swapRedBlue24(const uint8_t *from, uint8_t *to, size_t pixels);

}  // namespace layer
