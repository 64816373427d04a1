// Windows form: the calls of this seam are Windows' own.
#pragma once

#include "platform/win32_types.h"
