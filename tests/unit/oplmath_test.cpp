// The emulators' own maths (third_party/adplug/oplmath.c) against this system's C library, on
// every argument the two cores can give it. Those come from constants and from register
// fields of a few bits, so the sets are small and finite: the MAME core's five tables, and the
// second core's envelope factors, levels and waveform at every rate the preferences page
// offers. Every value the cores keep (a table entry, a float factor) must be the one Debian's
// library gives, so the maths of our own moves no sample of a song; the doubles themselves
// differ where the C library misrounds, which the values the cores keep absorb.
#include "oplmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// One source of maths, as the cores call it.
struct Maths {
  double (*exp2)(double);
  double (*exp10)(double);
  double (*log10)(double);
  double (*sin)(double);
  double (*powi)(double, int);
};

const Maths kOurs = {oplmath_exp2, oplmath_exp10, oplmath_log10, oplmath_sin, oplmath_powi};
const Maths kCLibrary = {
    [](double x) { return std::pow(2.0, x); }, [](double x) { return std::pow(10.0, x); },
    [](double x) { return std::log10(x); }, [](double x) { return std::sin(x); },
    [](double x, int n) { return std::pow(x, n); }};

uint32_t Bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// The values a core keeps, each as the integer or the float pattern it stores, in the order
// the core makes them.
using Values = std::vector<int64_t>;

// The MAME core's tables (fmopl.c, OPLOpenTable), made as it makes them.
constexpr double kPi = 3.14159265358979323846;
constexpr double kEgStep = 96.0 / 4096;  // 0.1875 dB

Values TotalLevelTable(const Maths& m) {
  Values values;
  for (int t = 0; t < 4096 - 1; t++)
    values.push_back(static_cast<int>(((1 << 26) - 1) / m.exp10(kEgStep * t / 20)));
  return values;
}

Values SineTable(const Maths& m) {  // the total level steps of each sine entry
  Values values;
  for (int s = 1; s <= 2048 / 4; s++) {
    double pom = m.sin(2 * kPi * s / 2048);
    pom = 20 * m.log10(1 / pom);
    values.push_back(static_cast<int>(pom / kEgStep));
  }
  return values;
}

Values AttackCurve(const Maths& m) {
  Values values;
  for (int i = 0; i < 4096; i++)
    values.push_back(static_cast<int>(m.powi(static_cast<double>(4096 - 1 - i) / 4096, 8) * 4096));
  return values;
}

Values TremoloTable(const Maths& m) {
  Values values;
  for (int i = 0; i < 512; i++) {
    const double pom = (1.0 + m.sin(2 * kPi * i / 512)) / 2;
    values.push_back(static_cast<int32_t>((1.0 / kEgStep) * pom));
    values.push_back(static_cast<int32_t>((4.8 / kEgStep) * pom));
  }
  return values;
}

Values VibratoTable(const Maths& m) {
  Values values;
  for (int i = 0; i < 512; i++) {
    const double pom = 256.0 * 0.06 * m.sin(2 * kPi * i / 512);
    values.push_back(static_cast<int32_t>(256 + pom * 0.07));
    values.push_back(static_cast<int32_t>(256 + pom * 0.14));
  }
  return values;
}

// The second core (adlibemu.c, cellon and cellfreq) at one output rate: every envelope factor
// and level a register combination can give, as the float it is kept in.
const float kAttackConst[4] = {1 / 2.82624, 1 / 2.25280, 1 / 1.88416, 1 / 1.59744};
const float kDecayReleaseConst[4] = {1 / 39.28064, 1 / 31.41608, 1 / 26.17344, 1 / 22.44608};
const float kKeyScaleMul[4] = {0.0, 0.5, 0.25, 1.0};
constexpr int kMaxKeyScale = 56;  // the largest entry of the core's key scale table
constexpr int kMaxRateShift = 3;  // toff >> 2: the octave and note select give toff up to 15

Values SecondCoreFactors(const Maths& m, int rate) {
  Values values;
  const float recipsamp = 1.0 / static_cast<float>(rate);
  for (int toff = 0; toff < 4; toff++) {
    // attack: the register's rate nibble plus the key scaling, then the curve's coefficient
    for (int rate_exp = -1; rate_exp <= 15 + kMaxRateShift - 1; rate_exp++) {
      const float f = m.exp2(rate_exp) * kAttackConst[toff] * recipsamp;
      values.push_back(Bits(f));
    }
    // decay and release multipliers
    const float f = -7.4493 * kDecayReleaseConst[toff] * recipsamp;
    for (int rate_exp = 0; rate_exp <= 15 + kMaxRateShift; rate_exp++)
      values.push_back(Bits(static_cast<float>(m.exp2(f * m.exp2(rate_exp)))));
  }
  return values;
}

Values SecondCoreLevels(const Maths& m) {  // output level with key scaling, sustain, feedback
  Values values;
  for (int level = 0; level < 64; level++)
    for (int scaling = 0; scaling < 4; scaling++)
      for (int key_scale = 0; key_scale <= kMaxKeyScale; key_scale++) {
        // in float, as the core adds them: the level and the scaled key scale, in 0.75 dB
        const float attenuation = static_cast<float>(level) + kKeyScaleMul[scaling] * key_scale;
        values.push_back(Bits(static_cast<float>(m.exp2(attenuation * -.125 - 14))));
      }
  for (int sustain = 0; sustain < 16; sustain++)
    values.push_back(Bits(static_cast<float>(m.exp2(static_cast<float>(sustain) * -.5))));
  for (int feedback = 0; feedback < 8; feedback++)
    values.push_back(Bits(static_cast<float>(m.exp2(feedback + 5))));
  return values;
}

Values SecondCoreWaveform(const Maths& m) {
  Values values;
  for (int i = 0; i < 2048; i++)
    values.push_back(
        static_cast<int16_t>(16384 * m.sin(static_cast<float>(i) * 3.141592653589793 * 2 / 2048)));
  return values;
}

struct Case {
  std::string name;
  std::function<Values(const Maths&)> make;
};

std::vector<Case> AllCases() {
  std::vector<Case> cases = {{"MameTotalLevel", TotalLevelTable},
                             {"MameSine", SineTable},
                             {"MameAttackCurve", AttackCurve},
                             {"MameTremolo", TremoloTable},
                             {"MameVibrato", VibratoTable},
                             {"SecondCoreLevels", SecondCoreLevels},
                             {"SecondCoreWaveform", SecondCoreWaveform}};
  for (int rate : {96000, 88200, 48000, 44100, 22050, 11025})
    cases.push_back({"SecondCoreFactors" + std::to_string(rate),
                     [rate](const Maths& m) { return SecondCoreFactors(m, rate); }});
  return cases;
}

class CoreValuesTest : public ::testing::TestWithParam<Case> {};

TEST_P(CoreValuesTest, AreTheCLibrarysOnEveryArgument) {
  const Values ours = GetParam().make(kOurs);
  const Values library = GetParam().make(kCLibrary);
  ASSERT_EQ(ours.size(), library.size());
  for (size_t i = 0; i < ours.size(); i++)
    EXPECT_EQ(ours[i], library[i]) << GetParam().name << " value " << i;
}

INSTANTIATE_TEST_SUITE_P(Cores, CoreValuesTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

// The functions themselves, where a fault would show in none of the tables: exact cases,
// the edges of their ranges, and values near a multiple of pi/2 whose reduction needs the
// extra bits of pi.
TEST(OplMathTest, ExactCasesAndEdges) {
  for (int n = -1000; n <= 1000; n += 37) EXPECT_EQ(oplmath_exp2(n), std::ldexp(1.0, n)) << n;
  EXPECT_EQ(oplmath_exp2(0.5), 0x1.6a09e667f3bcdp+0);  // sqrt(2), correctly rounded
  EXPECT_EQ(oplmath_exp2(-1001), 0.0);
  EXPECT_EQ(oplmath_exp2(1001), HUGE_VAL);
  for (int n = -22; n <= 22; n++) EXPECT_EQ(oplmath_exp10(n), std::pow(10.0, n)) << n;
  for (int n = -22; n <= 22; n++) EXPECT_EQ(oplmath_log10(std::pow(10.0, n)), n) << n;
  EXPECT_EQ(oplmath_log10(2), 0x1.34413509f79ffp-2);
  EXPECT_EQ(oplmath_log10(0), -HUGE_VAL);
  EXPECT_TRUE(std::isnan(oplmath_log10(-1)));
  EXPECT_TRUE(std::isnan(oplmath_exp2(NAN)));
  EXPECT_EQ(oplmath_sin(0), 0.0);
  EXPECT_EQ(oplmath_sin(kPi / 2), 1.0);
  EXPECT_EQ(oplmath_sin(kPi), 0x1.1a62633145c07p-53);  // pi minus the double nearest it
  EXPECT_EQ(oplmath_sin(-kPi), -0x1.1a62633145c07p-53);
  EXPECT_EQ(oplmath_sin(1e6), std::sin(1e6));
  EXPECT_TRUE(std::isnan(oplmath_sin(1e7)));
  EXPECT_EQ(oplmath_powi(3, 0), 1.0);
  EXPECT_EQ(oplmath_powi(3, 33), 5559060566555523.0);  // 3^33, exact in a double
  EXPECT_EQ(oplmath_powi(2047.0 / 4096, 8), std::pow(2047.0 / 4096, 8));
}

// Arguments of the cores' own sets where the GNU C library gives a neighbour of the nearest
// double (the table entries above absorb it): ours gives the nearest one, worked out to 70
// digits.
TEST(OplMathTest, NearestDoubleWhereTheCLibraryIsNot) {
  struct Hard {
    const char* function;
    double (*ours)(double);
    double x, nearest;
  };
  const Hard cases[] = {
      {"exp10", oplmath_exp10, 0x1.6a66666666666p-2, 0x1.212535f905972p+1},
      {"exp10", oplmath_exp10, 0x1.8cp+1, 0x1.363c0445ac06fp+10},
      {"log10", oplmath_log10, 0x1.b29af09c3518fp+6, 0x1.049ccb29372a1p+1},
      {"log10", oplmath_log10, 0x1.da32b77d7d3dcp+4, 0x1.78ca7ee1e8453p+0},
      {"powi 8", [](double x) { return oplmath_powi(x, 8); }, 0x1.9cp-1, 0x1.6809a7790e5e0p-3},
      {"powi 8", [](double x) { return oplmath_powi(x, 8); }, 0x1.8cp-2, 0x1.0642834a61550p-11},
      {"sin", oplmath_sin, 0x1.534ac0f19860cp-3, 0x1.51bdf8597c5f1p-3},
      {"sin", oplmath_sin, 0x1.f0c3abad938b5p+1, -0x1.59001d5f723dfp-1},
      {"exp2", oplmath_exp2, -0x1.303d70a3d6f51p+4, 0x1.fab446fb26b0fp-20},
      {"exp2", oplmath_exp2, -0x1.22ac083126c21p+4, 0x1.c808e65dc832fp-19},
  };
  for (const Hard& c : cases) EXPECT_EQ(c.ours(c.x), c.nearest) << c.function << " of " << c.x;
}

}  // namespace
