// GDI's text entry points on a memory DC holding a DIB section: fonts from
// CreateFontA, the DC's colours and background mode, TextOutA, the measures,
// the call record and injected faults.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "layer_test.h"

namespace {

// COLORREF keeps red in its low byte, so 255 is pure red. The value 1 is a red of 1 with no green
// or blue: a near-black unlike a new DC's black. kPaper is red 0x99, green 0x66 and blue 0x33.
constexpr COLORREF kRed = 255;
constexpr COLORREF kNearBlack = 1;
constexpr COLORREF kPaper = 0x00336699;

// A memory DC onto a 32-bit top-down DIB section, cleared to kPaper.
struct MemoryDC {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  uint32_t *bits = nullptr;
  int width, height;

  // The negative height makes the DIB top-down, so row 0 is the top and pixel (x, y) is bits[y *
  // width + x]. If either creation fails, bits stays null, nothing is filled and ready() reports
  // false.
  MemoryDC(int w, int h) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};  // top-down, 32 bits
    void *p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t *>(p);
    // Selecting the bitmap is what makes drawing on dc land in bits.
    if (bitmap) SelectObject(dc, bitmap);
    for (int i = 0; bits && i < w * h; ++i) bits[i] = toPixel(kPaper);
  }
  bool ready() const { return dc && bitmap && bits; }
  // A 32-bit DIB pixel holds blue in its low byte and red in bits 16 to 23, the reverse of
  // COLORREF: kPaper 0x00336699 becomes 0x00996633.
  static uint32_t toPixel(COLORREF c) { return GetBValue(c) | (GetGValue(c) << 8) | (GetRValue(c) << 16); }
  // x must be below width and y below height. The pixel is turned back into a COLORREF so it
  // compares directly with the constants above.
  COLORREF color(int x, int y) const {
    uint32_t p = bits[y * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // The rectangle is half open: left and top are included, right and bottom are not.
  std::set<COLORREF> colors(int left, int top, int right, int bottom) const {
    std::set<COLORREF> found;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) found.insert(color(x, y));
    return found;
  }
};

// A 13-pixel font drawn without antialiasing, so every text pixel is exactly the text or the
// background colour. The colour sets checked below then hold no blends.
HFONT viewerFont() {
  return CreateFontA(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     NONANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
}

// Looks only for the font file on disk; the exact widths checked below depend on that font.
bool haveLiberationSans() {
  FILE *f = std::fopen("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

class TextOut : public ::testing::Test {
 protected:
  // Reset before and after each test, so nothing one test sets in the layer, such as the font
  // lookup switch, reaches the next.
  void SetUp() override { layer::reset(); }
  void TearDown() override { layer::reset(); }

  // The viewer's print: red on near-black, in the font given.
  static BOOL print(const MemoryDC &m, HFONT font, int x, int y, const char *text) {
    // The background mode is left as it is, OPAQUE on a new DC, so TextOutA fills the text's box
    // with the background colour.
    SetTextColor(m.dc, kRed);
    SetBkColor(m.dc, kNearBlack);
    // With a null font the DC keeps the font it already has.
    if (font) SelectObject(m.dc, font);
    return TextOutA(m.dc, x, y, text, static_cast<int>(std::strlen(text)));
  }
};

TEST_F(TextOut, ViewerLinePrintsAsAMeasuredRedOnNearBlackBox) {
  if (!haveLiberationSans()) GTEST_SKIP() << "Liberation Sans (fonts-liberation) is not installed";
  MemoryDC m(200, 40);
  ASSERT_TRUE(m.ready());
  HFONT font = viewerFont();
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(print(m, font, 0, 0, " ZOOM: 100 %"));
  // Rows 0 to 12, columns 0 to 77; nothing beyond.
  EXPECT_EQ(m.colors(0, 0, 78, 13), (std::set<COLORREF>{kNearBlack, kRed}));
  // Everything right of column 77 and below row 12 is still paper.
  EXPECT_EQ(m.colors(78, 0, 200, 40), std::set<COLORREF>{kPaper});
  EXPECT_EQ(m.colors(0, 13, 200, 40), std::set<COLORREF>{kPaper});

  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32A(m.dc, "| Press spacebar for menu |", 27, &size));
  // The measured height of 13 is the ascent 11 plus the descent 2 read below.
  EXPECT_EQ(size.cx, 152);
  EXPECT_EQ(size.cy, 13);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(m.dc, &tm));
  EXPECT_EQ(tm.tmAscent, 11);
  EXPECT_EQ(tm.tmDescent, 2);
}

TEST_F(TextOut, ColourAndModeSettersReturnThePreviousValue) {
  MemoryDC m(4, 4);
  ASSERT_TRUE(m.ready());
  // A new DC starts with black text, a white background and OPAQUE mode. Each setter returns the
  // value it replaces.
  EXPECT_EQ(SetTextColor(m.dc, kRed), 0x000000u);  // a new DC's defaults
  EXPECT_EQ(SetTextColor(m.dc, 0x123456), kRed);
  EXPECT_EQ(SetBkColor(m.dc, kNearBlack), 0xFFFFFFu);
  EXPECT_EQ(SetBkColor(m.dc, 7), kNearBlack);
  EXPECT_EQ(SetBkMode(m.dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(m.dc, OPAQUE), TRANSPARENT);
  // 99 is neither TRANSPARENT nor OPAQUE. The next call returning OPAQUE shows the mode was kept.
  EXPECT_EQ(SetBkMode(m.dc, 99), 0);  // not a mode: refused, mode kept
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetBkMode(m.dc, TRANSPARENT), OPAQUE);

  // The address of a local object stands in for a DC the layer never made, beside a null DC. Every
  // call must fail on both and report an invalid handle.
  HDC bogus = reinterpret_cast<HDC>(&m);
  for (HDC dc : {bogus, HDC(nullptr)}) {
    EXPECT_EQ(SetTextColor(dc, kRed), CLR_INVALID);
    EXPECT_EQ(SetBkColor(dc, kRed), CLR_INVALID);
    EXPECT_EQ(SetBkMode(dc, OPAQUE), 0);
    EXPECT_FALSE(TextOutA(dc, 0, 0, "x", 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  }
}

TEST_F(TextOut, BadArgumentsFailAndDrawNothing) {
  MemoryDC m(40, 20);
  ASSERT_TRUE(m.ready());
  // A null text fails even with a count of zero, and a negative count fails too.
  EXPECT_FALSE(TextOutA(m.dc, 0, 0, nullptr, 3));
  EXPECT_FALSE(TextOutA(m.dc, 0, 0, nullptr, 0));
  EXPECT_FALSE(TextOutA(m.dc, 0, 0, "abc", -1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // An empty text succeeds and draws no box.
  EXPECT_TRUE(TextOutA(m.dc, 0, 0, "", 0));
  EXPECT_EQ(m.colors(0, 0, 40, 20), std::set<COLORREF>{kPaper});

  // The size starts at 5,5 so the empty measure below must really write its zero.
  SIZE size{5, 5};
  EXPECT_FALSE(GetTextExtentPoint32A(m.dc, "abc", 3, nullptr));
  EXPECT_FALSE(GetTextExtentPoint32A(m.dc, "abc", -2, &size));
  EXPECT_FALSE(GetTextExtentPoint32A(m.dc, nullptr, 2, &size));
  EXPECT_TRUE(GetTextExtentPoint32A(m.dc, "", 0, &size));
  EXPECT_EQ(size.cx, 0);
  EXPECT_FALSE(GetTextMetricsA(m.dc, nullptr));

  // Sizes far beyond any screen are refused rather than rendered.
  EXPECT_EQ(CreateFontA(100000, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 3, 2, "Arial"), nullptr);
  EXPECT_EQ(CreateFontA(INT_MIN, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 3, 2, "Arial"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(TextOut, CallsAreRecordedWithTheDcAndTheText) {
  MemoryDC m(100, 20);
  ASSERT_TRUE(m.ready());
  HFONT font = viewerFont();
  layer::clearCalls();
  print(m, font, 3, -2, "| Press spacebar for menu |");
  print(m, nullptr, 0, 460, "ab\xE9");
  // callTexts keeps only the named calls, in order. Two prints of three calls each make six.
  auto texts = layer::callTexts({"SetTextColor", "SetBkColor", "TextOutA"});
  ASSERT_EQ(texts.size(), 6u);
  // Takes the DC's name from between "(" and the first ","; the check below expects it to begin
  // with "dc#".
  std::string dc = texts[0].substr(texts[0].find('(') + 1, texts[0].find(',') - texts[0].find('(') - 1);
  EXPECT_EQ(dc.rfind("dc#", 0), 0u) << texts[0];
  EXPECT_EQ(texts[0], "SetTextColor(" + dc + ", 255)");
  EXPECT_EQ(texts[1], "SetBkColor(" + dc + ", 1)");
  EXPECT_EQ(texts[2], "TextOutA(" + dc + ", 3, -2, \"| Press spacebar for menu |\")");
  // A byte above 127 is recorded as it stands.
  EXPECT_EQ(texts[5], "TextOutA(" + dc + ", 0, 460, \"ab\xE9\")");
  // Only the characters counted are shown.
  layer::clearCalls();
  TextOutA(m.dc, 1, 2, "abcdef", 2);
  // With a count of 2, only "ab" is recorded, not the whole string.
  EXPECT_EQ(layer::callTexts({"TextOutA"}), std::vector<std::string>{"TextOutA(" + dc + ", 1, 2, \"ab\")"});
  // The font was made before clearCalls, and printing makes none.
  EXPECT_EQ(layer::countCalls("CreateFontA"), 0u);
}

TEST_F(TextOut, InjectedFaultsFailTheCallAndChangeNothing) {
  MemoryDC m(100, 20);
  ASSERT_TRUE(m.ready());
  // The fault fails the next TextOutA, sets the given code as its last error and draws nothing.
  // That one call uses it up.
  layer::injectFault("TextOutA", E_FAIL);
  EXPECT_FALSE(TextOutA(m.dc, 0, 0, "Hello", 5));
  EXPECT_EQ(GetLastError(), DWORD(E_FAIL));
  EXPECT_EQ(m.colors(0, 0, 100, 20), std::set<COLORREF>{kPaper});
  EXPECT_TRUE(TextOutA(m.dc, 0, 0, "Hello", 5));  // the fault is spent
  EXPECT_NE(m.colors(0, 0, 100, 20), std::set<COLORREF>{kPaper});

  layer::injectFault("CreateFontA", E_OUTOFMEMORY);
  EXPECT_EQ(viewerFont(), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(E_OUTOFMEMORY));

  SetTextColor(m.dc, kRed);
  layer::injectFault("SetTextColor", E_FAIL);
  EXPECT_EQ(SetTextColor(m.dc, 0x00FF00), CLR_INVALID);
  // Returning kRed shows the failed call left the text colour as it was.
  EXPECT_EQ(SetTextColor(m.dc, 0x00FF00), kRed);  // the failed call changed nothing
  layer::injectFault("SetBkMode", E_FAIL);
  EXPECT_EQ(SetBkMode(m.dc, TRANSPARENT), 0);
  // OPAQUE, the new DC's mode, shows the failed SetBkMode left the mode alone.
  EXPECT_EQ(SetBkMode(m.dc, TRANSPARENT), OPAQUE);
}

TEST_F(TextOut, WithoutFontsCreateFontFailsAndTextUsesTheBuiltInFont) {
  layer::setFontLookupEnabled(false);
  // Cleared first, so the error read below can only come from CreateFontA.
  SetLastError(0);
  EXPECT_EQ(viewerFont(), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  MemoryDC m(100, 20);
  ASSERT_TRUE(m.ready());
  // The viewer's sequence with a null font: nothing selected, text still shows.
  ASSERT_TRUE(print(m, nullptr, 0, 0, " ZOOM: 100 %"));
  // The built-in font has 6-pixel cells 13 rows high. " ZOOM: 100 %" is 12 characters, so it fills
  // 72 columns.
  EXPECT_EQ(m.colors(0, 0, 72, 13), (std::set<COLORREF>{kNearBlack, kRed}));  // 12 cells of 6
  EXPECT_EQ(m.colors(72, 0, 100, 20), std::set<COLORREF>{kPaper});
  EXPECT_EQ(m.colors(0, 13, 100, 20), std::set<COLORREF>{kPaper});
  SIZE size{};
  GetTextExtentPoint32A(m.dc, "abc", 3, &size);
  // Three characters of 6 pixels each give 18.
  EXPECT_EQ(size.cx, 18);
  EXPECT_EQ(size.cy, 13);

  // reset turns font lookup back on. The check runs only where the font file is present.
  layer::reset();
  if (haveLiberationSans()) {
    EXPECT_NE(viewerFont(), nullptr) << "lookup is back after a reset";
  }
}

}  // namespace
