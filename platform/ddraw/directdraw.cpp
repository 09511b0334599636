// The DirectDraw object: cooperative level, display modes and surface
// creation, plus the state that every DirectDraw part of the layer shares.
//
// The desktop mode is 640 by 480 at the host's desktop depth. Setting a mode
// that differs from the current one loses every surface of the object that
// set it; setting the mode already in force changes nothing.
#include <algorithm>
#include <charconv>
#include <new>

#include "core/trace.h"
#include "ddraw/ddraw_internal.h"
#include "ddraw/ddraw_testing.h"
#include "ddraw_objects.h"
#include "gdi/device_contexts.h"
#include "host/host.h"
#include "user/user_internal.h"

namespace layer::ddraw {
namespace {

// Offscreen sides are checked before the byte limit, so pitch times height stays well inside
// int64. At 32 bits with no extra pitch, a width of 32768 gives a pitch of 131072 bytes, so any
// height above 2048 passes the side limit but fails the 256 MiB limit.
constexpr int kMaxModeSide = 4096;
constexpr DWORD kMaxSurfaceSide = 32768;
constexpr int64_t kMaxSurfaceBytes = int64_t(256) << 20;

// Objects are marked forgotten and dropped from the live list but not deleted, so pointers a
// program still holds stay callable. Surfaces stay in the state's list, so toSurface still
// recognises them.
void resetDirectDraw() {
  DirectDrawState &s = state();
  for (DirectDrawObject *object : s.objects) object->forgotten = true;
  s.objects.clear();
  for (Surface *surface : s.surfaces) {
    surface->forgotten = true;
    surface->orphan();
    surface->dc = nullptr;  // GDI's own reset takes its DCs
    // Nothing reaches a forgotten surface's pixels any more, unless a lock
    // still points at them.
    if (!surface->locked) {
      // Only unlocked surfaces give up their memory: a locked one keeps it, since the program may
      // still write through the pointer Lock handed out.
      surface->memory.reset();
      surface->pixels.bits = nullptr;
    }
  }
  // Numbering, extra pitch, the 5-5-5 choice, the display mode and its serial all go back to their
  // starting values.
  s.nextDirectDrawNumber = 1;
  s.nextOffscreenNumber = 1;
  s.extraPitch = 0;
  s.use555 = false;
  s.modeSet = false;
  s.mode = DisplayMode{};
  s.serial = 0;
}

// Exclusive full-screen surfaces do not survive the switch away.
void loseSurfacesOnFocusLoss() {
  // Every surface not forgotten is lost, not only those of the exclusive object, as long as any
  // object is exclusive.
  if (exclusiveActive()) loseAllSurfaces();
}

// A static object whose constructor hooks the reset and the focus-loss listener in during static
// initialisation.
struct Registrations {
  Registrations() {
    registerReset(resetDirectDraw);
    user::addFocusLossListener(loseSurfacesOnFocusLoss);
  }
} registrations;

std::string windowText(HWND window) {
  if (!window) return "null";
  return format("window#%d", layer::user::hostWindowId(window));
}

// The layouts a surface may be asked for by pixel format.
bool layoutForFormat(const DDPIXELFORMAT &format, PixelLayout *layout) {
  // A record of any other size is not read; CreateSurface then answers DDERR_INVALIDPIXELFORMAT.
  if (format.dwSize != sizeof(DDPIXELFORMAT)) return false;
  if (format.dwFlags == (DDPF_RGB | DDPF_PALETTEINDEXED8) || format.dwFlags == DDPF_PALETTEINDEXED8) {
    // With DDPF_RGB also set the bit count must be 8; with DDPF_PALETTEINDEXED8 alone the bit
    // count is not looked at.
    if (format.dwRGBBitCount != 8 && format.dwFlags == (DDPF_RGB | DDPF_PALETTEINDEXED8)) return false;
    *layout = layout8();
    return true;
  }
  if (format.dwFlags != DDPF_RGB) return false;
  // A format matches only when its bit count and all three colour masks equal one candidate's; the
  // alpha mask is never compared, and 16 bits with 5-6-5 masks gives layout565 whatever use555
  // says.
  for (const PixelLayout &candidate : {layout555(), layout565(), layout24(), layout32()}) {
    if (static_cast<int>(format.dwRGBBitCount) == candidate.bitsPerPixel && format.dwRBitMask == candidate.redMask &&
        format.dwGBitMask == candidate.greenMask && format.dwBBitMask == candidate.blueMask) {
      *layout = candidate;
      return true;
    }
  }
  return false;
}

// Zeroed pixel memory, or null when there is none to be had.
SurfaceMemory allocatePixels(int64_t bytes) {
  // At least one byte is always asked for, so a null result stands for a failed allocation.
  return SurfaceMemory(gdi::allocateSurfaceMemory(static_cast<size_t>(std::max<int64_t>(bytes, 1))));
}

// Primaries of a released object (owner null) or of a reset (forgotten) do not stop a new primary
// being made.
bool livePrimaryExists() {
  for (Surface *s : state().surfaces)
    if (s->kind == SurfaceKind::Primary && !s->forgotten && s->owner) return true;
  return false;
}

}  // namespace

DirectDrawState &state() {
  static DirectDrawState *s = new DirectDrawState;  // never destroyed: used during static destruction
  return *s;
}

// 16 bits follows the test switch use555. 15 maps to 5-5-5 here, but SetDisplayMode turns 15 away
// before it gets this far.
bool layoutForDepth(int bitsPerPixel, PixelLayout *layout) {
  switch (bitsPerPixel) {
    case 8:
      *layout = layout8();
      return true;
    case 15:
      *layout = layout555();
      return true;
    case 16:
      *layout = state().use555 ? layout555() : layout565();
      return true;
    case 24:
      *layout = layout24();
      return true;
    case 32:
      *layout = layout32();
      return true;
  }
  return false;
}

DisplayMode currentDisplayMode() {
  const DirectDrawState &s = state();
  if (s.modeSet) return s.mode;
  // The layout starts as layout32 and stays so when the host's desktop depth is one layoutForDepth
  // does not know.
  DisplayMode desktop{kDesktopWidth, kDesktopHeight, layout32()};
  layoutForDepth(host().desktopBitsPerPixel(), &desktop.layout);
  return desktop;
}

unsigned displayModeSerial() { return state().serial; }

int64_t surfacePitch(int width, const PixelLayout &layout) {
  int64_t bytes = static_cast<int64_t>(width) * layout.bytesPerPixel();
  // Example: 100 pixels at 3 bytes is 300 bytes, rounded up to 304, then the test's extra bytes
  // are added.
  return ((bytes + 7) & ~int64_t(7)) + state().extraPitch;
}

void describeLayout(const PixelLayout &layout, DDPIXELFORMAT *format) {
  *format = DDPIXELFORMAT{};
  // The record was zeroed above, so every field not set here, the alpha mask among them, reads as
  // zero.
  format->dwSize = sizeof(DDPIXELFORMAT);
  format->dwFlags = layout.bitsPerPixel == 8 ? (DDPF_PALETTEINDEXED8 | DDPF_RGB) : DDPF_RGB;
  format->dwRGBBitCount = static_cast<DWORD>(layout.bitsPerPixel);
  format->dwRBitMask = layout.redMask;
  format->dwGBitMask = layout.greenMask;
  format->dwBBitMask = layout.blueMask;
}

Surface *toSurface(IDirectDrawSurface *surface) {
  if (!surface) return nullptr;
  // Interface pointers are compared one by one, so a pointer that is not one of ours gives null
  // instead of a bad cast; forgotten surfaces are still found.
  for (Surface *s : state().surfaces)
    if (static_cast<IDirectDrawSurface *>(s) == surface) return s;
  return nullptr;
}

std::string rectText(const RECT *rect) {
  if (!rect) return "null";
  // Without printf: Blt records two of these on every call.
  char text[64];
  // Each LONG takes at most 11 characters, so four values with their separators use at most 48 of
  // the 64.
  char *p = text, *end = text + sizeof text;
  *p++ = '[';
  for (LONG v : {rect->left, rect->top, rect->right, rect->bottom}) {
    p = std::to_chars(p, end, static_cast<long>(v)).ptr;
    *p++ = ',';
  }
  // The last comma becomes the closing bracket: {1,2,3,4} gives "[1,2,3,4]".
  p[-1] = ']';
  return std::string(text, p);
}

std::string hexText(DWORD value) { return format("0x%X", static_cast<unsigned>(value)); }

void loseAllSurfaces() {
  for (Surface *s : state().surfaces)
    if (!s->forgotten) s->lose();
}

bool exclusiveActive() {
  for (DirectDrawObject *object : state().objects)
    if (object->exclusive) return true;
  return false;
}

// ---- the DirectDraw object ----

DirectDrawObject::DirectDrawObject(std::string name) : ComObject(std::move(name)) {}

// The surfaces outlive their object: each loses its owner and is orphaned, and the object leaves
// the live list.
DirectDrawObject::~DirectDrawObject() {
  for (Surface *s : surfaces) {
    s->owner = nullptr;
    s->orphan();
  }
  auto &objects = state().objects;
  objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
}

void DirectDrawObject::loseSurfaces() {
  for (Surface *s : surfaces) s->lose();
}

HRESULT DirectDrawObject::changeMode(bool desktop, int width, int height, const PixelLayout &layout) {
  DirectDrawState &s = state();
  // Comparing the mode before and after makes a change that lands on the mode already in force a
  // no-op: no serial step and no lost surfaces. Only this object's surfaces are lost.
  DisplayMode before = currentDisplayMode();
  if (desktop) {
    s.modeSet = false;
    setMode = false;
  } else {
    s.mode = DisplayMode{width, height, layout};
    s.modeSet = true;
    setMode = true;
  }
  DisplayMode after = currentDisplayMode();
  if (before.width != after.width || before.height != after.height || !(before.layout == after.layout)) {
    ++s.serial;
    loseSurfaces();
  }
  return DD_OK;
}

void DirectDrawObject::leaveExclusive() {
  // A forgotten object must not touch the shared mode or the host after a reset, but it still
  // clears its own flags.
  if (setMode && !forgotten) changeMode(true, 0, 0, PixelLayout{});
  setMode = false;
  if (exclusive && !forgotten) host().setExclusive(hostWindow, false);
  exclusive = false;
}

HRESULT DirectDrawObject::SetCooperativeLevel(HWND newWindow, DWORD flags) {
  if (auto fault = traceCall("IDirectDraw::SetCooperativeLevel",
                             [&] { return label + ", " + windowText(newWindow) + ", " + hexText(flags); }))
    return *fault;
  const bool wantExclusive = (flags & DDSCL_EXCLUSIVE) != 0;
  const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
  const bool normal = (flags & DDSCL_NORMAL) != 0;
  // Exclusive and full screen go together; otherwise the level is normal.
  if (wantExclusive != fullScreen) return DDERR_INVALIDPARAMS;
  if (wantExclusive == normal) return DDERR_INVALIDPARAMS;
  // An id of 0 means the host does not know the window.
  int id = newWindow ? layer::user::hostWindowId(newWindow) : 0;
  if (wantExclusive) {
    if (!newWindow || id == 0) return DDERR_INVALIDPARAMS;
    // Only one object may be exclusive at a time; the same object asking again passes.
    for (DirectDrawObject *other : state().objects)
      if (other != this && other->exclusive) return DDERR_EXCLUSIVEMODEALREADYSET;
  } else if (newWindow && id == 0) {
    return DDERR_INVALIDPARAMS;
  }
  // Exclusive access ends before window and hostWindow change, so the host is told about the old
  // window, and any mode this object set goes back to the desktop. Moving to another window then
  // takes exclusive access afresh below.
  if (exclusive && (!wantExclusive || id != hostWindow)) leaveExclusive();
  window = newWindow;
  hostWindow = id;
  cooperativeFlags = flags;
  if (wantExclusive && !exclusive) {
    exclusive = true;
    if (!forgotten) host().setExclusive(hostWindow, true);
  }
  return DD_OK;
}

HRESULT DirectDrawObject::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
  if (auto fault = traceCall("IDirectDraw::SetDisplayMode", [&] {
        return label + format(", %u, %u, %u", static_cast<unsigned>(width), static_cast<unsigned>(height),
                              static_cast<unsigned>(bitsPerPixel));
      }))
    return *fault;
  PixelLayout layout;
  // 15 is no depth a program asks for: 16 with the 5-5-5 masks is.
  if (bitsPerPixel == 15 || !layoutForDepth(static_cast<int>(bitsPerPixel), &layout)) return DDERR_INVALIDMODE;
  // The depth is checked before the sides, and both before exclusive access, so a bad mode gives
  // DDERR_INVALIDMODE even without exclusive access.
  if (width == 0 || height == 0 || width > kMaxModeSide || height > kMaxModeSide) return DDERR_INVALIDMODE;
  if (!exclusive) return DDERR_NOEXCLUSIVEMODE;
  return changeMode(false, static_cast<int>(width), static_cast<int>(height), layout);
}

HRESULT DirectDrawObject::RestoreDisplayMode() {
  if (auto fault = traceCall("IDirectDraw::RestoreDisplayMode", label)) return *fault;
  // Only the object that set the mode puts the desktop back; for any other object this does
  // nothing.
  if (setMode) changeMode(true, 0, 0, PixelLayout{});
  return DD_OK;
}

HRESULT DirectDrawObject::GetDisplayMode(LPDDSURFACEDESC desc) {
  if (auto fault = traceCall("IDirectDraw::GetDisplayMode", label)) return *fault;
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  DisplayMode mode = currentDisplayMode();
  *desc = DDSURFACEDESC{};
  desc->dwSize = sizeof(DDSURFACEDESC);
  desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
  desc->dwWidth = static_cast<DWORD>(mode.width);
  desc->dwHeight = static_cast<DWORD>(mode.height);
  // The pitch includes the test's extra bytes, so it matches what a primary made now would have.
  desc->lPitch = static_cast<LONG>(surfacePitch(mode.width, mode.layout));
  desc->dwRefreshRate = 60;
  describeLayout(mode.layout, &desc->ddpfPixelFormat);
  return DD_OK;
}

HRESULT DirectDrawObject::WaitForVerticalBlank(DWORD flags, HANDLE) {
  if (auto fault = traceCall("IDirectDraw::WaitForVerticalBlank", [&] { return label + ", " + hexText(flags); }))
    return *fault;
  // Returns at once without waiting.
  return DD_OK;
}

HRESULT DirectDrawObject::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE *out, IUnknown *outer) {
  auto arguments = [&] {
    std::string text = label;
    // The trace text reads only from a record of the right size.
    if (desc && desc->dwSize == sizeof(DDSURFACEDESC)) {  // a record of another size is not read at all
      text += ", flags " + hexText(desc->dwFlags) + ", caps " + hexText(desc->ddsCaps.dwCaps);
      if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT))
        text += format(", %ux%u", static_cast<unsigned>(desc->dwWidth), static_cast<unsigned>(desc->dwHeight));
      if (desc->dwFlags & DDSD_BACKBUFFERCOUNT)
        text += format(", backbuffers %u", static_cast<unsigned>(desc->dwBackBufferCount));
    } else {
      text += desc ? format(", size %u", static_cast<unsigned>(desc->dwSize)) : std::string(", null");
    }
    return text;
  };
  if (auto fault = traceCall("IDirectDraw::CreateSurface", arguments)) return *fault;
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC) || !(desc->dwFlags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
  const DWORD caps = desc->ddsCaps.dwCaps;
  // Front and back buffer caps come only from building a flip chain, never from the program.
  if (caps & (DDSCAPS_BACKBUFFER | DDSCAPS_FRONTBUFFER)) return DDERR_INVALIDCAPS;
  if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;
  Surface *made = nullptr;
  HRESULT result;
  try {
    if (caps & DDSCAPS_PRIMARYSURFACE) {
      if (caps & DDSCAPS_OFFSCREENPLAIN) return DDERR_INVALIDCAPS;
      result = createPrimary(*desc, &made);
    } else {
      if (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX)) return DDERR_INVALIDCAPS;
      result = createOffscreen(*desc, &made);
    }
  } catch (const std::bad_alloc &) {
    return DDERR_OUTOFMEMORY;
  }
  if (result == DD_OK) *out = made;
  return result;
}

HRESULT DirectDrawObject::createPrimary(const DDSURFACEDESC &desc, Surface **out) {
  const DWORD caps = desc.ddsCaps.dwCaps;
  const bool flip = (caps & DDSCAPS_FLIP) != 0;
  // A flip chain needs COMPLEX, exactly one back buffer and exclusive access; a lone primary may
  // have neither COMPLEX nor a back buffer count.
  if (flip) {
    if (!(caps & DDSCAPS_COMPLEX)) return DDERR_INVALIDCAPS;
    if (!(desc.dwFlags & DDSD_BACKBUFFERCOUNT) || desc.dwBackBufferCount == 0) return DDERR_INVALIDPARAMS;
    if (desc.dwBackBufferCount > 1) return DDERR_UNSUPPORTED;  // one back buffer: two pages
    if (!exclusive) return DDERR_NOEXCLUSIVEMODE;
  } else {
    if (caps & DDSCAPS_COMPLEX) return DDERR_INVALIDCAPS;
    if (desc.dwFlags & DDSD_BACKBUFFERCOUNT) return DDERR_INVALIDPARAMS;
  }
  // Checked after the caps, so malformed requests get their own error first.
  if (livePrimaryExists()) return DDERR_PRIMARYSURFACEALREADYEXISTS;

  const DisplayMode mode = currentDisplayMode();
  const int64_t pitch = surfacePitch(mode.width, mode.layout);
  const int64_t bytes = pitch * mode.height;
  // Both pages are allocated before any Surface exists; if either fails, the owning pointers free
  // what was got.
  SurfaceMemory front = allocatePixels(bytes);
  SurfaceMemory back = flip ? allocatePixels(bytes) : nullptr;
  if (!front || (flip && !back)) return DDERR_OUTOFMEMORY;

  const DWORD placement = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
  const DWORD frontCaps = caps | DDSCAPS_VISIBLE | placement | (flip ? DDSCAPS_FRONTBUFFER : 0);
  Surface *primary = new Surface(SurfaceKind::Primary, "primary", this, frontCaps, std::move(front), mode.width,
                                 mode.height, static_cast<int>(pitch), mode.layout);
  if (flip) {
    Surface *backBuffer = nullptr;
    // If the back buffer cannot be built, the primary is deleted and the failure rethrown, for
    // CreateSurface to turn into DDERR_OUTOFMEMORY.
    try {
      backBuffer = new Surface(SurfaceKind::BackBuffer, "backbuffer", this,
                               DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | placement, std::move(back),
                               mode.width, mode.height, static_cast<int>(pitch), mode.layout);
    } catch (const std::bad_alloc &) {
      delete primary;
      throw;
    }
    // Only the primary is handed back; the back buffer is reached through chainPartner.
    primary->chainPartner = backBuffer;
    backBuffer->chainPartner = primary;
  }
  *out = primary;
  return DD_OK;
}

HRESULT DirectDrawObject::createOffscreen(const DDSURFACEDESC &desc, Surface **out) {
  if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
  if (desc.dwFlags & DDSD_BACKBUFFERCOUNT) return DDERR_INVALIDPARAMS;
  const DWORD width = desc.dwWidth, height = desc.dwHeight;
  // Sides beyond the int range are invalid; sides between 32769 and that range report out of
  // memory instead.
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return DDERR_INVALIDPARAMS;
  if (width > kMaxSurfaceSide || height > kMaxSurfaceSide) return DDERR_OUTOFMEMORY;
  // A surface takes the display mode's layout unless a pixel format is given; a format no layout
  // matches fails.
  PixelLayout layout = currentDisplayMode().layout;
  if ((desc.dwFlags & DDSD_PIXELFORMAT) && !layoutForFormat(desc.ddpfPixelFormat, &layout))
    return DDERR_INVALIDPIXELFORMAT;
  const int64_t pitch = surfacePitch(static_cast<int>(width), layout);
  const int64_t bytes = pitch * static_cast<int64_t>(height);
  // Example: 4096 by 4096 at 32 bits is a pitch of 16384 and 64 MiB, within the limit.
  if (bytes > kMaxSurfaceBytes) return DDERR_OUTOFMEMORY;
  SurfaceMemory memory = allocatePixels(bytes);
  if (!memory) return DDERR_OUTOFMEMORY;

  const DWORD caps = desc.ddsCaps.dwCaps;
  // A program's SYSTEMMEMORY choice is kept; anything else is placed in local video memory.
  const DWORD placement =
      (caps & DDSCAPS_SYSTEMMEMORY) ? DDSCAPS_SYSTEMMEMORY : (DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
  std::string name = format("offscreen#%d", state().nextOffscreenNumber);
  *out = new Surface(SurfaceKind::Offscreen, std::move(name), this, caps | DDSCAPS_OFFSCREENPLAIN | placement,
                     std::move(memory), static_cast<int>(width), static_cast<int>(height), static_cast<int>(pitch),
                     layout);
  // The number advances only once the surface exists, so failed creations use none.
  ++state().nextOffscreenNumber;
  return DD_OK;
}

}  // namespace layer::ddraw

using layer::ddraw::DirectDrawObject;

extern "C" HRESULT WINAPI DirectDrawCreate(GUID *driverGuid, LPDIRECTDRAW *directDraw, IUnknown *outer) {
  if (auto fault = layer::traceCall("DirectDrawCreate", [&] { return driverGuid ? "guid" : "null"; })) return *fault;
  if (!directDraw) return DDERR_INVALIDPARAMS;
  *directDraw = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  // The default device only: null, or the platform's two special values that
  // pick emulation or hardware of the default device.
  const uintptr_t guidValue = reinterpret_cast<uintptr_t>(driverGuid);
  // Any real GUID pointer is above 2 and refused.
  if (guidValue > 2) return DDERR_INVALIDPARAMS;
  layer::ddraw::DirectDrawState &s = layer::ddraw::state();
  DirectDrawObject *object = nullptr;
  // If new fails, object is still null and the delete below does nothing; if push_back fails, the
  // new object is freed.
  try {
    object = new DirectDrawObject(layer::format("directdraw#%d", s.nextDirectDrawNumber));
    s.objects.push_back(object);
  } catch (const std::bad_alloc &) {
    delete object;
    return DDERR_OUTOFMEMORY;
  }
  // Advanced only on success, so each object created gets the next number.
  ++s.nextDirectDrawNumber;
  *directDraw = object;
  return DD_OK;
}
