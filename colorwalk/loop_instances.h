// The vector loops are templates on what a walk learns only when it starts:
// the bytes a pixel takes and how many different maps it applies. These
// call the instance for the value at hand, passed as an integral_constant.
#pragma once

#include <type_traits>

#include "pixel_layouts.h"

namespace colorwalk {

// The 24- and 32-bit layouts' period: 3 or 4 bytes a pixel.
template <class Work>
void withPeriod(Format format, Work work) {
  if (format == Format::Rgb24) return work(std::integral_constant<int, 3>{});
  work(std::integral_constant<int, 4>{});
}

// A walk's distinct maps: one to three (none leaves the rows as they are).
template <class Work>
void withMapCount(int count, Work work) {
  switch (count) {
    case 1:
      return work(std::integral_constant<int, 1>{});
    case 2:
      return work(std::integral_constant<int, 2>{});
    case 3:
      return work(std::integral_constant<int, 3>{});
  }
}

}  // namespace colorwalk
