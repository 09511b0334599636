// The SDL host's quick start on X11: a window made on the X server directly
// (x11_early_window.cpp) shows the first frame, and only then does SDL start
// its video and take that window over. A person sees the picture as soon as
// the program has drawn it; the second frame waits for SDL's start instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdl_host.h"

namespace layer::sdl {

void SdlHost::presentEarly(Window &w, const PixelBuffer &frame) {
  ++stats_.frames;
  const bool painted = w.early->present(frame);
  if (painted && stats_.enabled) noteFrame(true);
  if (!adopt(w)) {
    // The X server answers but SDL cannot draw on it: nothing would show
    // the program's next frames, nor hear its keys.
    std::fprintf(stderr, "corvane-sdl: SDL cannot take over the window: %s\n",
                 whyNoDisplay_.empty() ? SDL_GetError() : whyNoDisplay_.c_str());
    std::exit(1);
  }
  // The renderer holds the frame from now on, for repaints. It is drawn
  // again even when the early window painted it: an exposure between that
  // paint and SDL's taking over (a window manager mapping or resizing the
  // window) reached nobody, and unchanged frames are not presented again.
  const bool shown = upload(w, frame) && redraw(w);
  if (shown) {
    w.shown.keep(frame);
  } else {
    w.shown.clear();
  }
  if (!painted && stats_.enabled) noteFrame(shown);
  afterFirstFrame();
}

bool SdlHost::adopt(Window &w) {
  if (!ensureVideo()) return false;
  const char *driver = SDL_GetCurrentVideoDriver();
  SDL_Window *adopted = nullptr;
  if (driver && std::strcmp(driver, "x11") == 0)
    adopted = SDL_CreateWindowFrom(reinterpret_cast<void *>(static_cast<uintptr_t>(w.early->handle())));
  if (!adopted || !w.early->handOver(adopted)) {
    // SDL chose another display or refused the window: a window of its own
    // replaces the early one.
    if (adopted) SDL_DestroyWindow(adopted);
    std::string whyNot;
    const std::string title = w.early->title();
    w.early.reset();
    if (!makeSdlWindow(w, title.c_str(), &whyNot)) {
      whyNoDisplay_ = whyNot;
      return false;
    }
    applyMode(w);
    SDL_ShowWindow(w.sdlWindow);
    return true;
  }
  w.sdlWindow = adopted;
  std::string whyNot;
  if (!makeRenderer(w, &whyNot)) {
    whyNoDisplay_ = whyNot;
    return false;
  }
  return true;
}

bool SdlHost::takeEarlyClose(HostEvent *event) {
  for (auto &[id, w] : windows_) {
    if (w.early && w.early->closeRequested()) {
      *event = HostEvent{};
      event->type = HostEvent::Close;
      event->window = id;
      return true;
    }
  }
  return false;
}

}  // namespace layer::sdl
