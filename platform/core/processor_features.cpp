#include "core/processor_features.h"

#include "colorwalk/color_walk.h"

namespace layer {

bool processorFeaturePresent(DWORD feature) {
  const colorwalk::InstructionSets sets = colorwalk::instructionSets();
  switch (feature) {
    case PF_SSSE3_INSTRUCTIONS_AVAILABLE:
      return sets.ssse3;
    case PF_SSE4_1_INSTRUCTIONS_AVAILABLE:
      return sets.sse41;
    case PF_SSE4_2_INSTRUCTIONS_AVAILABLE:
      return sets.sse42;
    case PF_AVX_INSTRUCTIONS_AVAILABLE:
      return sets.avx;
    case PF_AVX2_INSTRUCTIONS_AVAILABLE:
      return sets.avx2;
    case PF_AVX512F_INSTRUCTIONS_AVAILABLE:
      return sets.avx512;
    case PF_ARM_NEON_INSTRUCTIONS_AVAILABLE:
      return sets.neon;
    default:
      return false;
  }
}

void setProcessorFeaturesHidden(bool hidden) { colorwalk::hideInstructionSets(hidden); }
void setAvx512Hidden(bool hidden) { colorwalk::hideAvx512(hidden); }

}  // namespace layer
