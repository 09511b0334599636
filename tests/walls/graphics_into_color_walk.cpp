// A user of the colour walk reaching past its face into its loops: must not compile.
#include "colorwalk/channel_maps.h"
