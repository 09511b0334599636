// The web host: the program's windows are the page's one canvas, frames are
// put on it and paced by the browser's animation frames, keys and focus
// changes come from the page, message boxes are the page's dialog. Sound
// opens and plays nothing, as on a machine without speakers.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "core/shown_frame.h"
#include "host/host.h"
#include "web_frame.h"
#include "web_keys.h"
#include "web_page.h"

namespace layer::web {
namespace {

class WebHost final : public Host {
 public:
  bool createWindow(int window, const char *, int, int, std::string *) override {
    windows_.insert(window);
    return true;
  }
  void showWindow(int) override {}
  void destroyWindow(int window) override { windows_.erase(window); }
  // The page always shows the display as large as it fits, whole pixels where it can.
  void setExclusive(int, bool) override {}

  void present(int, const PixelBuffer &frame) override {
    if (frame.bits && frame.width > 0 && frame.height > 0 && shown_.differs(frame)) {
      rgba_.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4);
      toRgba(frame, rgba_.data());
      page::putFrame(rgba_.data(), frame.width, frame.height);
      shown_.keep(frame);
    }
    page::awaitFrame();
  }

  bool pollEvent(HostEvent *event) override {
    page::Event pageEvent;
    while (page::takeEvent(&pageEvent)) {
      if (translate(pageEvent, event)) return true;
    }
    return false;
  }

  void waitEvent() override { page::awaitEvent(); }

  int messageBox(const char *text, const char *caption, unsigned) override {
    // A box without a caption is titled "Error", as on Windows.
    page::showMessage(caption ? caption : "Error", text ? text : "");
    return IDOK;
  }

  void setCursorVisible(bool visible) override { page::setCursorVisible(visible); }
  int desktopBitsPerPixel() override { return 32; }
  bool openAudio() override { return true; }
  void closeAudio() override {}

  void keyboardState(uint8_t state[256]) override {
    for (int i = 0; i < 256; ++i) state[i] = 0;
    const std::string codes = page::keysDown();
    for (size_t start = 0; start < codes.size();) {
      size_t end = codes.find(' ', start);
      if (end == std::string::npos) end = codes.size();
      const unsigned index = directInputCode(codes.substr(start, end - start));
      if (index > 0 && index < 256) state[index] = 0x80;
      start = end + 1;
    }
  }

 private:
  int anyWindow() const { return windows_.empty() ? 0 : *windows_.begin(); }

  bool translate(const page::Event &from, HostEvent *to) {
    *to = HostEvent{};
    to->window = anyWindow();
    switch (from.type) {
      case page::EventType::KeyDown:
      case page::EventType::KeyUp: {
        const PageKey key{from.code, from.key, from.shift, from.ctrl};
        KeyCodes codes;
        if (!translateKey(key, &codes)) return false;
        const bool down = from.type == page::EventType::KeyDown;
        to->type = down ? HostEvent::KeyDown : HostEvent::KeyUp;
        to->virtualKey = codes.virtualKey;
        to->scanCode = codes.scanCode;
        to->repeat = from.repeat;
        to->alt = from.alt;
        to->character = down ? keyCharacter(key) : 0;
        return true;
      }
      case page::EventType::FocusGained:
        to->type = HostEvent::FocusGained;
        return true;
      case page::EventType::FocusLost:
        to->type = HostEvent::FocusLost;
        return true;
      case page::EventType::Close:
        to->type = HostEvent::Close;
        return true;
      default:
        return false;
    }
  }

  std::set<int> windows_;
  ShownFrame shown_;
  std::vector<uint8_t> rgba_;
};

}  // namespace
}  // namespace layer::web

layer::Host &layer::host() {
  static layer::web::WebHost *h = new layer::web::WebHost;  // lives through static destruction
  return *h;
}
