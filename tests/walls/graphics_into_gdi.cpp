// The system's code reaching past the layer's public headers into GDI's own
// records by their path: must not compile.
#include "platform/gdi/gdi_objects.h"
