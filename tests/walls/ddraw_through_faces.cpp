// DirectDraw through the faces it declares: compiles.
#include "core/pixels.h"
#include "gdi/device_contexts.h"
#include "host/host.h"
#include "user/user_internal.h"
