// The web host's keys: a KeyboardEvent's code (the key's position, named
// for a US keyboard) and key (what it types in the user's layout) as the PC
// key of core/key_table.h and the character it types.
#pragma once

#include <string>

#include "core/key_table.h"

namespace layer::web {

struct PageKey {
  std::string code;  // KeyboardEvent.code: "KeyQ", "NumpadAdd", "Space"
  std::string key;   // KeyboardEvent.key: "q", "+", " ", "Escape"
  bool shift = false, ctrl = false;
};

// The PC key; false for positions a PC keyboard lacks. Letters follow the
// layout, as on Windows: the key that types 'a' is A wherever it sits.
bool translateKey(const PageKey &key, KeyCodes *codes);

// The character the key types, 0 when none (Ctrl+letter is 1 to 26).
char keyCharacter(const PageKey &key);

// The DirectInput code of a position, 0 for none.
unsigned directInputCode(const std::string &code);

}  // namespace layer::web
