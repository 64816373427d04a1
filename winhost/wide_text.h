// UTF-8 and UTF-16 texts of the Windows host, through the wide Win32 calls.
#pragma once

#include <string>

// `text` as UTF-16; invalid UTF-8 becomes U+FFFD. Null gives an empty text.
std::wstring WideFromUtf8(const char* text);
inline std::wstring WideFromUtf8(const std::string& text) { return WideFromUtf8(text.c_str()); }

// `text` as UTF-8. Null gives an empty text.
std::string Utf8FromWide(const wchar_t* text);
inline std::string Utf8FromWide(const std::wstring& text) { return Utf8FromWide(text.c_str()); }
