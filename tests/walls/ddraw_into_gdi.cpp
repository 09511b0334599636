// DirectDraw reaching for GDI's own records instead of its face: must not compile.
#include "gdi/gdi_objects.h"
