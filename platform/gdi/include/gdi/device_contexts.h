// What GDI offers DirectDraw, USER and the Windows host: device contexts
// onto a surface's pixels (DirectDraw's GetDC) and onto the screen (USER's
// GetDC), and the memory such surfaces draw on.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/pixels.h"

namespace layer::gdi {

// A DirectDraw surface's memory, zeroed (null when there is none to be had),
// which createSurfaceDC draws on in place, and the order GDI keeps a
// layout's pixels in: surfaces keep theirs that way. Here GDI works in the
// layer's own layouts.
uint8_t *allocateSurfaceMemory(size_t bytes);
void freeSurfaceMemory(uint8_t *memory);
PixelLayout gdiLayout(const PixelLayout &layout);

HDC createSurfaceDC(const PixelBuffer &target, const std::string &surfaceLabel);
HDC createScreenDC(int bitsPerPixel);
HDC createScreenDC(int bitsPerPixel, int width, int height);  // with the screen's size for GetDeviceCaps
void destroyDC(HDC dc);                                       // for surface and screen DCs

// True for a live DC onto the screen.
bool isScreenDC(HDC dc);
// A live DC's label for the call record ("dc#4"); null for anything else.
const std::string *liveDcLabel(HDC dc);

}  // namespace layer::gdi
