// Texts in the system's ANSI code page (Windows-1252 where the platform has none of its own)
// and UTF-8.
#pragma once

#include <string>

// A zero-terminated text in the ANSI code page as UTF-8, through UTF-16 with
// MultiByteToWideChar and WideCharToMultiByte. Null gives an empty text.
std::string AnsiToUtf8(const char* text);

// A zero-terminated UTF-8 text in the ANSI code page, through UTF-16; characters that the
// code page cannot hold become '?'. Null gives an empty text. Both helpers build a
// std::string, so, unlike the conversion calls, they may throw std::bad_alloc.
std::string Utf8ToAnsi(const char* text);
