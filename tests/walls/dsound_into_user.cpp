// DirectSound reaching for USER's own state instead of its face: must not compile.
#include "user/user_state.h"
