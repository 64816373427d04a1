// Windows form: the types, constants and calls are Windows' own.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The module's exports are the .def file's; nothing needs marking in the code.
#define OPALSONG_EXPORT
