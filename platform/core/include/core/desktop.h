// The layer's desktop: the screen size a program sees before it sets a
// display mode (GetDeviceCaps of the screen, DirectDraw's desktop mode, the
// size of a window asked for with CW_USEDEFAULT). Hosts scale it to the real
// screen.
#pragma once

namespace layer {

constexpr int kDesktopWidth = 640;
constexpr int kDesktopHeight = 480;

}  // namespace layer
