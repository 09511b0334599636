// BitBlt, StretchBlt, SetPixel and GetPixel: conversion into every surface
// layout, clipping on both sides, mirroring, nearest-neighbour stretching,
// raster operations and the hot-call record.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "gdi/gdi_objects.h"
#include "layer_test.h"

using layer::PixelBuffer;
using layer::PixelLayout;

namespace {

// Pixels a surface DC draws into, as DirectDraw hands them to GDI.
struct Surface {
  // The pixel bytes, filled with 0xEE, so any byte a blit was not meant to touch still reads 0xEE.
  std::vector<uint8_t> bytes;
  PixelBuffer buffer;
  HDC dc = nullptr;
  Surface(int width, int height, const PixelLayout &layout, int extraPitch = 0) {
    // The pitch is the row's pixels plus any extra: 5 pixels of a 32-bit layout with 12 extra
    // bytes give 5 * 4 + 12 = 32 bytes a row.
    int pitch = width * layout.bytesPerPixel() + extraPitch;
    bytes.assign(static_cast<size_t>(pitch) * height, 0xEE);
    buffer = PixelBuffer{bytes.data(), width, height, pitch, layout, nullptr};
    dc = layer::gdi::createSurfaceDC(buffer, "offscreen#1");
  }
  ~Surface() { layer::gdi::destroyDC(dc); }
  // The packed value at (x, y) in the surface's own layout, not a COLORREF.
  uint32_t raw(int x, int y) const { return layer::readPixel(buffer, x, y); }
};

// A memory DC holding a 24-bit DIB section filled from a colour function.
struct Picture {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ original = nullptr;
  Picture(int width, int height, int bitsPerPixel = 24) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    void *bits = nullptr;
    // A positive biHeight makes a bottom-up DIB; the tests still address it by the DC's
    // coordinates through SetPixel and GetPixel.
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    // The DC's original bitmap is kept so the destructor can select it back before deleting the
    // DIB section.
    original = SelectObject(dc, bitmap);
  }
  ~Picture() {
    SelectObject(dc, original);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  void set(int x, int y, COLORREF c) { SetPixel(dc, x, y, c); }
};

// A distinct colour per position, so that every misplaced pixel shows.
COLORREF colourAt(int x, int y) { return RGB(40 * x + 8, 30 * y + 16, 255 - 10 * (x + y)); }

class GdiBlit : public ::testing::Test {
 protected:
  void SetUp() override { layer::reset(); }
  void TearDown() override { layer::reset(); }
};

TEST_F(GdiBlit, BitBltConvertsIntoEverySurfaceLayout) {
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0),   RGB(0, 0, 255), RGB(255, 255, 255),
                              RGB(1, 2, 3),   RGB(128, 64, 32), RGB(0, 0, 0),   RGB(200, 150, 100)};
  Picture picture(8, 1);
  for (int x = 0; x < 8; ++x) picture.set(x, 0, colours[x]);
  for (const PixelLayout &layout :
       {layer::layout555(), layer::layout565(), layer::layout24(), layer::layout32(), layer::layout8()}) {
    // 555 and 565 are both 16 bits a pixel, so the green mask is what tells the two apart in a
    // failure message.
    SCOPED_TRACE(testing::Message() << layout.bitsPerPixel << " bits, green " << std::hex << layout.greenMask);
    Surface surface(8, 1, layout);
    ASSERT_TRUE(BitBlt(surface.dc, 0, 0, 8, 1, picture.dc, 0, 0, SRCCOPY));
    for (int x = 0; x < 8; ++x) {
      // An 8-bit surface holds palette indices, so its pixels are checked against the nearest
      // entry of the default palette and not against a packed colour.
      uint32_t want = layout.bitsPerPixel == 8 ? layer::nearestPaletteIndex(layer::defaultPalette(), colours[x])
                                               : layer::packColor(layout, colours[x]);
      EXPECT_EQ(surface.raw(x, 0), want) << "pixel " << x;
    }
  }
}

// In the 24-bit layout red is the lowest byte (0x11, 0x22, 0x33 in memory), while in the 32-bit
// layout red is bits 16 to 23 and blue the lowest byte.
TEST_F(GdiBlit, TwentyFourBitSurfacesHoldRedInTheLowestByte) {
  Picture picture(1, 1);
  picture.set(0, 0, RGB(0x11, 0x22, 0x33));
  Surface surface(1, 1, layer::layout24());
  ASSERT_TRUE(BitBlt(surface.dc, 0, 0, 1, 1, picture.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(surface.bytes[0], 0x11);
  EXPECT_EQ(surface.bytes[1], 0x22);
  EXPECT_EQ(surface.bytes[2], 0x33);
  Surface wide(1, 1, layer::layout32());
  ASSERT_TRUE(BitBlt(wide.dc, 0, 0, 1, 1, picture.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(wide.raw(0, 0), 0x00112233u) << "X8R8G8B8 with the spare byte cleared";

  // Rows long enough for the vector swap, copied to an odd column: each
  // colour lands in its place and the columns either side keep their bytes.
  const int width = 37;
  Picture rows(width, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < width; ++x) rows.set(x, y, colourAt(x, y));
  // The target is 4 pixels wider than the copy, and copying to column 3 puts the rows at an odd
  // byte offset (9) into each row.
  Surface target(width + 4, 2, layer::layout24());
  ASSERT_TRUE(BitBlt(target.dc, 3, 0, width, 2, rows.dc, 0, 0, SRCCOPY));
  for (int y = 0; y < 2; ++y) {
    // Column 2, just left of the copy, must still hold its 0xEE bytes.
    EXPECT_EQ(target.raw(2, y), 0xEEEEEEu);
    for (int x = 0; x < width; ++x)
      EXPECT_EQ(target.raw(x + 3, y), layer::packColor(layer::layout24(), colourAt(x, y)));
  }
}

// A 5-bit channel of 31 must widen to 255, not 248, so 0xFFFF in 565 becomes 0xFFFFFF; 0x001F is
// pure blue and becomes 0xFF0000.
TEST_F(GdiBlit, NarrowSourcesWidenToFullScale) {
  Surface source(2, 1, layer::layout565());
  layer::writePixel(source.buffer, 0, 0, 0xFFFF);
  layer::writePixel(source.buffer, 1, 0, 0x001F);
  Surface dest(2, 1, layer::layout24());
  ASSERT_TRUE(BitBlt(dest.dc, 0, 0, 2, 1, source.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dest.raw(0, 0), 0xFFFFFFu);
  EXPECT_EQ(dest.raw(1, 0), 0xFF0000u) << "blue in the highest byte of this layout";
}

TEST_F(GdiBlit, IndexedSourcesUseTheirOwnPalette) {
  // BITMAPINFO holds a single RGBQUAD, so the allocation adds room for the full four-entry colour
  // table.
  BITMAPINFO *info = static_cast<BITMAPINFO *>(::operator new(sizeof(BITMAPINFOHEADER) + 4 * sizeof(RGBQUAD)));
  *info = BITMAPINFO{};
  // A width of 4, a height of -1 (a top-down DIB), 8 bits a pixel and 4 colours used.
  info->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -1, 1, 8, BI_RGB, 0, 0, 0, 4, 0};
  RGBQUAD *table = info->bmiColors;
  table[0] = {0, 0, 0xFF, 0};  // red
  table[1] = {0xFF, 0, 0, 0};  // blue
  // RGBQUAD stores blue, green, then red, so this entry is red 0x30, green 0x20 and blue 0x10,
  // which the 32-bit surface packs as 0x302010.
  table[2] = {0x10, 0x20, 0x30, 0};
  table[3] = {0xFF, 0xFF, 0xFF, 0};
  void *bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ::operator delete(info);
  ASSERT_NE(dib, nullptr);
  uint8_t *indices = static_cast<uint8_t *>(bits);
  // The indices run backwards through the table, so the surface should read white, 0x302010, blue
  // and red, in that order.
  indices[0] = 3, indices[1] = 2, indices[2] = 1, indices[3] = 0;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ original = SelectObject(dc, dib);
  Surface surface(4, 1, layer::layout32());
  ASSERT_TRUE(BitBlt(surface.dc, 0, 0, 4, 1, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(surface.raw(0, 0), 0xFFFFFFu);
  EXPECT_EQ(surface.raw(1, 0), 0x302010u);
  EXPECT_EQ(surface.raw(2, 0), 0x0000FFu);
  EXPECT_EQ(surface.raw(3, 0), 0xFF0000u);
  SelectObject(dc, original);
  DeleteDC(dc);
  DeleteObject(dib);
}

TEST_F(GdiBlit, CopiesArePlacedUprightAndClippedToBothBuffers) {
  Picture picture(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) picture.set(x, y, colourAt(x, y));
  Surface surface(5, 4, layer::layout32(), 12);  // a pitch wider than the row
  // Destination partly off the top left; source partly off the right and bottom.
  ASSERT_TRUE(BitBlt(surface.dc, -1, -1, 4, 4, picture.dc, 1, 1, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      int sx = x + 1 + 1, sy = y + 1 + 1;  // destination (x, y) reads source (x + 2, y + 2)
      bool copied = x <= 2 && y <= 2 && sx < 4 && sy < 3;
      uint32_t want = copied ? layer::packColor(layer::layout32(), colourAt(sx, sy)) : 0xEEEEEEEEu;
      EXPECT_EQ(surface.raw(x, y), want) << x << "," << y;
    }
  // Rows past a narrow pitch are untouched.
  for (int y = 0; y < 4; ++y)
    for (int k = 20; k < 32; ++k) EXPECT_EQ(surface.bytes[static_cast<size_t>(y) * 32 + k], 0xEE);
}

// Each call misses the surface or has nothing to draw: a destination past the right edge, a source
// wholly off the left, a zero width, and a zero source width. Each one still succeeds.
TEST_F(GdiBlit, OffscreenTransfersDrawNothingAndSucceed) {
  Picture picture(2, 2);
  Surface surface(2, 2, layer::layout32());
  EXPECT_TRUE(BitBlt(surface.dc, 5, 0, 2, 2, picture.dc, 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(surface.dc, 0, 0, 2, 2, picture.dc, -9, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(surface.dc, 0, 0, 0, 2, picture.dc, 0, 0, SRCCOPY));
  EXPECT_TRUE(StretchBlt(surface.dc, 0, 0, 2, 2, picture.dc, 0, 0, 0, 2, SRCCOPY));
  for (uint8_t b : surface.bytes) ASSERT_EQ(b, 0xEE);
}

TEST_F(GdiBlit, NegativeExtentsMirror) {
  Picture picture(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) picture.set(x, y, colourAt(x, y));
  // Reading each pixel back as a COLORREF lets the expected values come straight from colourAt.
  auto at = [](const Surface &s, int x, int y) { return layer::unpackColor(s.buffer.layout, s.raw(x, y)); };
  Surface flipped(3, 2, layer::layout24());
  // A negative destination width: the rectangle ends at x, and left and right swap.
  ASSERT_TRUE(StretchBlt(flipped.dc, 3, 0, -3, 2, picture.dc, 0, 0, 3, 2, SRCCOPY));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(at(flipped, x, y), colourAt(2 - x, y)) << x << "," << y;
  Surface upsideDown(3, 2, layer::layout24());
  // A source starting at row 2 with a height of -2 covers rows 0 and 1, read bottom to top.
  ASSERT_TRUE(StretchBlt(upsideDown.dc, 0, 0, 3, 2, picture.dc, 0, 2, 3, -2, SRCCOPY));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(at(upsideDown, x, y), colourAt(x, 1 - y)) << x << "," << y;
  Surface both(3, 2, layer::layout24());
  // Both extents negative cancel out: a plain copy of the rectangles they end at.
  ASSERT_TRUE(BitBlt(both.dc, 3, 2, -3, -2, picture.dc, 3, 2, SRCCOPY));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(at(both, x, y), colourAt(x, y)) << x << "," << y;
}

TEST_F(GdiBlit, StretchTakesTheNearestSourcePixel) {
  Picture picture(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) picture.set(x, y, colourAt(x, y));
  Surface big(7, 5, layer::layout32());
  ASSERT_TRUE(StretchBlt(big.dc, 0, 0, 7, 5, picture.dc, 0, 0, 3, 2, SRCCOPY));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      // Destination pixel centres are mapped into the source and rounded down: x = 3 gives 3.5 * 3
      // / 7 = 1.5, so column 1; y = 4 gives 4.5 * 2 / 5 = 1.8, so row 1.
      int sx = static_cast<int>((x + 0.5) * 3 / 7), sy = static_cast<int>((y + 0.5) * 2 / 5);
      EXPECT_EQ(big.raw(x, y), layer::packColor(layer::layout32(), colourAt(sx, sy))) << x << "," << y;
    }
  // Whole-number zoom repeats each pixel in a block; one-to-one copies exactly.
  Surface twice(6, 4, layer::layout32());
  ASSERT_TRUE(StretchBlt(twice.dc, 0, 0, 6, 4, picture.dc, 0, 0, 3, 2, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(twice.raw(x, y), layer::packColor(layer::layout32(), colourAt(x / 2, y / 2))) << x << "," << y;
  Surface small(1, 1, layer::layout32());
  ASSERT_TRUE(StretchBlt(small.dc, 0, 0, 1, 1, picture.dc, 0, 0, 3, 2, SRCCOPY));
  // The single pixel's centre maps to (0.5 * 3, 0.5 * 2) = (1.5, 1), so it takes source pixel (1,
  // 1).
  EXPECT_EQ(small.raw(0, 0), layer::packColor(layer::layout32(), colourAt(1, 1)));
}

TEST_F(GdiBlit, HugeExtentsAreClippedWithoutOverflow) {
  Picture picture(2, 2);
  picture.set(0, 0, RGB(9, 9, 9));
  Surface surface(4, 4, layer::layout32());
  // The test asks only that both calls succeed. The start plus the extent stays within int
  // (-2000000000 + 2147483647 = 147483647), but extents this large do not fit in any
  // multiplication by a pixel count.
  EXPECT_TRUE(
      StretchBlt(surface.dc, -2000000000, -2000000000, 2147483647, 2147483647, picture.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_TRUE(StretchBlt(surface.dc, 0, 0, 4, 4, picture.dc, -2147483647, 0, 2147483647, 2, SRCCOPY));
}

TEST_F(GdiBlit, OverlappingCopiesWithinOneBufferReadTheOriginal) {
  Picture picture(5, 1);
  for (int x = 0; x < 5; ++x) picture.set(x, 0, colourAt(x, 0));
  // The copy moves the row one pixel right within the same DIB. Copying left to right in place
  // would spread pixel 0 along the whole row, so each pixel must read its original left neighbour.
  ASSERT_TRUE(BitBlt(picture.dc, 1, 0, 4, 1, picture.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(picture.dc, 0, 0), colourAt(0, 0));
  for (int x = 1; x < 5; ++x) EXPECT_EQ(GetPixel(picture.dc, x, 0), colourAt(x - 1, 0)) << x;
}

TEST_F(GdiBlit, RasterOperations) {
  Picture picture(2, 2);
  Surface surface(3, 1, layer::layout565());
  // WHITENESS and BLACKNESS take no source DC. On 565, white is 0xFFFF and pixel 2, outside the
  // 2-pixel fill, keeps 0xEEEE.
  EXPECT_TRUE(BitBlt(surface.dc, 0, 0, 2, 1, nullptr, 0, 0, WHITENESS));
  EXPECT_EQ(surface.raw(0, 0), 0xFFFFu);
  EXPECT_EQ(surface.raw(1, 0), 0xFFFFu);
  EXPECT_EQ(surface.raw(2, 0), 0xEEEEu);
  // The 5-pixel fill from x = 1 is clipped to the 3-pixel surface, so only pixels 1 and 2 turn
  // black.
  EXPECT_TRUE(BitBlt(surface.dc, 1, 0, 5, 1, nullptr, 0, 0, BLACKNESS));
  EXPECT_EQ(surface.raw(0, 0), 0xFFFFu);
  EXPECT_EQ(surface.raw(2, 0), 0u);
  SetLastError(0);
  // PATCOPY is refused with ERROR_INVALID_PARAMETER in the last error.
  EXPECT_FALSE(BitBlt(surface.dc, 0, 0, 1, 1, picture.dc, 0, 0, 0x00F00021));  // PATCOPY
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(BitBlt(surface.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY)) << "a copy needs a source";
  EXPECT_FALSE(StretchBlt(nullptr, 0, 0, 1, 1, picture.dc, 0, 0, 1, 1, SRCCOPY));
  // None of the refused calls changed pixel 0.
  EXPECT_EQ(surface.raw(0, 0), 0xFFFFu);
}

TEST_F(GdiBlit, TransfersAreRecordedAndHonourFaults) {
  Picture picture(2, 2);
  Surface surface(2, 2, layer::layout32());
  layer::clearCalls();
  layer::injectFault("BitBlt", E_OUTOFMEMORY);
  // The injected fault makes BitBlt fail with E_OUTOFMEMORY as the last error, and no pixel is
  // written.
  EXPECT_FALSE(BitBlt(surface.dc, 0, 0, 2, 2, picture.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(E_OUTOFMEMORY));
  for (uint8_t b : surface.bytes) ASSERT_EQ(b, 0xEE);
  EXPECT_TRUE(StretchBlt(surface.dc, 0, 0, 2, 2, picture.dc, 0, 0, 1, 1, SRCCOPY));
  // The failed BitBlt is recorded as well. The picture's DC was made first after the reset, so it
  // is dc#1 and the surface's DC is dc#2.
  std::vector<std::string> expected = {"BitBlt(dc#2, 0, 0, 2, 2, dc#1, 0, 0, SRCCOPY)",
                                       "StretchBlt(dc#2, 0, 0, 2, 2, dc#1, 0, 0, 1, 1, SRCCOPY)"};
  EXPECT_EQ(layer::callTexts({"BitBlt", "StretchBlt"}), expected);
}

TEST_F(GdiBlit, SetPixelReturnsTheColourTheLayoutHolds) {
  Surface s555(2, 1, layer::layout555());
  EXPECT_EQ(SetPixel(s555.dc, 0, 0, RGB(255, 255, 255)), RGB(255, 255, 255));
  // Each channel keeps its top 5 bits and is widened again by repeating its high bits: red 0x87
  // becomes 16, and 16 << 3 | 16 >> 2 gives 0x84. Green 0x43 likewise becomes 0x42 and blue 0x21
  // stays 0x21.
  EXPECT_EQ(SetPixel(s555.dc, 1, 0, RGB(0x87, 0x43, 0x21)), RGB(0x84, 0x42, 0x21));
  EXPECT_EQ(s555.raw(1, 0), layer::packColor(layer::layout555(), RGB(0x87, 0x43, 0x21)));
  EXPECT_EQ(GetPixel(s555.dc, 1, 0), RGB(0x84, 0x42, 0x21));
  Surface s24(1, 1, layer::layout24());
  EXPECT_EQ(SetPixel(s24.dc, 0, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
  // Red in the 24-bit layout is the lowest byte.
  EXPECT_EQ(s24.raw(0, 0), 0x0000FFu);
  Surface s8(1, 1, layer::layout8());
  EXPECT_EQ(SetPixel(s8.dc, 0, 0, RGB(250, 3, 2)), RGB(255, 0, 0)) << "the nearest palette entry";
  EXPECT_EQ(SetPixel(s8.dc, 0, 0, 0xFF000000 | RGB(0, 0, 0)), RGB(0, 0, 0)) << "high byte ignored";
}

TEST_F(GdiBlit, PixelsOutsideAreIgnored) {
  Surface surface(3, 2, layer::layout32());
  // The last position is the lowest int, so a negative coordinate that cannot be negated is also
  // checked.
  for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {-2147483647 - 1, 0}}) {
    EXPECT_EQ(SetPixel(surface.dc, x, y, RGB(1, 1, 1)), CLR_INVALID) << x << "," << y;
    EXPECT_EQ(GetPixel(surface.dc, x, y), CLR_INVALID) << x << "," << y;
  }
  for (uint8_t b : surface.bytes) ASSERT_EQ(b, 0xEE);
  EXPECT_EQ(SetPixel(nullptr, 0, 0, 0), CLR_INVALID);
  HDC memory = CreateCompatibleDC(nullptr);
  // A fresh memory DC holds a default 1x1 black-and-white bitmap: white is kept, a dark grey comes
  // back as black, and x = 1 is outside it.
  EXPECT_EQ(SetPixel(memory, 0, 0, RGB(255, 255, 255)), RGB(255, 255, 255)) << "the default 1x1 bitmap";
  EXPECT_EQ(SetPixel(memory, 0, 0, RGB(30, 30, 30)), RGB(0, 0, 0)) << "which is black and white";
  EXPECT_EQ(SetPixel(memory, 1, 0, RGB(30, 30, 30)), CLR_INVALID);
  DeleteDC(memory);
}

TEST_F(GdiBlit, SetPixelIsCountedNotStored) {
  Surface surface(640, 1, layer::layout24());
  layer::clearCalls();
  for (int x = 0; x < 640; ++x) SetPixel(surface.dc, x, 0, RGB(255, 0, 0));
  // Each SetPixel is counted, but none is kept as text in the call record.
  EXPECT_EQ(layer::countCalls("SetPixel"), 640u);
  EXPECT_TRUE(layer::callTexts({"SetPixel"}).empty());
  // After this fault is set, the first two calls still succeed and the third fails.
  layer::injectFault("SetPixel", E_FAIL, 1, 2);
  EXPECT_NE(SetPixel(surface.dc, 0, 0, 0), CLR_INVALID);
  EXPECT_NE(SetPixel(surface.dc, 1, 0, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(surface.dc, 2, 0, 0), CLR_INVALID);
  // Pixel 2 still holds the red written by the loop, as 0x0000FF in the 24-bit layout.
  EXPECT_EQ(surface.raw(2, 0), 0x0000FFu) << "a failed call draws nothing";
}

}  // namespace
