// The platform interfaces DirectDraw's objects implement. The layer's own
// headers declare just the methods the layer offers. Built against the
// platform's SDK (the Windows program), the interfaces declare many more:
// every method the layer does not offer (overlays, clippers, palettes,
// enumeration) answers DDERR_UNSUPPORTED there, so the objects are complete
// for a program built against the SDK.
#pragma once

#include <ddraw.h>

namespace layer::ddraw {

#ifndef _WIN32

using SurfaceInterface = IDirectDrawSurface;
using DirectDrawInterface = IDirectDraw;

#else

// Windows only: answers for every IDirectDrawSurface method that Surface does not implement
// itself. Each one returns a fixed code and writes nothing through its pointer arguments. Surface
// supplies the remaining methods.
class SurfaceInterface : public IDirectDrawSurface {
 public:
  STDMETHOD(AddAttachedSurface)(LPDIRECTDRAWSURFACE) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(AddOverlayDirtyRect)(LPRECT) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(BltBatch)(LPDDBLTBATCH, DWORD, DWORD) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(DeleteAttachedSurface)(DWORD, LPDIRECTDRAWSURFACE) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(EnumAttachedSurfaces)(LPVOID, LPDDENUMSURFACESCALLBACK) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(EnumOverlayZOrders)(DWORD, LPVOID, LPDDENUMSURFACESCALLBACK) override { return DDERR_UNSUPPORTED; }
  // Blits and flips finish before their calls return, so a program that polls for completion is
  // told at once that it may go on.
  STDMETHOD(GetBltStatus)(DWORD) override { return DD_OK; }
  // For a missing clipper or palette, these return the platform's "nothing attached" codes rather
  // than DDERR_UNSUPPORTED, and leave the output pointer unwritten.
  STDMETHOD(GetClipper)(LPDIRECTDRAWCLIPPER *) override { return DDERR_NOCLIPPERATTACHED; }
  STDMETHOD(GetFlipStatus)(DWORD) override { return DD_OK; }
  // The overlay methods answer DDERR_NOTAOVERLAYSURFACE, the code the platform gives for a surface
  // that is not an overlay.
  STDMETHOD(GetOverlayPosition)(LPLONG, LPLONG) override { return DDERR_NOTAOVERLAYSURFACE; }
  STDMETHOD(GetPalette)(LPDIRECTDRAWPALETTE *) override { return DDERR_NOPALETTEATTACHED; }
  STDMETHOD(Initialize)(LPDIRECTDRAW, LPDDSURFACEDESC) override { return DDERR_ALREADYINITIALIZED; }
  STDMETHOD(SetClipper)(LPDIRECTDRAWCLIPPER) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(SetOverlayPosition)(LONG, LONG) override { return DDERR_NOTAOVERLAYSURFACE; }
  STDMETHOD(SetPalette)(LPDIRECTDRAWPALETTE) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(UpdateOverlay)(LPRECT, LPDIRECTDRAWSURFACE, LPRECT, DWORD, LPDDOVERLAYFX) override {
    return DDERR_NOTAOVERLAYSURFACE;
  }
  STDMETHOD(UpdateOverlayDisplay)(DWORD) override { return DDERR_NOTAOVERLAYSURFACE; }
  STDMETHOD(UpdateOverlayZOrder)(DWORD, LPDIRECTDRAWSURFACE) override { return DDERR_NOTAOVERLAYSURFACE; }

 protected:
  // The protected destructor means no caller can delete a surface through this base.
  // Surface::destroy deletes the object as a Surface instead.
  ~SurfaceInterface() = default;
};

// Windows only: the same fixed answers for the IDirectDraw methods the layer does not implement.
// GetGDISurface reports DDERR_NOTFOUND and leaves its output unwritten.
class DirectDrawInterface : public IDirectDraw {
 public:
  // Compact and FlipToGDISurface succeed without doing anything.
  STDMETHOD(Compact)() override { return DD_OK; }
  STDMETHOD(CreateClipper)(DWORD, LPDIRECTDRAWCLIPPER *, IUnknown *) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(CreatePalette)(DWORD, LPPALETTEENTRY, LPDIRECTDRAWPALETTE *, IUnknown *) override {
    return DDERR_UNSUPPORTED;
  }
  STDMETHOD(DuplicateSurface)(LPDIRECTDRAWSURFACE, LPDIRECTDRAWSURFACE *) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(EnumDisplayModes)(DWORD, LPDDSURFACEDESC, LPVOID, LPDDENUMMODESCALLBACK) override {
    return DDERR_UNSUPPORTED;
  }
  STDMETHOD(EnumSurfaces)(DWORD, LPDDSURFACEDESC, LPVOID, LPDDENUMSURFACESCALLBACK) override {
    return DDERR_UNSUPPORTED;
  }
  STDMETHOD(FlipToGDISurface)() override { return DD_OK; }
  STDMETHOD(GetCaps)(LPDDCAPS, LPDDCAPS) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(GetFourCCCodes)(LPDWORD, LPDWORD) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(GetGDISurface)(LPDIRECTDRAWSURFACE *) override { return DDERR_NOTFOUND; }
  STDMETHOD(GetMonitorFrequency)(LPDWORD) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(GetScanLine)(LPDWORD) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(GetVerticalBlankStatus)(WINBOOL *) override { return DDERR_UNSUPPORTED; }
  STDMETHOD(Initialize)(GUID *) override { return DDERR_ALREADYINITIALIZED; }

 protected:
  ~DirectDrawInterface() = default;
};

#endif

}  // namespace layer::ddraw
