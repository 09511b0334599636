// The SDL2 host's life: SDL's video started on demand (or the reason there
// is no display), message boxes, the cursor, the desktop's depth, and the
// shutdown that leaves the host as new. Windows and frames, events, audio
// and the statistics each have a file of their own.
#include "sdl_host.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gdi/text_pen.h"
#include "sdl_message_window.h"

namespace layer::sdl {
namespace {

bool environmentIs(const char *name, const char *value) {
  const char *set = std::getenv(name);
  return set && std::strcmp(set, value) == 0;
}

bool isInvisibleDriver(const char *driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

SdlHost::SdlHost() { stats_.enabled = environmentIs("CORVANE_SDL_STATS", "1"); }

SdlHost::~SdlHost() { shutdown(); }

bool SdlHost::ensureVideo() {
  if (video_ == Video::Ready) return true;
  if (video_ == Video::Unavailable) return false;
  video_ = Video::Unavailable;
  const char *driver = std::getenv("SDL_VIDEODRIVER");
  const bool driverChosen = driver && *driver;
  if (!driverChosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    // SDL would quietly fall back to drawing nowhere.
    whyNoDisplay_ = "no display: DISPLAY is not set";
    return false;
  }
  // fontconfig loads while SDL starts its video, which spends most of its
  // time waiting on the X server: the first frame's text needs it, and for
  // a window SDL takes over, the check of the kept font matches after the
  // first frame does.
  gdi::prepareFonts();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");  // a closed window is reported once, as Close
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The software renderer draws into the window's own surface; SDL would
  // otherwise show that surface through an OpenGL texture, loading GL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    whyNoDisplay_ = std::string("no display: ") + SDL_GetError();
    return false;
  }
  const char *driverInUse = SDL_GetCurrentVideoDriver();
  if (isInvisibleDriver(driverInUse) && !environmentIs("CORVANE_ALLOW_OFFSCREEN", "1")) {
    whyNoDisplay_ = std::string("no display: SDL found only its ") + driverInUse + " video driver";
    if (!driverChosen && std::getenv("DISPLAY")) {
      whyNoDisplay_ = std::string("no display: cannot open the X display ") + std::getenv("DISPLAY");
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (SDL_GetNumVideoDisplays() < 1) {
    whyNoDisplay_ = "no display: SDL reports no screen";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // A lost X server ends the program with a line of its own (x11_early_window.cpp).
  if (const char *current = SDL_GetCurrentVideoDriver(); current && std::strcmp(current, "x11") == 0)
    endOnDisplayLoss();
  SDL_StopTextInput();  // characters come from the key tables, not from an input method
  SDL_ShowCursor(cursorVisible_ ? SDL_ENABLE : SDL_DISABLE);
  SDL_DisplayMode mode;
  pacer_.setRefreshRate(SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0);
  whyNoDisplay_.clear();
  video_ = Video::Ready;
  return true;
}

bool SdlHost::hasEarlyWindow() const {
  for (const auto &[id, w] : windows_)
    if (w.early) return true;
  return false;
}

void SdlHost::afterFirstFrame() {
  if (firstFrameShown_) return;
  firstFrameShown_ = true;
  gdi::confirmFontMatches();
}

SdlHost::Window *SdlHost::find(int window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

const SdlHost::Window *SdlHost::find(int window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

int SdlHost::windowIdOf(Uint32 sdlWindowId) const {
  for (const auto &[id, w] : windows_) {
    if (SDL_GetWindowID(w.sdlWindow) == sdlWindowId) return id;
  }
  return windows_.empty() ? 0 : windows_.begin()->first;
}

int SdlHost::messageBox(const char *text, const char *caption, unsigned type) {
  if (finished_ || !ensureVideo()) return IDOK;
  Uint32 flags = 0;
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
      flags = SDL_MESSAGEBOX_ERROR;
      break;
    case MB_ICONEXCLAMATION:
      flags = SDL_MESSAGEBOX_WARNING;
      break;
    case MB_ICONINFORMATION:
    case MB_ICONQUESTION:
      flags = SDL_MESSAGEBOX_INFORMATION;
      break;
    default:
      break;
  }
  // A box without a caption is titled "Error", as on Windows.
  const char *title = caption ? caption : "Error";
  if (SDL_ShowSimpleMessageBox(flags, title, text ? text : "", nullptr) == 0) return IDOK;
  // SDL has no box here: say why, and show one of the host's own where
  // anyone could see it.
  std::fprintf(stderr, "corvane-sdl: SDL cannot show its message box: %s\n", SDL_GetError());
  if (isInvisibleDriver(SDL_GetCurrentVideoDriver())) return IDOK;
  std::string whyNot;
  if (!showMessageWindow(title, text, &whyNot))
    std::fprintf(stderr, "corvane-sdl: nor can the host show its own: %s\n", whyNot.c_str());
  return IDOK;
}

void SdlHost::setCursorVisible(bool visible) {
  cursorVisible_ = visible;
  if (video_ == Video::Ready) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  for (auto &[id, w] : windows_)
    if (w.early && !w.sdlWindow) w.early->setCursorVisible(visible);
}

int SdlHost::desktopBitsPerPixel() {
  if (finished_) return 32;
  if (video_ != Video::Ready) {
    // Asked of the X server directly while SDL has not started.
    for (const auto &[id, w] : windows_)
      if (w.early) return w.early->desktopBitsPerPixel();
  }
  if (!ensureVideo()) return 32;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 32;
  if (SDL_BYTESPERPIXEL(mode.format) == 4) return 32;  // X8R8G8B8 counts 24 bits but takes 32
  const int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
  return bits > 0 ? bits : 32;
}

void SdlHost::shutdown() {
  if (stats_.enabled && stats_.frames > 0) printStats();
  while (!windows_.empty()) destroyWindow(windows_.begin()->first);
  closeAudio();
  if (video_ == Video::Ready) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_ = Video::Unknown;
  whyNoDisplay_.clear();
  pending_.clear();
  swallowedKeyUp_ = SDL_SCANCODE_UNKNOWN;
  cursorVisible_ = true;
  firstFrameShown_ = false;
  conversion_.clear();
  pacer_ = FramePacer();
  const bool statsEnabled = stats_.enabled;
  stats_ = Stats{};
  stats_.enabled = statsEnabled;
}

void SdlHost::finish() {
  shutdown();
  SDL_Quit();
  finished_ = true;
}

}  // namespace layer::sdl
