// Code-page conversion: Windows-1252 and UTF-8 to and from UTF-16, and the capacity answers
// callers size their buffers by.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/codepage.h"

namespace {

// Converts in two calls: null output with capacity 0 asks for the size, then the second call gets
// exactly that room and must report the same count. The length is passed explicitly, so an
// embedded zero is kept and no terminator is counted.
std::u16string ToWide(UINT code_page, const std::string& bytes) {
  const int units =
      MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(units), u'\0');
  // Zero is the answer both for empty input and for a refused call, so either one comes back as an
  // empty string and the caller's comparison decides.
  if (units > 0) {
    EXPECT_EQ(units, MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()),
                                         wide.data(), units));
  }
  return wide;
}

// The same two calls in the other direction. Both default-character arguments stay null because
// the UTF-8 conversion answers 0 when either is given.
std::string ToBytes(UINT code_page, const std::u16string& wide) {
  const int count = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(count), '\0');
  if (count > 0) {
    EXPECT_EQ(count, WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                         bytes.data(), count, nullptr, nullptr));
  }
  return bytes;
}

struct AnsiCase {
  const char* ansi;  // Windows-1252 bytes
  const char* utf8;  // the same text in UTF-8
};

constexpr AnsiCase kAnsiCases[] = {
    // ansi, utf8
    {"plain ASCII", "plain ASCII"},
    {"caf\xE9", "caf\xC3\xA9"},
    {"\x80", "\xE2\x82\xAC"},                                              // euro sign
    {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // unassigned bytes
    {"\x8A\x9F", "\xC5\xA0\xC5\xB8"},                                      // S caron, Y diaeresis
    {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
    {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
};

TEST(AnsiConversion, CaseTable) {
  for (const AnsiCase& c : kAnsiCases) {
    EXPECT_EQ(c.utf8, AnsiToUtf8(c.ansi)) << c.utf8;
    EXPECT_EQ(c.ansi, Utf8ToAnsi(c.utf8)) << c.utf8;
  }
}

TEST(AnsiConversion, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // Starts at 1 because the functions take zero-terminated text. If two of the 255 bytes shared
  // one character, at least one of them would come back changed.
  for (int byte = 1; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::string utf8 = AnsiToUtf8(all.c_str());
  EXPECT_EQ(all, Utf8ToAnsi(utf8.c_str()));
}

TEST(AnsiConversion, NullAndEmptyGiveEmpty) {
  EXPECT_EQ("", AnsiToUtf8(nullptr));
  EXPECT_EQ("", Utf8ToAnsi(nullptr));
  EXPECT_EQ("", AnsiToUtf8(""));
  EXPECT_EQ("", Utf8ToAnsi(""));
}

struct UnmappableCase {
  const char* utf8;
  const char* ansi;
};

constexpr UnmappableCase kUnmappableCases[] = {
    // utf8, ansi
    {"\xE4\xB8\xAD", "?"},          // CJK ideograph
    {"\xF0\x9F\x98\x80!", "?!"},    // one character outside the BMP is one '?'
    {"\xC2\x80", "?"},              // C1 control that is not one of the five
    {"\xC4\x80\xC3\xA9", "?\xE9"},  // A macron: no best-fit to 'A'
    {"\xFF", "?"},                  // invalid UTF-8 is U+FFFD, which 1252 lacks
};

TEST(AnsiConversion, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  for (const UnmappableCase& c : kUnmappableCases) {
    EXPECT_EQ(c.ansi, Utf8ToAnsi(c.utf8)) << c.utf8;
  }
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::u16string wide;
};

TEST(Utf8Decoding, ValidAndInvalidSequences) {
  // The number of U+FFFD follows how far a sequence stays possible: E2 82 is a good beginning cut
  // short and gives one, while 80 may not follow E0, so E0 80 AF gives three. For the valid pair,
  // U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200
  // give DE00.
  const Utf8Case cases[] = {
      {"two-byte", "\xC3\xA9", u"\u00E9"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte is a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"lone continuation", "\x80", u"\uFFFD"},
      {"truncated at the end", "a\xC3", u"a\uFFFD"},
      {"truncated before ASCII", "\xE2\x82x", u"\uFFFDx"},
      {"overlong two-byte", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead", "\xFF\xFE", u"\uFFFD\uFFFD"},
      {"embedded zero is kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(c.wide, ToWide(CP_UTF8, c.bytes)) << c.name;
  }
}

TEST(Utf8Encoding, SurrogatesPairOrBecomeReplacementCharacters) {
  const struct {
    const char* name;
    std::u16string wide;
    std::string bytes;
  } cases[] = {
      {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"lone high", u"\xD83Dx", "\xEF\xBF\xBDx"},
      {"lone low", u"\xDE00", "\xEF\xBF\xBD"},
      {"high at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
      {"reversed pair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  // Each unpaired half becomes U+FFFD, the bytes EF BF BD, on its own, and the unit after a lone
  // high half is still converted: D83D then x gives four bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(c.bytes, ToBytes(CP_UTF8, c.wide)) << c.name;
  }
}

TEST(Utf8Encoding, PairSplitByTheCountIsNotJoined) {
  const std::u16string wide = u"\xD83D\xDE00";
  char bytes[8] = {};
  // The count of 1 covers the high half alone, though the low half lies next in memory. Reading
  // past the count would give the four bytes of the pair instead of these three.
  ASSERT_EQ(3,
            WideCharToMultiByte(CP_UTF8, 0, wide.data(), 1, bytes, sizeof bytes, nullptr, nullptr));
  EXPECT_EQ("\xEF\xBF\xBD", std::string(bytes, 3));
}

TEST(WideConversionCapacity, TerminatedTextCountsItsTerminator) {
  EXPECT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0));
  EXPECT_EQ(3, MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 0));
  // Filled with x so that the final zero can only come from the call; the comparison takes four
  // units, the literal's own terminator included.
  WCHAR wide[4] = {u'x', u'x', u'x', u'x'};
  ASSERT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4));
  EXPECT_EQ(std::u16string(u"abc", 4), std::u16string(wide, 4));

  EXPECT_EQ(4, WideCharToMultiByte(CP_UTF8, 0, u"abc", -1, nullptr, 0, nullptr, nullptr));
  char bytes[4] = {'x', 'x', 'x', 'x'};
  ASSERT_EQ(4, WideCharToMultiByte(CP_UTF8, 0, u"abc", -1, bytes, 4, nullptr, nullptr));
  EXPECT_EQ(std::string("abc", 4), std::string(bytes, 4));
}

TEST(WideConversionCapacity, TooSmallRoomAnswersZeroAndWritesNothingBeyondIt) {
  WCHAR wide[8];
  std::fill(std::begin(wide), std::end(wide), u'#');
  // One character, but two UTF-16 units: with room for one the answer is 0, not half a pair.
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", 4, wide, 1));
  EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3));
  // Neither call above was offered more than three units, so the check starts at index 3; what a
  // failed call leaves inside its room is not pinned.
  for (int i = 3; i < 8; ++i) EXPECT_EQ(u'#', wide[i]);

  char bytes[8];
  std::fill(std::begin(bytes), std::end(bytes), '#');
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", 1, bytes, 2, nullptr, nullptr));
  EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0, u"abc", -1, bytes, 3, nullptr, nullptr));
  for (int i = 3; i < 8; ++i) EXPECT_EQ('#', bytes[i]);
}

TEST(WideConversionCapacity, InvalidArgumentsAnswerZero) {
  WCHAR wide[8];
  char bytes[8];
  const UINT kUnknownCodePage = 437;
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, wide, 8));
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 8));
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abc", -2, wide, 8));
  // Null output asks for the size only together with capacity 0; with capacity 8 it is refused.
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 8));
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, -1));
  EXPECT_EQ(0, MultiByteToWideChar(kUnknownCodePage, 0, "abc", 3, wide, 8));
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, nullptr, -1, bytes, 8, nullptr, nullptr));
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"abc", 0, bytes, 8, nullptr, nullptr));
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, nullptr, 8, nullptr, nullptr));
  EXPECT_EQ(0, WideCharToMultiByte(kUnknownCodePage, 0, u"abc", 3, bytes, 8, nullptr, nullptr));
}

TEST(WideConversionDefaults, AnsiReportsAndUsesTheDefaultCharacter) {
  char bytes[8] = {};
  // Neither answer is -1, so the flag must have been written by the call. The ideograph has no
  // byte in the code page, hence one '?' and a flag of 1.
  BOOL used = -1;
  ASSERT_EQ(2, WideCharToMultiByte(CP_ACP, 0, u"\u00E9\u4E2D", 2, bytes, 8, nullptr, &used));
  EXPECT_EQ("\xE9?", std::string(bytes, 2));
  EXPECT_EQ(1, used);

  used = -1;
  ASSERT_EQ(2, WideCharToMultiByte(CP_ACP, 0, u"ab", 2, bytes, 8, nullptr, &used));
  EXPECT_EQ(0, used);

  used = -1;
  // A sizing call sets the flag too, so a caller can learn of a loss before it has a buffer.
  EXPECT_EQ(1, WideCharToMultiByte(CP_ACP, 0, u"\u4E2D", 1, nullptr, 0, nullptr, &used));
  EXPECT_EQ(1, used);

  ASSERT_EQ(2, WideCharToMultiByte(CP_ACP, 0, u"a\u4E2D", 2, bytes, 8, "*", nullptr));
  EXPECT_EQ("a*", std::string(bytes, 2));
}

TEST(WideConversionDefaults, Utf8RefusesDefaultCharacterArguments) {
  char bytes[8];
  BOOL used = 0;
  // Each optional argument is tried alone: either is enough to refuse text that would otherwise
  // convert to one byte.
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 8, nullptr, &used));
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 8, "?", nullptr));
}

}  // namespace
