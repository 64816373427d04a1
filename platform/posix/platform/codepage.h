// Code-page conversion with the Win32 signatures. Supported code pages: CP_UTF8 and CP_ACP,
// which on this platform is Windows-1252 (its five unassigned bytes map to U+0081, U+008D,
// U+008F, U+0090 and U+009D, as Windows maps them).
#pragma once

#include "platform/ansi_text.h"
#include "platform/win32_types.h"

// Converts `byte_count` bytes (or, when it is -1, the zero-terminated text including its
// terminator) to UTF-16. With `wide_capacity` 0 it returns the units needed; otherwise it
// writes at most `wide_capacity` units and returns the count written, or 0 when the room is
// too small, the code page is unknown, `bytes` is null or `byte_count` is 0 or below -1 (as
// Windows answers those). Invalid UTF-8 becomes U+FFFD, one per maximal invalid subpart.
// `flags` is ignored.
int MultiByteToWideChar(UINT code_page, DWORD flags, const char* bytes, int byte_count, WCHAR* wide,
                        int wide_capacity);

// Converts `wide_count` UTF-16 units (or, when -1, the zero-terminated text including its
// terminator) to `code_page`. With `byte_capacity` 0 it returns the bytes needed; otherwise
// it writes at most `byte_capacity` bytes and returns the count written, or 0 when the room
// is too small, the code page is unknown, `wide` is null or `wide_count` is 0 or below -1.
// A character that Windows-1252 cannot hold (no best-fit mapping is done) becomes
// `default_char`'s first byte when given, otherwise '?'; `used_default`, when given, is set
// to whether that substitution happened. For CP_UTF8, as on Windows, `default_char` and
// `used_default` must be null (the call answers 0 otherwise), and lone surrogates become
// U+FFFD. `flags` is ignored.
int WideCharToMultiByte(UINT code_page, DWORD flags, const WCHAR* wide, int wide_count, char* bytes,
                        int byte_capacity, const char* default_char, BOOL* used_default);
