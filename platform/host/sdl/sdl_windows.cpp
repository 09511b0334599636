// The SDL2 host's windows and frames. Exclusive full-screen never changes
// the monitor's mode: the window becomes borderless at the desktop's size
// and the frame is scaled into it by a whole factor where one fits,
// nearest-neighbour, with black bars. Alt+Enter switches to a window of the
// frame's size and back. A frame already on the screen is not uploaded again.
#include <algorithm>

#include "sdl_host.h"
#include "sdl_process_clock.h"
#include "sdl_renderer_choice.h"

namespace layer::sdl {
namespace {

void sleepFor(double seconds) {
  const Uint32 milliseconds = static_cast<Uint32>(seconds * 1000.0 + 0.5);
  if (milliseconds > 0) SDL_Delay(milliseconds);
}

}  // namespace

bool SdlHost::createWindow(int window, const char *title, int width, int height, std::string *whyNot) {
  if (finished_) {
    if (whyNot) *whyNot = "the display has been closed";
    return false;
  }
  destroyWindow(window);
  Window w;
  w.width = std::max(width, 1);
  w.height = std::max(height, 1);
  if (video_ != Video::Ready && EarlyWindow::wanted()) {
    // SDL starts after the first frame is on the screen (sdl_early_start.cpp).
    w.early = std::make_unique<EarlyWindow>();
    if (!w.early->open(title, w.width, w.height, whyNot)) return false;
    if (!cursorVisible_) w.early->setCursorVisible(false);
    windows_[window] = std::move(w);
    return true;
  }
  if (!makeSdlWindow(w, title, whyNot)) return false;
  windows_[window] = std::move(w);
  return true;
}

bool SdlHost::makeSdlWindow(Window &w, const char *title, std::string *whyNot) {
  if (!ensureVideo()) {
    if (whyNot) *whyNot = whyNoDisplay_;
    return false;
  }
  w.sdlWindow = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w.width, w.height,
                                 SDL_WINDOW_HIDDEN);
  if (!w.sdlWindow) {
    if (whyNot) *whyNot = std::string("no window: ") + SDL_GetError();
    return false;
  }
  if (makeRenderer(w, whyNot)) return true;
  SDL_DestroyWindow(w.sdlWindow);
  w.sdlWindow = nullptr;
  return false;
}

bool SdlHost::makeRenderer(Window &w, std::string *whyNot) {
  // Vsync where the renderer has it; present() paces the rest itself.
  const int driver = cheapestRenderDriver(w.sdlWindow);
  const Uint32 tries[] = {SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC, SDL_RENDERER_PRESENTVSYNC, 0};
  for (Uint32 flags : tries) {
    if ((w.renderer = SDL_CreateRenderer(w.sdlWindow, driver, flags)) != nullptr) break;
  }
  if (!w.renderer) {
    if (whyNot) *whyNot = std::string("no renderer: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  w.rendererVsync = SDL_GetRendererInfo(w.renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
  stats_.renderer = info.name ? info.name : "";
  return true;
}

void SdlHost::showWindow(int window) {
  Window *w = find(window);
  if (!w) return;
  if (!w->sdlWindow) {
    w->early->show();
    return;
  }
  SDL_ShowWindow(w->sdlWindow);
  redraw(*w);
}

void SdlHost::destroyWindow(int window) {
  Window *w = find(window);
  if (!w) return;
  if (w->texture) SDL_DestroyTexture(w->texture);
  if (w->renderer) SDL_DestroyRenderer(w->renderer);
  if (w->sdlWindow) SDL_DestroyWindow(w->sdlWindow);  // an early window's X window goes with `early`
  windows_.erase(window);
}

void SdlHost::setExclusive(int window, bool exclusive) {
  Window *w = find(window);
  if (!w) return;
  w->exclusive = exclusive;
  if (!exclusive) w->userWindowed = false;
  applyMode(*w);
}

bool SdlHost::isFullScreen(int window) const {
  const Window *w = find(window);
  return w && w->exclusive && !w->userWindowed;
}

Placement SdlHost::placement(int window) const {
  const Window *w = find(window);
  if (!w || !w->texture) return {};
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(w->renderer, &outputWidth, &outputHeight);
  return placeFrame(outputWidth, outputHeight, w->textureWidth, w->textureHeight);
}

void SdlHost::applyMode(Window &w) {
  if (!w.sdlWindow) {
    w.early->place(w.exclusive && !w.userWindowed, w.width, w.height);
    return;
  }
  int display = SDL_GetWindowDisplayIndex(w.sdlWindow);
  if (display < 0) display = 0;
  if (w.exclusive && !w.userWindowed) {
    // Without a window manager SDL's full-screen flags leave the X window
    // as it is; a borderless window at the desktop's size covers the screen
    // with or without one.
    SDL_Rect bounds{0, 0, w.width, w.height};
    SDL_GetDisplayBounds(display, &bounds);
    SDL_DisplayMode desktop;
    int width = bounds.w, height = bounds.h;
    if (SDL_GetDesktopDisplayMode(display, &desktop) == 0) {
      width = desktop.w;
      height = desktop.h;
    }
    SDL_SetWindowBordered(w.sdlWindow, SDL_FALSE);
    SDL_SetWindowSize(w.sdlWindow, width, height);
    SDL_SetWindowPosition(w.sdlWindow, bounds.x, bounds.y);
    SDL_RaiseWindow(w.sdlWindow);
  } else {
    SDL_SetWindowBordered(w.sdlWindow, SDL_TRUE);
    SDL_SetWindowSize(w.sdlWindow, w.width, w.height);
    SDL_SetWindowPosition(w.sdlWindow, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  }
  redraw(w);
}

bool SdlHost::redraw(Window &w) {
  if (!w.renderer) return false;
  const bool composed = compose(w);
  SDL_RenderPresent(w.renderer);
  return composed;
}

bool SdlHost::compose(Window &w) {
  bool drawn = SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255) == 0 && SDL_RenderClear(w.renderer) == 0;
  if (w.hasFrame && w.texture) {
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(w.renderer, &outputWidth, &outputHeight);
    const Placement p = placeFrame(outputWidth, outputHeight, w.textureWidth, w.textureHeight);
    const SDL_Rect target{p.x, p.y, p.width, p.height};
    drawn = SDL_RenderCopy(w.renderer, w.texture, nullptr, &target) == 0 && drawn;
  }
  return drawn;
}

bool SdlHost::readOutput(int window, std::vector<uint32_t> *pixels, int *width, int *height) {
  Window *w = find(window);
  if (!w || !w->renderer) return false;
  compose(*w);
  SDL_GetRendererOutputSize(w->renderer, width, height);
  pixels->assign(static_cast<size_t>(*width) * static_cast<size_t>(*height), 0);
  const bool read =
      SDL_RenderReadPixels(w->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->data(), *width * 4) == 0;
  SDL_RenderPresent(w->renderer);
  return read;
}

void SdlHost::present(int window, const PixelBuffer &frame) {
  Window *w = find(window);
  if (!w || !frame.bits || frame.width <= 0 || frame.height <= 0) return;
  if (!w->sdlWindow) {
    presentEarly(*w, frame);
    return;
  }
  ++stats_.frames;
  if (w->hasFrame && !w->shown.differs(frame)) {
    // Already on the screen, and an exposed or resized window is repainted
    // when its event comes: no upload and no present, but the frame still
    // takes its refresh.
    ++stats_.skipped;
    if (stats_.enabled) noteFrame(false);
    sleepFor(pacer_.afterSkip(secondsNow()));
    return;
  }
  // A frame counts as shown only once SDL took it and drew it; otherwise it
  // is uploaded again at the next flip, changed or not.
  const double start = secondsNow();
  const bool shown = upload(*w, frame) && redraw(*w);
  const double took = secondsNow() - start;
  if (shown) {
    w->shown.keep(frame);
  } else {
    w->shown.clear();
  }
  if (stats_.enabled) noteFrame(shown);
  if (shown) afterFirstFrame();
  sleepFor(pacer_.afterPresent(secondsNow(), took, w->rendererVsync));
}

bool SdlHost::upload(Window &w, const PixelBuffer &frame) {
  Uint32 format = directTextureFormat(frame.layout);
  const bool direct = format != SDL_PIXELFORMAT_UNKNOWN;
  if (!direct) format = SDL_PIXELFORMAT_RGB24;
  if (!w.texture || w.textureWidth != frame.width || w.textureHeight != frame.height || w.textureFormat != format) {
    if (w.texture) SDL_DestroyTexture(w.texture);
    w.hasFrame = false;
    w.texture = SDL_CreateTexture(w.renderer, format, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
    if (!w.texture) return false;
    SDL_SetTextureScaleMode(w.texture, SDL_ScaleModeNearest);
    w.textureWidth = frame.width;
    w.textureHeight = frame.height;
    w.textureFormat = format;
  }
  int updated = 0;
  if (direct) {
    updated = SDL_UpdateTexture(w.texture, nullptr, frame.bits, frame.pitch);
  } else {
    const int pitch = frame.width * 3;
    conversion_.resize(static_cast<size_t>(pitch) * static_cast<size_t>(frame.height));
    convertToRgb24(frame, conversion_.data(), pitch);
    updated = SDL_UpdateTexture(w.texture, nullptr, conversion_.data(), pitch);
  }
  // After a refused update the texture may hold part of the frame, or none.
  w.hasFrame = updated == 0;
  return w.hasFrame;
}

}  // namespace layer::sdl
