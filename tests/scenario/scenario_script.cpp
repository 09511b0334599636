/*
 * Turns a script's text into a list of Step values without running anything. parseScript cuts the
 * text into lines, drops everything from '#', splits at ';' and then at whitespace, and hands each
 * non-empty word list to readStep. readStep looks up the first word in kOperations, checks the
 * minimum word count and fills the fields using the small parsers for keys, messages, counts and
 * picture kinds. Any of these reports a bad word by throwing Unreadable, which parseScript turns
 * into an Invalid step, so one bad line never stops the rest of the script from being read.
 */
#include "scenario/scenario_script.h"

#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace scenario {
namespace {

// Why a step cannot be read; it becomes the Invalid step's text.
struct Unreadable {
  std::string why;
};

// Tries the forms in a fixed order: a single letter or digit gives its upper-case character code
// ("a" gives 'A'), then the name table, then F1 to F12, then NUMPAD0 to NUMPAD9, then a number
// below 256 in any base strtoul accepts ("0x1B" gives 27); anything else throws Unreadable.
unsigned parseKey(const std::string &word) {
  struct Named {
    const char *name;
    unsigned code;
  };
  static const Named names[] = {
      {"ESCAPE", VK_ESCAPE},
      {"ESC", VK_ESCAPE},
      {"SPACE", VK_SPACE},
      {"RETURN", VK_RETURN},
      {"ENTER", VK_RETURN},
      {"TAB", VK_TAB},
      {"BACK", VK_BACK},
      {"SHIFT", VK_SHIFT},
      {"LSHIFT", VK_LSHIFT},
      {"RSHIFT", VK_RSHIFT},
      {"CONTROL", VK_CONTROL},
      {"MENU", VK_MENU},
      {"ALT", VK_MENU},
      {"CAPITAL", VK_CAPITAL},
      {"ADD", VK_ADD},
      {"SUBTRACT", VK_SUBTRACT},
      {"MULTIPLY", VK_MULTIPLY},
      {"DIVIDE", VK_DIVIDE},
      {"OEM_PLUS", VK_OEM_PLUS},
      {"OEM_MINUS", VK_OEM_MINUS},
      {"LEFT", VK_LEFT},
      {"RIGHT", VK_RIGHT},
      {"UP", VK_UP},
      {"DOWN", VK_DOWN},
  };
  std::string upper;
  for (char c : word) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.size() == 1 && std::isalnum(static_cast<unsigned char>(upper[0]))) return static_cast<unsigned>(upper[0]);
  for (const Named &n : names)
    if (upper == n.name) return n.code;
  // Only two or three characters pass, so "F12" gives VK_F1 + 11, while "F13" fails the range and
  // falls through to the number, which fails too; a lone "F" was already taken as a letter.
  if (upper.size() >= 2 && upper.size() <= 3 && upper[0] == 'F' && std::isdigit(static_cast<unsigned char>(upper[1]))) {
    int n = std::atoi(upper.c_str() + 1);
    if (n >= 1 && n <= 12) return VK_F1 + static_cast<unsigned>(n - 1);
  }
  if (upper.rfind("NUMPAD", 0) == 0 && upper.size() == 7 && std::isdigit(static_cast<unsigned char>(upper[6])))
    return VK_NUMPAD0 + static_cast<unsigned>(upper[6] - '0');
  char *end = nullptr;
  errno = 0;
  // Parsed from the word as written, not the upper-cased copy; errno is cleared first so that an
  // out-of-range value is not taken for a real one.
  unsigned long code = std::strtoul(word.c_str(), &end, 0);
  if (errno == 0 && end && *end == '\0' && code < 256) return static_cast<unsigned>(code);
  throw Unreadable{"unknown key \"" + word + "\""};
}

// The four names match exactly, case included; anything else must be a whole-word number, so "256"
// works but "wm_close" throws.
unsigned parseMessage(const std::string &word) {
  if (word == "WM_KEYDOWN") return WM_KEYDOWN;
  if (word == "WM_KEYUP") return WM_KEYUP;
  if (word == "WM_ACTIVATEAPP") return WM_ACTIVATEAPP;
  if (word == "WM_CLOSE") return WM_CLOSE;
  char *end = nullptr;
  unsigned long code = std::strtoul(word.c_str(), &end, 0);
  if (word.empty() || !end || *end != '\0') throw Unreadable{"unknown message \"" + word + "\""};
  return static_cast<unsigned>(code);
}

// A number as written, else a key's code.
uint64_t parseWParam(const std::string &word) {
  char *end = nullptr;
  unsigned long long value = std::strtoull(word.c_str(), &end, 0);
  // A number wins over a key: "5" gives 5, not the digit key's code that "key 5" would give, while
  // "A" is no number and goes to parseKey.
  if (!word.empty() && end && *end == '\0') return value;
  return parseKey(word);
}

// Decimal only, and strtoul must use up the whole word, so "3x" and an empty word throw.
size_t parseCount(const std::string &word) {
  char *end = nullptr;
  unsigned long n = std::strtoul(word.c_str(), &end, 10);
  if (!end || *end != '\0' || word.empty()) throw Unreadable{"not a count: \"" + word + "\""};
  return n;
}

// Whether `wanted` appears at index `from` or later; this finds "alt" anywhere after a key.
bool hasWord(const std::vector<std::string> &words, size_t from, const char *wanted) {
  for (size_t i = from; i < words.size(); ++i)
    if (words[i] == wanted) return true;
  return false;
}

// Compares against each kind's script name from Sample to Original, so the name order in
// pictureKindName decides which kind matches.
Step::PictureKind parsePictureKind(const std::string &word) {
  for (int kind = Step::Sample; kind <= Step::Original; ++kind)
    if (word == pictureKindName(static_cast<Step::PictureKind>(kind))) return static_cast<Step::PictureKind>(kind);
  throw Unreadable{"unknown picture \"" + word + "\""};
}

// Each step's first word, and the number of words it needs at least.
struct Operation {
  const char *name;
  Step::Kind kind;
  size_t words;
};
// The word counts include the operation word itself: "repeat" needs 3 for "repeat VK N".
constexpr Operation kOperations[] = {
    {"frame", Step::Frame, 1},       {"frames", Step::Frames, 2},
    {"idle", Step::Idle, 1},         {"key", Step::Key, 2},
    {"keydown", Step::KeyDown, 2},   {"keyup", Step::KeyUp, 2},
    {"repeat", Step::HeldKey, 3},    {"activate", Step::Focus, 2},
    {"lose", Step::LoseSurfaces, 1}, {"close", Step::Close, 1},
    {"post", Step::Post, 3},         {"dump", Step::Dump, 2},
    {"copy", Step::Copy, 3},         {"delete", Step::Delete, 2},
    {"picture", Step::Picture, 2},   {"check", Step::CheckPicture, 2},
    {"watch", Step::Watch, 1},
};

// The step of one line's words; `text` is kept for the logs.
Step readStep(const std::vector<std::string> &w, const std::string &text) {
  // Throws for a step shorter than `least` words; the Picture case calls it again with 3 once it
  // knows the kind needs a number.
  auto need = [&](size_t least) {
    if (w.size() < least) throw Unreadable{"step \"" + text + "\" needs more arguments"};
  };
  const Operation *operation = nullptr;
  for (const Operation &o : kOperations)
    if (w[0] == o.name) operation = &o;
  if (!operation) throw Unreadable{"unknown step \"" + text + "\""};
  need(operation->words);
  Step step;
  step.kind = operation->kind;
  switch (step.kind) {
    case Step::Frame:
    case Step::Frames:
      // Only "frame" can get here with a single word, and then it waits for one frame.
      step.count = w.size() >= 2 ? parseCount(w[1]) : 1;
      break;
    case Step::Key:
    case Step::KeyDown:
    case Step::KeyUp:
    case Step::HeldKey:
      step.code = parseKey(w[1]);
      // A third word is a count unless it is "alt": "key A alt" presses once with Alt, "key A 3
      // alt" three times with Alt; a repeat always reads its third word as the count and never
      // takes Alt.
      if (step.kind == Step::HeldKey || (step.kind == Step::Key && w.size() >= 3 && w[2] != "alt"))
        step.count = parseCount(w[2]);
      step.alt = step.kind != Step::HeldKey && hasWord(w, 2, "alt");
      break;
    case Step::Focus:
      // Any word other than "0" gains the focus; count holds 0 or 1.
      step.count = w[1] != "0";
      break;
    case Step::Post:
      step.code = parseMessage(w[1]);
      step.wParam = parseWParam(w[2]);
      // An optional fourth word gives lParam, which is 0 when absent.
      step.lParam = w.size() >= 4 ? std::strtoll(w[3].c_str(), nullptr, 0) : 0;
      break;
    case Step::Dump:
    case Step::Copy:
    case Step::Delete:
      step.name = w[1];
      if (step.kind == Step::Copy) step.target = w[2];
      break;
    case Step::Picture:
      step.picture = parsePictureKind(w[1]);
      // Only sample and cut take a number; the other kinds keep the default count of 1.
      if (step.picture == Step::Sample || step.picture == Step::Cut) {
        need(3);
        step.count = parseCount(w[2]);
      }
      break;
    case Step::CheckPicture:
      // Check has a single form, "check picture".
      if (w[1] != "picture") throw Unreadable{"unknown step \"" + text + "\""};
      break;
    case Step::Watch:
      // 0 means no frame limit; "limit" must be followed by a number, otherwise it is an unknown
      // word and the step is unreadable.
      step.count = 0;
      for (size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "checks")
          step.checks = true;
        else if (w[i] == "limit" && i + 1 < w.size())
          step.count = parseCount(w[++i]);
        else
          throw Unreadable{"unknown step \"" + text + "\""};
      }
      break;
    default:
      break;
  }
  return step;
}

}  // namespace

// Example: "key a 2 ; frame  # wait" gives two steps, with texts "key a 2" and "frame". Steps keep
// the order of the text, and a part that holds only spaces or a comment gives no step.
std::vector<Step> parseScript(const std::string &text) {
  std::vector<Step> steps;
  std::string line;
  std::istringstream lines(text);
  while (std::getline(lines, line)) {
    // The comment is cut off before splitting at ';', so a ';' after '#' starts no step.
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream parts(line);
    std::string part;
    while (std::getline(parts, part, ';')) {
      std::vector<std::string> words;
      std::istringstream wordStream(part);
      std::string word;
      while (wordStream >> word) words.push_back(word);
      if (words.empty()) continue;
      std::string joined;
      // Words are joined by single spaces, so the text shown in logs does not depend on how the
      // script was spaced.
      for (const std::string &w : words) joined += (joined.empty() ? "" : " ") + w;
      Step step;
      try {
        step = readStep(words, joined);
      } catch (const Unreadable &bad) {
        // A fresh Step, so no field half-filled by readStep survives; the reason goes into name,
        // which the player reports through fatal when this step's turn comes.
        step = Step();
        step.kind = Step::Invalid;
        step.name = bad.why;
      }
      step.text = joined;
      steps.push_back(step);
    }
  }
  return steps;
}

}  // namespace scenario
