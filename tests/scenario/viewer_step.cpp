/*
 * Builds steps in code and names them for logs. Each builder sets only the fields its kind uses,
 * through designated initializers, and leaves the rest at Step's defaults. describe turns a step
 * back into script form, and the predicates sort kinds into waits, input and commands, which the
 * player uses for its counting and ordering. The two key lists give harness code fixed sets of
 * command keys and other keys to pick from.
 */
#include "scenario/viewer_step.h"

#include <windows.h>

#include "core/format.h"

namespace scenario {

Step frames(size_t count) { return {.kind = Step::Frames, .count = count}; }
// count keeps its default of 1, so the key is pressed once.
Step key(unsigned virtualKey) { return {.kind = Step::Key, .code = virtualKey}; }
Step heldKey(unsigned virtualKey, size_t repeats) {
  return {.kind = Step::HeldKey, .code = virtualKey, .count = repeats};
}
// count 0 means the focus is lost and 1 that it is gained, as with the script's "activate 0|1".
Step focus(bool gained) { return {.kind = Step::Focus, .count = gained ? 1u : 0u}; }
// lParam stays 0; a wParam of 1 or 0 says whether the application becomes active.
Step activateApp(bool active) { return {.kind = Step::Post, .code = WM_ACTIVATEAPP, .wParam = active ? 1u : 0u}; }
Step loseSurfaces() { return {.kind = Step::LoseSurfaces}; }
Step picture(Step::PictureKind kind, size_t argument) {
  return {.kind = Step::Picture, .count = argument, .picture = kind};
}
Step deleteFile(const std::string &name) { return {.kind = Step::Delete, .name = name}; }
Step checkPicture() { return {.kind = Step::CheckPicture}; }

// Indexed by the enum's value, so the names must stay in PictureKind's order; parsePictureKind
// relies on this to read them back.
const char *pictureKindName(Step::PictureKind kind) {
  static const char *const names[] = {"sample", "cut", "png", "text", "directory", "original"};
  return names[kind];
}

std::string describe(const Step &step) {
  // A script step prints as written; a step made in code is rebuilt from its fields, so key 'A'
  // pressed three times with Alt gives "key 0x41 alt 3", and with count 1 just "key 0x41".
  if (!step.text.empty()) return step.text;
  const std::string keyText = layer::format("0x%02X", step.code) + (step.alt ? " alt" : "");
  const std::string count = std::to_string(step.count);
  switch (step.kind) {
    case Step::Frame:
      return "frame " + count;
    case Step::Frames:
      return "frames " + count;
    case Step::Idle:
      return "idle";
    case Step::Key:
      return "key " + keyText + (step.count != 1 ? " " + count : "");
    case Step::KeyDown:
      return "keydown " + keyText;
    case Step::KeyUp:
      return "keyup " + keyText;
    case Step::HeldKey:
      return "repeat " + keyText + " " + count;
    case Step::Focus:
      return "activate " + count;
    case Step::Post:
      // Only WM_ACTIVATEAPP is shown by name and other messages as hex; lParam is not shown.
      return (step.code == WM_ACTIVATEAPP ? std::string("post WM_ACTIVATEAPP")
                                          : layer::format("post 0x%X", step.code)) +
             " " + std::to_string(step.wParam);
    case Step::Close:
      return "close";
    case Step::LoseSurfaces:
      return "lose";
    case Step::Copy:
      return "copy " + step.name + " " + step.target;
    case Step::Delete:
      return "delete " + step.name;
    case Step::Picture: {
      const bool numbered = step.picture == Step::Sample || step.picture == Step::Cut;
      return std::string("picture ") + pictureKindName(step.picture) + (numbered ? " " + count : "");
    }
    case Step::Dump:
      return "dump " + step.name;
    case Step::CheckPicture:
      return "check picture";
    case Step::Watch:
      return std::string("watch") + (step.checks ? " checks" : "") + (step.count ? " limit " + count : "");
    case Step::Invalid:
      return step.name;
  }
  // Reached only for a kind value outside the enum.
  return "?";
}

bool isWait(Step::Kind kind) { return kind == Step::Frame || kind == Step::Frames || kind == Step::Idle; }

bool isInput(Step::Kind kind) {
  switch (kind) {
    case Step::Key:
    case Step::KeyDown:
    case Step::KeyUp:
    case Step::HeldKey:
    case Step::Focus:
    case Step::Post:
    case Step::Close:
      return true;
    default:
      return false;
  }
}

bool isCommand(Step::Kind kind) {
  // So input, LoseSurfaces, Copy, Delete and Picture count as commands.
  return !isWait(kind) && kind != Step::Dump && kind != Step::CheckPicture && kind != Step::Watch &&
         kind != Step::Invalid;
}

const std::vector<unsigned> &commandKeys() {
  // The order is fixed by kEscapeIndex (0) and kRestoreKeyIndex (11, 'W'); there are fifteen keys
  // in all.
  static const std::vector<unsigned> keys = {VK_ESCAPE, VK_SPACE, 'B', 'C', 'D', 'E',    'I',        'Q',
                                             'R',       'T',      'U', 'W', 'Y', VK_ADD, VK_SUBTRACT};
  return keys;
}

const std::vector<unsigned> &otherKeys() {
  // VK_NUMPAD0 + 5 is the keypad's 5.
  static const std::vector<unsigned> keys = {'A',    'F',         'Z',         '0',          '7',     VK_RETURN,
                                             VK_F1,  VK_SHIFT,    VK_OEM_PLUS, VK_OEM_MINUS, VK_LEFT, VK_NUMPAD0 + 5,
                                             VK_TAB, VK_MULTIPLY, VK_BACK,     VK_CONTROL};
  return keys;
}

}  // namespace scenario
