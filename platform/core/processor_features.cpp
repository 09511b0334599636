/*
 * Answers processor feature queries by PF_* code from the colour walk's own instruction-set
 * record. Each code in a table points at the member of colorwalk::InstructionSets that reports it.
 * The two hide switches only pass through to the colour walk, so this file and the colour walk
 * read one record.
 */
#include "core/processor_features.h"

#include "colorwalk/color_walk.h"

namespace layer {
namespace {

struct Feature {
  DWORD code;
  // A pointer to member, applied to the record fetched at query time.
  bool colorwalk::InstructionSets::*present;
};

constexpr Feature kFeatures[] = {
    {PF_SSSE3_INSTRUCTIONS_AVAILABLE, &colorwalk::InstructionSets::ssse3},
    {PF_SSE4_1_INSTRUCTIONS_AVAILABLE, &colorwalk::InstructionSets::sse41},
    {PF_SSE4_2_INSTRUCTIONS_AVAILABLE, &colorwalk::InstructionSets::sse42},
    {PF_AVX_INSTRUCTIONS_AVAILABLE, &colorwalk::InstructionSets::avx},
    {PF_AVX2_INSTRUCTIONS_AVAILABLE, &colorwalk::InstructionSets::avx2},
    {PF_AVX512F_INSTRUCTIONS_AVAILABLE, &colorwalk::InstructionSets::avx512},
    {PF_ARM_NEON_INSTRUCTIONS_AVAILABLE, &colorwalk::InstructionSets::neon},
};

}  // namespace

bool processorFeaturePresent(DWORD feature) {
  // The record is fetched on every call, not cached here.
  const colorwalk::InstructionSets sets = colorwalk::instructionSets();
  for (const Feature &known : kFeatures)
    if (known.code == feature) return sets.*known.present;
  // A code missing from the table, such as another PF_* feature, reads as absent.
  return false;
}

void setProcessorFeaturesHidden(bool hidden) { colorwalk::hideInstructionSets(hidden); }
void setAvx512Hidden(bool hidden) { colorwalk::hideAvx512(hidden); }

}  // namespace layer
