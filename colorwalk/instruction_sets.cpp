// Which instruction set extensions may be used. On x86 the processor must
// have them (cpuid) and the system must save their registers on a task
// switch (xgetbv), or the first vector instruction faults; on arm64 NEON is
// always there. One answer on every system, asked once.
#include <atomic>

#include "colorwalk/color_walk.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace colorwalk {
namespace {

std::atomic<bool> allHidden{false}, avx512Hidden{false};

#if defined(__x86_64__) || defined(__i386__)

bool bit(unsigned word, int n) { return (word >> n) & 1u; }

// The register states the system saves (XCR0); only readable where the
// system has turned XSAVE on.
unsigned long long savedStates() {
  unsigned low, high;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<unsigned long long>(high) << 32) | low;
}

InstructionSets detect() {
  InstructionSets found;
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return found;
  found.ssse3 = bit(c, 9);
  found.sse41 = bit(c, 19);
  found.sse42 = bit(c, 20);
  const bool xsave = bit(c, 27);
  const unsigned long long states = xsave ? savedStates() : 0;
  const bool ymmSaved = (states & 0x6) == 0x6;                // SSE and AVX state
  const bool zmmSaved = ymmSaved && (states & 0xE0) == 0xE0;  // opmasks and both halves of the ZMM registers
  found.avx = bit(c, 28) && ymmSaved;
  unsigned b7 = 0;
  if (__get_cpuid_count(7, 0, &a, &b7, &c, &d) == 0) b7 = 0;
  found.avx2 = found.avx && bit(b7, 5);
  found.avx512 = zmmSaved && bit(b7, 16) && bit(b7, 30) && bit(b7, 31);
  return found;
}

#elif defined(__aarch64__)

// Advanced SIMD is part of the arm64 architecture: every processor has it.
InstructionSets detect() {
  InstructionSets found;
  found.neon = true;
  return found;
}

#else

InstructionSets detect() {
  InstructionSets found;
#if defined(__wasm_simd128__)
  found.simd128 = true;  // a module built with it runs only where the engine has it
#endif
  return found;
}

#endif

}  // namespace

InstructionSets instructionSets() {
  static const InstructionSets detected = detect();
  if (allHidden.load(std::memory_order_relaxed)) return {};
  InstructionSets sets = detected;
  if (avx512Hidden.load(std::memory_order_relaxed)) sets.avx512 = false;
  return sets;
}

void hideInstructionSets(bool hidden) { allHidden.store(hidden, std::memory_order_relaxed); }
void hideAvx512(bool hidden) { avx512Hidden.store(hidden, std::memory_order_relaxed); }

}  // namespace colorwalk
