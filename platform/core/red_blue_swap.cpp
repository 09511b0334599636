#include "core/red_blue_swap.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define CORVANE_X86_SWAP 1
#include <immintrin.h>

#include "core/processor_features.h"
#endif

namespace layer {
namespace {

void swapPortable(const uint8_t *from, uint8_t *to, size_t bytes) {
  for (size_t i = 0; i < bytes; i += 3) {
    const uint8_t first = from[i];
    to[i + 1] = from[i + 1];
    to[i] = from[i + 2];
    to[i + 2] = first;
  }
}

#ifdef CORVANE_X86_SWAP
// Sixteen pixels a step, as three 16-byte vectors: every output vector is
// gathered from the one or two input vectors its bytes come from (a shuffle
// of each, zero where the mask says -128, ORed). All three loads come before
// the stores, and steps do not overlap, so the loop works in place at full
// speed. The last pixels, fewer than sixteen, take the portable loop.
__attribute__((target("ssse3"))) size_t swapShuffled(const uint8_t *from, uint8_t *to, size_t bytes) {
  constexpr char z = -128;
  const __m128i first0 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, z);
  const __m128i first1 = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, 1);
  const __m128i second0 = _mm_setr_epi8(z, 15, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
  const __m128i second1 = _mm_setr_epi8(0, z, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, z, 15);
  const __m128i second2 = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, 0, z);
  const __m128i third1 = _mm_setr_epi8(14, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
  const __m128i third2 = _mm_setr_epi8(z, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
  size_t i = 0;
  for (; i + 48 <= bytes; i += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i + 32));
    const __m128i x = _mm_or_si128(_mm_shuffle_epi8(a, first0), _mm_shuffle_epi8(b, first1));
    const __m128i y = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, second0), _mm_shuffle_epi8(b, second1)),
                                   _mm_shuffle_epi8(c, second2));
    const __m128i w = _mm_or_si128(_mm_shuffle_epi8(b, third1), _mm_shuffle_epi8(c, third2));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), x);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i + 16), y);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i + 32), w);
  }
  return i;
}
#endif

}  // namespace

void swapRedBlue24(const uint8_t *from, uint8_t *to, size_t pixels) {
  const size_t bytes = pixels * 3;
  size_t done = 0;
#ifdef CORVANE_X86_SWAP
  if (processorFeaturePresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE)) done = swapShuffled(from, to, bytes);
#endif
  swapPortable(from + done, to + done, bytes - done);
}

}  // namespace layer
