// The SDL host's own message box: which events answer it, which wait for
// the program, and its text wrapped above its button.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/sdl/sdl_message_window.h"

namespace {

using namespace layer::sdl;

// Builds a key event aimed at one window id, with every other field left zero.
SDL_Event boxKey(Uint32 type, SDL_Scancode scancode, Uint32 window) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = window;
  e.key.keysym.scancode = scancode;
  return e;
}
// Builds a mouse button event at x,y in the given window, using the left button unless told
// otherwise.
SDL_Event boxClick(Uint32 type, int x, int y, Uint32 window, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = window;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event boxWindowEvent(Uint8 which, Uint32 window) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = which;
  e.window.windowID = window;
  return e;
}

TEST(SdlMessageWindow, KeysAnswerOnReleaseAndAClickIsAPressAndAReleaseOnTheButton) {
  constexpr Uint32 box = 7, program = 1;
  for (SDL_Scancode key : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_SPACE}) {
    SCOPED_TRACE(SDL_GetScancodeName(key));
    // A fresh BoxEvents for each key, so no press carries over from the previous round. The
    // rectangle is the button as x, y, width and height, covering x 10 to 89 and y 50 to 75.
    BoxEvents events{box, {10, 50, 80, 26}};
    // A key already down when the box came up does not answer it.
    EXPECT_EQ(events.take(boxKey(SDL_KEYUP, key, program)), BoxAction::Ignore);
    EXPECT_EQ(events.take(boxKey(SDL_KEYDOWN, key, program)), BoxAction::Ignore);
    // The release answers the box only after a press of the same key was seen while the box was
    // up. For keys, the window id does not matter.
    EXPECT_EQ(events.take(boxKey(SDL_KEYUP, key, program)), BoxAction::Dismiss) << "whichever window has the focus";
  }
  BoxEvents events{box, {10, 50, 80, 26}};
  // Q is not one of the answer keys, so neither its press nor its release does anything.
  EXPECT_EQ(events.take(boxKey(SDL_KEYDOWN, SDL_SCANCODE_Q, box)), BoxAction::Ignore);
  EXPECT_EQ(events.take(boxKey(SDL_KEYUP, SDL_SCANCODE_Q, box)), BoxAction::Ignore);

  // Pressed off the button, released on it; pressed on it, released off it;
  // the right button; another window's clicks: none of them is a click on OK.
  EXPECT_EQ(events.take(boxClick(SDL_MOUSEBUTTONDOWN, 5, 55, box)), BoxAction::Ignore);
  EXPECT_EQ(events.take(boxClick(SDL_MOUSEBUTTONUP, 20, 55, box)), BoxAction::Ignore);
  EXPECT_EQ(events.take(boxClick(SDL_MOUSEBUTTONDOWN, 20, 55, box)), BoxAction::Ignore);
  EXPECT_EQ(events.take(boxClick(SDL_MOUSEBUTTONUP, 90, 55, box)), BoxAction::Ignore);
  EXPECT_EQ(events.take(boxClick(SDL_MOUSEBUTTONDOWN, 20, 55, box, SDL_BUTTON_RIGHT)), BoxAction::Ignore);
  EXPECT_EQ(events.take(boxClick(SDL_MOUSEBUTTONUP, 20, 55, box, SDL_BUTTON_RIGHT)), BoxAction::Ignore);
  // The press went to the program's window, so the release on the box's button that follows is not
  // half of a click on it.
  EXPECT_EQ(events.take(boxClick(SDL_MOUSEBUTTONDOWN, 20, 55, program)), BoxAction::Ignore);
  EXPECT_EQ(events.take(boxClick(SDL_MOUSEBUTTONUP, 20, 55, box)), BoxAction::Ignore);
  EXPECT_EQ(events.take(boxClick(SDL_MOUSEBUTTONDOWN, 10, 50, box)), BoxAction::Ignore);
  // Both ends lie on the button: (10,50) is its top-left corner and (89,75) its last pixel, being
  // 10+80-1 and 50+26-1. The x of 90 used above is one past it.
  EXPECT_EQ(events.take(boxClick(SDL_MOUSEBUTTONUP, 89, 75, box)), BoxAction::Dismiss);
}

// Redraw answers the box's exposure, and Ignore covers what concerns only the box, plus mouse
// motion. Keep holds other windows' and unrelated events so they wait for the program.
// KeepAndClose answers a quit, and Dismiss the box's own close.
TEST(SdlMessageWindow, TheWindowsCloseDismissesItAndOtherWindowsEventsWait) {
  constexpr Uint32 box = 7, program = 1;
  BoxEvents events{box, {10, 50, 80, 26}};
  EXPECT_EQ(events.take(boxWindowEvent(SDL_WINDOWEVENT_EXPOSED, box)), BoxAction::Redraw);
  EXPECT_EQ(events.take(boxWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, box)), BoxAction::Ignore);
  EXPECT_EQ(events.take(boxWindowEvent(SDL_WINDOWEVENT_CLOSE, program)), BoxAction::Keep);
  EXPECT_EQ(events.take(boxWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, program)), BoxAction::Keep);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = program;
  EXPECT_EQ(events.take(motion), BoxAction::Ignore);
  SDL_Event device{};
  device.type = SDL_AUDIODEVICEADDED;
  EXPECT_EQ(events.take(device), BoxAction::Keep);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // A quit is both handed on to the program and closes the box.
  EXPECT_EQ(events.take(quit), BoxAction::KeepAndClose);
  EXPECT_EQ(events.take(boxWindowEvent(SDL_WINDOWEVENT_CLOSE, box)), BoxAction::Dismiss);
}

TEST(SdlMessageWindow, TextIsWrappedToTheBoxAboveItsButton) {
  const MessageLayout one = layOutMessage("Error Setting Display Mode");
  ASSERT_EQ(one.lines.size(), 1u);
  EXPECT_GT(one.lineHeight, 8);
  // The button starts below the last line of text and stays inside the box's width and height.
  EXPECT_GE(one.button.y, one.textTop + one.lineHeight);
  EXPECT_LE(one.button.x + one.button.w, one.width);
  EXPECT_LE(one.button.y + one.button.h, one.height);

  std::string words;
  for (int i = 0; i < 60; ++i) words += "word ";
  // The text mixes a "\r\n" break, a long run of short words and one 300-character word with no
  // space to break at.
  const MessageLayout many = layOutMessage(("first line\r\n" + words + "\n" + std::string(300, 'W')).c_str());
  ASSERT_GT(many.lines.size(), 4u);
  // The "\r\n" ends the first line with neither character left in it.
  EXPECT_EQ(many.lines[0], "first line");
  EXPECT_LE(many.width, 600) << "long text wraps instead of widening the box";
  EXPECT_EQ(many.lines[1].substr(0, 5), "word ");
  std::string rejoined;
  for (size_t i = 1; i < many.lines.size(); ++i) rejoined += many.lines[i];
  // Counting upper-case W over every later line shows the long word was split across lines with no
  // character dropped; "word" holds none.
  EXPECT_EQ(std::count(rejoined.begin(), rejoined.end(), 'W'), 300) << "a long word is cut, not lost";
  EXPECT_EQ(many.button.y, many.textTop + static_cast<int>(many.lines.size()) * many.lineHeight + 16);
}

}  // namespace
