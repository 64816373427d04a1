/* The OPL emulators' maths in double-double arithmetic: each value is carried as an unevaluated
   sum hi + lo of two doubles (about 106 bits), and only the result is rounded to a double. So
   the result is the double nearest to the exact value unless that value lies within about
   2^-95 of a midpoint between two doubles, and it is the same on every target whose doubles
   are IEEE doubles evaluated as such. Only the four operations are used, never the C
   library's maths (math.h is included for HUGE_VAL and NAN alone). */
#include "oplmath.h"

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

/* The error-free transformations below hold only when every operation is rounded to a double
   and no multiply-add is fused: x87 extended precision or fast-math would change the results
   (on x86, build with -msse2 -mfpmath=sse -ffp-contract=off). */
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "oplmath.c needs double arithmetic evaluated in double precision (-msse2 -mfpmath=sse)"
#endif
#ifdef __FAST_MATH__
#error "oplmath.c needs IEEE arithmetic: build it without -ffast-math"
#endif

typedef struct {
  double hi, lo; /* the value hi + lo, with |lo| at most half an ulp of hi */
} dd;

static inline dd dd_of(double x) {
  dd r = {x, 0.0};
  return r;
}

/* a + b exactly. */
static inline dd two_sum(double a, double b) {
  double s = a + b, v = s - a;
  dd r = {s, (a - (s - v)) + (b - v)};
  return r;
}

/* a + b exactly, where a's exponent is at least b's. */
static inline dd fast_two_sum(double a, double b) {
  double s = a + b;
  dd r = {s, b - (s - a)};
  return r;
}

/* a * b exactly (Dekker's product: each factor split into two halves of 26 bits). */
static inline dd two_product(double a, double b) {
  const double split = 134217729.0; /* 2^27 + 1 */
  double p = a * b;
  double ta = split * a, ah = ta - (ta - a), al = a - ah;
  double tb = split * b, bh = tb - (tb - b), bl = b - bh;
  dd r = {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
  return r;
}

static inline dd dd_add(dd a, dd b) {
  dd s = two_sum(a.hi, b.hi), t = two_sum(a.lo, b.lo);
  s = fast_two_sum(s.hi, s.lo + t.hi);
  return fast_two_sum(s.hi, s.lo + t.lo);
}

static inline dd dd_neg(dd a) {
  dd r = {-a.hi, -a.lo};
  return r;
}

static inline dd dd_mul(dd a, dd b) {
  dd p = two_product(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

static inline dd dd_mul_d(dd a, double b) {
  dd p = two_product(a.hi, b);
  return fast_two_sum(p.hi, p.lo + a.lo * b);
}

/* a / b by long division: three quotient digits of 53 bits. */
static dd dd_div(dd a, dd b) {
  double q1 = a.hi / b.hi;
  dd r = dd_add(a, dd_neg(dd_mul_d(b, q1)));
  double q2 = r.hi / b.hi;
  r = dd_add(r, dd_neg(dd_mul_d(b, q2)));
  double q3 = r.hi / b.hi;
  return dd_add(fast_two_sum(q1, q2), dd_of(q3));
}

/* Constants to 106 bits and more (pi/2 to 160 bits, for arguments next to its multiples). */
static const dd kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
static const dd kLn10 = {0x1.26bb1bbb55516p+1, -0x1.f48ad494ea3e9p-53};
static const double kPiOver2[3] = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54,
                                   -0x1.f1976b7ed8fbcp-110};

/* The integer nearest to x (ties to even), for |x| below 2^51: adding 1.5 * 2^52 leaves no
   bits below the units. */
static double nearest_integer(double x) {
  const double shifter = 6755399441055744.0;
  return (x + shifter) - shifter;
}

/* x * 2^n exactly, for a normal result and n from -1022 to 1023. */
static double times_power_of_2(double x, int n) {
  uint64_t bits = (uint64_t)(n + 1023) << 52;
  double p;
  memcpy(&p, &bits, sizeof p);
  return x * p;
}

/* 1/k! for k from 0 to 31, and 1/k for the odd k from 3 to 45: the series' coefficients. */
/* clang-format off */
static const dd kInverseFactorial[32] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.0000000000000p-1, 0x0.0p+0},
    {0x1.5555555555555p-3, 0x1.5555555555555p-57},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-73},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
    {0x1.27e4fb7789f5cp-22, 0x1.cbbc05b4fa99ap-76},
    {0x1.ae64567f544e4p-26, -0x1.c062e06d1f209p-80},
    {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83},
    {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},
    {0x1.93974a8c07c9dp-37, 0x1.05d6f8a2efd1fp-92},
    {0x1.ae7f3e733b81fp-41, 0x1.1d8656b0ee8cbp-97},
    {0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101},
    {0x1.952c77030ad4ap-49, 0x1.ac981465ddc6cp-103},
    {0x1.6827863b97d97p-53, 0x1.eec01221a8b0bp-107},
    {0x1.2f49b46814157p-57, 0x1.2650f61dbdcb4p-112},
    {0x1.e542ba4020225p-62, 0x1.ea72b4afe3c2fp-120},
    {0x1.71b8ef6dcf572p-66, -0x1.d043ae40c4647p-120},
    {0x1.0ce396db7f853p-70, -0x1.aebcdbd20331cp-124},
    {0x1.761b41316381ap-75, -0x1.3423c7d91404fp-130},
    {0x1.f2cf01972f578p-80, -0x1.9ada5fcc1ab14p-135},
    {0x1.3f3ccdd165fa9p-84, -0x1.58ddadf344487p-139},
    {0x1.88e85fc6a4e5ap-89, -0x1.71c37ebd16540p-143},
    {0x1.d1ab1c2dccea3p-94, 0x1.054d0c78aea14p-149},
    {0x1.0a18a2635085dp-98, 0x1.b9e2e28e1aa54p-153},
    {0x1.259f98b4358adp-103, 0x1.eaf8c39dd9bc5p-157},
    {0x1.3932c5047d60ep-108, 0x1.832b7b530a627p-162},
    {0x1.434d2e783f5bcp-113, 0x1.0b87b91be9affp-167},
};
static const dd kInverseOdd[22] = {
    {0x1.5555555555555p-2, 0x1.5555555555555p-56},
    {0x1.999999999999ap-3, -0x1.999999999999ap-57},
    {0x1.2492492492492p-3, 0x1.2492492492492p-57},
    {0x1.c71c71c71c71cp-4, 0x1.c71c71c71c71cp-58},
    {0x1.745d1745d1746p-4, -0x1.745d1745d1746p-59},
    {0x1.3b13b13b13b14p-4, -0x1.3b13b13b13b14p-58},
    {0x1.1111111111111p-4, 0x1.1111111111111p-60},
    {0x1.e1e1e1e1e1e1ep-5, 0x1.e1e1e1e1e1e1ep-61},
    {0x1.af286bca1af28p-5, 0x1.af286bca1af28p-59},
    {0x1.8618618618618p-5, 0x1.8618618618618p-59},
    {0x1.642c8590b2164p-5, 0x1.642c8590b2164p-60},
    {0x1.47ae147ae147bp-5, -0x1.eb851eb851eb8p-61},
    {0x1.2f684bda12f68p-5, 0x1.2f684bda12f68p-59},
    {0x1.1a7b9611a7b96p-5, 0x1.1a7b9611a7b96p-61},
    {0x1.0842108421084p-5, 0x1.0842108421084p-60},
    {0x1.f07c1f07c1f08p-6, -0x1.f07c1f07c1f08p-61},
    {0x1.d41d41d41d41dp-6, 0x1.0750750750750p-60},
    {0x1.bacf914c1bad0p-6, -0x1.bacf914c1bad0p-60},
    {0x1.a41a41a41a41ap-6, 0x1.0690690690690p-60},
    {0x1.8f9c18f9c18fap-6, -0x1.f3831f3831f38p-61},
    {0x1.7d05f417d05f4p-6, 0x1.7d05f417d05f4p-62},
    {0x1.6c16c16c16c17p-6, -0x1.f49f49f49f49fp-61},
};
/* clang-format on */

/* e^r - 1 for |r| up to about 0.36: the series of s = r / 2^9 to its tenth power (which
   reaches 2^-116 of it), then (1 + e)^2 - 1 = e * (2 + e) nine times, which keeps the small
   value's own precision where squaring 1 + e would lose it. */
static dd expm1_small(dd r) {
  dd s = {r.hi / 512, r.lo / 512};
  dd p = kInverseFactorial[10], e;
  int k;
  for (k = 9; k >= 2; k--) p = dd_add(dd_mul(p, s), kInverseFactorial[k]);
  e = dd_mul(s, dd_add(dd_of(1.0), dd_mul(s, p))); /* s + s^2/2! + ... + s^10/10! */
  for (k = 0; k < 9; k++) e = dd_mul(e, dd_add(e, dd_of(2.0)));
  return e;
}

/* e^(r + n ln 2) rounded to a double, for |r| up to about 0.36 and a normal result. */
static double exp_scaled(dd r, double n) {
  return times_power_of_2(dd_add(dd_of(1.0), expm1_small(r)).hi, (int)n);
}

double oplmath_exp2(double x) {
  double n, f;
  if (x != x) return x;
  if (x < -1000) return 0.0;
  if (x > 1000) return HUGE_VAL;
  n = nearest_integer(x);
  f = x - n; /* exact */
  if (f == 0) return times_power_of_2(1.0, (int)n);
  return exp_scaled(dd_mul_d(kLn2, f), n);
}

double oplmath_exp10(double x) {
  dd t;
  double n;
  if (x != x) return x;
  if (x < -300) return 0.0;
  if (x > 300) return HUGE_VAL;
  t = dd_mul_d(kLn10, x);
  n = nearest_integer(t.hi / kLn2.hi);
  return exp_scaled(dd_add(t, dd_neg(dd_mul_d(kLn2, n))), n);
}

double oplmath_log10(double x) {
  uint64_t bits;
  int e;
  double m;
  dd u, u2, sum;
  int k;
  if (x != x) return x;
  if (x <= 0) return x == 0 ? -HUGE_VAL : NAN;
  if (x > DBL_MAX) return x;
  if (x < DBL_MIN) return NAN; /* subnormal: outside what the emulators ask */
  /* x = m * 2^e with m from 1/sqrt(2) to sqrt(2), so that ln m is small. */
  memcpy(&bits, &x, sizeof bits);
  e = (int)((bits >> 52) & 0x7ff) - 1023;
  bits = (bits & ((UINT64_C(1) << 52) - 1)) | (UINT64_C(1023) << 52);
  memcpy(&m, &bits, sizeof m);
  if (m > 1.4142135623730951) {
    m /= 2;
    e++;
  }
  /* ln m = 2 atanh u = 2 (u + u^3/3 + u^5/5 + ...), u = (m - 1) / (m + 1), |u| <= 0.1716:
     the terms up to u^45 reach 2^-108 of it. m - 1 is exact. */
  u = dd_div(dd_of(m - 1.0), two_sum(m, 1.0));
  u2 = dd_mul(u, u);
  sum = kInverseOdd[21];
  for (k = 20; k >= 0; k--) sum = dd_add(dd_mul(sum, u2), kInverseOdd[k]);
  sum = dd_mul(u, dd_add(dd_of(1.0), dd_mul(u2, sum))); /* u + u^3/3 + ... + u^45/45 */
  return dd_div(dd_add(dd_mul_d(kLn2, e), dd_mul_d(sum, 2.0)), kLn10).hi;
}

/* sin r and cos r for |r| up to about pi/4: their series to the 31st power (2^-123), in
   z = -r^2: sin r = r (1/1! + z/3! + z^2/5! + ...), cos r = 1/0! + z/2! + z^2/4! + .... */
static dd sin_small(dd r) {
  dd z = dd_neg(dd_mul(r, r)), sum = kInverseFactorial[31];
  int k;
  for (k = 29; k >= 1; k -= 2) sum = dd_add(dd_mul(sum, z), kInverseFactorial[k]);
  return dd_mul(r, sum);
}

static dd cos_small(dd r) {
  dd z = dd_neg(dd_mul(r, r)), sum = kInverseFactorial[30];
  int k;
  for (k = 28; k >= 0; k -= 2) sum = dd_add(dd_mul(sum, z), kInverseFactorial[k]);
  return sum;
}

double oplmath_sin(double x) {
  double k;
  dd r, v;
  int quadrant;
  if (x != x) return x;
  if (!(x >= -1048576.0 && x <= 1048576.0)) return NAN;
  /* r = x - k pi/2: k has at most 20 bits, so k times each part of pi/2 is exact as a pair. */
  k = nearest_integer(x / kPiOver2[0]);
  r = dd_add(dd_of(x), dd_neg(two_product(k, kPiOver2[0])));
  r = dd_add(r, dd_neg(two_product(k, kPiOver2[1])));
  r = dd_add(r, dd_of(-k * kPiOver2[2]));
  quadrant = (int)((int64_t)k & 3);
  v = quadrant & 1 ? cos_small(r) : sin_small(r);
  return quadrant & 2 ? -v.hi : v.hi;
}

double oplmath_powi(double x, int n) {
  dd result = dd_of(1.0), base = dd_of(x);
  for (; n > 0; n >>= 1) {
    if (n & 1) result = dd_mul(result, base);
    if (n > 1) base = dd_mul(base, base);
  }
  return result.hi;
}
