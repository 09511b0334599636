// KeyboardEvent.code names positions by the US layout's keys (USB HID
// usages); each is the PC key a keyboard under Windows reports there.
#include "web_keys.h"

#include <windows.h>

#include <cstring>

namespace layer::web {
namespace {

constexpr unsigned kExtended = 0x80;  // E0-prefixed keys

// Positions by their PC scan code. Letters, both digit rows and F1 to F10
// go by their virtual keys instead.
struct Position {
  const char *code;
  unsigned scanCode;
};

constexpr Position kPositions[] = {
    {"Enter", 0x1C},
    {"Escape", 0x01},
    {"Backspace", 0x0E},
    {"Tab", 0x0F},
    {"Space", 0x39},
    {"Minus", 0x0C},
    {"Equal", 0x0D},
    {"BracketLeft", 0x1A},
    {"BracketRight", 0x1B},
    {"Backslash", 0x2B},
    {"Semicolon", 0x27},
    {"Quote", 0x28},
    {"Backquote", 0x29},
    {"Comma", 0x33},
    {"Period", 0x34},
    {"Slash", 0x35},
    {"IntlBackslash", 0x56},
    {"CapsLock", 0x3A},
    {"F11", 0x57},
    {"F12", 0x58},
    {"PrintScreen", kExtended | 0x37},
    {"ScrollLock", 0x46},
    {"Pause", 0x45},
    {"NumLock", kExtended | 0x45},
    {"Insert", kExtended | 0x52},
    {"Home", kExtended | 0x47},
    {"PageUp", kExtended | 0x49},
    {"Delete", kExtended | 0x53},
    {"End", kExtended | 0x4F},
    {"PageDown", kExtended | 0x51},
    {"ArrowRight", kExtended | 0x4D},
    {"ArrowLeft", kExtended | 0x4B},
    {"ArrowDown", kExtended | 0x50},
    {"ArrowUp", kExtended | 0x48},
    {"NumpadDivide", kExtended | 0x35},
    {"NumpadMultiply", 0x37},
    {"NumpadSubtract", 0x4A},
    {"NumpadAdd", 0x4E},
    {"NumpadEnter", kExtended | 0x1C},
    {"NumpadDecimal", 0x53},
    {"ContextMenu", kExtended | 0x5D},
    {"ControlLeft", 0x1D},
    {"ShiftLeft", 0x2A},
    {"AltLeft", 0x38},
    {"MetaLeft", kExtended | 0x5B},
    {"ControlRight", kExtended | 0x1D},
    {"ShiftRight", 0x36},
    {"AltRight", kExtended | 0x38},
    {"MetaRight", kExtended | 0x5C},
};

// The character after `prefix` when `code` is prefix plus one character in [first, last].
char suffixIn(const std::string &code, const char *prefix, char first, char last) {
  const size_t n = std::strlen(prefix);
  if (code.size() != n + 1 || code.compare(0, n, prefix) != 0) return 0;
  const char c = code[n];
  return c >= first && c <= last ? c : 0;
}

// The PC key at a position, or null.
const KeyCodes *keyAt(const std::string &code) {
  if (char letter = suffixIn(code, "Key", 'A', 'Z')) return keyByVirtualKey(static_cast<unsigned char>(letter));
  if (char digit = suffixIn(code, "Digit", '0', '9')) return keyByVirtualKey(static_cast<unsigned char>(digit));
  if (char digit = suffixIn(code, "Numpad", '0', '9')) return keyByVirtualKey(VK_NUMPAD0 + unsigned(digit - '0'));
  if (char digit = suffixIn(code, "F", '1', '9')) return keyByVirtualKey(VK_F1 + unsigned(digit - '1'));
  if (code == "F10") return keyByVirtualKey(VK_F1 + 9);
  for (const Position &position : kPositions)
    if (code == position.code) return keyByScanCode(position.scanCode);
  return nullptr;
}

// The letter a key types, lower case, or 0.
char typedLetter(const std::string &key) {
  if (key.size() != 1) return 0;
  const char c = key[0];
  if (c >= 'a' && c <= 'z') return c;
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return 0;
}

}  // namespace

bool translateKey(const PageKey &key, KeyCodes *codes) {
  const KeyCodes *found = keyAt(key.code);
  if (!found) return false;
  *codes = *found;
  if (char letter = typedLetter(key.key)) codes->virtualKey = 'A' + static_cast<unsigned>(letter - 'a');
  return true;
}

char keyCharacter(const PageKey &key) {
  const char letter = typedLetter(key.key);
  if (key.ctrl) return letter ? static_cast<char>(letter - 'a' + 1) : 0;
  if (key.key.size() == 1 && key.key[0] >= ' ' && key.key[0] <= '~') return key.key[0];
  // Keys the browser names rather than types.
  if (key.key == "Enter") return '\r';
  if (key.key == "Escape") return 0x1B;
  if (key.key == "Backspace") return '\b';
  if (key.key == "Tab") return '\t';
  return 0;
}

unsigned directInputCode(const std::string &code) {
  const KeyCodes *key = keyAt(code);
  return key ? key->directInputCode : 0;
}

}  // namespace layer::web
