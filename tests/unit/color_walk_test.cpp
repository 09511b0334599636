// The colour walk on its own: the layouts it knows by their masks, and every
// path it has (the widest this processor offers: AVX-512 on x86-64 where
// there, NEON on arm64; AVX2 alone; the portable loops) against a plain
// per-pixel model, with maps of every shape (lines, complements,
// identities, arbitrary tables, on every channel or on one), grayscale and
// colour keys, over odd widths and steps whose padding must stay untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "colorwalk/color_walk.h"

namespace {

using colorwalk::ChannelMaps;
using colorwalk::Layout;

const Layout k555{16, 0x7C00, 0x03E0, 0x001F}, k565{16, 0xF800, 0x07E0, 0x001F}, k24{24, 0xFF, 0xFF00, 0xFF0000},
    k32{32, 0xFF0000, 0xFF00, 0xFF};

int widen(uint32_t v) { return v == 0 ? 0 : int(v | 7); }

// One pixel through the model: unpack, map or average, pack.
void modelPixel(const Layout &layout, uint8_t *p, const ChannelMaps *maps, colorwalk::ColorKey key) {
  const int bytes = layout.bitsPerPixel / 8;
  uint32_t v = 0;
  std::memcpy(&v, p, bytes);
  int r, g, b;
  if (layout.greenMask == 0x3E0)
    r = widen((v >> 7) & 0xF8), g = widen((v >> 2) & 0xF8), b = widen((v & 31) << 3);
  else if (layout.bitsPerPixel == 16)
    r = widen((v >> 8) & 0xF8), g = widen((v >> 3) & 0xFC), b = widen((v & 31) << 3);
  else if (layout.bitsPerPixel == 24)
    r = v & 0xFF, g = (v >> 8) & 0xFF, b = v >> 16;
  else
    r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
  if (key.enabled && uint32_t(b << 16 | g << 8 | r) == key.value) return;
  if (maps)
    r = maps->red[r], g = maps->green[g], b = maps->blue[b];
  else
    r = g = b = (r + g + b) / 3;
  if (layout.greenMask == 0x3E0) v = (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3;
  if (layout.greenMask == 0x7E0) v = (r & 0xF8) << 8 | (g & 0xF8) << 3 | b >> 3;
  if (layout.bitsPerPixel == 24) v = b << 16 | g << 8 | r;
  if (layout.bitsPerPixel == 32) v = (v & 0xFF000000u) | r << 16 | g << 8 | b;
  std::memcpy(p, &v, bytes);
}

std::vector<ChannelMaps> someMaps() {
  std::vector<ChannelMaps> all(8);
  std::mt19937 random(7);
  for (int i = 0; i < 256; ++i) {
    all[0].red[i] = all[0].green[i] = all[0].blue[i] = uint8_t(255 - i);                        // complements
    all[1].red[i] = uint8_t(i + (255 - i) / 4), all[1].green[i] = all[1].blue[i] = uint8_t(i);  // one line, two kept
    all[2].red[i] = uint8_t(i * 9 / 10), all[2].green[i] = uint8_t(255 - i), all[2].blue[i] = uint8_t(i / 2);
    all[3].red[i] = uint8_t(random()), all[3].green[i] = uint8_t(random()), all[3].blue[i] = uint8_t(random());
    all[4].red[i] = all[4].green[i] = all[4].blue[i] = uint8_t(i);  // identities
    // One channel changed in each place: a shallow line from a base, a steep
    // one, a table.
    for (ChannelMaps *kept : {&all[5], &all[6], &all[7]}) kept->red[i] = kept->green[i] = kept->blue[i] = uint8_t(i);
    all[5].green[i] = uint8_t(40 + i / 3);
    all[6].blue[i] = uint8_t(i * 0.9);
    all[7].red[i] = uint8_t(random());
  }
  return all;
}

// The bytes of a pixel that unpacks to red 255 in the 16-bit layouts, and
// to red 1, green 2, blue 3 in the others: the keys the tests use.
const uint8_t *keyedPixel(const Layout &layout) {
  static const uint8_t p555[] = {0x00, 0x7C}, p565[] = {0x00, 0xF8}, p24[] = {1, 2, 3}, p32[] = {3, 2, 1, 0x9A};
  if (layout.bitsPerPixel == 16) return layout.greenMask == 0x3E0 ? p555 : p565;
  return layout.bitsPerPixel == 24 ? p24 : p32;
}

enum class Path { Widest, Avx2, Portable };

// Walks rows of every width from 1 to 70 pixels, with steps that abut and
// that leave 1 to 7 bytes of padding, through the path and the model, and
// counts differing bytes (padding included).
int wrongBytes(const Layout &layout, const ChannelMaps *maps, colorwalk::ColorKey key, Path path) {
  colorwalk::hideInstructionSets(path == Path::Portable);
  colorwalk::hideAvx512(path == Path::Avx2);
  const int bytes = layout.bitsPerPixel / 8;
  std::mt19937 random(11);
  int wrong = 0;
  for (int width = 1; width <= 70; ++width)
    for (int padding : {0, 1, 3, 7}) {
      const int step = width * bytes + padding, height = 3;
      std::vector<uint8_t> walked(size_t(step) * height);
      for (uint8_t &byte : walked) byte = uint8_t(random());
      if (key.enabled) std::memcpy(walked.data(), keyedPixel(layout), bytes);  // one keyed pixel at least
      std::vector<uint8_t> model = walked;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) modelPixel(layout, &model[size_t(y) * step + x * bytes], maps, key);
      const colorwalk::Rows rows{walked.data(), step, width, height};
      EXPECT_TRUE(maps ? colorwalk::applyMaps(layout, rows, *maps, key) : colorwalk::applyGrayscale(layout, rows, key));
      for (size_t i = 0; i < walked.size(); ++i) wrong += walked[i] != model[i];
    }
  colorwalk::hideInstructionSets(false);
  colorwalk::hideAvx512(false);
  return wrong;
}

TEST(ColorWalk, KnowsItsFourLayoutsByTheirMasksAndTouchesNothingElse) {
  for (const Layout &known : {k555, k565, k24, k32}) EXPECT_TRUE(colorwalk::knows(known));
  const Layout unknown[] = {{8, 0, 0, 0},
                            {16, 0x7C00, 0x07E0, 0x1F},
                            {24, 0xFF0000, 0xFF00, 0xFF},
                            {32, 0xFF, 0xFF00, 0xFF0000},
                            {15, 0x7C00, 0x03E0, 0x001F}};
  ChannelMaps maps = someMaps()[0];
  uint8_t pixels[64] = {1, 2, 3, 4, 5, 6, 7, 8};
  const colorwalk::Rows rows{pixels, 16, 4, 4};
  for (const Layout &layout : unknown) {
    EXPECT_FALSE(colorwalk::knows(layout));
    EXPECT_FALSE(colorwalk::applyMaps(layout, rows, maps));
    EXPECT_FALSE(colorwalk::applyGrayscale(layout, rows));
  }
  EXPECT_EQ(pixels[0], 1);
  EXPECT_EQ(pixels[7], 8);
}

#if defined(__x86_64__) || defined(__i386__)
// cpuid and xgetbv against the compiler's own reading of the processor
// (which also asks whether the system saves the registers); AVX-512 only
// with the three parts the loops use.
TEST(ColorWalk, InstructionSetsAsTheCompilerSeesThemAndHiddenOnRequest) {
  __builtin_cpu_init();
  const colorwalk::InstructionSets sets = colorwalk::instructionSets();
  EXPECT_EQ(sets.ssse3, bool(__builtin_cpu_supports("ssse3")));
  EXPECT_EQ(sets.avx, bool(__builtin_cpu_supports("avx")));
  EXPECT_EQ(sets.avx2, bool(__builtin_cpu_supports("avx2")));
  EXPECT_EQ(sets.avx512, __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl"));
  colorwalk::hideAvx512(true);
  EXPECT_FALSE(colorwalk::instructionSets().avx512);
  EXPECT_EQ(colorwalk::instructionSets().avx2, sets.avx2);
  colorwalk::hideInstructionSets(true);
  EXPECT_FALSE(colorwalk::instructionSets().avx2);
  EXPECT_FALSE(colorwalk::instructionSets().ssse3);
  colorwalk::hideInstructionSets(false);
  colorwalk::hideAvx512(false);
  EXPECT_EQ(colorwalk::instructionSets().avx512, sets.avx512);
  EXPECT_FALSE(sets.simd128);
}
#endif

#if defined(__wasm__)
// WebAssembly's SIMD is the build's (-msimd128), and hidden on request.
TEST(ColorWalk, Simd128IsTheBuildsAndHiddenOnRequest) {
#if defined(__wasm_simd128__)
  EXPECT_TRUE(colorwalk::instructionSets().simd128);
#else
  EXPECT_FALSE(colorwalk::instructionSets().simd128);
#endif
  EXPECT_FALSE(colorwalk::instructionSets().avx2);
  colorwalk::hideInstructionSets(true);
  EXPECT_FALSE(colorwalk::instructionSets().simd128);
  colorwalk::hideInstructionSets(false);
}
#endif

// The widest path is the processor's: NEON on every arm64 processor, none of
// x86's there. Hidden, nothing is left, and the portable loops run.
TEST(ColorWalk, TheWidestPathIsTheProcessorsAndHidingLeavesThePortableLoops) {
  const colorwalk::InstructionSets sets = colorwalk::instructionSets();
#if defined(__aarch64__)
  EXPECT_TRUE(sets.neon);
  EXPECT_FALSE(sets.ssse3 || sets.avx2 || sets.avx512);
#else
  EXPECT_FALSE(sets.neon);
#endif
  colorwalk::hideInstructionSets(true);
  const colorwalk::InstructionSets hidden = colorwalk::instructionSets();
  colorwalk::hideInstructionSets(false);
  EXPECT_FALSE(hidden.neon || hidden.ssse3 || hidden.sse41 || hidden.sse42 || hidden.avx || hidden.avx2 ||
               hidden.avx512);
}

class ColorWalkPaths : public ::testing::TestWithParam<Path> {};

TEST_P(ColorWalkPaths, EveryLayoutMapsAndGrayscaleAsThePlainModel) {
  if (GetParam() == Path::Avx2 && !colorwalk::instructionSets().avx2) GTEST_SKIP() << "the processor has no AVX2";
  const std::vector<ChannelMaps> maps = someMaps();
  for (const Layout &layout : {k555, k565, k24, k32}) {
    const std::string name = std::to_string(layout.bitsPerPixel) + "/" + std::to_string(layout.greenMask);
    EXPECT_EQ(wrongBytes(layout, nullptr, {}, GetParam()), 0) << name << " grayscale";
    for (size_t m = 0; m < maps.size(); ++m)
      EXPECT_EQ(wrongBytes(layout, &maps[m], {}, GetParam()), 0) << name << " maps " << m;
  }
}

TEST_P(ColorWalkPaths, KeyedPixelsStayAsTheyAre) {
  const ChannelMaps maps = someMaps()[3];
  for (const Layout &layout : {k555, k565, k24, k32}) {
    const colorwalk::ColorKey key{true, layout.bitsPerPixel == 16 ? 0x0000FFu : 0x030201u};
    EXPECT_EQ(wrongBytes(layout, &maps, key, GetParam()), 0) << layout.bitsPerPixel;
    EXPECT_EQ(wrongBytes(layout, nullptr, key, GetParam()), 0) << layout.bitsPerPixel;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ColorWalkPaths, ::testing::Values(Path::Widest, Path::Avx2, Path::Portable), [](const auto &info) {
      return std::string(info.param == Path::Widest ? "Widest" : info.param == Path::Avx2 ? "Avx2" : "Portable");
    });

}  // namespace
