// SDL loaded when first called, not when the program starts. Loading SDL's
// shared library brings some 40 others with it (PulseAudio's, systemd's,
// Wayland's, their codecs): about 6 ms of the start, more than the program
// then needs to show its first frame through the host's own X window. So
// the program is not linked with SDL; each SDL function it calls is defined
// here and forwards to SDL's own, looked up in the library opened at the
// first call. The tests of the host's pieces link SDL itself and leave this
// file out.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Opened by this name alone, so the dynamic loader's usual search decides which copy of SDL is
// used.
constexpr char kLibrary[] = "libSDL2-2.0.so.0";

// A missing library or function ends the process at once. The forwarders must return SDL's own
// types, so there is no way to hand the failure back to the caller that asked.
[[noreturn]] void cannotUse(const char *what) {
  // dlerror holds the loader's message for the dlopen or dlsym that just failed. It is read here,
  // before any other dl call can replace it.
  std::fprintf(stderr, "corvane-sdl: cannot use %s: %s\n", what, dlerror());
  // _exit skips the atexit handlers. The host registers finishHost there, which would call
  // SDL_Quit through these same forwarders and so reach this library lookup again.
  _exit(1);
}

// The handle shared by every forwarder. It is opened on the first SDL call made from any of them,
// not when the program starts.
void *library() {
  // A function-local static, so C++ runs the lambda once, even if the first calls come from
  // several threads.
  static void *handle = [] {
    // RTLD_NOW resolves SDL's own imports now, so a broken dependency stops the program here and
    // not partway through some later call. RTLD_LOCAL keeps SDL's names out of the global lookup,
    // where the program's forwarders of the same names already are.
    void *opened = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!opened) cannotUse(kLibrary);
    return opened;
  }();
  // The handle is never closed: forwarders keep pointers into the library for the rest of the
  // process.
  return handle;
}

// Function is the pointer type of the forwarder itself (decltype(&name) in the macro), so the
// lookup yields SDL's function with exactly the signature its headers declare.
template <class Function>
Function sdlFunction(const char *name) {
  // Looking up through the handle searches SDL and its dependencies, so this finds SDL's
  // definition and not the same-named forwarder defined in this program.
  void *found = dlsym(library(), name);
  if (!found) cannotUse(name);
  // POSIX makes dlsym's result usable as a function pointer; this cast relies on that.
  return reinterpret_cast<Function>(found);
}

}  // namespace

// Each function as SDL's headers declare it, calling SDL's own.
#define SDL_FORWARD(result, name, parameters, arguments)          \
  extern "C" result SDLCALL name parameters {                     \
    static const auto real = sdlFunction<decltype(&name)>(#name); \
    return real arguments;                                        \
  }

// Each forwarder keeps its own static pointer. A function is looked up at its first call, and
// every later call is one indirect jump. A name SDL lacks ends the process only when that function
// is first called, not at start-up. Functions used anywhere in the program but not forwarded here
// would be left undefined at link time, since the program is not linked with SDL.
SDL_FORWARD(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
SDL_FORWARD(SDL_Surface *, SDL_CreateRGBSurfaceWithFormat,
            (Uint32 flags, int width, int height, int depth, Uint32 format), (flags, width, height, depth, format))
SDL_FORWARD(SDL_Renderer *, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags))
SDL_FORWARD(SDL_Texture *, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
            (renderer, format, access, w, h))
SDL_FORWARD(SDL_Window *, SDL_CreateWindow, (const char *title, int x, int y, int w, int h, Uint32 flags),
            (title, x, y, w, h, flags))
SDL_FORWARD(SDL_Window *, SDL_CreateWindowFrom, (const void *data), (data))
SDL_FORWARD(void, SDL_Delay, (Uint32 ms), (ms))
SDL_FORWARD(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
SDL_FORWARD(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))
SDL_FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window))
SDL_FORWARD(void, SDL_FilterEvents, (SDL_EventFilter filter, void *userdata), (filter, userdata))
SDL_FORWARD(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))
SDL_FORWARD(const char *, SDL_GetCurrentVideoDriver, (void), ())
SDL_FORWARD(int, SDL_GetDesktopDisplayMode, (int displayIndex, SDL_DisplayMode *mode), (displayIndex, mode))
SDL_FORWARD(int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect *rect), (displayIndex, rect))
SDL_FORWARD(const char *, SDL_GetError, (void), ())
SDL_FORWARD(SDL_Window *, SDL_GetKeyboardFocus, (void), ())
SDL_FORWARD(const Uint8 *, SDL_GetKeyboardState, (int *numkeys), (numkeys))
SDL_FORWARD(int, SDL_GetNumRenderDrivers, (void), ())
SDL_FORWARD(int, SDL_GetNumVideoDisplays, (void), ())
SDL_FORWARD(int, SDL_GetRenderDriverInfo, (int index, SDL_RendererInfo *info), (index, info))
SDL_FORWARD(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo *info), (renderer, info))
SDL_FORWARD(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int *w, int *h), (renderer, w, h))
SDL_FORWARD(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))
SDL_FORWARD(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
SDL_FORWARD(SDL_Surface *, SDL_GetWindowSurface, (SDL_Window * window), (window))
SDL_FORWARD(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo *info), (window, info))
SDL_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags))
SDL_FORWARD(void *, SDL_LoadFunction, (void *handle, const char *name), (handle, name))
SDL_FORWARD(void *, SDL_LoadObject, (const char *sofile), (sofile))
SDL_FORWARD(SDL_AudioDeviceID, SDL_OpenAudioDevice,
            (const char *device, int iscapture, const SDL_AudioSpec *desired, SDL_AudioSpec *obtained,
             int allowed_changes),
            (device, iscapture, desired, obtained, allowed_changes))
SDL_FORWARD(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
SDL_FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event))
SDL_FORWARD(void, SDL_PumpEvents, (void), ())
SDL_FORWARD(int, SDL_PushEvent, (SDL_Event * event), (event))
SDL_FORWARD(void, SDL_Quit, (void), ())
SDL_FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
SDL_FORWARD(void, SDL_RaiseWindow, (SDL_Window * window), (window))
SDL_FORWARD(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer))
SDL_FORWARD(int, SDL_RenderCopy,
            (SDL_Renderer * renderer, SDL_Texture *texture, const SDL_Rect *srcrect, const SDL_Rect *dstrect),
            (renderer, texture, srcrect, dstrect))
SDL_FORWARD(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
SDL_FORWARD(int, SDL_RenderReadPixels,
            (SDL_Renderer * renderer, const SDL_Rect *rect, Uint32 format, void *pixels, int pitch),
            (renderer, rect, format, pixels, pitch))
SDL_FORWARD(SDL_bool, SDL_SetHint, (const char *name, const char *value), (name, value))
SDL_FORWARD(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
            (renderer, r, g, b, a))
SDL_FORWARD(int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode scaleMode), (texture, scaleMode))
SDL_FORWARD(void, SDL_SetWindowBordered, (SDL_Window * window, SDL_bool bordered), (window, bordered))
SDL_FORWARD(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
SDL_FORWARD(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
SDL_FORWARD(int, SDL_ShowCursor, (int toggle), (toggle))
SDL_FORWARD(int, SDL_ShowSimpleMessageBox, (Uint32 flags, const char *title, const char *message, SDL_Window *window),
            (flags, title, message, window))
SDL_FORWARD(void, SDL_ShowWindow, (SDL_Window * window), (window))
SDL_FORWARD(void, SDL_StopTextInput, (void), ())
SDL_FORWARD(void, SDL_UnloadObject, (void *handle), (handle))
SDL_FORWARD(int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect *rect, const void *pixels, int pitch),
            (texture, rect, pixels, pitch))
SDL_FORWARD(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window))
SDL_FORWARD(int, SDL_UpperBlit, (SDL_Surface * src, const SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect),
            (src, srcrect, dst, dstrect))
SDL_FORWARD(int, SDL_WaitEvent, (SDL_Event * event), (event))
SDL_FORWARD(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))
