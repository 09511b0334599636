#include "x11_early_window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sdl_frame.h"

namespace layer::sdl {
namespace {

// What SDL selects on the windows it makes itself (SDL 2.26, x11window.c).
constexpr long kSdlInputMask = FocusChangeMask | EnterWindowMask | LeaveWindowMask | ExposureMask | ButtonPressMask |
                               ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask |
                               PropertyChangeMask | StructureNotifyMask | KeymapStateMask;
// What this connection listens to until SDL takes over.
constexpr long kEarlyInputMask = KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;

// The rows sent in one piece when the first frame is painted.
constexpr int kBandPixels = 64 * 1024;

// _MOTIF_WM_HINTS: only the decorations field is set.
struct MotifHints {
  unsigned long flags, functions, decorations;
  long inputMode;
  unsigned long status;
};

int displayLost(Display *display) {
  std::fprintf(stderr, "corvane: lost the connection to the X display %s; ending\n",
               display ? DisplayString(display) : "");
  std::fflush(stderr);
  _exit(1);  // atexit handlers would talk to the server again
}

int shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Red, green and blue bytes as the screen's 32-bit pixels.
struct ScreenPixels {
  int redShift, greenShift, blueShift;
  void convert(const uint8_t *rgb, uint32_t *out, int count) const {
    if (redShift == 16 && greenShift == 8 && blueShift == 0) {  // nearly every screen: a loop the compiler widens
      for (int x = 0; x < count; ++x, rgb += 3)
        out[x] = (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | uint32_t(rgb[2]);
      return;
    }
    for (int x = 0; x < count; ++x, rgb += 3)
      out[x] = (uint32_t(rgb[0]) << redShift) | (uint32_t(rgb[1]) << greenShift) | (uint32_t(rgb[2]) << blueShift);
  }
};

int matchesMap(Display *, XEvent *event, XPointer window) {
  return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window *>(window);
}

}  // namespace

struct EarlyWindow::State {
  Display *display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  Atom protocols = 0, deleteWindow = 0, motifHints = 0;
  int screenWidth = 0, screenHeight = 0;
  int width = 0, height = 0;  // the window's size as placed
  Cursor blank = 0;
  bool cursorHidden = false, painted = false;
  std::string title;
  bool closeRequested = false;
  // Keys and focus changes read before the hand-over, for SDL to get then.
  std::vector<XEvent> taken;
  std::vector<uint8_t> rgb;    // the frame as RGB24, when it is in another layout
  std::vector<uint32_t> line;  // one row as the screen's pixels, before scaling
  std::vector<uint32_t> band;  // rows of the placed frame on their way to the screen

  // Takes the events waiting on the connection: notes a close request, and
  // keeps keys and focus changes in `taken`.
  void readEvents() {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ClientMessage && event.xclient.message_type == protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
        closeRequested = true;
      const bool isInput =
          event.type == KeyPress || event.type == KeyRelease || event.type == FocusIn || event.type == FocusOut;
      if (isInput) taken.push_back(event);
    }
  }
};

EarlyWindow::EarlyWindow() : state_(std::make_unique<State>()) {}

EarlyWindow::~EarlyWindow() {
  State &s = *state_;
  if (!s.display) return;
  if (s.blank) XFreeCursor(s.display, s.blank);
  if (s.gc) XFreeGC(s.display, s.gc);
  if (s.window) XDestroyWindow(s.display, s.window);
  XCloseDisplay(s.display);
}

bool EarlyWindow::wanted() {
  const char *display = std::getenv("DISPLAY");
  const char *driver = std::getenv("SDL_VIDEODRIVER");
  return display && *display && (!driver || !*driver || std::strcmp(driver, "x11") == 0);
}

bool EarlyWindow::open(const char *title, int width, int height, std::string *whyNot) {
  State &s = *state_;
  endOnDisplayLoss();
  s.display = XOpenDisplay(nullptr);
  if (!s.display) {
    if (whyNot) *whyNot = std::string("no display: cannot open the X display ") + std::getenv("DISPLAY");
    return false;
  }
  const int screen = DefaultScreen(s.display);
  s.screenWidth = DisplayWidth(s.display, screen);
  s.screenHeight = DisplayHeight(s.display, screen);
  s.width = width;
  s.height = height;
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(s.display, screen);
  attributes.border_pixel = 0;
  attributes.event_mask = kEarlyInputMask;
  s.window = XCreateWindow(s.display, RootWindow(s.display, screen), (s.screenWidth - width) / 2,
                           (s.screenHeight - height) / 2, static_cast<unsigned>(width), static_cast<unsigned>(height),
                           0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWBorderPixel | CWEventMask,
                           &attributes);
  s.gc = XCreateGC(s.display, s.window, 0, nullptr);

  s.title = title ? title : "";
  const char *name = s.title.c_str();
  XStoreName(s.display, s.window, name);
  XChangeProperty(s.display, s.window, XInternAtom(s.display, "_NET_WM_NAME", False),
                  XInternAtom(s.display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(name), static_cast<int>(std::strlen(name)));
  char className[] = "corvane";
  XClassHint classHint{className, className};
  XSetClassHint(s.display, s.window, &classHint);
  XWMHints wmHints{};
  wmHints.flags = InputHint;
  wmHints.input = True;
  XSetWMHints(s.display, s.window, &wmHints);
  const long pid = getpid();
  XChangeProperty(s.display, s.window, XInternAtom(s.display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(&pid), 1);
  s.protocols = XInternAtom(s.display, "WM_PROTOCOLS", False);
  s.deleteWindow = XInternAtom(s.display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(s.display, s.window, &s.deleteWindow, 1);
  s.motifHints = XInternAtom(s.display, "_MOTIF_WM_HINTS", False);
  return true;
}

void EarlyWindow::show() {
  State &s = *state_;
  XMapRaised(s.display, s.window);
  // Without a window manager nobody gives the window the focus: take it,
  // as SDL does for its own windows, once the window is mapped.
  const Atom check = XInternAtom(s.display, "_NET_SUPPORTING_WM_CHECK", True);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char *data = nullptr;
  const bool managed = check &&
                       XGetWindowProperty(s.display, DefaultRootWindow(s.display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &left, &data) == Success &&
                       items > 0;
  if (data) XFree(data);
  if (managed) {
    XFlush(s.display);
    return;
  }
  XEvent mapped;
  XIfEvent(s.display, &mapped, matchesMap, reinterpret_cast<XPointer>(&s.window));
  XSetInputFocus(s.display, s.window, RevertToNone, CurrentTime);
  XFlush(s.display);
}

void EarlyWindow::place(bool fullScreen, int width, int height) {
  State &s = *state_;
  MotifHints hints{2, 0, fullScreen ? 0ul : 1ul, 0, 0};  // flags: decorations
  XChangeProperty(s.display, s.window, s.motifHints, s.motifHints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(&hints), 5);
  if (fullScreen) {
    s.width = s.screenWidth;
    s.height = s.screenHeight;
    XMoveResizeWindow(s.display, s.window, 0, 0, static_cast<unsigned>(s.width), static_cast<unsigned>(s.height));
  } else {
    s.width = width;
    s.height = height;
    XMoveResizeWindow(s.display, s.window, (s.screenWidth - width) / 2, (s.screenHeight - height) / 2,
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
  }
  XRaiseWindow(s.display, s.window);
  XFlush(s.display);
}

void EarlyWindow::setCursorVisible(bool visible) {
  State &s = *state_;
  s.cursorHidden = !visible;
  if (s.painted) showCursor();
}

// Making a cursor loads Xlib's cursor themes (libXcursor and its settings),
// about a millisecond: a hidden cursor waits until the first frame is out.
void EarlyWindow::showCursor() {
  State &s = *state_;
  if (!s.cursorHidden) {
    XUndefineCursor(s.display, s.window);
  } else {
    if (!s.blank) {
      char nothing = 0;
      Pixmap empty = XCreateBitmapFromData(s.display, s.window, &nothing, 1, 1);
      XColor black{};
      s.blank = XCreatePixmapCursor(s.display, empty, empty, &black, &black, 0, 0);
      XFreePixmap(s.display, empty);
    }
    XDefineCursor(s.display, s.window, s.blank);
  }
  XFlush(s.display);
}

bool EarlyWindow::present(const PixelBuffer &frame) {
  State &s = *state_;
  Visual *visual = DefaultVisual(s.display, DefaultScreen(s.display));
  if (desktopBitsPerPixel() != 32 || visual->c_class != TrueColor || !frame.bits) return false;
  const Placement p = placeFrame(s.width, s.height, frame.width, frame.height);
  if (p.width <= 0 || p.height <= 0) return false;

  const uint8_t *rows = frame.bits;
  intptr_t pitch = frame.pitch;
  if (!(frame.layout == layout24())) {
    pitch = static_cast<intptr_t>(frame.width) * 3;
    s.rgb.resize(static_cast<size_t>(pitch) * static_cast<size_t>(frame.height));
    convertToRgb24(frame, s.rgb.data(), static_cast<int>(pitch));
    rows = s.rgb.data();
  }
  // Each source row is turned into the screen's pixels once, widened by
  // the column table where the frame is scaled, and copied for the rows
  // that repeat it; the rows go out in bands through one small buffer,
  // whose pages, unlike a whole frame's, are touched once and stay.
  const ScreenPixels screen{shift(visual->red_mask), shift(visual->green_mask), shift(visual->blue_mask)};
  std::vector<int> columns(static_cast<size_t>(p.width));
  for (int x = 0; x < p.width; ++x)
    columns[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * frame.width / p.width);
  s.line.resize(static_cast<size_t>(frame.width));
  const int bandRows = std::max(1, std::min(p.height, kBandPixels / p.width));
  s.band.resize(static_cast<size_t>(bandRows) * static_cast<size_t>(p.width));
  XImage *image =
      XCreateImage(s.display, visual, static_cast<unsigned>(DefaultDepth(s.display, DefaultScreen(s.display))), ZPixmap,
                   0, reinterpret_cast<char *>(s.band.data()), static_cast<unsigned>(p.width),
                   static_cast<unsigned>(bandRows), 32, p.width * 4);
  if (!image) return false;
  int lastRow = -1;
  for (int top = 0; top < p.height; top += bandRows) {
    const int rowsHere = std::min(bandRows, p.height - top);
    for (int y = 0; y < rowsHere; ++y) {
      const int row = static_cast<int>(static_cast<int64_t>(top + y) * frame.height / p.height);
      uint32_t *to = s.band.data() + static_cast<size_t>(y) * static_cast<size_t>(p.width);
      if (row == lastRow && y > 0) {
        std::memcpy(to, to - p.width, static_cast<size_t>(p.width) * sizeof *to);
        continue;
      }
      lastRow = row;
      const uint8_t *from = rows + static_cast<intptr_t>(row) * pitch;
      if (p.width == frame.width) {
        screen.convert(from, to, frame.width);
        continue;
      }
      screen.convert(from, s.line.data(), frame.width);
      for (int x = 0; x < p.width; ++x) to[x] = s.line[static_cast<size_t>(columns[static_cast<size_t>(x)])];
    }
    XPutImage(s.display, s.window, s.gc, image, 0, 0, p.x, p.y + top, static_cast<unsigned>(p.width),
              static_cast<unsigned>(rowsHere));
  }
  image->data = nullptr;  // the pixels are ours
  XDestroyImage(image);
  XFlush(s.display);
  s.painted = true;
  if (s.cursorHidden) showCursor();
  return true;
}

int EarlyWindow::desktopBitsPerPixel() const {
  const State &s = *state_;
  const int depth = DefaultDepth(s.display, DefaultScreen(s.display));
  int count = 0, bits = depth;
  if (XPixmapFormatValues *formats = XListPixmapFormats(s.display, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    XFree(formats);
  }
  return bits;
}

unsigned long EarlyWindow::handle() const { return state_->window; }

const std::string &EarlyWindow::title() const { return state_->title; }

bool EarlyWindow::handOver(SDL_Window *sdlWindow) {
  State &s = *state_;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // From here on this connection hears only what goes to the window's maker.
  XSelectInput(s.display, s.window, NoEventMask);
  XSync(s.display, False);
  s.readEvents();
  Display *sdl = info.info.x11.display;
  XSelectInput(sdl, s.window, kSdlInputMask);
  XSync(sdl, False);
  for (XEvent &event : s.taken) {
    const long mask = event.type == KeyPress     ? KeyPressMask
                      : event.type == KeyRelease ? KeyReleaseMask
                                                 : FocusChangeMask;
    XSendEvent(s.display, s.window, False, mask, &event);
  }
  s.taken.clear();
  XFlush(s.display);
  return true;
}

bool EarlyWindow::closeRequested() {
  State &s = *state_;
  s.readEvents();
  const bool requested = s.closeRequested;
  s.closeRequested = false;
  return requested;
}

void endOnDisplayLoss() { XSetIOErrorHandler(displayLost); }

}  // namespace layer::sdl
