// The runtime's number forms: _gcvt as the track information shows the timer rate, and
// _i64toa.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "platform/crt_format.h"
#include "support/other_locale.h"

namespace {

std::string Gcvt(double value, int digits = 10) {
  char buffer[64];
  return crt::gcvt(value, digits, buffer);
}

struct GcvtCase {
  double value;
  int digits;
  const char* text;
};

const GcvtCase kGcvtCases[] = {
    // value, digits, text
    {70.0, 10, "70."},
    {1000.0, 10, "1000."},
    {0.5, 10, "0.5"},
    {static_cast<double>(18.2f), 10, "18.20000076"},
    {static_cast<double>(49.7f), 10, "49.70000076"},
    {1193182.0 / 65536.0, 10, "18.20651245"},
    {0.05, 10, "5.e-002"},
    {0.1, 10, "0.1"},
    {0.125, 10, "0.125"},
    {1234567890.0, 10, "1234567890"},  // ten digits before the point: no point
    {9999999999.0, 10, "9999999999"},
    {1e10, 10, "1.e+010"},
    {123456789012.0, 10, "1.23456789e+011"},
    {9.9999999999, 10, "10."},      // rounding carries into a new digit
    {9999999999.6, 10, "1.e+010"},  // ... and out of fixed notation
    {0.099999999999, 10, "0.1"},    // ... and into it
    {0.09999999, 10, "9.999999e-002"},
    {262144.03125, 10, "262144.0313"},  // an exact half rounds up
    {-3.25, 10, "-3.25"},
    {-0.05, 10, "-5.e-002"},
    {-1e10, 10, "-1.e+010"},
    {0.0, 10, "0."},
    {1e100, 10, "1.e+100"},
    {1.5e-300, 10, "1.5e-300"},
    {std::numeric_limits<double>::max(), 10, "1.797693135e+308"},
    {std::numeric_limits<double>::denorm_min(), 10, "4.940656458e-324"},
    {3.14159, 3, "3.14"},
    {1234.5, 3, "1.23e+003"},
    {999.5, 3, "1.e+003"},
    {0.125, 2, "0.13"},
};

TEST(Gcvt, CaseTable) {
  for (const GcvtCase& c : kGcvtCases) {
    EXPECT_EQ(c.text, Gcvt(c.value, c.digits)) << c.value << " with " << c.digits << " digits";
  }
}

TEST(Gcvt, ValuesWithoutDigitsGetShortSafeForms) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ("inf", Gcvt(infinity));
  EXPECT_EQ("-inf", Gcvt(-infinity));
  EXPECT_EQ("nan", Gcvt(std::nan("")));
  EXPECT_EQ("-0.", Gcvt(-0.0));
}

TEST(Gcvt, StaysInsideTheDocumentedRoom) {
  // Heap buffers of exactly digits + 10 bytes, so that a sanitizer build catches any overrun.
  const double values[] = {-std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::denorm_min(),
                           -0.1234567890123456789,
                           -9999999999.9,
                           -1e-100,
                           -std::numeric_limits<double>::infinity(),
                           -0.0};
  for (int digits = 1; digits <= 40; ++digits) {
    for (double value : values) {
      const size_t room = static_cast<size_t>(digits) + 10;
      std::unique_ptr<char[]> buffer(new char[room]);
      const char* text = crt::gcvt(value, digits, buffer.get());
      EXPECT_LT(std::strlen(text), room) << value << " with " << digits << " digits";
    }
  }
}

struct I64Case {
  int64_t value;
  int radix;
  const char* text;
};

const I64Case kI64Cases[] = {
    // value, radix, text
    {0, 10, "0"},
    {7, 10, "7"},
    {-1, 10, "-1"},
    {1234567890123, 10, "1234567890123"},
    {std::numeric_limits<int64_t>::max(), 10, "9223372036854775807"},
    {std::numeric_limits<int64_t>::min(), 10, "-9223372036854775808"},
    {255, 16, "ff"},
    {35, 36, "z"},
    {5, 2, "101"},
    {-1, 16, "ffffffffffffffff"},  // other bases show the bits
    {-10, 8, "1777777777777777777766"},
    {std::numeric_limits<int64_t>::min(), 2,
     "1000000000000000000000000000000000000000000000000000000000000000"},
    {-1, 2, "1111111111111111111111111111111111111111111111111111111111111111"},
};

TEST(I64toa, CaseTable) {
  for (const I64Case& c : kI64Cases) {
    // The longest form (base 2, 64 digits) and its terminator, on the heap so that a
    // sanitizer build catches an overrun.
    std::unique_ptr<char[]> buffer(new char[65]);
    EXPECT_EQ(c.text, std::string(crt::i64toa(c.value, buffer.get(), c.radix)))
        << c.value << " in base " << c.radix;
  }
}

TEST(I64toa, UnknownRadixGivesAnEmptyText) {
  char buffer[72];
  for (int radix : {-10, 0, 1, 37}) {
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_STREQ("", crt::i64toa(42, buffer, radix)) << radix;
  }
}

// printf's forms follow LC_NUMERIC (a German locale writes "18,2"); ours must not.
TEST(FormatLocale, SameFormsUnderAnotherLocale) {
  ScopedOtherLocale locale;
  const char* chosen = locale.Chosen();
  if (!chosen) GTEST_SKIP() << "no non-C locale is installed";
  for (const GcvtCase& c : kGcvtCases) {
    EXPECT_EQ(c.text, Gcvt(c.value, c.digits)) << c.value << " under " << chosen;
  }
  char buffer[72];
  EXPECT_STREQ("-1234567", crt::i64toa(-1234567, buffer, 10)) << chosen;
}

}  // namespace
