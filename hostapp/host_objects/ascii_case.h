// Case folding of the ASCII letters only. Extensions, companion names, playlist keys and
// option words are compared as the component and the player compare them, whatever locale the
// program runs under: the C library's tolower follows the locale, and in a Turkish one 'I'
// has no one-byte lower case, so tolower('I') stays 'I'.
#pragma once

#include <cstring>
#include <string>

inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

inline bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
  return true;
}
