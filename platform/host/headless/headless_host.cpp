// The headless host: windows that exist only in memory, presented frames
// kept for inspection, events injected by tests.
#include "headless_host.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "core/key_table.h"
#include "core/reset.h"
#include "core/wake.h"

namespace layer::headless {
namespace {

struct HeadlessWindow {
  std::string title;
  int width = 0, height = 0;
  bool shown = false;
};

// All host state lives in one object, and resetHost restores each field to the default given here.
// keep is how many presented frames are retained, and presented counts every present call.
struct HeadlessState {
  std::map<int, HeadlessWindow> windows;
  std::deque<HostEvent> events;
  std::vector<Frame> frames;
  size_t presented = 0;
  size_t keep = 4;
  std::function<void(size_t)> presentHook;
  std::function<void()> idleHook;
  std::function<void()> pollHook;
  int desktopDepth = 32;
  bool displayAvailable = true;
  bool audioAvailable = true;
  bool audioOpen = false;
  bool cursorVisible = true;
  bool exclusive = false;
  uint8_t keys[256] = {};
};

HeadlessState &state() {
  static HeadlessState *s = new HeadlessState;  // never destroyed: used during static destruction
  return *s;
}

// The key a virtual-key code stands for; the left and right Shift codes name
// one of the two Shift keys.
const KeyCodes *keyOf(unsigned vk) {
  if (vk == VK_LSHIFT) return keyByVirtualKey(VK_SHIFT);
  if (vk == VK_RSHIFT) return keyByScanCode(0x36);
  return keyByVirtualKey(vk);
}

// Key events carry the DirectInput code as their scan code, which also
// indexes the keyboard's state; the character is the one typed without Shift.
HostEvent keyEvent(HostEvent::Type type, unsigned vk, bool repeat, bool alt) {
  const KeyCodes *key = keyOf(vk);
  HostEvent e;
  e.type = type;
  e.virtualKey = vk;
  // An unknown virtual key gets scan code 0 and no character, so pollEvent still records its state
  // in keys[0].
  e.scanCode = key ? key->directInputCode : 0;
  e.repeat = repeat;
  e.alt = alt;
  e.character = type == HostEvent::KeyDown && key ? key->plain : 0;
  return e;
}

class HeadlessHost final : public Host {
 public:
  bool createWindow(int window, const char *title, int width, int height, std::string *whyNot) override {
    HeadlessState &s = state();
    if (!s.displayAvailable) {
      if (whyNot) *whyNot = "no display (headless host set to have none)";
      return false;
    }
    // Reusing an id replaces that window and hides it again, and a null title is stored as empty.
    s.windows[window] = HeadlessWindow{title ? title : "", width, height, false};
    return true;
  }

  void showWindow(int window) override {
    auto it = state().windows.find(window);
    if (it != state().windows.end()) it->second.shown = true;
  }

  void destroyWindow(int window) override { state().windows.erase(window); }

  void setExclusive(int, bool exclusive) override { state().exclusive = exclusive; }

  void present(int window, const PixelBuffer &frame) override {
    HeadlessState &s = state();
    // Reuse the storage of the frame that drops out, so that a long run
    // copies each frame but allocates nothing.
    Frame f;
    // When the list is full, the oldest frame is taken out and its buffers are reused for the new
    // one. For example, with keep 4 and 4 frames, 3 remain and the push brings the count back to
    // 4.
    if (s.keep > 0 && s.frames.size() >= s.keep) {
      f = std::move(s.frames.front());
      s.frames.erase(s.frames.begin());
      while (s.frames.size() >= s.keep) s.frames.erase(s.frames.begin());
    }
    f.window = window;
    f.image.width = frame.width;
    f.image.height = frame.height;
    f.image.pitch = frame.pitch;
    f.image.bitsPerPixel = frame.layout.bitsPerPixel;
    // The green mask is kept only for 16-bit frames, and every other depth records 0.
    f.image.greenMask = frame.layout.bitsPerPixel == 16 ? frame.layout.greenMask : 0;
    // The copy takes height × pitch bytes, so any padding at row ends comes along. For example,
    // 480 rows with a pitch of 1280 copy 614400 bytes.
    if (frame.bits && frame.height > 0 && frame.pitch > 0)
      f.image.bytes.assign(frame.bits, frame.bits + static_cast<size_t>(frame.height) * frame.pitch);
    else
      f.image.bytes.clear();
    // With keep set to 0, no frame is retained, but the present is still counted.
    if (s.keep == 0)
      s.frames.clear();
    else
      s.frames.push_back(std::move(f));
    ++s.presented;
    // The hook receives the count after this present, which is 1 on the first present.
    if (s.presentHook) {
      auto hook = s.presentHook;  // the hook may replace itself
      hook(s.presented);
    }
  }

  bool pollEvent(HostEvent *event) override {
    HeadlessState &s = state();
    // The poll hook runs only when the queue is empty, which lets a test supply events exactly
    // when the program asks for them.
    if (s.events.empty() && s.pollHook) {
      auto hook = s.pollHook;  // the hook may replace itself
      hook();
    }
    if (s.events.empty()) return false;
    HostEvent e = s.events.front();
    s.events.pop_front();
    // Key state changes as events are taken rather than when they are pushed, so it matches what
    // the program has seen. Scan codes of 256 and above are not tracked.
    if ((e.type == HostEvent::KeyDown || e.type == HostEvent::KeyUp) && e.scanCode < 256)
      s.keys[e.scanCode] = e.type == HostEvent::KeyDown ? 0x80 : 0;
    if (event) *event = e;
    return true;
  }

  void waitEvent() override {
    HeadlessState &s = state();
    if (!s.events.empty()) return;
    // The wake count is read before the hook runs, so a wake raised by the hook ends the wait just
    // as a queued event does.
    const uint64_t wakes = wakeCount();
    if (s.idleHook) {
      auto hook = s.idleHook;
      hook();
    }
    // The hook may also have posted a message straight to the queue.
    if (!s.events.empty() || wakeCount() != wakes) return;
    // With no event and no wake after the idle hook, nothing can ever end the wait. The process
    // therefore exits with status 124 instead of hanging, and _Exit skips atexit handlers and
    // static destructors.
    std::fputs("headless host: the program waits for an event that will never come\n", stderr);
    std::fflush(stderr);
    std::_Exit(124);
  }

  // Every message box is answered as though OK had been pressed.
  int messageBox(const char *, const char *, unsigned) override { return IDOK; }

  void setCursorVisible(bool visible) override { state().cursorVisible = visible; }

  int desktopBitsPerPixel() override { return state().desktopDepth; }

  bool openAudio() override {
    HeadlessState &s = state();
    // Audio opens only when setAudioAvailable allows it, and the result is kept for isAudioOpen.
    s.audioOpen = s.audioAvailable;
    return s.audioOpen;
  }

  void closeAudio() override { state().audioOpen = false; }

  void keyboardState(uint8_t out[256]) override { std::memcpy(out, state().keys, 256); }
};

}  // namespace

void pushEvent(const HostEvent &event) { state().events.push_back(event); }

void keyDown(unsigned virtualKey, bool repeat, bool alt) {
  pushEvent(keyEvent(HostEvent::KeyDown, virtualKey, repeat, alt));
}

void keyUp(unsigned virtualKey, bool alt) { pushEvent(keyEvent(HostEvent::KeyUp, virtualKey, false, alt)); }

// A press queues a non-repeat key-down followed immediately by its key-up.
void pressKey(unsigned virtualKey, bool alt) {
  keyDown(virtualKey, false, alt);
  keyUp(virtualKey, alt);
}

void focus(bool gained) {
  HostEvent e;
  e.type = gained ? HostEvent::FocusGained : HostEvent::FocusLost;
  pushEvent(e);
}

void closeWindow() {
  HostEvent e;
  e.type = HostEvent::Close;
  pushEvent(e);
}

const std::vector<Frame> &frames() { return state().frames; }
size_t presentedCount() { return state().presented; }

// Lowering the limit drops the oldest frames at once, for example keep 2 with 4 frames erases the
// first 2. Raising it keeps the frames already held.
void keepFrames(size_t keep) {
  HeadlessState &s = state();
  s.keep = keep;
  if (s.frames.size() > keep) s.frames.erase(s.frames.begin(), s.frames.begin() + (s.frames.size() - keep));
}

void setPresentHook(std::function<void(size_t presented)> hook) { state().presentHook = std::move(hook); }
void setIdleHook(std::function<void()> hook) { state().idleHook = std::move(hook); }
void setPollHook(std::function<void()> hook) { state().pollHook = std::move(hook); }

void setDesktopDepth(int bitsPerPixel) { state().desktopDepth = bitsPerPixel; }
void setDisplayAvailable(bool available) { state().displayAvailable = available; }
void setAudioAvailable(bool available) { state().audioAvailable = available; }
bool cursorVisible() { return state().cursorVisible; }
bool isExclusive() { return state().exclusive; }

bool isAudioOpen() { return state().audioOpen; }
size_t windowCount() { return state().windows.size(); }
bool isWindowShown(int window) {
  auto it = state().windows.find(window);
  return it != state().windows.end() && it->second.shown;
}

// Restores every field to HeadlessState's defaults, including clearing the hooks and releasing all
// keys.
void resetHost() {
  HeadlessState &s = state();
  s.windows.clear();
  s.events.clear();
  s.frames.clear();
  s.presented = 0;
  s.keep = 4;
  s.presentHook = nullptr;
  s.idleHook = nullptr;
  s.pollHook = nullptr;
  s.desktopDepth = 32;
  s.displayAvailable = true;
  s.audioAvailable = true;
  s.audioOpen = false;
  s.cursorVisible = true;
  s.exclusive = false;
  std::memset(s.keys, 0, sizeof s.keys);
}

namespace {
// The registration runs during static initialization, and the comma operator turns the call into a
// bool so it can serve as a namespace-scope initializer.
[[maybe_unused]] const bool registered = (layer::registerReset(resetHost), true);
}  // namespace

}  // namespace layer::headless

layer::Host &layer::host() {
  static layer::headless::HeadlessHost *h = new layer::headless::HeadlessHost;  // lives through static destruction
  return *h;
}
