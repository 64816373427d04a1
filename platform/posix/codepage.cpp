// Code-page conversion between UTF-16 and UTF-8 or Windows-1252.
#include "platform/codepage.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/utf8_decode.h"

namespace {

using platform_detail::DecodeUtf8;
using platform_detail::kReplacementCharacter;

// Windows-1252 bytes 0x80 to 0x9F; the five that the code page leaves unassigned map to the
// C1 control of the same value, as Windows maps them.
// clang-format off
constexpr char16_t kWindows1252High[32] = {
    // 0x80 to 0x87
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    // 0x88 to 0x8F
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    // 0x90 to 0x97
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    // 0x98 to 0x9F
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The Windows-1252 byte of `point`, or -1 when the code page has none.
int Windows1252Byte(char32_t point) {
  if (point < 0x80 || (point >= 0xA0 && point <= 0xFF)) return static_cast<int>(point);
  for (int i = 0; i < 32; ++i) {
    if (kWindows1252High[i] == point) return 0x80 + i;
  }
  return -1;
}

void AppendUtf16(std::u16string& out, char32_t point) {
  if (point < 0x10000) {
    out.push_back(static_cast<char16_t>(point));
  } else {
    point -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (point >> 6)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

// The UTF-16 form of `count` bytes in `code_page`; false for an unknown code page.
bool DecodeBytes(UINT code_page, const unsigned char* bytes, size_t count, std::u16string& out) {
  out.reserve(count);
  if (code_page == CP_ACP) {
    for (size_t i = 0; i < count; ++i) {
      const unsigned char byte = bytes[i];
      out.push_back(byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : byte);
    }
    return true;
  }
  if (code_page != CP_UTF8) return false;
  const unsigned char* end = bytes + count;
  while (bytes < end) {
    const auto step = DecodeUtf8(bytes, end);
    AppendUtf16(out, step.valid ? step.point : kReplacementCharacter);
    bytes += step.length;
  }
  return true;
}

// The `code_page` form of `count` UTF-16 units; false for an unknown code page.
bool EncodeUnits(UINT code_page, const char16_t* wide, size_t count, char replacement,
                 std::string& out, bool& replaced) {
  out.reserve(count);
  replaced = false;
  if (code_page != CP_ACP && code_page != CP_UTF8) return false;
  for (size_t i = 0; i < count; ++i) {
    char32_t point = wide[i];
    bool lone = false;
    if (IsHighSurrogate(point) && i + 1 < count && IsLowSurrogate(wide[i + 1])) {
      point = 0x10000 + ((point - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(point) || IsLowSurrogate(point)) {
      lone = true;
    }
    if (code_page == CP_UTF8) {
      AppendUtf8(out, lone ? kReplacementCharacter : point);
      continue;
    }
    const int byte = lone ? -1 : Windows1252Byte(point);
    if (byte < 0) {
      out.push_back(replacement);
      replaced = true;
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return true;
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD /*flags*/, const char* bytes, int byte_count,
                        WCHAR* wide, int wide_capacity) {
  if (!bytes || byte_count == 0 || byte_count < -1 || wide_capacity < 0) return 0;
  if (wide_capacity > 0 && !wide) return 0;
  const size_t count = byte_count == -1 ? std::strlen(bytes) + 1 : static_cast<size_t>(byte_count);
  std::u16string converted;
  try {
    if (!DecodeBytes(code_page, reinterpret_cast<const unsigned char*>(bytes), count, converted)) {
      return 0;
    }
  } catch (const std::bad_alloc&) {
    return 0;  // no memory answers as a failed conversion does
  }
  // A conversion whose length does not fit the answer cannot be reported.
  if (converted.size() > static_cast<size_t>(INT32_MAX)) return 0;
  const int needed = static_cast<int>(converted.size());
  if (wide_capacity == 0) return needed;
  if (needed > wide_capacity) return 0;
  std::memcpy(wide, converted.data(), converted.size() * sizeof(WCHAR));
  return needed;
}

int WideCharToMultiByte(UINT code_page, DWORD /*flags*/, const WCHAR* wide, int wide_count,
                        char* bytes, int byte_capacity, const char* default_char,
                        BOOL* used_default) {
  if (!wide || wide_count == 0 || wide_count < -1 || byte_capacity < 0) return 0;
  if (byte_capacity > 0 && !bytes) return 0;
  if (code_page == CP_UTF8 && (default_char || used_default)) return 0;
  size_t count = 0;
  if (wide_count == -1) {
    while (wide[count] != 0) ++count;
    ++count;  // the terminator
  } else {
    count = static_cast<size_t>(wide_count);
  }
  std::string converted;
  bool replaced = false;
  const char replacement = default_char ? default_char[0] : '?';
  try {
    if (!EncodeUnits(code_page, wide, count, replacement, converted, replaced)) return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (converted.size() > static_cast<size_t>(INT32_MAX)) return 0;
  const int needed = static_cast<int>(converted.size());
  if (byte_capacity == 0) {
    if (used_default) *used_default = replaced ? 1 : 0;
    return needed;
  }
  if (needed > byte_capacity) return 0;
  std::memcpy(bytes, converted.data(), converted.size());
  if (used_default) *used_default = replaced ? 1 : 0;
  return needed;
}
