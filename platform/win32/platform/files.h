// Windows form: WriteFile and CloseHandle are Windows' own; staging folders and the names
// given to AdPlug are ours (platform/local_paths.h).
#pragma once

#include "platform/local_paths.h"
#include "platform/win32_types.h"
