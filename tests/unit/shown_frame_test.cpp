// Telling a changed frame from the one on screen: any visible difference
// counts, padding and pitch do not, and 8-bit frames differ by their palette;
// and the kept frame as a host paints it again (the Windows host does): the
// same pixels, rows on 4 bytes as a DIB's, the palette in use.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/shown_frame.h"
#include "support/test_frame.h"

namespace {

using layer::PixelLayout;
using layer::ShownFrame;
using testframe::TestFrame;

TEST(ShownFrame, AnyVisibleDifferenceCountsAndPaddingDoesNot) {
  const PixelLayout layouts[] = {layer::layout8(), layer::layout565(), layer::layout24(), layer::layout32()};
  for (const PixelLayout &layout : layouts) {
    SCOPED_TRACE(layout.bitsPerPixel);
    TestFrame frame(layout, 64, 48, 4);
    ShownFrame shown;
    EXPECT_TRUE(shown.differs(frame.buffer)) << "nothing kept yet";
    shown.keep(frame.buffer);
    // The same pixels in another buffer with another pitch and padding.
    TestFrame copy(layout, 64, 48, 12);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) layer::writePixel(copy.buffer, x, y, layer::readPixel(frame.buffer, x, y));
    copy.bytes[static_cast<size_t>(copy.buffer.pitch) - 1] = 0x11;
    EXPECT_FALSE(shown.differs(copy.buffer));
    // The first and the last pixel.
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{63, 47}}) {
      TestFrame changed = copy;
      changed.buffer.bits = changed.bytes.data();
      layer::writePixel(changed.buffer, x, y, layer::readPixel(copy.buffer, x, y) ^ 1);
      EXPECT_TRUE(shown.differs(changed.buffer)) << x << "," << y;
    }
    TestFrame smaller(layout, 64, 47, 4);
    EXPECT_TRUE(shown.differs(smaller.buffer));
    // The page is drawn over after the flip; what is kept is a copy.
    layer::writePixel(frame.buffer, 5, 5, layer::readPixel(frame.buffer, 5, 5) ^ 1);
    EXPECT_TRUE(shown.differs(frame.buffer));
    shown.clear();
    EXPECT_TRUE(shown.differs(frame.buffer));
  }
  // Same bytes, another layout: other colours.
  TestFrame frame555(layer::layout555(), 8, 8), frame565(layer::layout565(), 8, 8);
  ShownFrame shown;
  shown.keep(frame555.buffer);
  EXPECT_TRUE(shown.differs(frame565.buffer));
}

TEST(ShownFrame, EightBitFramesDifferByTheirPalette) {
  TestFrame frame(layer::layout8(), 16, 16);
  std::vector<uint32_t> palette(layer::defaultPalette(), layer::defaultPalette() + 256);
  ShownFrame shown;
  shown.keep(frame.buffer);  // no palette: the default one
  frame.buffer.palette = palette.data();
  EXPECT_FALSE(shown.differs(frame.buffer)) << "the default palette given explicitly";
  palette[255] ^= 0x010000;
  EXPECT_TRUE(shown.differs(frame.buffer));
  shown.keep(frame.buffer);
  EXPECT_FALSE(shown.differs(frame.buffer));
  palette[0] ^= 1;  // the kept palette is a copy
  EXPECT_TRUE(shown.differs(frame.buffer));
}

TEST(ShownFrame, TheKeptFrameIsViewedWithItsPixelsOnAlignedRowsAndItsPalette) {
  ShownFrame shown;
  EXPECT_EQ(shown.view().bits, nullptr) << "nothing kept";
  for (const PixelLayout &layout : {layer::layout8(), layer::layout565(), layer::layout24()}) {
    SCOPED_TRACE(layout.bitsPerPixel);
    TestFrame frame(layout, 7, 3, 5);  // 7 pixels: rows of 7, 14 or 21 bytes
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) layer::writePixel(frame.buffer, x, y, static_cast<uint32_t>(x * 37 + y * 11));
    shown.keep(frame.buffer);
    frame.bytes.assign(frame.bytes.size(), 0);  // the page is drawn over after the flip
    const layer::PixelBuffer kept = shown.view();
    EXPECT_EQ(kept.width, 7);
    EXPECT_EQ(kept.height, 3);
    EXPECT_EQ(kept.pitch % 4, 0);
    EXPECT_GE(kept.pitch, 7 * layout.bytesPerPixel());
    EXPECT_EQ(kept.layout, layout);
    EXPECT_EQ(kept.palette != nullptr, layout.bitsPerPixel == 8) << "the palette in use, at 8 bits only";
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x)
        EXPECT_EQ(layer::readPixel(kept, x, y),
                  static_cast<uint32_t>(x * 37 + y * 11) & ((1u << layout.bitsPerPixel) - 1));
  }
  shown.clear();
  EXPECT_EQ(shown.view().bits, nullptr);
}

}  // namespace
