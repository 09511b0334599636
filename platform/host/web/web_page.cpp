/*
 * Carries the web host's page calls to the page's JavaScript host object. A frame reaches it as a
 * view of the module's heap, with no copy. An event comes back as one "code key" string plus a bit
 * set of flags. The held-keys text arrives in malloc'd memory, which keysDown frees. The
 * EM_ASYNC_JS calls suspend the program until the page's promise settles.
 */
#include "web_page.h"

#include <emscripten.h>

#include <cstdlib>

// clang-format off
EM_JS(void, corvane_put_frame, (const uint8_t *rgba, int width, int height), {
  Module.corvaneHost.putFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

EM_ASYNC_JS(void, corvane_await_frame, (), {
  await Module.corvaneHost.nextFrame();
});

// The event's type, or 0; its strings as one "code key" text in `text`.
EM_JS(int, corvane_take_event, (char *text, int size, int *flags), {
  const event = Module.corvaneHost.takeEvent();
  if (!event) return 0;
  stringToUTF8((event.code || "") + " " + (event.key || ""), text, size);
  HEAP32[flags >> 2] = (event.repeat ? 1 : 0) | (event.alt ? 2 : 0) | (event.shift ? 4 : 0) | (event.ctrl ? 8 : 0);
  return event.type;
});

EM_ASYNC_JS(void, corvane_await_event, (), {
  await Module.corvaneHost.nextEvent();
});

EM_ASYNC_JS(void, corvane_show_message, (const char *caption, const char *text), {
  await Module.corvaneHost.messageBox(UTF8ToString(caption), UTF8ToString(text));
});

EM_JS(void, corvane_set_cursor_visible, (int visible), {
  Module.corvaneHost.setCursorVisible(!!visible);
});

EM_JS(char *, corvane_keys_down, (), {
  const text = Module.corvaneHost.keysDown();
  const size = lengthBytesUTF8(text) + 1;
  const memory = _malloc(size);
  stringToUTF8(text, memory, size);
  return memory;
});
// clang-format on

namespace layer::web::page {

void putFrame(const uint8_t *rgba, int width, int height) { corvane_put_frame(rgba, width, height); }

void awaitFrame() { corvane_await_frame(); }

bool takeEvent(Event *event) {
  char text[128];
  int flags = 0;
  // stringToUTF8 cuts a longer "code key" text to the 128 bytes, still ending it with a null.
  const int type = corvane_take_event(text, sizeof text, &flags);
  if (type == 0) return false;
  const std::string both(text);
  // Only the first space splits the text, so Space's "Space  " gives code "Space" and key " ".
  const size_t space = both.find(' ');
  event->type = static_cast<EventType>(type);
  event->code = both.substr(0, space);
  event->key = space == std::string::npos ? "" : both.substr(space + 1);
  // The bits as corvane_take_event packs them: 1 repeat, 2 alt, 4 shift, 8 ctrl.
  event->repeat = flags & 1;
  event->alt = flags & 2;
  event->shift = flags & 4;
  event->ctrl = flags & 8;
  return true;
}

void awaitEvent() { corvane_await_event(); }

void showMessage(const char *caption, const char *text) { corvane_show_message(caption, text); }

void setCursorVisible(bool visible) { corvane_set_cursor_visible(visible ? 1 : 0); }

std::string keysDown() {
  // The text lives in memory from the page's _malloc, owned here and freed once copied.
  char *codes = corvane_keys_down();
  std::string text(codes);
  std::free(codes);
  return text;
}

}  // namespace layer::web::page
