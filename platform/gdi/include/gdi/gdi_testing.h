// What GDI offers the layer's test API: the program's bitmap resources,
// the font lookup switch and the count of live objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace layer::gdi {

// The program's own bitmap resources, by name (LoadImageA without
// LR_LOADFROMFILE); a program on this layer has none until some are set.
void setBitmapResource(const std::string &name, const std::vector<uint8_t> &bmpFile);
void forgetBitmapResources();

// With lookup off, CreateFontA finds no face and text uses the built-in font.
void setFaceLookupEnabled(bool enabled);

int liveObjectCount();

}  // namespace layer::gdi
