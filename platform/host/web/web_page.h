// What the web host asks of the page it runs in (page/page.js gives each
// run of the program a host object, Module.corvaneHost). The calls that
// wait give the browser its turn: the program's stack is put aside
// (ASYNCIFY) until the page's promise settles, so the system's code keeps
// its blocking loop and the page stays responsive.
#pragma once

#include <cstdint>
#include <string>

namespace layer::web::page {

enum class EventType { None = 0, KeyDown = 1, KeyUp = 2, FocusGained = 3, FocusLost = 4, Close = 5 };

struct Event {
  EventType type = EventType::None;
  std::string code, key;  // KeyboardEvent.code and .key
  bool repeat = false, alt = false, shift = false, ctrl = false;
};

// The canvas shows these pixels: width * height RGBA bytes.
void putFrame(const uint8_t *rgba, int width, int height);
// Waits for the browser's next animation frame: never, while the tab is hidden.
void awaitFrame();
// Takes the page's next event without waiting; false when there is none.
bool takeEvent(Event *event);
// Waits until the page has an event.
void awaitEvent();
// Shows a dialog with the caption, the text and OK; waits until it is dismissed.
void showMessage(const char *caption, const char *text);
void setCursorVisible(bool visible);
// The codes of the keys held down, separated by spaces.
std::string keysDown();

}  // namespace layer::web::page
