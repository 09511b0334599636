// A sum of three channels (0..765) divided by 3, or by 24, without a
// division: the high half of its 16-bit product with a constant, exact for
// every such sum (checked at compile time). The vector loops average pixels
// this way.
#pragma once

namespace colorwalk {

// floor(sum * kThird / 65536) is sum / 3.
constexpr short kThird = 21846;
constexpr bool thirdByMultiplyExact() {
  for (int sum = 0; sum <= 3 * 255; ++sum)
    if ((sum * kThird) >> 16 != sum / 3) return false;
  return true;
}
static_assert(thirdByMultiplyExact());

// floor(sum * kEighthOfThird / 65536) is sum / 3 / 8: the average's top five
// bits, which are all that the 16-bit layouts keep of it.
constexpr unsigned short kEighthOfThird = 2731;
constexpr bool eighthOfThirdByMultiplyExact() {
  for (int sum = 0; sum <= 3 * 255; ++sum)
    if ((sum * kEighthOfThird) >> 16 != sum / 3 / 8) return false;
  return true;
}
static_assert(eighthOfThirdByMultiplyExact());

}  // namespace colorwalk
