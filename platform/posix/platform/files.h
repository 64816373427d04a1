// File handles with the Win32 names, over POSIX descriptors.
#pragma once

#include "platform/local_paths.h"
#include "platform/win32_types.h"

// Writes `count` bytes, continuing after short writes; answers non-zero when all of them were
// written, and sets `written` (when given) to the bytes actually written. Answers 0 for a
// handle that is not open for writing or a non-null `overlapped`.
BOOL WriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* written, void* overlapped);

// Closes a handle from uCreateFile; answers 0 for the null or invalid handle or a closed one
// (as long as its descriptor number has not been given out again).
BOOL CloseHandle(HANDLE file);

// Removes an empty folder; answers non-zero on success.
BOOL RemoveDirectoryA(const char* path);
