// The SDL host's key tables: each SDL scancode (with the layout's keycode)
// as a PC key, with its virtual-key, scan and DirectInput codes, and the
// characters typed with Shift, Caps Lock and Ctrl.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>

#include "host/sdl/sdl_keys.h"

namespace {

using namespace layer::sdl;

// Translates one key and, when translateKey reports it unknown, fails the calling test with the
// scancode's name. The keycode defaults to SDLK_UNKNOWN, so a test can ask for a key by its
// position alone.
KeyCodes codesOf(SDL_Scancode scancode, SDL_Keycode keycode = SDLK_UNKNOWN) {
  KeyCodes codes;
  EXPECT_TRUE(translateKey(scancode, keycode, &codes)) << SDL_GetScancodeName(scancode);
  return codes;
}

// A letter's virtual key is its upper-case ASCII letter. Its scan code follows the key's place on
// the board: Q, A and Z sit on three rows, at 0x10, 0x1E and 0x2C.
TEST(SdlKeys, LettersAreUpperCaseAsciiWithTheirPcScanCodes) {
  EXPECT_EQ(codesOf(SDL_SCANCODE_Q, SDLK_q).virtualKey, 'Q');
  EXPECT_EQ(codesOf(SDL_SCANCODE_Q, SDLK_q).scanCode, 0x10u);
  EXPECT_EQ(codesOf(SDL_SCANCODE_A, SDLK_a).scanCode, 0x1Eu);
  EXPECT_EQ(codesOf(SDL_SCANCODE_Z, SDLK_z).scanCode, 0x2Cu);
  EXPECT_EQ(codesOf(SDL_SCANCODE_W, SDLK_w).directInputCode, 0x11u);  // DIK_W
  // The code is the same whatever the modifiers: they are not an input here.
  for (int i = 0; i < 26; ++i) {
    // SDL numbers the letter scancodes A to Z one after another, and its letter keycodes are the
    // ASCII lower-case letters, so adding i walks both alphabets in step.
    const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
    EXPECT_EQ(codesOf(scancode, SDLK_a + i).virtualKey, static_cast<unsigned>('A' + i));
    EXPECT_EQ(codesOf(scancode).virtualKey, static_cast<unsigned>('A' + i)) << "without a keycode";
  }
}

// For letters, the layout's keycode picks the virtual key while the scan code stays the
// position's. For the digit row, the position alone decides, whatever symbol the layout puts
// there.
TEST(SdlKeys, LettersFollowTheLayoutAndDigitsKeepTheirRow) {
  // On a French keyboard the key in the Q position types 'a'.
  KeyCodes azertyA = codesOf(SDL_SCANCODE_Q, SDLK_a);
  EXPECT_EQ(azertyA.virtualKey, 'A');
  EXPECT_EQ(azertyA.scanCode, 0x10u) << "the scan code stays the position's";
  // Its 'm' sits where a US keyboard has ';'.
  EXPECT_EQ(codesOf(SDL_SCANCODE_SEMICOLON, SDLK_m).virtualKey, 'M');
  // Its digit row types '&' unshifted, yet the keys are still 1..0.
  EXPECT_EQ(codesOf(SDL_SCANCODE_1, SDLK_AMPERSAND).virtualKey, '1');
  EXPECT_EQ(codesOf(SDL_SCANCODE_0, SDLK_0).virtualKey, '0');
  // The row runs 1 to 9 and then 0, so 0 comes last: 0x02 for 1, and nine keys on, 0x0B for 0.
  EXPECT_EQ(codesOf(SDL_SCANCODE_0).scanCode, 0x0Bu);
  EXPECT_EQ(codesOf(SDL_SCANCODE_1).scanCode, 0x02u);
}

TEST(SdlKeys, KeypadAndMainKeyboardPlusAndMinusDiffer) {
  // The keypad's plus and minus get the keypad virtual keys and scan codes of their own, so a
  // program can tell them from the main row's = and - keys.
  EXPECT_EQ(codesOf(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS).virtualKey, static_cast<unsigned>(VK_ADD));
  EXPECT_EQ(codesOf(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS).virtualKey, static_cast<unsigned>(VK_SUBTRACT));
  EXPECT_EQ(codesOf(SDL_SCANCODE_KP_PLUS).scanCode, 0x4Eu);
  EXPECT_EQ(codesOf(SDL_SCANCODE_KP_MINUS).scanCode, 0x4Au);
  EXPECT_EQ(codesOf(SDL_SCANCODE_EQUALS, SDLK_EQUALS).virtualKey, static_cast<unsigned>(VK_OEM_PLUS));
  EXPECT_EQ(codesOf(SDL_SCANCODE_MINUS, SDLK_MINUS).virtualKey, static_cast<unsigned>(VK_OEM_MINUS));
  EXPECT_EQ(codesOf(SDL_SCANCODE_EQUALS).scanCode, 0x0Du);
  EXPECT_EQ(codesOf(SDL_SCANCODE_MINUS).scanCode, 0x0Cu);
}

// Each row is checked both through translateKey and through directInputCode, so the two must agree
// for every named key.
TEST(SdlKeys, NamedKeys) {
  struct Case {
    SDL_Scancode scancode;
    unsigned virtualKey, scanCode, directInput;
  };
  // Keypad Enter, right Ctrl and right Alt are their twin plus 0x80 (0x1C and 0x9C, 0x1D and 0x9D,
  // 0x38 and 0xB8). Pause and Num Lock are the only rows whose scan and DirectInput codes differ,
  // each using 0x45 where the other uses 0xC5. F1 to F10 run from 0x3B to 0x44, then F11 and F12
  // jump to 0x57 and 0x58.
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, 0x01},
      {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, 0x39},
      {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, 0x1C},
      {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x9C, 0x9C},
      {SDL_SCANCODE_TAB, VK_TAB, 0x0F, 0x0F},
      {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, 0x0E},
      {SDL_SCANCODE_F1, VK_F1, 0x3B, 0x3B},
      {SDL_SCANCODE_F4, VK_F4, 0x3E, 0x3E},
      {SDL_SCANCODE_F10, VK_F10, 0x44, 0x44},
      {SDL_SCANCODE_F11, VK_F11, 0x57, 0x57},
      {SDL_SCANCODE_F12, VK_F12, 0x58, 0x58},
      {SDL_SCANCODE_UP, VK_UP, 0xC8, 0xC8},
      {SDL_SCANCODE_DOWN, VK_DOWN, 0xD0, 0xD0},
      {SDL_SCANCODE_LEFT, VK_LEFT, 0xCB, 0xCB},
      {SDL_SCANCODE_RIGHT, VK_RIGHT, 0xCD, 0xCD},
      {SDL_SCANCODE_HOME, VK_HOME, 0xC7, 0xC7},
      {SDL_SCANCODE_END, VK_END, 0xCF, 0xCF},
      {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0xC9, 0xC9},
      {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0xD1, 0xD1},
      {SDL_SCANCODE_INSERT, VK_INSERT, 0xD2, 0xD2},
      {SDL_SCANCODE_DELETE, VK_DELETE, 0xD3, 0xD3},
      {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, 0x2A},
      {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, 0x36},
      {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, 0x1D},
      {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x9D, 0x9D},
      {SDL_SCANCODE_LALT, VK_MENU, 0x38, 0x38},
      {SDL_SCANCODE_RALT, VK_MENU, 0xB8, 0xB8},
      {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0xB5, 0xB5},
      {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, 0x37},
      {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, 0xC5},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0xC5, 0x45},
      {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, 0x52},
      {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47, 0x47},
      {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, 0x3A},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    KeyCodes codes = codesOf(c.scancode);
    EXPECT_EQ(codes.virtualKey, c.virtualKey);
    EXPECT_EQ(codes.scanCode, c.scanCode);
    EXPECT_EQ(codes.directInputCode, c.directInput);
    EXPECT_EQ(directInputCode(c.scancode), c.directInput);
  }
}

TEST(SdlKeys, EveryKeyHasItsOwnDirectInputCode) {
  // Two positions sharing a DIK code would make keyboardState() report one
  // key for another. Only the two spellings of the backslash key may share.
  std::set<unsigned> seen;
  int known = 0;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const auto scancode = static_cast<SDL_Scancode>(s);
    if (scancode == SDL_SCANCODE_NONUSHASH) continue;
    const unsigned code = directInputCode(scancode);
    // A zero code means the key has none, and only keys with a code take part in the uniqueness
    // check.
    if (!code) continue;
    ++known;
    // The code indexes DirectInput's 256-entry keyboard state, so it must fit in one byte.
    EXPECT_LT(code, 256u);
    EXPECT_TRUE(seen.insert(code).second) << SDL_GetScancodeName(scancode) << " repeats DIK " << code;
  }
  // Guards against a table that is empty or nearly so, which would pass the uniqueness check
  // without proving anything.
  EXPECT_GE(known, 100);
  KeyCodes none;
  // An unknown scancode and a media key have no PC key: translateKey returns false and
  // directInputCode gives zero.
  EXPECT_FALSE(translateKey(SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, &none));
  EXPECT_FALSE(translateKey(SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY, &none));
  EXPECT_EQ(directInputCode(SDL_SCANCODE_AUDIOPLAY), 0u);
}

// Unlike translateKey, keyCharacter takes the modifiers. Shift and Caps Lock each raise a letter
// and together cancel out. Ctrl with a letter gives its control code: 'C' is 0x43, and 0x43 & 0x1F
// is 3. Shift on the digit row gives the US symbols.
TEST(SdlKeys, CharactersWithShiftCapsLockAndCtrl) {
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_Q, SDLK_q, KMOD_NONE), 'q');
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_Q, SDLK_q, KMOD_LSHIFT), 'Q');
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_Q, SDLK_q, KMOD_CAPS), 'Q');
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_Q, SDLK_q, KMOD_CAPS | KMOD_RSHIFT), 'q');
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), 3);
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_Q, SDLK_a, KMOD_NONE), 'a') << "the layout's letter";
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_1, SDLK_1, KMOD_SHIFT), '!');
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_0, SDLK_0, KMOD_SHIFT), ')');
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_SHIFT), '+');
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_SHIFT), '-');
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM), '5');
  // Keypad digits type only while Num Lock is on. Zero stands for no character, as for F1 and
  // Shift below.
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE), 0) << "Num Lock off";
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE), '\r');
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE), 0x1B);
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE), 0);
  EXPECT_EQ(keyCharacter(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), 0);
}

}  // namespace
