// The web host's pieces that need no browser: KeyboardEvent codes and keys
// as the PC keys USER turns into messages, and frames as the canvas's RGBA.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "host/web/web_frame.h"
#include "host/web/web_keys.h"

using namespace layer;
using namespace layer::web;

namespace {

KeyCodes keyOf(const char *code, const char *key) {
  KeyCodes codes;
  EXPECT_TRUE(translateKey(PageKey{code, key}, &codes)) << code;
  return codes;
}

TEST(WebKeys, TheViewersCommandKeysReachItAsOnLinux) {
  struct Case {
    const char *code, *key;
    unsigned virtualKey, scanCode;
  };
  const Case cases[] = {
      {"Escape", "Escape", VK_ESCAPE, 0x01},
      {"Space", " ", VK_SPACE, 0x39},
      {"NumpadAdd", "+", VK_ADD, 0x4E},
      {"NumpadSubtract", "-", VK_SUBTRACT, 0x4A},
      {"KeyQ", "q", 'Q', 0x10},
      {"KeyW", "W", 'W', 0x11},
      {"KeyB", "b", 'B', 0x30},
      {"KeyI", "i", 'I', 0x17},
  };
  for (const Case &c : cases) {
    const KeyCodes codes = keyOf(c.code, c.key);
    EXPECT_EQ(codes.virtualKey, c.virtualKey) << c.code;
    EXPECT_EQ(codes.scanCode, c.scanCode) << c.code;
  }
  // The main keyboard's + and - are other keys than the keypad's.
  EXPECT_EQ(keyOf("Equal", "+").virtualKey, static_cast<unsigned>(VK_OEM_PLUS));
  EXPECT_EQ(keyOf("Minus", "-").virtualKey, static_cast<unsigned>(VK_OEM_MINUS));
  EXPECT_EQ(keyOf("NumpadEnter", "Enter").scanCode, 0x80u | 0x1C);  // extended, unlike Enter
  EXPECT_EQ(keyOf("F4", "F4").virtualKey, static_cast<unsigned>(VK_F4));
  EXPECT_EQ(keyOf("Numpad7", "Home").virtualKey, static_cast<unsigned>(VK_NUMPAD0 + 7));
}

TEST(WebKeys, LettersFollowTheLayoutAndUnknownPositionsAreNoKeys) {
  // On an AZERTY keyboard the key at Q's place types 'a': it is A.
  EXPECT_EQ(keyOf("KeyQ", "a").virtualKey, static_cast<unsigned>('A'));
  EXPECT_EQ(keyOf("KeyQ", "a").scanCode, 0x10u);
  KeyCodes codes;
  EXPECT_FALSE(translateKey(PageKey{"Lang1", "HangulMode"}, &codes));
  EXPECT_FALSE(translateKey(PageKey{"", ""}, &codes));
  EXPECT_FALSE(translateKey(PageKey{"KeyAB", "a"}, &codes));
  EXPECT_EQ(directInputCode("ShiftRight"), 0x36u);
  EXPECT_EQ(directInputCode("Pause"), 0xC5u);  // DirectInput marks Pause, not Num Lock
  EXPECT_EQ(directInputCode("Nothing"), 0u);
}

TEST(WebKeys, CharactersAreWhatTheKeyTypes) {
  EXPECT_EQ(keyCharacter(PageKey{"KeyQ", "q"}), 'q');
  EXPECT_EQ(keyCharacter(PageKey{"KeyQ", "Q", true}), 'Q');
  EXPECT_EQ(keyCharacter(PageKey{"KeyC", "c", false, true}), 3);  // Ctrl+C
  EXPECT_EQ(keyCharacter(PageKey{"NumpadAdd", "+"}), '+');
  EXPECT_EQ(keyCharacter(PageKey{"Escape", "Escape"}), 0x1B);
  EXPECT_EQ(keyCharacter(PageKey{"Enter", "Enter"}), '\r');
  EXPECT_EQ(keyCharacter(PageKey{"Numpad7", "Home"}), 0);  // Num Lock off
  EXPECT_EQ(keyCharacter(PageKey{"F1", "F1"}), 0);
  EXPECT_EQ(keyCharacter(PageKey{"KeyE", "é"}), 0);  // not one of the ANSI characters typed as one byte
}

// One frame of every layout, with a distinct colour in each pixel and
// padding at each row's end, against the layer's own unpacking.
TEST(WebFrame, EveryLayoutBecomesOpaqueRgbaInTheLayersColours) {
  constexpr int kWidth = 5, kHeight = 3;
  for (const PixelLayout &layout : {layout8(), layout555(), layout565(), layout24(), layout32()}) {
    SCOPED_TRACE(layout.bitsPerPixel);
    const int pitch = kWidth * layout.bytesPerPixel() + 3;
    std::vector<uint8_t> bits(static_cast<size_t>(pitch) * kHeight, 0xEE);
    PixelBuffer frame{bits.data(), kWidth, kHeight, pitch, layout, nullptr};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        writePixel(frame, x, y, packColor(layout, 0x102030u * static_cast<unsigned>(1 + x + y * kWidth)));
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    toRgba(frame, rgba.data());
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t want = unpackColor(layout, readPixel(frame, x, y), defaultPalette());
        const uint8_t *got = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
        EXPECT_EQ(got[0] | got[1] << 8 | got[2] << 16, static_cast<int>(want)) << x << "," << y;
        EXPECT_EQ(got[3], 0xFF);
      }
  }
}

}  // namespace
