// A window the host makes on the X server itself, before SDL starts its
// video: SDL's start (the X input method, its keyboard tables, D-Bus) takes
// longer than a whole picture viewer takes to show its picture. The window
// shows the first frame at once; then SDL starts and takes the window over
// (SDL_CreateWindowFrom), keeping its id, its place and its focus. Kept
// apart from the SDL host's other files because the X11 headers define
// names such as None and Bool.
#pragma once

#include <memory>
#include <string>

#include "core/pixels.h"

struct SDL_Window;

namespace layer::sdl {

class EarlyWindow {
 public:
  EarlyWindow();
  ~EarlyWindow();
  EarlyWindow(const EarlyWindow &) = delete;
  EarlyWindow &operator=(const EarlyWindow &) = delete;

  // Whether a window would be SDL's X11 one: DISPLAY is set and no other
  // video driver is asked for.
  static bool wanted();

  // Connects and makes the window, unmapped, `width` x `height` in the
  // screen's middle; false with the reason in whyNot.
  bool open(const char *title, int width, int height, std::string *whyNot);
  void show();
  // Borderless over the whole screen, or a window of `width` x `height` in
  // the screen's middle.
  void place(bool fullScreen, int width, int height);
  void setCursorVisible(bool visible);
  // Paints a frame as the host places frames (whole factor, black bars).
  // False when the screen's pixels are not 24-bit true colour.
  bool present(const PixelBuffer &frame);
  // The screen's bits per pixel (32 for 24-bit colour kept in 4 bytes).
  int desktopBitsPerPixel() const;

  // The X window, for SDL_CreateWindowFrom, and its title.
  unsigned long handle() const;
  const std::string &title() const;
  // Once SDL has made `sdlWindow` of this window on its own connection to
  // the server: SDL's connection takes the window's input, and the keys and
  // focus changes this connection took meanwhile are sent to the window
  // again, in order, for SDL to read. False when SDL is not on X11.
  bool handOver(SDL_Window *sdlWindow);
  // Whether the window manager asked the window to close. Its requests go
  // to the connection that made the window, which stays this one.
  bool closeRequested();

 private:
  void showCursor();

  struct State;
  std::unique_ptr<State> state_;
};

// Ends the process with one line on stderr and exit code 1 when the
// connection to the X server breaks, instead of Xlib's own fatal-error text.
// For every connection of the process, SDL's included; set again after SDL
// starts its video.
void endOnDisplayLoss();

}  // namespace layer::sdl
