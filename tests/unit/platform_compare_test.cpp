// Case-insensitive comparisons: lstrcmpiA over Windows-1252, stricmp_utf8 over code points.
#include <gtest/gtest.h>

#include <clocale>
#include <iterator>
#include <string>
#include <vector>

#include "host/utf8api.h"
#include "platform/text_compare.h"
#include "support/other_locale.h"

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

struct CompareCase {
  const char* a;
  const char* b;
  int sign;  // of the comparison of a with b
};

// Windows-1252 texts.
constexpr CompareCase kAnsiCases[] = {
    // a, b, sign
    {"abc", "ABC", 0},
    {"Song.KSM", "song.ksm", 0},
    {"TUNE.MID", "tune.mid", 0},  // Turkish gives 'I' no one-byte lower case
    {"\xC9t\xE9", "\xE9T\xC9", 0},  // E acute, both cases
    {"\xC0\xD6\xD8\xDE", "\xE0\xF6\xF8\xFE", 0},
    {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", 0},  // S caron, OE, Z caron, Y diaeresis
    {"\xD7", "\xF7", -1},                         // multiplication and division signs
    {"\xDF", "ss", 1},                            // sharp s has no single-byte partner
    {"abc", "abd", -1},
    {"a", "B", -1},  // letters order ignoring case
    {"Z", "a", 1},
    {"ab", "abc", -1},  // a prefix sorts first
    {"", "a", -1},
    {"", "", 0},
    {"z", "\xE9", -1},  // bytes above 0x7F sort above ASCII
    {nullptr, "", -1},
    {nullptr, nullptr, 0},
};

TEST(AnsiCompare, CaseTable) {
  for (const CompareCase& c : kAnsiCases) {
    const std::string label = std::string(c.a ? c.a : "(null)") + " / " + (c.b ? c.b : "(null)");
    EXPECT_EQ(c.sign, Sign(lstrcmpiA(c.a, c.b))) << label;
    EXPECT_EQ(-c.sign, Sign(lstrcmpiA(c.b, c.a))) << label;
  }
}

// UTF-8 texts.
constexpr CompareCase kUtf8Cases[] = {
    // a, b, sign
    {"Abc", "aBC", 0},
    {"TUNE.MID", "tune.mid", 0},
    {"\xC3\x80\xC3\x89\xC3\x8E", "\xC3\xA0\xC3\xA9\xC3\xAE", 0},  // A grave, E acute, I circ.
    {"\xC5\xB8", "\xC3\xBF", 0},                                  // Y diaeresis across blocks
    {"\xC5\x81\xC4\x98", "\xC5\x82\xC4\x99", 0},                  // L stroke, E ogonek
    {"\xC5\xBF", "S", 0},                                         // long s
    {"\xC2\xB5", "\xCE\x9C", 0},                                  // micro sign and capital mu
    {"\xCE\xA3", "\xCF\x82", 0},                                  // capital and final sigma
    {"\xCE\x86\xCE\xA9", "\xCE\xAC\xCF\x89", 0},                  // Alpha tonos, Omega
    {"\xD0\x81\xD0\x96\xD0\xAF", "\xD1\x91\xD0\xB6\xD1\x8F", 0},  // Io, Zhe, Ya
    {"\xD1\xA0\xD3\x80", "\xD1\xA1\xD3\x8F", 0},                  // omega, palochka
    {"stra\xC3\x9F"
     "e",
     "STRASSE", 1},        // simple folding: no "ss"
    {"\xC4\xB0", "i", 1},  // dotted capital I
    {"a", "B", -1},
    {"z", "\xC3\xA9", -1},  // code point order
    {"abc", "abcd", -1},
    {"\xFF", "\xFF", 0},      // invalid bytes equal themselves
    {"\xC9", "\xC3\x89", 1},  // an invalid byte never equals a code point
    {"\xC9", "\xE9", -1},     // invalid bytes are not folded
    {"\xC3", "\xC3\xA9", 1},  // a cut-off sequence is a byte, above any code point
    {"a\xE2\x82", "A\xE2\x82", 0},
    {nullptr, "", -1},
    {nullptr, nullptr, 0},
};

TEST(Utf8Compare, CaseTable) {
  for (const CompareCase& c : kUtf8Cases) {
    const std::string label = std::string(c.a ? c.a : "(null)") + " / " + (c.b ? c.b : "(null)");
    EXPECT_EQ(c.sign, Sign(stricmp_utf8(c.a, c.b))) << label;
    EXPECT_EQ(-c.sign, Sign(stricmp_utf8(c.b, c.a))) << label;
  }
}

TEST(Utf8Compare, AlternatingBlocksFoldPairwise) {
  // In Latin Extended-A and the Cyrillic supplement capitals and small letters alternate.
  for (char32_t capital : {U'\u0100', U'\u012E', U'\u0139', U'\u0147', U'\u014A', U'\u0176',
                           U'\u0460', U'\u048A', U'\u04D0', U'\u052E'}) {
    const auto encode = [](char32_t point) {
      std::string out;
      out.push_back(static_cast<char>(0xC0 | (point >> 6)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
      return out;
    };
    EXPECT_EQ(0, stricmp_utf8(encode(capital).c_str(), encode(capital + 1).c_str()))
        << std::hex << static_cast<uint32_t>(capital);
    EXPECT_NE(0, stricmp_utf8(encode(capital - 1).c_str(), encode(capital).c_str()))
        << std::hex << static_cast<uint32_t>(capital);
  }
}

// The C library's case mapping follows the locale; these comparisons must not. (lstrcmpiA
// is held to its answers under "C": Windows' own orders by its rules, not the table's.)
TEST(CompareLocale, SameAnswersUnderAnotherLocale) {
  std::vector<int> ansi_signs;
  for (const CompareCase& c : kAnsiCases) ansi_signs.push_back(Sign(lstrcmpiA(c.a, c.b)));
  ScopedOtherLocale locale({"tr_TR.UTF-8", "tr_TR.utf8", "Turkish_Turkey.1254"});
  const char* chosen = locale.Chosen();
  if (!chosen) GTEST_SKIP() << "no non-C locale is installed";
  for (size_t i = 0; i < std::size(kAnsiCases); ++i) {
    const CompareCase& c = kAnsiCases[i];
    EXPECT_EQ(ansi_signs[i], Sign(lstrcmpiA(c.a, c.b))) << chosen;
  }
  for (const CompareCase& c : kUtf8Cases) {
    EXPECT_EQ(c.sign, Sign(stricmp_utf8(c.a, c.b))) << chosen;
  }
}

}  // namespace
