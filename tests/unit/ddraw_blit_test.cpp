// The software blitter: nearest-neighbour stretching, colour keys, layout
// conversion and fills, checked against a plain per-pixel model, and the
// checks Blt makes before it touches a pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include <ddraw.h>
#include "ddraw/blit.h"
#include "host/headless/headless_host.h"
#include "layer_test.h"

namespace {

using layer::PixelBuffer;
using layer::PixelLayout;
using layer::PixelRect;

// A buffer that owns exactly pitch * height bytes, so that a read past the
// last row is a read past the allocation (and caught by the sanitizers).
struct OwnedBuffer {
  std::vector<uint8_t> bytes;
  // view.bits points into bytes, so a copied OwnedBuffer still points at the original's bytes
  // until bits is set again, as the tests do after each copy.
  PixelBuffer view;

  OwnedBuffer(int width, int height, const PixelLayout &layout, int padding = 0) {
    view.width = width;
    view.height = height;
    view.layout = layout;
    // The padding bytes end every row and belong to no pixel, so the whole-buffer comparisons
    // catch any write that spills past a row's last pixel.
    view.pitch = width * layout.bytesPerPixel() + padding;
    bytes.resize(static_cast<size_t>(view.pitch) * height);
    view.bits = bytes.data();
  }
  void randomize(uint32_t seed) {
    // A fixed seed makes every buffer's contents repeatable from run to run.
    std::mt19937 random(seed);
    for (auto &b : bytes) b = static_cast<uint8_t>(random());
  }
};

// The model: every destination pixel on its own, the source index computed
// in floating point.
int modelIndex(int i, int sourceSize, int destSize) { return static_cast<int>((i + 0.5) * sourceSize / destSize); }

// Each destination pixel in d takes the source pixel picked by modelIndex on each axis. A raw
// source value equal to *key is skipped. Otherwise it is converted through its colour only when
// the layouts differ.
void modelStretch(const PixelBuffer &dest, const PixelRect &d, const PixelBuffer &source, const PixelRect &s,
                  const uint32_t *key) {
  for (int j = 0; j < d.height(); ++j)
    for (int i = 0; i < d.width(); ++i) {
      // modelIndex samples at pixel centres. Shrinking 7 columns to 3 gives (0.5*7)/3 = 1.17,
      // (1.5*7)/3 = 3.5 and (2.5*7)/3 = 5.83, so source columns 1, 3 and 5.
      uint32_t v = layer::readPixel(source, s.left + modelIndex(i, s.width(), d.width()),
                                    s.top + modelIndex(j, s.height(), d.height()));
      // The key is compared with the raw source value, before any layout conversion. A skipped
      // pixel keeps whatever the destination held.
      if (key && v == *key) continue;
      // Only operator== is used on layouts, so the test is written as its negation.
      if (!(dest.layout == source.layout))
        v = layer::packColor(dest.layout, layer::unpackColor(source.layout, v, source.palette));
      layer::writePixel(dest, d.left + i, d.top + j, v);
    }
}

// Rectangles are given as left, top, right, bottom, with right and bottom exclusive. For example,
// "zoom 0.1" puts all 640 x 480 source pixels onto 64 x 48, and "zoom 16" puts 38 x 28 onto 598 x
// 448.
struct StretchCase {
  const char *name;
  int sourceWidth, sourceHeight;
  PixelRect sourceRect;
  int destWidth, destHeight;
  PixelRect destRect;
};

// The viewer's cuts at zoom 0.1, 1, 1.1 and 16, and a few awkward ratios.
const StretchCase kCases[] = {
    {"zoom 0.1", 640, 480, {0, 0, 640, 480}, 640, 480, {288, 216, 352, 264}},
    {"zoom 1", 640, 480, {21, 16, 619, 464}, 640, 480, {21, 16, 619, 464}},
    {"zoom 1.1", 640, 480, {48, 36, 592, 444}, 640, 480, {21, 16, 619, 464}},
    {"zoom 16", 640, 480, {301, 226, 339, 254}, 640, 480, {21, 16, 619, 464}},
    {"shrink 7 to 3", 7, 5, {0, 0, 7, 5}, 4, 4, {1, 1, 4, 4}},
    {"enlarge last row and column", 8, 8, {0, 0, 8, 8}, 21, 19, {0, 0, 21, 19}},
    {"one source pixel", 3, 3, {2, 2, 3, 3}, 9, 9, {0, 0, 9, 9}},
    {"same width taller", 16, 4, {0, 0, 16, 4}, 16, 13, {0, 0, 16, 13}},
    {"one column", 5, 9, {4, 0, 5, 9}, 3, 20, {2, 0, 3, 20}},
};

// All five layouts, including the 8-bit one read through a palette.
const PixelLayout kLayouts[] = {layer::layout8(), layer::layout555(), layer::layout565(), layer::layout24(),
                                layer::layout32()};

// Stretches a random source over a random destination (with `destPadding`
// bytes a row) for every layout and case, with the model and with
// DirectDraw's stretch, and wants the same bytes. Keyed, about a third of
// the source is the key colour, which leaves the destination there.
void expectStretchesMatchTheModel(uint32_t seed, int destPadding, bool keyed) {
  for (const PixelLayout &layout : kLayouts)
    for (const StretchCase &c : kCases) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << layout.bitsPerPixel << " bits");
      OwnedBuffer source(c.sourceWidth, c.sourceHeight, layout);
      // seed is advanced for every buffer and key pattern, so each layout and case gets different
      // contents.
      source.randomize(seed++);
      // The key is cut to the layout's depth, so the value written into keyed source pixels and
      // the value compared are the same.
      const uint32_t key = 0x00A5C35Au & layer::ddraw::depthMask(layout);
      if (keyed) {
        std::mt19937 random(seed++);
        for (int y = 0; y < c.sourceHeight; ++y)
          for (int x = 0; x < c.sourceWidth; ++x)
            if (random() % 3 == 0) layer::writePixel(source.view, x, y, key);
      }
      OwnedBuffer dest(c.destWidth, c.destHeight, layout, destPadding);
      dest.randomize(seed++);
      OwnedBuffer expected = dest;
      // The copy's view still points into dest's bytes, so it is pointed at its own storage before
      // the model writes to it.
      expected.view.bits = expected.bytes.data();
      modelStretch(expected.view, c.destRect, source.view, c.sourceRect, keyed ? &key : nullptr);
      // Both the model and stretchPixels get the same key pointer, or null when unkeyed.
      layer::ddraw::stretchPixels(dest.view, c.destRect, source.view, c.sourceRect, keyed ? &key : nullptr);
      // Whole buffers, padding included: nothing outside the rectangle moves.
      ASSERT_EQ(dest.bytes, expected.bytes);
    }
}

// Five bytes of padding a row, no key.
TEST(BlitStretch, MatchesTheModelForEveryLayoutAndScale) { expectStretchesMatchTheModel(1, 5, false); }

TEST(BlitStretch, RandomSizesPickTheModelsColumnsAndRows) {
  std::mt19937 random(77);
  for (int round = 0; round < 300; ++round) {
    // Sizes from 1 to 1500 on each side, so the rounds both shrink and enlarge, and sometimes keep
    // the size.
    const int sourceSize = 1 + int(random() % 1500), destSize = 1 + int(random() % 1500);
    SCOPED_TRACE(testing::Message() << sourceSize << " onto " << destSize);
    OwnedBuffer rowSource(sourceSize, 1, layer::layout32());
    OwnedBuffer colSource(1, sourceSize, layer::layout32());
    // Source pixel i holds the value i, so the value read back from each destination pixel is the
    // source index that was picked.
    for (int i = 0; i < sourceSize; ++i) {
      layer::writePixel(rowSource.view, i, 0, uint32_t(i));
      layer::writePixel(colSource.view, 0, i, uint32_t(i));
    }
    OwnedBuffer row(destSize, 1, layer::layout32()), column(1, destSize, layer::layout32());
    layer::ddraw::stretchPixels(row.view, {0, 0, destSize, 1}, rowSource.view, {0, 0, sourceSize, 1}, nullptr);
    layer::ddraw::stretchPixels(column.view, {0, 0, 1, destSize}, colSource.view, {0, 0, 1, sourceSize}, nullptr);
    for (int i = 0; i < destSize; ++i) {
      ASSERT_EQ(layer::readPixel(row.view, i, 0), uint32_t(modelIndex(i, sourceSize, destSize))) << i;
      ASSERT_EQ(layer::readPixel(column.view, 0, i), uint32_t(modelIndex(i, sourceSize, destSize))) << i;
    }
  }
}

// Rows gathered by byte shuffles and rows copied pixel by pixel give the same
// bytes, for cuts touching the source's right and bottom edges (where the
// 16-byte loads must stop short of the buffer's end) and for shrinks too
// strong for a shuffle.
TEST(BlitStretch, ShuffledRowsMatchThePortableOnes) {
  std::mt19937 random(2024);
  for (int round = 0; round < 400; ++round) {
    // round % 5 cycles through every entry of kLayouts.
    const PixelLayout &layout = kLayouts[round % 5];
    const int sourceWidth = 1 + int(random() % 90), sourceHeight = 1 + int(random() % 12);
    PixelRect s;
    s.left = int(random() % sourceWidth);
    // Half the time the cut reaches the source's right edge. Otherwise it ends anywhere after its
    // left. For example, with width 10 and left 7, right is 8, 9 or 10.
    s.right = random() % 2 ? sourceWidth : s.left + 1 + int(random() % (sourceWidth - s.left));
    s.top = int(random() % sourceHeight);
    s.bottom = random() % 2 ? sourceHeight : s.top + 1 + int(random() % (sourceHeight - s.top));
    const double factor = 0.5 + (random() % 1000) / 250.0;  // 0.5 to 4.5
    // Up to 2 extra columns keep the width from being an exact multiple of the cut.
    const int destWidth = std::max(1, int(s.width() * factor)) + int(random() % 3);
    const int destHeight = std::max(1, int(s.height() * factor));
    // The destination rectangle starts at (1, 2), so the columns to its left and the rows above it
    // must stay as they were.
    const PixelRect d{1, 2, 1 + destWidth, 2 + destHeight};
    SCOPED_TRACE(testing::Message() << layout.bitsPerPixel << " bits, " << sourceWidth << "x" << sourceHeight
                                    << " cut [" << s.left << "," << s.top << "," << s.right << "," << s.bottom
                                    << "] onto " << destWidth << "x" << destHeight);
    OwnedBuffer source(sourceWidth, sourceHeight, layout);
    source.randomize(random());
    // The buffer reaches two columns past the rectangle and one row below it, with 0 to 4 bytes of
    // padding, so writes past any edge show up.
    OwnedBuffer shuffled(d.right + 2, d.bottom + 1, layout, int(random() % 5));
    shuffled.randomize(random());
    OwnedBuffer portable = shuffled, expected = shuffled;
    portable.view.bits = portable.bytes.data();
    expected.view.bits = expected.bytes.data();

    modelStretch(expected.view, d, source.view, s, nullptr);
    layer::ddraw::stretchPixels(shuffled.view, d, source.view, s, nullptr);
    // Hidden processor features force stretchPixels onto its per-pixel loops. They are shown again
    // straight after, so later tests use the shuffles.
    layer::hideProcessorFeatures(true);
    layer::ddraw::stretchPixels(portable.view, d, source.view, s, nullptr);
    layer::hideProcessorFeatures(false);
    // Shuffled must equal portable, and portable must equal the model, so a difference points at
    // the path that caused it.
    ASSERT_EQ(shuffled.bytes, portable.bytes);
    ASSERT_EQ(portable.bytes, expected.bytes);
  }
}

// Same check as above with a different seed, three bytes of padding and a third of the source
// keyed.
TEST(BlitStretch, SkipsKeyedSourcePixelsAndLeavesTheDestinationThere) { expectStretchesMatchTheModel(100, 3, true); }

TEST(BlitStretch, ConvertsBetweenLayoutsThroughTheColour) {
  const std::pair<PixelLayout, PixelLayout> pairs[] = {{layer::layout24(), layer::layout32()},
                                                       {layer::layout32(), layer::layout24()},
                                                       {layer::layout565(), layer::layout24()},
                                                       {layer::layout24(), layer::layout555()},
                                                       {layer::layout8(), layer::layout32()}};
  uint32_t seed = 500;
  for (const auto &[from, to] : pairs) {
    SCOPED_TRACE(testing::Message() << from.bitsPerPixel << " to " << to.bitsPerPixel);
    OwnedBuffer source(13, 7, from);
    source.randomize(seed++);
    OwnedBuffer dest(20, 11, to, 4);
    dest.randomize(seed++);
    OwnedBuffer expected = dest;
    expected.view.bits = expected.bytes.data();
    // A 12 x 6 cut is stretched onto 17 x 9, with one column of the destination left on each side.
    PixelRect s{1, 1, 13, 7}, d{2, 1, 19, 10};
    modelStretch(expected.view, d, source.view, s, nullptr);
    layer::ddraw::stretchPixels(dest.view, d, source.view, s, nullptr);
    ASSERT_EQ(dest.bytes, expected.bytes);
  }
  // A red pixel stays red across 24-bit (red in the low byte) and 32-bit.
  OwnedBuffer red24(1, 1, layer::layout24());
  layer::writePixel(red24.view, 0, 0, 0x0000FF);
  OwnedBuffer out32(1, 1, layer::layout32());
  layer::ddraw::stretchPixels(out32.view, {0, 0, 1, 1}, red24.view, {0, 0, 1, 1}, nullptr);
  EXPECT_EQ(layer::readPixel(out32.view, 0, 0), 0xFF0000u);
}

TEST(BlitStretch, SourceIndexDoesNotOverflowAtTheLargestSizes) {
  EXPECT_EQ(layer::ddraw::nearestSourceIndex(2, 32767, 3), 27305);  // (2.5 * 32767) / 3
  // The model gives (32767.5 * 32768) / 32768 = 32767.5, truncated to the last source index,
  // 32767.
  EXPECT_EQ(layer::ddraw::nearestSourceIndex(32767, 32768, 32768), 32767);
}

TEST(BlitFill, WritesTheRawValueInsideTheRectangleOnly) {
  // 0xFFFFFFFF and the other values set bits above every depth narrower than 32, so the masking is
  // exercised.
  const uint32_t values[] = {0, 0x12345678, 0xFFFFFFFF, 0x00A0A0A0};
  for (const PixelLayout &layout : kLayouts)
    for (uint32_t value : values) {
      SCOPED_TRACE(testing::Message() << layout.bitsPerPixel << " bits, value " << value);
      OwnedBuffer dest(11, 6, layout, 3);
      dest.randomize(value + layout.bitsPerPixel);
      OwnedBuffer expected = dest;
      expected.view.bits = expected.bytes.data();
      // The expected buffer is written with the masked value, so fillPixels is not expected to
      // mask the value itself.
      const uint32_t pixel = value & layer::ddraw::depthMask(layout);
      PixelRect r{2, 1, 9, 5};
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) layer::writePixel(expected.view, x, y, pixel);
      // Three bytes of padding a row and cells outside r must come back as they were.
      layer::ddraw::fillPixels(dest.view, r, pixel);
      ASSERT_EQ(dest.bytes, expected.bytes);
    }
}

// ---- Blt through the surface interface ----

class BltTest : public testing::Test {
 protected:
  void SetUp() override {
    // reset clears the layer's shared state between tests, and the desktop is set to 32 bits
    // before DirectDraw is created.
    layer::reset();
    layer::headless::setDesktopDepth(32);
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    // dest is exactly twice source on each axis, 32 x 24 against 16 x 12, both 24-bit.
    dest = make(32, 24, 24);
    source = make(16, 12, 24);
  }
  void TearDown() override {
    // Null checks are needed because an ASSERT failing in SetUp leaves later members unset.
    if (source) source->Release();
    if (dest) dest->Release();
    if (dd) dd->Release();
    layer::reset();
  }
  // Creates an offscreen surface with an explicit RGB format: 16 bits get the 565 masks, 24 bits
  // the 24-bit ones, and any other depth the 32-bit ones.
  IDirectDrawSurface *make(int width, int height, int bits) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = bits;
    PixelLayout layout = bits == 16 ? layer::layout565() : bits == 24 ? layer::layout24() : layer::layout32();
    desc.ddpfPixelFormat.dwRBitMask = layout.redMask;
    desc.ddpfPixelFormat.dwGBitMask = layout.greenMask;
    desc.ddpfPixelFormat.dwBBitMask = layout.blueMask;
    IDirectDrawSurface *s = nullptr;
    // EXPECT and not ASSERT is used here, because gtest's ASSERT macros only work in functions
    // returning void. On failure s stays null.
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
    return s;
  }
  static void paint(IDirectDrawSurface *s, uint32_t seed) {
    // readSurface and writeSurface move the whole image, so every byte, including the row padding,
    // is randomised.
    layer::SurfaceImage image = layer::readSurface(s);
    std::mt19937 random(seed);
    for (auto &b : image.bytes) b = static_cast<uint8_t>(random());
    layer::writeSurface(s, image);
  }
  static DDBLTFX fill(DWORD color) {
    DDBLTFX fx{};
    // dwSize must be set, since Blt refuses a record of the wrong size.
    fx.dwSize = sizeof fx;
    fx.dwFillColor = color;
    return fx;
  }

  IDirectDraw *dd = nullptr;
  IDirectDrawSurface *dest = nullptr;
  IDirectDrawSurface *source = nullptr;
};

TEST_F(BltTest, StretchesWholeSurfacesWhenRectanglesAreNull) {
  paint(source, 7);
  // With null rectangles the whole 16 x 12 source covers the whole 32 x 24 destination.
  // modelIndex(x, 16, 32) is (x + 0.5) / 2, so x = 3 reads 1.75, which truncates to 1, the same as
  // x / 2.
  ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  layer::SurfaceImage in = layer::readSurface(source), out = layer::readSurface(dest);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(out.pixel(x, y), in.pixel(x / 2, y / 2)) << x << "," << y;
}

TEST_F(BltTest, ColourFillMasksTheValueToTheDepth) {
  IDirectDrawSurface *s16 = make(5, 3, 16);
  DDBLTFX fx = fill(0x12345678);
  ASSERT_EQ(s16->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  layer::SurfaceImage image = layer::readSurface(s16);
  // A 16-bit surface keeps the low 16 bits of the fill value, 0x5678.
  EXPECT_EQ(image.pixel(0, 0), 0x5678u);
  EXPECT_EQ(image.pixel(4, 2), 0x5678u);
  s16->Release();

  RECT part{1, 2, 3, 4};
  // A fill without DDBLT_WAIT is also accepted. part covers x 1 to 2 and y 2 to 3.
  ASSERT_EQ(dest->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  image = layer::readSurface(dest);
  // A 24-bit surface keeps the low 24 bits, 0x345678.
  EXPECT_EQ(image.pixel(1, 2), 0x345678u);
  EXPECT_EQ(image.pixel(2, 3), 0x345678u);
  // These three pixels lie just left of, just right of and just below part.
  EXPECT_EQ(image.pixel(0, 2), 0u);
  EXPECT_EQ(image.pixel(3, 3), 0u);
  EXPECT_EQ(image.pixel(1, 4), 0u);
}

TEST_F(BltTest, RefusesBadEffectsRecordsAndFlags) {
  DDBLTFX fx = fill(1);
  // A record four bytes short is refused even though every other field is set.
  fx.dwSize = sizeof(fx) - 4;
  EXPECT_EQ(dest->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dest->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
  // Without a fill flag Blt needs a source surface.
  EXPECT_EQ(dest->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);  // no source
  EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_KEYDEST, nullptr), DDERR_UNSUPPORTED);
  fx = fill(0);
  fx.dwROP = SRCCOPY;
  // SRCCOPY is the only raster operation checked as accepted here. The other one tried is refused.
  EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_ROP, &fx), DD_OK);
  fx.dwROP = 0x00660046;  // SRCINVERT
  EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_ROP, &fx), DDERR_UNSUPPORTED);
  // DDBLT_ASYNC with DDBLT_DONOTWAIT is accepted.
  EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_ASYNC | DDBLT_DONOTWAIT, nullptr), DD_OK);
  // Nothing was filled by the refused calls.
  EXPECT_EQ(layer::readSurface(dest).pixel(0, 0), 0u);
}

TEST_F(BltTest, RefusesRectanglesOutsideOrEmpty) {
  paint(source, 3);
  const RECT bad[] = {
      {-1, 0, 4, 4}, {0, -1, 4, 4}, {0, 0, 33, 4}, {0, 0, 4, 25},  // outside
      {5, 5, 5, 9},  {5, 5, 9, 5},  {6, 5, 5, 9},  {5, 6, 9, 5},   // empty or inverted
  };
  const layer::SurfaceImage before = layer::readSurface(dest);
  for (const RECT &r : bad) {
    // Blt takes a non-const RECT pointer, so each rectangle is copied first.
    RECT copy = r;
    // On failure the last recorded call text is printed with the message.
    EXPECT_EQ(dest->Blt(&copy, source, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT) << layer::callTexts().back();
    DDBLTFX fx = fill(7);
    EXPECT_EQ(dest->Blt(&copy, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
  }
  // source is 16 pixels wide, so a right of 17 lies outside it.
  RECT sourceOutside{0, 0, 17, 12};
  EXPECT_EQ(dest->Blt(nullptr, source, &sourceOutside, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  // None of the refused calls changed a byte of dest.
  EXPECT_EQ(layer::readSurface(dest).bytes, before.bytes);
}

TEST_F(BltTest, LostOrBusySurfacesRefuseTheBlit) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  ASSERT_EQ(source->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  // A locked source makes Blt refuse with DDERR_SURFACEBUSY.
  EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
  ASSERT_EQ(source->Unlock(nullptr), DD_OK);

  HDC dc = nullptr;
  ASSERT_EQ(dest->GetDC(&dc), DD_OK);
  // A device context held on dest blocks both copies and fills until ReleaseDC.
  EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
  DDBLTFX fx = fill(0);
  EXPECT_EQ(dest->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DDERR_SURFACEBUSY);
  ASSERT_EQ(dest->ReleaseDC(dc), DD_OK);

  layer::loseSurface(source);
  EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  // The source is restored before dest is lost, so the next refusal comes from dest alone.
  ASSERT_EQ(source->Restore(), DD_OK);
  layer::loseSurface(dest);
  EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  // fx is the zero fill set up above.
  EXPECT_EQ(dest->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
  ASSERT_EQ(dest->Restore(), DD_OK);
  // Once both surfaces are restored the same copy succeeds.
  EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

TEST_F(BltTest, SourceColourKeyIsHonouredOnlyWhenAskedAndSet) {
  // Left half of the source the key colour, right half white.
  layer::SurfaceImage image = layer::readSurface(source);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      // Rows are image.pitch bytes apart and 24-bit pixels are 3 bytes. The value is stored low
      // byte first, so 0x0000FF puts 0xFF in p[0].
      uint8_t *p = image.bytes.data() + y * image.pitch + 3 * x;
      uint32_t v = x < 8 ? 0x0000FF : 0xFFFFFF;
      p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
    }
  layer::writeSurface(source, image);
  DDBLTFX fx = fill(0x00FF00);
  // The green fill is what shows through wherever keyed pixels are skipped.
  ASSERT_EQ(dest->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);

  // KEYSRC without a key on the source copies everything.
  RECT top{0, 0, 16, 12};
  ASSERT_EQ(dest->Blt(&top, source, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
  // No key has been set on the source, so the key colour was copied like any other.
  EXPECT_EQ(layer::readSurface(dest).pixel(0, 0), 0x0000FFu);

  // The low and high values are equal, so the key is the single colour 0x0000FF.
  DDCOLORKEY key{0x0000FF, 0x0000FF};
  ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  // The 16 x 12 source is stretched to 32 x 12, so source columns 0 to 7, the keyed half, land on
  // destination columns 0 to 15.
  RECT bottom{0, 12, 32, 24};
  ASSERT_EQ(dest->Blt(&bottom, source, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
  layer::SurfaceImage out = layer::readSurface(dest);
  EXPECT_EQ(out.pixel(0, 12), 0x00FF00u);  // keyed: the fill shows through
  EXPECT_EQ(out.pixel(15, 23), 0x00FF00u);
  EXPECT_EQ(out.pixel(16, 12), 0xFFFFFFu);  // not keyed: copied
  EXPECT_EQ(out.pixel(31, 23), 0xFFFFFFu);

  // Without the flag the key is ignored.
  ASSERT_EQ(dest->Blt(&bottom, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  // The same 0x0000FF pixel is now copied over the green.
  EXPECT_EQ(layer::readSurface(dest).pixel(0, 12), 0x0000FFu);
}

TEST_F(BltTest, OverlappingCopyWithinOneSurfaceReadsTheOriginalPixels) {
  paint(dest, 11);
  // before is a snapshot taken before the copy, so the expected pixels come from the original
  // contents even where source and destination overlap.
  const layer::SurfaceImage before = layer::readSurface(dest);
  RECT from{0, 0, 20, 20}, to{4, 3, 28, 23};  // overlapping, and stretched
  ASSERT_EQ(dest->Blt(&to, dest, &from, DDBLT_WAIT, nullptr), DD_OK);
  layer::SurfaceImage after = layer::readSurface(dest);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) {
      uint32_t expected = before.pixel(x, y);
      // Outside the target rectangle every pixel keeps its old value.
      if (x >= 4 && x < 28 && y >= 3 && y < 23)
        expected = before.pixel(modelIndex(x - 4, 20, 24), modelIndex(y - 3, 20, 20));
      ASSERT_EQ(after.pixel(x, y), expected) << x << "," << y;
    }
}

TEST_F(BltTest, BltFastCopiesAtItsOwnSizeAndChecksTheTarget) {
  paint(source, 5);
  RECT part{2, 2, 6, 5};
  // The 4 x 3 part lands with its top-left at (10, 7), covering x 10 to 13 and y 7 to 9.
  ASSERT_EQ(dest->BltFast(10, 7, source, &part, DDBLTFAST_WAIT), DD_OK);
  layer::SurfaceImage in = layer::readSurface(source), out = layer::readSurface(dest);
  EXPECT_EQ(out.pixel(10, 7), in.pixel(2, 2));
  EXPECT_EQ(out.pixel(13, 9), in.pixel(5, 4));
  // x = 14 is just right of the copied block, so it keeps the surface's initial zero.
  EXPECT_EQ(out.pixel(14, 9), 0u);
  // 30 plus the part's width of 4 reaches 34, past the 32-pixel width.
  EXPECT_EQ(dest->BltFast(30, 0, source, &part, 0), DDERR_INVALIDRECT);  // runs off the right edge
}

TEST_F(BltTest, InjectedFaultReturnsItsCodeAndDrawsNothing) {
  paint(source, 9);
  // The injected code is returned by the next Blt call on this interface.
  layer::injectFault("IDirectDrawSurface::Blt", DDERR_SURFACELOST);
  EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(layer::readSurface(dest).pixel(0, 0), 0u);
  EXPECT_EQ(dest->IsLost(), DD_OK);  // the fault did not lose the surface
  // The fault is not repeated: the next identical call succeeds.
  EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

TEST_F(BltTest, RecordsTheCallWithLabelsRectanglesAndFlags) {
  // clearCalls empties the record, so only this Blt is listed.
  layer::clearCalls();
  RECT d{21, 16, 29, 20};
  ASSERT_EQ(dest->Blt(&d, source, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
  // offscreen#1 is dest and offscreen#2 is source, numbered in the order SetUp created them. null
  // is the absent source rectangle, and 0x1008000 is DDBLT_WAIT (0x1000000) together with
  // DDBLT_KEYSRC (0x8000).
  EXPECT_EQ(
      layer::callTexts({"IDirectDrawSurface::Blt"}),
      std::vector<std::string>{"IDirectDrawSurface::Blt(offscreen#1, [21,16,29,20], offscreen#2, null, 0x1008000)"});
}

}  // namespace
