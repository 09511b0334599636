// The SDL2 host's events: SDL's keyboard and window events as host events,
// the waits for them, and the keyboard's state by DirectInput code.
#include <cstring>

#include "sdl_host.h"
#include "sdl_keys.h"

namespace layer::sdl {

bool SdlHost::translate(const SDL_Event &sdlEvent, HostEvent *event) {
  *event = HostEvent{};
  switch (sdlEvent.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keysym &key = sdlEvent.key.keysym;
      const bool down = sdlEvent.type == SDL_KEYDOWN;
      const bool alt = (key.mod & KMOD_ALT) != 0;
      const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
      if (down && alt && enter) {
        // Alt+Enter belongs to the host: full-screen or windowed.
        if (!sdlEvent.key.repeat) {
          Window *w = find(windowIdOf(sdlEvent.key.windowID));
          if (w && w->exclusive) {
            w->userWindowed = !w->userWindowed;
            applyMode(*w);
          }
        }
        swallowedKeyUp_ = key.scancode;
        return false;
      }
      if (!down && swallowedKeyUp_ != SDL_SCANCODE_UNKNOWN && key.scancode == swallowedKeyUp_) {
        swallowedKeyUp_ = SDL_SCANCODE_UNKNOWN;
        return false;
      }
      KeyCodes codes;
      if (!translateKey(key.scancode, key.sym, &codes)) return false;
      event->type = down ? HostEvent::KeyDown : HostEvent::KeyUp;
      event->window = windowIdOf(sdlEvent.key.windowID);
      event->virtualKey = codes.virtualKey;
      event->scanCode = codes.scanCode;
      event->repeat = sdlEvent.key.repeat != 0;
      event->alt = alt;
      event->character = down ? keyCharacter(key.scancode, key.sym, key.mod) : 0;
      return true;
    }
    case SDL_WINDOWEVENT:
      event->window = windowIdOf(sdlEvent.window.windowID);
      switch (sdlEvent.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          event->type = HostEvent::FocusGained;
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          event->type = HostEvent::FocusLost;
          return true;
        case SDL_WINDOWEVENT_CLOSE:
          event->type = HostEvent::Close;
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // The window lost its picture: unchanged frames are not presented
          // and an inactive program presents nothing, so show the last one again.
          if (Window *w = find(event->window)) redraw(*w);
          return false;
        default:
          return false;
      }
    case SDL_QUIT:
      event->type = HostEvent::Close;
      event->window = windows_.empty() ? 0 : windows_.begin()->first;
      return true;
    case SDL_RENDER_DEVICE_RESET:
      // The renderers lost their textures: the next frame is uploaded anew,
      // changed or not.
      for (auto &[id, w] : windows_) {
        if (w.texture) SDL_DestroyTexture(w.texture);
        w.texture = nullptr;
        w.hasFrame = false;
        w.shown.clear();
      }
      return false;
    default:
      return false;
  }
}

bool SdlHost::pollEvent(HostEvent *event) {
  if (!pending_.empty()) {
    *event = pending_.front();
    pending_.pop_front();
  } else if (takeEarlyClose(event)) {
    return true;
  } else {
    if (video_ != Video::Ready) return false;
    SDL_Event sdlEvent;
    bool found = false;
    while (!found && SDL_PollEvent(&sdlEvent)) found = translate(sdlEvent, event);
    if (!found) return false;
  }
  // Repeats count too: each step of a held key must show in the next frame.
  if (stats_.enabled && event->type == HostEvent::KeyDown && stats_.pendingKeyFrame < 0) {
    stats_.pendingKeyFrame = stats_.frames;
  }
  return true;
}

void SdlHost::waitEvent() {
  if (!pending_.empty() || video_ != Video::Ready) return;
  SDL_Event sdlEvent;
  HostEvent event;
  // SDL_WaitEvent blocks on the display connection; events that mean
  // nothing to the layer (mouse motion, exposure) do not end the wait. A
  // window made before SDL started hears the window manager's close on a
  // connection of its own, which SDL does not wait on: that is looked at
  // four times a second.
  const bool early = hasEarlyWindow();
  for (;;) {
    if (early && takeEarlyClose(&event)) {
      pending_.push_back(event);
      return;
    }
    const bool got = early ? SDL_WaitEventTimeout(&sdlEvent, 250) != 0 : SDL_WaitEvent(&sdlEvent) != 0;
    if (!got) {
      if (early) continue;
      return;
    }
    if (translate(sdlEvent, &event)) {
      pending_.push_back(event);
      return;
    }
  }
}

void SdlHost::keyboardState(uint8_t state[256]) {
  std::memset(state, 0, 256);
  if (video_ != Video::Ready) return;
  SDL_PumpEvents();
  int count = 0;
  const Uint8 *keys = SDL_GetKeyboardState(&count);
  for (int i = 0; i < count; ++i) {
    if (!keys[i]) continue;
    const unsigned code = directInputCode(static_cast<SDL_Scancode>(i));
    if (code > 0 && code < 256) state[code] = 0x80;
  }
}

}  // namespace layer::sdl
