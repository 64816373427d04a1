// Decoding of one UTF-8 sequence, shared by the code-page conversion and the UTF-8
// comparison. Internal to the platform library.
#pragma once

#include <cstddef>

namespace platform_detail {

constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Utf8Step {
  char32_t point;  // the decoded code point; meaningful only when `valid`
  size_t length;   // bytes taken: the sequence, or its maximal invalid subpart (at least 1)
  bool valid;
};

// Decodes the sequence at `text` (at least one byte before `end`). Rejects overlong forms,
// encoded surrogates and points above U+10FFFF; an invalid sequence takes its maximal
// subpart, so the bytes after it start afresh, as Unicode recommends for substitution.
inline Utf8Step DecodeUtf8(const unsigned char* text, const unsigned char* end) {
  const unsigned char lead = text[0];
  if (lead < 0x80) return {lead, 1, true};
  size_t needed;             // continuation bytes after the lead
  unsigned char low = 0x80;  // allowed range of the first continuation byte
  unsigned char high = 0xBF;
  char32_t point;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return {0, 1, false};
  }
  size_t length = 1;
  for (size_t i = 0; i < needed; ++i) {
    if (text + length >= end) return {0, length, false};
    const unsigned char next = text[length];
    if (next < low || next > high) return {0, length, false};
    point = (point << 6) | (next & 0x3F);
    ++length;
    low = 0x80;
    high = 0xBF;
  }
  return {point, length, true};
}

}  // namespace platform_detail
