// The component's own text: setting it from any part of itself, and the maximum length.
#include <gtest/gtest.h>

#include <string>

#include "host/text.h"

namespace {

struct SetCase {
  size_t offset;       // where in the text the new one starts
  int32_t max_length;  // as Set takes it
  const char* expected;
};

// A text longer than any short-string buffer, so the copy happens inside one heap block.
constexpr char kText[] = "the quick brown fox jumps over the lazy dog, twice over";

TEST(TextBuffer, SetFromAnyPartOfItsOwnText) {
  const SetCase cases[] = {
      {0, -1, kText},                  // itself
      {0, 9, "the quick"},             // itself, shortened
      {4, -1, kText + 4},              // from inside: the ranges overlap
      {4, 11, "quick brown"},          // from inside, shortened
      {sizeof kText - 5, -1, "over"},  // its last word
      {sizeof kText - 1, -1, ""},      // its terminator
      {10, 400, kText + 10},           // a maximum past the end stops at the zero
  };
  for (const SetCase& c : cases) {
    TextBuffer text(kText);
    text.Set(text.Get() + c.offset, c.max_length);
    EXPECT_EQ(text.Str(), c.expected) << "from offset " << c.offset << ", at most " << c.max_length;
    EXPECT_EQ(text.Length(), std::string(c.expected).size());
  }
}

TEST(TextBuffer, SetAppendAndTruncateFromOtherTexts) {
  TextBuffer text("before");
  text.Set(nullptr);
  EXPECT_TRUE(text.Empty());
  text.Set("abcdef", 3);
  text.Append("xyz", -1);
  text.Append(nullptr);
  EXPECT_EQ(text.Str(), "abcxyz");
  text.Truncate(2);
  text.Truncate(10);
  EXPECT_EQ(text.Str(), "ab");
}

}  // namespace
