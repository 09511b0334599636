// The test API's hooks into the processor's features, GDI, USER and Windows
// Sockets.
#include "core/processor_features.h"
#include "gdi/gdi_testing.h"
#include "layer_test.h"
#include "user/user_internal.h"
#include "winsock/winsock_internal.h"

namespace layer {

// Each of these forwards to the module that owns the state, so tests reach it only through the
// test API.
void hideProcessorFeatures(bool hidden) { setProcessorFeaturesHidden(hidden); }
void hideAvx512(bool hidden) { setAvx512Hidden(hidden); }

// Stores a whole BMP file's bytes under a resource name for GDI to find. clearBitmapResources
// drops every stored file.
void registerBitmapResource(const std::string &name, const std::vector<uint8_t> &bmpFile) {
  gdi::setBitmapResource(name, bmpFile);
}
void clearBitmapResources() { gdi::forgetBitmapResources(); }
void setFontLookupEnabled(bool enabled) { gdi::setFaceLookupEnabled(enabled); }
int liveGdiObjectCount() { return gdi::liveObjectCount(); }

// The ShowCursor counter: the cursor is visible while it is 0 or more.
int cursorCounter() { return user::cursorShowCount(); }

void grantSocketVersion(WORD version) { winsock::grantVersion(version); }
int socketStartupCount() { return winsock::startupCount(); }

}  // namespace layer
