// Windows form: MultiByteToWideChar and WideCharToMultiByte are Windows' own, with the
// system's real ANSI code page.
#pragma once

#include "platform/ansi_text.h"
#include "platform/win32_types.h"
