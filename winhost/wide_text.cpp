/*
 * Converts in two passes, one to measure and one to fill a string of that size.
 */
#include "winhost/wide_text.h"

#include <windows.h>

std::wstring WideFromUtf8(const char* text) {
  if (!text || !*text) return std::wstring();
  // Length -1 makes the count include the final null, which pop_back removes later: "é" measures 2
  // units and ends as 1.
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], units);
  wide.pop_back();
  return wide;
}

std::string Utf8FromWide(const wchar_t* text) {
  if (!text || !*text) return std::string();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], bytes, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}
