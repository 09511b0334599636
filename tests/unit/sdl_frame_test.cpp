// How the SDL host shows a frame: placed on the output at a whole factor
// (or shrunk to fit), converted to RGB or uploaded as it is, and paced to
// the refresh rate.
#include <gtest/gtest.h>

#include <vector>

#include "host/sdl/sdl_frame.h"
#include "support/test_frame.h"

namespace {

using layer::PixelLayout;
using layer::sdl::convertToRgb24;
using layer::sdl::directTextureFormat;
using layer::sdl::FramePacer;
using layer::sdl::placeFrame;
using layer::sdl::Placement;
using testframe::TestFrame;

// ---- placement ----

TEST(SdlPlacement, WholeFactorsCentredWithBars) {
  EXPECT_EQ(placeFrame(640, 480, 640, 480), (Placement{0, 0, 640, 480}));
  EXPECT_EQ(placeFrame(1024, 768, 640, 480), (Placement{192, 144, 640, 480}));
  EXPECT_EQ(placeFrame(1280, 960, 640, 480), (Placement{0, 0, 1280, 960}));
  EXPECT_EQ(placeFrame(1920, 1080, 640, 480), (Placement{320, 60, 1280, 960}));
  EXPECT_EQ(placeFrame(1366, 768, 640, 480), (Placement{363, 144, 640, 480}));
  // 4K: the height allows 4x (1920), the width 6x: 4x wins.
  EXPECT_EQ(placeFrame(3840, 2160, 640, 480), (Placement{640, 120, 2560, 1920}));
}

TEST(SdlPlacement, ShrinksToFitKeepingTheAspect) {
  EXPECT_EQ(placeFrame(320, 240, 640, 480), (Placement{0, 0, 320, 240}));
  EXPECT_EQ(placeFrame(800, 400, 640, 480), (Placement{133, 0, 533, 400}));
  EXPECT_EQ(placeFrame(400, 600, 640, 480), (Placement{0, 150, 400, 300}));
  EXPECT_EQ(placeFrame(1, 1, 640, 480), (Placement{0, 0, 1, 1}));
  EXPECT_EQ(placeFrame(0, 480, 640, 480), Placement{});
  EXPECT_EQ(placeFrame(640, 480, 0, 0), Placement{});
}

// ---- conversion ----

uint32_t rgbAt(const std::vector<uint8_t> &rgb, int width, int x, int y) {
  const uint8_t *p = rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  return p[0] | (p[1] << 8) | (p[2] << 16);  // back to 0x00BBGGRR
}

TEST(SdlConversion, EveryLayoutComesOutAsTheSameColours) {
  const uint32_t colours[] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x804020};
  const PixelLayout layouts[] = {layer::layout555(), layer::layout565(), layer::layout24(), layer::layout32()};
  for (const PixelLayout &layout : layouts) {
    SCOPED_TRACE(layout.bitsPerPixel);
    TestFrame frame(layout, 6, 2, 5);
    for (int i = 0; i < 6; ++i) {
      frame.set(i, 0, colours[i]);
      frame.set(5 - i, 1, colours[i]);
    }
    std::vector<uint8_t> rgb(6 * 2 * 3);
    convertToRgb24(frame.buffer, rgb.data(), 6 * 3);
    for (int i = 0; i < 6; ++i) {
      const uint32_t expected = layer::unpackColor(layout, layer::packColor(layout, colours[i]));
      EXPECT_EQ(rgbAt(rgb, 6, i, 0), expected) << i;
      EXPECT_EQ(rgbAt(rgb, 6, 5 - i, 1), expected) << i;
    }
    // Full scale stays full scale in every layout.
    EXPECT_EQ(rgbAt(rgb, 6, 4, 0), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(rgb, 6, 1, 0), 0x0000FFu);
  }
}

TEST(SdlConversion, EightBitFramesUseTheirPaletteOrTheDefaultOne) {
  TestFrame frame(layer::layout8(), 3, 1);
  frame.bytes[0] = 0;
  frame.bytes[1] = 255;
  frame.bytes[2] = 7;
  std::vector<uint8_t> rgb(9);
  convertToRgb24(frame.buffer, rgb.data(), 9);
  EXPECT_EQ(rgbAt(rgb, 3, 0, 0), 0x000000u);
  EXPECT_EQ(rgbAt(rgb, 3, 1, 0), 0xFFFFFFu);
  EXPECT_EQ(rgbAt(rgb, 3, 2, 0), layer::defaultPalette()[7]);

  std::vector<uint32_t> palette(256, 0);
  palette[0] = 0x112233;
  palette[7] = 0x0000FF;
  frame.buffer.palette = palette.data();
  convertToRgb24(frame.buffer, rgb.data(), 9);
  EXPECT_EQ(rgbAt(rgb, 3, 0, 0), 0x112233u);
  EXPECT_EQ(rgbAt(rgb, 3, 2, 0), 0x0000FFu);
}

TEST(SdlConversion, UncommonMasksAreConvertedNotUploaded) {
  const PixelLayout bgr{24, 0xFF0000, 0x00FF00, 0x0000FF};  // blue at the lowest byte
  EXPECT_EQ(directTextureFormat(bgr), static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN));
  EXPECT_EQ(directTextureFormat(layer::layout8()), static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN));
  EXPECT_EQ(directTextureFormat(layer::layout565()), static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN));
  EXPECT_EQ(directTextureFormat(layer::layout555()), static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN));
  TestFrame frame(bgr, 2, 1);
  frame.bytes[0] = 0x10;  // blue
  frame.bytes[1] = 0x20;  // green
  frame.bytes[2] = 0x30;  // red
  std::vector<uint8_t> rgb(6);
  convertToRgb24(frame.buffer, rgb.data(), 6);
  EXPECT_EQ(rgb[0], 0x30);
  EXPECT_EQ(rgb[1], 0x20);
  EXPECT_EQ(rgb[2], 0x10);
}

TEST(SdlConversion, DirectFormatsMeanTheSamePixelsToSdl) {
  // Frames uploaded as they are must read in SDL exactly as the layer means them.
  const PixelLayout layouts[] = {layer::layout24(), layer::layout32()};
  for (const PixelLayout &layout : layouts) {
    SCOPED_TRACE(layout.bitsPerPixel);
    const Uint32 format = directTextureFormat(layout);
    ASSERT_NE(format, static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN));
    TestFrame frame(layout, 4, 1);
    const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x336699};
    for (int i = 0; i < 4; ++i) frame.set(i, 0, colours[i]);
    std::vector<uint8_t> ours(12), sdls(12);
    convertToRgb24(frame.buffer, ours.data(), 12);
    ASSERT_EQ(
        SDL_ConvertPixels(4, 1, format, frame.bytes.data(), frame.buffer.pitch, SDL_PIXELFORMAT_RGB24, sdls.data(), 12),
        0)
        << SDL_GetError();
    EXPECT_EQ(ours, sdls);
  }
}

// ---- pacing ----

// Runs `frames` frames of a loop that draws for `drawSeconds` and whose
// presents take `presentSeconds`; returns the times presents finished.
std::vector<double> runPaced(FramePacer &pacer, double &now, int frames, double drawSeconds, double presentSeconds) {
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    now += drawSeconds + presentSeconds;
    times.push_back(now);
    const double wait = pacer.afterPresent(now, presentSeconds);
    EXPECT_GE(wait, 0);
    EXPECT_LE(wait, pacer.interval() + 1e-9);
    now += wait;
  }
  return times;
}

TEST(SdlPacing, FastFramesArePacedToTheRefreshRate) {
  FramePacer pacer(60);
  double now = 0;
  std::vector<double> times = runPaced(pacer, now, 121, 0.002, 0.0001);
  EXPECT_FALSE(pacer.vsyncTrusted());
  EXPECT_NEAR((times.back() - times[1]) / 119.0, 1.0 / 60, 1e-4);
  for (size_t i = 2; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1.0 / 60, 1e-6);
}

TEST(SdlPacing, PresentsThatWaitForTheDisplayAreNotDelayedAgain) {
  FramePacer pacer(60);
  double now = 0;
  for (int i = 0; i < 20; ++i) {
    now += 0.001 + 0.016;
    const double wait = pacer.afterPresent(now, 0.016);
    if (i > 4) {
      EXPECT_EQ(wait, 0) << i;
    }
  }
  EXPECT_TRUE(pacer.vsyncTrusted());
  // The renderer stops waiting (a window moved to an unsynchronised output).
  for (int i = 0; i < 20; ++i) {
    now += 0.001;
    now += pacer.afterPresent(now, 0.0001);
  }
  EXPECT_FALSE(pacer.vsyncTrusted());
  // Slow presents from a renderer without vsync are slow, not synchronised.
  for (int i = 0; i < 20; ++i) {
    now += 0.001 + 0.016;
    pacer.afterPresent(now, 0.016, false);
  }
  EXPECT_FALSE(pacer.vsyncTrusted());
}

TEST(SdlPacing, SlowFramesAreNeitherDelayedNorFollowedByABurst) {
  FramePacer pacer(60);
  double now = 0;
  std::vector<double> slow = runPaced(pacer, now, 10, 0.040, 0.0001);
  for (size_t i = 1; i < slow.size(); ++i) EXPECT_NEAR(slow[i] - slow[i - 1], 0.0401, 1e-6);
  // Back to fast frames after the stall: no frames crammed in to catch up.
  std::vector<double> fast = runPaced(pacer, now, 10, 0.001, 0.0001);
  EXPECT_GE(fast[0] - slow.back(), 0.001);
  for (size_t i = 1; i < fast.size(); ++i) EXPECT_GT(fast[i] - fast[i - 1], 0.9 / 60) << i;
}

TEST(SdlPacing, SkippedFramesStillTakeOneRefreshEach) {
  // Paced by the host: presents and skips share one beat.
  FramePacer pacer(60);
  double now = 0;
  std::vector<double> times;
  for (int i = 0; i < 30; ++i) {
    now += 0.0002;
    times.push_back(now);
    now += i % 3 == 0 ? pacer.afterPresent(now, 0.0005) : pacer.afterSkip(now);
  }
  for (size_t i = 2; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1.0 / 60, 1e-6) << i;

  // The renderer waits for vsync: a skip waits out the refresh that began
  // with the last present, and the next present its own.
  FramePacer synced(60);
  now = 0;
  for (int i = 0; i < 10; ++i) {
    now += 0.0002 + 1.0 / 60;
    EXPECT_EQ(synced.afterPresent(now, 1.0 / 60), 0);
  }
  ASSERT_TRUE(synced.vsyncTrusted());
  const double lastPresent = now;
  now += 0.0002;
  now += synced.afterSkip(now);
  EXPECT_NEAR(now, lastPresent + 1.0 / 60, 1e-9);
  now += 0.0002;
  now += synced.afterSkip(now);
  EXPECT_NEAR(now, lastPresent + 2.0 / 60, 1e-9);
  EXPECT_TRUE(synced.vsyncTrusted()) << "skips say nothing about the renderer";
}

}  // namespace
