// The steps that drive the real viewer: waits, input, changes to its
// surfaces and to intro.bmp, and checks. A script's lines become steps
// (scenario_script.h); the soak and the viewer fuzz harness make them in code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scenario {

struct Step {
  enum Kind : uint8_t {
    // Waits.
    Frame,   // the next `count` presented frames; the viewer waiting for input first is an error
    Frames,  // up to `count` presented frames (at least one): the viewer waiting for input ends the wait
    Idle,    // until the viewer next waits for input
    // Input: what the viewer gets as messages.
    Key,      // `code` pressed and released `count` times
    KeyDown,  // `code` down
    KeyUp,    // `code` up
    HeldKey,  // `code` down, `count` auto-repeated key-downs, up
    Focus,    // the application loses (`count` 0) or gains the focus
    Post,     // message `code` with `wParam` and `lParam` posted to the viewer's window
    Close,    // the window manager's close button
    // Changes around the viewer.
    LoseSurfaces,  // every DirectDraw surface loses its memory
    Copy,          // the file `name` copied over `target`
    Delete,        // the file or directory `name` removed
    Picture,       // intro.bmp becomes another file: `picture` says which, with `count`
    // Records and checks.
    Dump,          // the last presented frame into the dump directory as `name`.ppm
    CheckPicture,  // the picture's surface must hold the original file's pixels
    Watch,         // watched play from here on (PlayOptions::watch), `count` the frame limit, `checks`
    Invalid,       // a script step that cannot be carried out; `name` says why
  };
  // What intro.bmp becomes in a Picture step.
  enum PictureKind : uint8_t {
    Sample,     // sample bitmap number `count` (modulo their number)
    Cut,        // the original cut to `count`/256 of its length
    Png,        // the start of a PNG file
    Text,       // a text file
    Directory,  // a directory
    Original,   // the original put back
  };

  Kind kind = Frame;
  unsigned code = 0;  // a virtual key, or a message
  size_t count = 1;
  bool alt = false;     // keys: with Alt held
  bool checks = false;  // Watch: check every presented frame
  PictureKind picture = Original;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  std::string name = {}, target = {};
  std::string text = {};  // as the script wrote it; empty for steps made in code
};

// Steps made in code.
Step frames(size_t count);
Step key(unsigned virtualKey);
Step heldKey(unsigned virtualKey, size_t repeats);
Step focus(bool gained);
Step activateApp(bool active);  // WM_ACTIVATEAPP posted to the window
Step loseSurfaces();
Step picture(Step::PictureKind kind, size_t argument = 0);
Step deleteFile(const std::string &name);
Step checkPicture();

// "sample", "cut", ... as a script names them.
const char *pictureKindName(Step::PictureKind kind);

// The step as a script line: its text, or one made from its fields.
std::string describe(const Step &step);

bool isWait(Step::Kind kind);
bool isInput(Step::Kind kind);
// Counted as commands given to the viewer: what is neither a wait nor a record or check.
bool isCommand(Step::Kind kind);

// The command keys in a fixed order: Esc first, then space, the eleven
// letters, keypad + and keypad -.
const std::vector<unsigned> &commandKeys();
constexpr int kEscapeIndex = 0;
constexpr int kRestoreKeyIndex = 11;  // 'W'
// Some keys that are not commands: letters, digits, Enter, F1, Shift, the
// main keyboard's + and -, cursor keys.
const std::vector<unsigned> &otherKeys();

}  // namespace scenario
