// The SDL host reaching for GDI's font code instead of its text pen: must not compile.
#include "gdi/font_face.h"
