// Window classes, windows and the default window procedure.
#include <windows.h>

#include <cctype>
#include <cstdio>

#include "core/desktop.h"
#include "core/integer_names.h"
#include "core/trace.h"
#include "host/host.h"
#include "user/user_internal.h"
#include "user_state.h"

namespace layer::user {
namespace {

// Program windows are 0x10000 + 4 * id; the desktop sits below that range.
constexpr uintptr_t kWindowBase = 0x10000;
// The desktop's value lies below kWindowBase, so liveWindow never takes it for a program window,
// and label names it separately.
constexpr uintptr_t kDesktop = 0x10;

// The cast to unsigned char keeps tolower defined for bytes above 127. The result serves as the
// key of the class map.
std::string lowerCase(const char *text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isAtom(LPCSTR name) { return isIntegerName(name); }

std::string classText(LPCSTR name) {
  if (name == nullptr) return "NULL";
  if (isAtom(name)) return format("#%u", integerNameValue(name));
  return format("\"%s\"", name);
}

// A class by name (case-insensitive, as on the platform) or by atom.
WindowClass *findClass(LPCSTR name) {
  if (name == nullptr) return nullptr;
  UserState &s = state();
  if (isAtom(name)) {
    auto atom = static_cast<ATOM>(integerNameValue(name));
    for (auto &[key, c] : s.classes)
      if (c.atom == atom) return &c;
    return nullptr;
  }
  auto it = s.classes.find(lowerCase(name));
  return it == s.classes.end() ? nullptr : &it->second;
}

// Show commands that leave the activation alone.
bool showsWithoutActivating(int command) {
  // The show commands are written as numbers, with their names in comments.
  return command == 4 /* SW_SHOWNOACTIVATE */ || command == 7 /* SW_SHOWMINNOACTIVE */ || command == 8 /* SW_SHOWNA */;
}

// Hiding or minimising deactivates the program only if this window is the foreground. Minimising
// leaves the visible flag set. needsPaint is set only on a change from hidden to visible, so
// UpdateWindow paints once per showing. Activation is sent unless the command is one of the
// non-activating ones, or this window is already the active foreground.
void showWindowInternal(HWND window, int command) {
  Window *w = liveWindow(window);
  if (!w) return;
  if (command == SW_HIDE || command == SW_MINIMIZE) {
    if (command == SW_HIDE) w->visible = false;
    if (state().foreground == window) setAppActive(nullptr, false, true);
    return;
  }
  if (!w->visible) w->needsPaint = true;
  w->visible = true;
  int id = w->id;
  host().showWindow(id);
  if (!showsWithoutActivating(command) && (state().foreground != window || !state().appActive))
    setAppActive(window, true, true);
}

// Everything destruction does after the checks: deactivation, WM_DESTROY,
// WM_NCDESTROY, the queue's messages for the window, the host's window.
void destroyWindowInternal(HWND window) {
  Window *w = liveWindow(window);
  if (!w || w->destroying) return;
  // Marking the window first makes a nested destroy return at once. Such a destroy can come from
  // DestroyWindow or WM_CLOSE called inside a WM_DESTROY handler.
  w->destroying = true;
  w->visible = false;
  if (state().foreground == window) setAppActive(nullptr, false, true);
  send(window, WM_DESTROY, 0, 0);
  send(window, WM_NCDESTROY, 0, 0);
  // Messages already posted to the window are dropped, so none of them is taken after it dies.
  std::erase_if(state().queue, [window](const QueuedMessage &m) { return m.msg.hwnd == window; });
  // The window procedures ran in between, so the window is looked up again. The rest runs only if
  // it is still live.
  w = liveWindow(window);
  if (!w) return;
  int id = w->id;
  w->alive = false;
  // This is checked again because a procedure may have made the window the foreground during
  // WM_DESTROY.
  if (state().foreground == window) state().foreground = nullptr;
  host().destroyWindow(id);
}

}  // namespace

// Id 1 gives handle 0x10004, and id 2 gives 0x10008.
HWND handleOf(int id) { return reinterpret_cast<HWND>(kWindowBase + 4 * static_cast<uintptr_t>(id)); }

HWND desktopHandle() { return reinterpret_cast<HWND>(kDesktop); }

bool isLiveWindow(HWND window) { return liveWindow(window) != nullptr; }

Window *liveWindow(HWND window) {
  auto value = reinterpret_cast<uintptr_t>(window);
  // A handle below the base, or one off the 4-step grid such as 0x10006, is no window. Even on the
  // grid, a handle is a window only if its id is in the map and still alive.
  if (value < kWindowBase || (value - kWindowBase) % 4 != 0) return nullptr;
  auto id = static_cast<int>((value - kWindowBase) / 4);
  auto it = state().windows.find(id);
  if (it == state().windows.end() || !it->second.alive) return nullptr;
  return &it->second;
}

std::string label(HWND window) {
  if (window == nullptr) return "NULL";
  if (window == desktopHandle()) return "desktop";
  auto value = reinterpret_cast<uintptr_t>(window);
  // Dead windows stay in the map, so a stale handle is still labelled window#N. Any other value is
  // printed in hex.
  if (value >= kWindowBase && (value - kWindowBase) % 4 == 0 &&
      state().windows.count(static_cast<int>((value - kWindowBase) / 4)))
    return format("window#%d", static_cast<int>((value - kWindowBase) / 4));
  return format("%#llx", static_cast<unsigned long long>(value));
}

Window *windowOrError(HWND window) {
  Window *w = liveWindow(window);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

int hostWindowId(HWND window) {
  Window *w = liveWindow(window);
  return w ? w->id : 0;
}

LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = liveWindow(window);
  if (!w || !w->procedure) return 0;
  WNDPROC procedure = w->procedure;  // the record may move while the procedure runs
  return procedure(window, message, wParam, lParam);
}

// The foreground is always updated, but WM_ACTIVATEAPP goes out only when the active state
// changes. On activation the new window is told; on deactivation the old foreground is told. For
// example, with A in the foreground, deactivating sends or posts FALSE to A. Moving the foreground
// from A to B while active tells no one.
void setAppActive(HWND window, bool active, bool sent) {
  UserState &s = state();
  HWND told = active ? window : s.foreground;
  s.foreground = active ? window : nullptr;
  if (s.appActive == active) return;
  s.appActive = active;
  if (!told) return;
  if (sent)
    send(told, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
  else
    post(told, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

}  // namespace layer::user

using namespace layer::user;

extern "C" {

ATOM WINAPI RegisterClassA(const WNDCLASSA *windowClass) {
  const char *name = windowClass ? windowClass->lpszClassName : nullptr;
  if (traceFails("RegisterClassA", [&] { return classText(name); })) return 0;
  // Refuses a missing class, a null, empty or atom name, and a missing procedure.
  if (!windowClass || !name || isAtom(name) || !*name || !windowClass->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (findClass(name)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  UserState &s = state();
  if (s.nextAtom >= layer::integerNameLimit()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // every class atom is taken
    return 0;
  }
  WindowClass c;
  c.name = name;
  // Atoms only count up: unregistering a class never frees its atom for reuse.
  c.atom = static_cast<ATOM>(s.nextAtom++);
  c.description = *windowClass;
  c.description.lpszClassName = nullptr;  // the caller's string need not outlive the call
  c.description.lpszMenuName = nullptr;
  ATOM atom = c.atom;
  // Classes are keyed by lower-case name, so "Main" and "MAIN" clash at the findClass check above.
  s.classes[lowerCase(name)] = std::move(c);
  return atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
  if (traceFails("UnregisterClassA", [&] { return classText(className); })) return FALSE;
  WindowClass *c = findClass(className);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  UserState &s = state();
  // Only live windows of the class block unregistering. Dead windows do not.
  for (auto &[id, w] : s.windows)
    if (w.alive && lowerCase(w.className.c_str()) == lowerCase(c->name.c_str())) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  // Erasing invalidates c, so nothing after this line may use it.
  s.classes.erase(lowerCase(c->name.c_str()));
  return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  const char *title = windowName ? windowName : "";
  if (traceFails("CreateWindowExA", [&] {
        return layer::format("%s, \"%s\", 0x%x, %d, %d, %d, %d", classText(className).c_str(), title,
                             static_cast<unsigned>(style), x, y, width, height);
      }))
    return nullptr;
  WindowClass *c = findClass(className);
  if (!c) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // CW_USEDEFAULT becomes the desktop's size, and negative sizes become 0.
  if (width == CW_USEDEFAULT) width = layer::kDesktopWidth;
  if (height == CW_USEDEFAULT) height = layer::kDesktopHeight;
  if (width < 0) width = 0;
  if (height < 0) height = 0;

  UserState &s = state();
  // The id is used up even if the host refuses the window, so ids are never given out twice.
  int id = s.nextWindowId++;
  std::string whyNot;
  if (!layer::host().createWindow(id, title, width, height, &whyNot)) {
    std::fprintf(stderr, "corvane: cannot create a window: %s\n", whyNot.empty() ? "unknown reason" : whyNot.c_str());
    std::fflush(stderr);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  Window w;
  w.id = id;
  w.alive = true;
  w.className = c->name;
  w.title = title;
  w.procedure = c->description.lpfnWndProc;
  // The window is recorded as alive before WM_NCCREATE, so its procedure can already use the
  // handle during creation.
  s.windows[id] = std::move(w);
  HWND window = handleOf(id);

  CREATESTRUCTA create{};
  create.lpCreateParams = param;
  create.hInstance = instance;
  create.hMenu = menu;
  create.hwndParent = parent;
  create.cy = height;
  create.cx = width;
  create.y = y == CW_USEDEFAULT ? 0 : y;
  create.x = x == CW_USEDEFAULT ? 0 : x;
  create.style = static_cast<LONG>(style);
  create.lpszName = title;
  create.lpszClass = className;
  create.dwExStyle = exStyle;
  // A zero reply refuses the window. DefWindowProcA replies TRUE.
  if (!send(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    // Refused before it was made: only the non-client part is taken down.
    send(window, WM_NCDESTROY, 0, 0);
    if (Window *dead = liveWindow(window)) dead->alive = false;
    layer::host().destroyWindow(id);
    return nullptr;
  }
  // The procedure may have destroyed the window during WM_NCCREATE.
  if (!liveWindow(window)) return nullptr;
  // A reply of -1 to WM_CREATE takes the full destruction path, including WM_DESTROY and
  // deactivation.
  if (send(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    destroyWindowInternal(window);
    return nullptr;
  }
  if (!liveWindow(window)) return nullptr;
  // WS_VISIBLE shows the window with SW_SHOW, which also activates it.
  if (style & WS_VISIBLE) showWindowInternal(window, SW_SHOW);
  return window;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
  if (traceFails("ShowWindow", [&] { return layer::format("%s, %d", label(window).c_str(), command); })) return FALSE;
  Window *w = windowOrError(window);
  if (!w) return FALSE;
  // The result is the earlier visibility, not whether the call succeeded.
  BOOL wasVisible = w->visible ? TRUE : FALSE;
  showWindowInternal(window, command);
  return wasVisible;
}

// The layer keeps no update regions: a window shown since its last paint
// gets one WM_PAINT here, and the queue never makes WM_PAINT by itself.
BOOL WINAPI UpdateWindow(HWND window) {
  if (traceFails("UpdateWindow", [&] { return label(window); })) return FALSE;
  Window *w = windowOrError(window);
  if (!w) return FALSE;
  if (w->visible && w->needsPaint) {
    w->needsPaint = false;
    send(window, WM_PAINT, 0, 0);
  }
  return TRUE;
}

BOOL WINAPI DestroyWindow(HWND window) {
  // If the call is failed by an injected fault, the window is not checked at all.
  if (traceFails("DestroyWindow", [&] { return label(window); }) || !windowOrError(window)) return FALSE;
  destroyWindowInternal(window);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND window) {
  if (traceFails("IsWindow", [&] { return label(window); })) return FALSE;
  // The desktop counts as a window here even though liveWindow rejects it.
  return (window == desktopHandle() || liveWindow(window)) ? TRUE : FALSE;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (traceFails("DefWindowProcA",
                 [&] { return layer::format("%s, 0x%04x", label(window).c_str(), static_cast<unsigned>(message)); }))
    return 0;
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      if (liveWindow(window)) destroyWindowInternal(window);
      return 0;
    // Bit 29 of lParam is the Alt flag, set by keyBits for the host's Alt key presses.
    case WM_SYSKEYDOWN:
      // Alt+F4: the system menu's close command.
      if (wParam == VK_F4 && (lParam & (1 << 29))) send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off before comparing it with SC_CLOSE.
      if ((wParam & 0xFFF0) == SC_CLOSE) send(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the background counts as erased; there is nothing to paint on
    default:
      return 0;
  }
}

}  // extern "C"
