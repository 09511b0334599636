// The SDL host itself on SDL's offscreen and dummy drivers: events,
// exclusive full-screen, presents, audio, the no-display path. Its pure
// functions (keys, frame placement, conversion and pacing, the shown frame,
// the message box) have unit tests of their own.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/sdl/sdl_frame.h"
#include "host/sdl/sdl_host.h"
#include "support/test_frame.h"

namespace {

using layer::HostEvent;
using layer::PixelBuffer;
using layer::PixelLayout;
using namespace layer::sdl;
using testframe::TestFrame;

class Environment {
 public:
  // Records the variable's value from before the test on its first change, then sets it, or unsets
  // it when value is null.
  void set(const char *name, const char *value) {
    remember(name);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Puts back every variable this object changed: those that were absent are unset again, the
  // others get their saved string. Because only the first value was saved, a variable changed
  // several times in one test still returns to its value from before the test.
  ~Environment() {
    for (auto &[name, value] : saved_) {
      if (value.first)
        setenv(name.c_str(), value.second.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  // A second call for the same name keeps the first saved value. The bool tells an unset variable
  // from one set to an empty string.
  void remember(const char *name) {
    if (saved_.count(name)) return;
    const char *old = std::getenv(name);
    saved_[name] = {old != nullptr, old ? old : ""};
  }
  // Variable name to (was set before, its value then).
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

// Each test starts on SDL's offscreen driver with CORVANE_ALLOW_OFFSCREEN set, so windows can open
// with no screen, and with CORVANE_SDL_STATS unset. env is declared before host, so host is
// destroyed first and env restores the variables afterwards.
class SdlHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("SDL_VIDEODRIVER", "offscreen");
    env.set("CORVANE_ALLOW_OFFSCREEN", "1");
    env.set("CORVANE_SDL_STATS", nullptr);
  }
  // Shuts the host down after every test, including tests that stopped at a failed assertion.
  void TearDown() override { host.shutdown(); }

  // Opens and shows window 1 at 640x480. A failed ASSERT here leaves only this helper; the calling
  // test goes on.
  void createShown() {
    std::string why;
    ASSERT_TRUE(host.createWindow(1, "Corvane", 640, 480, &why)) << why;
    host.showWindow(1);
  }

  // Builds a key event as SDL delivers it: pressed for key-downs and released for key-ups, with
  // the repeat flag and modifiers given.
  SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod = KMOD_NONE,
                     bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = keycode;
    e.key.keysym.mod = mod;
    return e;
  }
  // A window event with windowID left at 0.
  SDL_Event windowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
  }

  Environment env;
  SdlHost host;
};

// With no video driver named and neither DISPLAY nor WAYLAND_DISPLAY set, no window opens and the
// reason names DISPLAY. Every other call must still return at once with a default: the message box
// answers IDOK, the desktop depth is 32, and there are no events.
TEST_F(SdlHostTest, WithoutADisplayNothingOpensAndNothingBlocks) {
  env.set("SDL_VIDEODRIVER", nullptr);
  env.set("DISPLAY", nullptr);
  env.set("WAYLAND_DISPLAY", nullptr);
  std::string why;
  EXPECT_FALSE(host.createWindow(1, "Corvane", 640, 480, &why));
  EXPECT_EQ(why, "no display: DISPLAY is not set");
  EXPECT_EQ(host.messageBox("text", "caption", MB_ICONERROR), IDOK);
  EXPECT_EQ(host.desktopBitsPerPixel(), 32);
  HostEvent event;
  EXPECT_FALSE(host.pollEvent(&event));
  host.waitEvent();  // returns at once
  uint8_t keys[256];
  // Filled beforehand so the test can see that keyboardState writes zeros even without a display.
  keys[5] = 1;
  host.keyboardState(keys);
  EXPECT_EQ(keys[5], 0);
  host.present(1, PixelBuffer{});
  EXPECT_FALSE(host.isFullScreen(1));
}

// Both invisible drivers are refused until CORVANE_ALLOW_OFFSCREEN is set, and the reason names
// the driver. The shutdown between the two opens makes the second createWindow start from nothing.
TEST_F(SdlHostTest, InvisibleDriversCountAsNoDisplayUnlessAllowed) {
  for (const char *driver : {"offscreen", "dummy"}) {
    SCOPED_TRACE(driver);
    env.set("SDL_VIDEODRIVER", driver);
    env.set("CORVANE_ALLOW_OFFSCREEN", nullptr);
    std::string why;
    EXPECT_FALSE(host.createWindow(1, "Corvane", 640, 480, &why));
    EXPECT_NE(why.find("no display"), std::string::npos) << why;
    EXPECT_NE(why.find(driver), std::string::npos) << why;
    EXPECT_EQ(host.messageBox("text", nullptr, MB_ICONERROR), IDOK);
    host.shutdown();
    env.set("CORVANE_ALLOW_OFFSCREEN", "1");
    EXPECT_TRUE(host.createWindow(1, "Corvane", 640, 480, &why)) << why;
    host.shutdown();
  }
}

// Keypad plus becomes VK_ADD with scan code 0x4E and types '+'. Shift+Q held down is a repeat and
// types 'Q'. Alt+F4 reaches the program with alt set. A key that maps to no virtual key gives no
// event.
TEST_F(SdlHostTest, KeysBecomeHostEvents) {
  createShown();
  HostEvent event;
  ASSERT_TRUE(host.translate(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS), &event));
  EXPECT_EQ(event.type, HostEvent::KeyDown);
  EXPECT_EQ(event.window, 1);
  EXPECT_EQ(event.virtualKey, static_cast<unsigned>(VK_ADD));
  EXPECT_EQ(event.scanCode, 0x4Eu);
  EXPECT_FALSE(event.repeat);
  EXPECT_FALSE(event.alt);
  EXPECT_EQ(event.character, '+');

  ASSERT_TRUE(host.translate(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q, KMOD_LSHIFT, true), &event));
  EXPECT_EQ(event.virtualKey, static_cast<unsigned>('Q'));
  EXPECT_TRUE(event.repeat);
  EXPECT_EQ(event.character, 'Q');

  ASSERT_TRUE(host.translate(keyEvent(SDL_KEYUP, SDL_SCANCODE_Q, SDLK_q, KMOD_LSHIFT), &event));
  EXPECT_EQ(event.type, HostEvent::KeyUp);
  EXPECT_EQ(event.character, 0) << "key-ups type nothing";

  ASSERT_TRUE(host.translate(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT), &event));
  EXPECT_EQ(event.virtualKey, static_cast<unsigned>(VK_F4));
  EXPECT_TRUE(event.alt);
  ASSERT_TRUE(host.translate(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN), &event));
  EXPECT_EQ(event.virtualKey, static_cast<unsigned>(VK_RETURN)) << "Enter alone reaches the program";

  EXPECT_FALSE(host.translate(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY), &event));
}

// Focus changes and closes map to host events for window 1, and SDL_QUIT is a Close of window 1
// too. Exposed and mouse motion events give the program nothing.
TEST_F(SdlHostTest, WindowEventsAndQuit) {
  createShown();
  HostEvent event;
  ASSERT_TRUE(host.translate(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), &event));
  EXPECT_EQ(event.type, HostEvent::FocusLost);
  EXPECT_EQ(event.window, 1);
  ASSERT_TRUE(host.translate(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), &event));
  EXPECT_EQ(event.type, HostEvent::FocusGained);
  ASSERT_TRUE(host.translate(windowEvent(SDL_WINDOWEVENT_CLOSE), &event));
  EXPECT_EQ(event.type, HostEvent::Close);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_TRUE(host.translate(quit, &event));
  EXPECT_EQ(event.type, HostEvent::Close);
  EXPECT_EQ(event.window, 1);
  EXPECT_FALSE(host.translate(windowEvent(SDL_WINDOWEVENT_EXPOSED), &event));
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  EXPECT_FALSE(host.translate(motion, &event));
}

// Alt+Enter toggles full screen in the host. Its key-down, its repeats and its key-up are all kept
// from the program.
TEST_F(SdlHostTest, AltEnterSwitchesFullScreenAndIsSwallowed) {
  createShown();
  host.setExclusive(1, true);
  EXPECT_TRUE(host.isFullScreen(1));
  HostEvent event;
  EXPECT_FALSE(host.translate(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), &event));
  EXPECT_FALSE(host.isFullScreen(1));
  // Held: repeats neither switch back nor reach the program.
  EXPECT_FALSE(host.translate(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true), &event));
  EXPECT_FALSE(host.isFullScreen(1));
  EXPECT_FALSE(host.translate(keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), &event));
  // The Alt key itself is the program's.
  EXPECT_TRUE(host.translate(keyEvent(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT), &event));
  EXPECT_EQ(event.virtualKey, static_cast<unsigned>(VK_MENU));
  // Only the one Enter-up was swallowed.
  EXPECT_TRUE(host.translate(keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN), &event));
  // Keypad Enter with the right Alt also toggles, here back to full screen.
  EXPECT_FALSE(host.translate(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT), &event));
  EXPECT_TRUE(host.isFullScreen(1));
  EXPECT_FALSE(host.translate(keyEvent(SDL_KEYUP, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT), &event));
  // Leaving exclusive mode leaves the window windowed whatever Alt+Enter did.
  EXPECT_FALSE(host.translate(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), &event));
  host.setExclusive(1, false);
  EXPECT_FALSE(host.isFullScreen(1));
  host.setExclusive(1, true);
  EXPECT_TRUE(host.isFullScreen(1));
}

// Drains the events from creating the window, so the queue holds only the three events pushed
// below.
TEST_F(SdlHostTest, PolledAndAwaitedEventsArriveOnceInOrder) {
  createShown();
  HostEvent event;
  while (host.pollEvent(&event)) {
  }
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  SDL_Event a = keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
  SDL_Event b = keyEvent(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b);
  SDL_PushEvent(&motion);
  SDL_PushEvent(&a);
  SDL_PushEvent(&b);
  host.waitEvent();  // skips the motion, keeps A
  ASSERT_TRUE(host.pollEvent(&event));
  EXPECT_EQ(event.virtualKey, static_cast<unsigned>('A'));
  host.waitEvent();  // B is waiting already
  ASSERT_TRUE(host.pollEvent(&event));
  EXPECT_EQ(event.virtualKey, static_cast<unsigned>('B'));
  EXPECT_FALSE(host.pollEvent(&event));
}

// A frame whose pixel (x, y) has red x and blue y, in the 24-bit layout.
struct PatternFrame : TestFrame {
  // Red and blue wrap every 256 pixels: pixel (300, 10) gets red 300 & 0xFF = 44 and blue 10.
  PatternFrame(PixelLayout layout, int width, int height) : TestFrame(layout, width, height, 4) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        set(x, y, static_cast<uint32_t>(x & 0xFF) | (static_cast<uint32_t>(y & 0xFF) << 16));
    }
  }
};

// The frame is scaled by a whole factor, factor = p.width / 640, and centred on the desktop. For
// factor 2, source pixel (5, 7) covers output pixels p.x+10..11 and p.y+14..15. The test checks
// the first and last output pixel of each block, so a blended edge would show.
TEST_F(SdlHostTest, ExclusiveFramesFillTheDesktopCentredAtAWholeFactor) {
  // The dummy driver's window surface follows the window's size; the
  // offscreen driver keeps drawing into a surface of the first size.
  env.set("SDL_VIDEODRIVER", "dummy");
  createShown();
  host.setExclusive(1, true);
  PatternFrame frame(layer::layout24(), 640, 480);
  host.present(1, frame.buffer);
  std::vector<uint32_t> out;
  int width = 0, height = 0;
  ASSERT_TRUE(host.readOutput(1, &out, &width, &height)) << SDL_GetError();
  SDL_DisplayMode desktop;
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  ASSERT_EQ(width, desktop.w);
  ASSERT_EQ(height, desktop.h);
  const Placement p = placeFrame(width, height, 640, 480);
  EXPECT_EQ(host.placement(1), p);
  auto at = [&](int x, int y) {
    return out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFF;
  };
  const int factor = p.width / 640;
  for (int y = 0; y < 480; y += 7) {
    for (int x = 0; x < 640; x += 5) {
      const uint32_t expected = (static_cast<uint32_t>(x & 0xFF) << 16) | static_cast<uint32_t>(y & 0xFF);  // 0xRRGGBB
      ASSERT_EQ(at(p.x + x * factor, p.y + y * factor), expected) << x << "," << y;
      ASSERT_EQ(at(p.x + x * factor + factor - 1, p.y + y * factor + factor - 1), expected) << "nearest, not blended";
    }
  }
  // Black bars all round.
  if (p.x > 0) {
    for (int y = 0; y < height; y += 9) {
      EXPECT_EQ(at(p.x - 1, y), 0u);
      EXPECT_EQ(at(0, y), 0u);
      EXPECT_EQ(at(p.x + p.width, y), 0u);
      EXPECT_EQ(at(width - 1, y), 0u);
    }
  }
  if (p.y > 0) {
    for (int x = 0; x < width; x += 9) {
      EXPECT_EQ(at(x, p.y - 1), 0u);
      EXPECT_EQ(at(x, p.y + p.height), 0u);
    }
  }

  // Alt+Enter: a window of the frame's size, showing it 1:1.
  HostEvent event;
  // Alt+Enter leaves full screen, so the next present gives a 640x480 output.
  host.translate(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), &event);
  host.present(1, frame.buffer);
  ASSERT_TRUE(host.readOutput(1, &out, &width, &height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(at(639, 479), 0x7F00DFu);  // red 639 & 0xFF = 0x7F, blue 479 & 0xFF = 0xDF
}

// Each of the five layouts must come out as the same black and white picture, including one white
// pixel inside the black half.
TEST_F(SdlHostTest, EveryLayoutIsShown) {
  createShown();
  const PixelLayout layouts[] = {layer::layout8(), layer::layout555(), layer::layout565(), layer::layout24(),
                                 layer::layout32()};
  for (const PixelLayout &layout : layouts) {
    SCOPED_TRACE(layout.bitsPerPixel);
    TestFrame frame(layout, 640, 480, 8);
    // Palette entries 0 and 255 are black and white; pack picks the nearest.
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) frame.set(x, y, (x < 320) ? 0xFFFFFF : 0x000000);
    }
    frame.set(400, 100, 0xFFFFFF);
    host.present(1, frame.buffer);
    std::vector<uint32_t> out;
    int width = 0, height = 0;
    ASSERT_TRUE(host.readOutput(1, &out, &width, &height));
    ASSERT_EQ(width, 640);
    auto at = [&](int x, int y) { return out[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(319, 479), 0xFFFFFFu);
    EXPECT_EQ(at(320, 0), 0u);
    EXPECT_EQ(at(639, 479), 0u);
    EXPECT_EQ(at(400, 100), 0xFFFFFFu);
  }
}

// A present is skipped when its bytes and layout equal those last shown; frames counts every
// present. a2 copies a but points buffer.bits at its own bytes, so an equal frame is found by
// content, not by address. Of the five presents A, A2, B, B, A2, two are skipped.
TEST_F(SdlHostTest, OnlyChangedFramesAreUploadedAndEveryChangedOneIs) {
  createShown();
  auto pixelShown = [&](int x, int y) {
    std::vector<uint32_t> out;
    int width = 0, height = 0;
    EXPECT_TRUE(host.readOutput(1, &out, &width, &height));
    return out.empty() ? 0xDEADu
                       : out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFF;
  };
  // Two pages flipped in turn, as DirectDraw does: A, A, B, B, A.
  TestFrame a(layer::layout24(), 640, 480), b(layer::layout24(), 640, 480);
  std::fill(a.bytes.begin(), a.bytes.end(), 0);
  std::fill(b.bytes.begin(), b.bytes.end(), 0);
  TestFrame a2 = a;
  a2.buffer.bits = a2.bytes.data();
  b.set(639, 479, 0xFFFFFF);  // the very last pixel differs
  host.present(1, a.buffer);
  host.present(1, a2.buffer);
  EXPECT_EQ(host.stats().skipped, 1);
  host.present(1, b.buffer);
  EXPECT_EQ(pixelShown(639, 479), 0xFFFFFFu);
  host.present(1, b.buffer);
  EXPECT_EQ(host.stats().skipped, 2);
  host.present(1, a2.buffer);
  EXPECT_EQ(pixelShown(639, 479), 0u) << "back to the older page";
  EXPECT_EQ(host.stats().frames, 5);
  EXPECT_EQ(host.stats().skipped, 2);

  // An exposed window shows the last frame again; later equal frames stay skipped.
  HostEvent event;
  // The exposed event redraws without a present. The a that follows has the same bytes as the a2
  // shown last, so it is skipped.
  host.translate(windowEvent(SDL_WINDOWEVENT_EXPOSED), &event);
  EXPECT_EQ(pixelShown(639, 479), 0u);
  host.present(1, a.buffer);
  EXPECT_EQ(host.stats().skipped, 3);

  // Another layout with the same bytes is another picture.
  TestFrame c(layer::layout32(), 640, 480);
  std::fill(c.bytes.begin(), c.bytes.end(), 0);
  c.set(0, 0, 0x0000FF);
  host.present(1, c.buffer);
  EXPECT_EQ(pixelShown(0, 0), 0xFF0000u);
  EXPECT_EQ(host.stats().skipped, 3);

  // A renderer that lost its textures gets the same frame again.
  SDL_Event reset{};
  // translate gives no event for a lost renderer, but the host drops its record of the shown
  // frame, so the same c goes up again and skipped stays 3.
  reset.type = SDL_RENDER_DEVICE_RESET;
  EXPECT_FALSE(host.translate(reset, &event));
  host.present(1, c.buffer);
  EXPECT_EQ(pixelShown(0, 0), 0xFF0000u);
  EXPECT_EQ(host.stats().skipped, 3);

  // A new window starts with nothing shown.
  host.destroyWindow(1);
  createShown();
  host.present(1, c.buffer);
  EXPECT_EQ(pixelShown(0, 0), 0xFF0000u);
  EXPECT_EQ(host.stats().skipped, 3);
}

// A second open while a device is open succeeds, and closing twice is harmless. An unknown audio
// driver makes openAudio fail.
TEST_F(SdlHostTest, SilentAudioOnTheDummyDriverAndNoneWithoutADevice) {
  env.set("SDL_AUDIODRIVER", "dummy");
  EXPECT_TRUE(host.openAudio());
  EXPECT_TRUE(host.openAudio()) << "a second open keeps the device";
  host.closeAudio();
  host.closeAudio();
  env.set("SDL_AUDIODRIVER", "no-such-driver");
  EXPECT_FALSE(host.openAudio());
  host.closeAudio();
}

// The keyboard state comes back all zero over a 0x55 fill. Cursor visibility is read back through
// SDL_ShowCursor(SDL_QUERY).
TEST_F(SdlHostTest, DesktopDepthAndAQuietKeyboard) {
  createShown();
  // The offscreen desktop is X8R8G8B8: 32 bits a pixel, though SDL counts 24.
  EXPECT_EQ(host.desktopBitsPerPixel(), 32);
  uint8_t keys[256];
  std::fill(keys, keys + 256, 0x55);
  host.keyboardState(keys);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(keys[i], 0) << i;
  host.setCursorVisible(false);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  host.setCursorVisible(true);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

// The offscreen window exists, but with no display SDL cannot show a box. The host writes the
// reason to stderr and still answers IDOK.
TEST_F(SdlHostTest, WhereNobodyCouldSeeABoxItSaysWhyAndReturnsAtOnce) {
  env.set("DISPLAY", nullptr);
  env.set("WAYLAND_DISPLAY", nullptr);
  createShown();
  testing::internal::CaptureStderr();
  EXPECT_EQ(host.messageBox("text", "caption", MB_ICONERROR), IDOK);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("corvane-sdl: SDL cannot show its message box: "), std::string::npos) << said;
}

// Shutdown forgets full screen and queued events, and a new window starts windowed. Destroying a
// missing window or presenting to one does nothing.
TEST_F(SdlHostTest, AfterAShutdownTheHostStartsAfresh) {
  createShown();
  host.setExclusive(1, true);
  host.shutdown();
  EXPECT_FALSE(host.isFullScreen(1));
  HostEvent event;
  EXPECT_FALSE(host.pollEvent(&event));
  createShown();
  EXPECT_FALSE(host.isFullScreen(1));
  host.destroyWindow(1);
  host.destroyWindow(1);
  host.present(1, PatternFrame(layer::layout24(), 4, 4).buffer);  // no window: nothing happens
}

}  // namespace
