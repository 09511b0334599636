// The kernel functions: debugger output, the module handle, the thread's
// last error, the tick count and the processor's features.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <thread>

#include "layer_test.h"

namespace {

// Each test starts from layer::reset with CORVANE_QUIET_DEBUG unset, and TearDown unsets it again
// so a test that sets it cannot silence the tests after it.
class Kernel : public ::testing::Test {
 protected:
  void SetUp() override {
    layer::reset();
    unsetenv("CORVANE_QUIET_DEBUG");
  }
  void TearDown() override { unsetenv("CORVANE_QUIET_DEBUG"); }
};

TEST_F(Kernel, DebugOutputIsRecordedAndWrittenToStandardError) {
  testing::internal::CaptureStderr();
  OutputDebugStringA("pitch: 1920\n");
  // A null string adds an empty record and writes nothing, so the captured text holds only the
  // first string.
  OutputDebugStringA(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "pitch: 1920\n");
  ASSERT_EQ(layer::debugOutput().size(), 2u);
  EXPECT_EQ(layer::debugOutput()[0], "pitch: 1920\n");
  EXPECT_EQ(layer::debugOutput()[1], "");
}

TEST_F(Kernel, QuietDebugKeepsStandardErrorClearButStillRecords) {
  setenv("CORVANE_QUIET_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  OutputDebugStringA("handle is null\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(layer::debugOutput().size(), 1u);
  EXPECT_EQ(layer::debugOutput()[0], "handle is null\n");
}

TEST_F(Kernel, ModuleHandleOfTheProgramOnly) {
  HMODULE self = GetModuleHandleA(nullptr);
  EXPECT_NE(self, nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), self);
  SetLastError(0);
  // Any name other than null fails, here with ERROR_MOD_NOT_FOUND, whose value the next check pins
  // at 126.
  EXPECT_EQ(GetModuleHandleA("kernel32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetLastError(), 126u);
}

TEST_F(Kernel, InjectedFaultFailsTheModuleHandleWithItsCode) {
  layer::injectFault("GetModuleHandleA", E_FAIL);
  EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(E_FAIL));
  // The injected fault is used up by one call: the next call returns the program's handle again.
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

TEST_F(Kernel, LastErrorBelongsToEachThreadAndResets) {
  SetLastError(5);
  DWORD seenByOther = 99, afterOwnSet = 0;
  std::thread other([&] {
    // A new thread sees 0, not the 5 its creator set, and its own 7 never reaches the main thread.
    seenByOther = GetLastError();
    SetLastError(7);
    afterOwnSet = GetLastError();
  });
  other.join();
  EXPECT_EQ(seenByOther, 0u);
  EXPECT_EQ(afterOwnSet, 7u);
  EXPECT_EQ(GetLastError(), 5u);
  // reset brings the calling thread's last error back to 0.
  layer::reset();
  EXPECT_EQ(GetLastError(), 0u);
}

TEST_F(Kernel, TickCountAdvancesAcrossSleep) {
  DWORD before = GetTickCount();
  Sleep(30);
  DWORD elapsed = GetTickCount() - before;
  // Asking for 29 rather than 30 leaves one millisecond of slack.
  EXPECT_GE(elapsed, 29u);
  // Sleep is recorded as a call, exactly once.
  EXPECT_EQ(layer::countCalls("Sleep"), 1u);
}

// The answer agrees with the compiler's own view of the processor (on
// arm64: NEON always, nothing of x86), unknown codes and hidden features are
// FALSE, and a fault answers FALSE too.
TEST_F(Kernel, ProcessorFeaturesAsTheProcessorHasThemUnlessHidden) {
#if defined(__x86_64__) || defined(__i386__)
  // __builtin_cpu_init fills the data that __builtin_cpu_supports then reads.
  __builtin_cpu_init();
  const BOOL ssse3 = __builtin_cpu_supports("ssse3") ? TRUE : FALSE,
             avx2 = __builtin_cpu_supports("avx2") ? TRUE : FALSE;
  const BOOL neon = FALSE;
#elif defined(__aarch64__)
  const BOOL ssse3 = FALSE, avx2 = FALSE, neon = TRUE;
#else
  const BOOL ssse3 = FALSE, avx2 = FALSE, neon = FALSE;
#endif
  EXPECT_EQ(IsProcessorFeaturePresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE), ssse3);
  EXPECT_EQ(IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE), avx2);
  EXPECT_EQ(IsProcessorFeaturePresent(PF_ARM_NEON_INSTRUCTIONS_AVAILABLE), neon);
  EXPECT_EQ(IsProcessorFeaturePresent(1000), FALSE);
  // All four calls above are counted, the unknown code 1000 included.
  EXPECT_EQ(layer::countCalls("IsProcessorFeaturePresent"), 4u);
  layer::hideProcessorFeatures(true);
  EXPECT_EQ(IsProcessorFeaturePresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE), FALSE);
  EXPECT_EQ(IsProcessorFeaturePresent(PF_ARM_NEON_INSTRUCTIONS_AVAILABLE), FALSE);
  // Hiding is switched off before the fault is injected, so the last FALSE comes from the fault
  // alone.
  layer::hideProcessorFeatures(false);
  layer::injectFault("IsProcessorFeaturePresent", E_FAIL);
  EXPECT_EQ(IsProcessorFeaturePresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE), FALSE);
}

}  // namespace
