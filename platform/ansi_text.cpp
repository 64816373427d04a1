// Texts between the ANSI code page and UTF-8, through UTF-16 with the two Win32 conversion
// calls, so that each platform's own conversion (ours or Windows') decides.
#include "platform/ansi_text.h"

#include "platform/codepage.h"

std::string AnsiToUtf8(const char* text) {
  if (!text || text[0] == '\0') return std::string();
  // ASCII reads the same in Windows-1252 and UTF-8; most of AdPlug's texts (every instrument
  // name of a song, at each information open) are nothing else.
  size_t ascii = 0;
  while (text[ascii] != '\0' && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  if (text[ascii] == '\0') return std::string(text, ascii);
  const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (units <= 0) return std::string();
  std::basic_string<WCHAR> wide(static_cast<size_t>(units), 0);
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), units);
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string result(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, result.data(), length, nullptr, nullptr);
  result.pop_back();  // the terminator, converted with the text
  return result;
}

std::string Utf8ToAnsi(const char* text) {
  if (!text || text[0] == '\0') return std::string();
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (units <= 0) return std::string();
  std::basic_string<WCHAR> wide(static_cast<size_t>(units), 0);
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), units);
  const int length =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string result(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), units, result.data(), length, nullptr, nullptr);
  result.pop_back();
  return result;
}
