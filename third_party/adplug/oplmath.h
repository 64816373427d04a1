/* The maths of AdPlug's two OPL emulators (fmopl.c, adlibemu.c), built into the component so
   that no C library's pow, sin or log10 reaches a sample: every target and every C runtime
   gets the same tables and envelope factors. Each function gives the double nearest to the
   exact value (it works in double-double arithmetic, about 100 bits, and rounds once). The
   GNU C library is an ulp off on a few of the cores' arguments; the values the cores keep are
   its values all the same (tests/unit/oplmath_test.cpp). */
#ifndef OPALSONG_OPLMATH_H
#define OPALSONG_OPLMATH_H

#ifdef __cplusplus
extern "C" {
#endif

/* 2 to the power x, for |x| up to 1000 (below, 0; above, infinity). An integer x gives the
   exact power. */
double oplmath_exp2(double x);
/* 10 to the power x, for |x| up to 300 (below, 0; above, infinity). */
double oplmath_exp10(double x);
/* The decimal logarithm of a positive normal x; 0 and below give -infinity and NaN. */
double oplmath_log10(double x);
/* The sine of x (radians), for |x| up to 2^20 (beyond, NaN). */
double oplmath_sin(double x);
/* x to the power n, for n of 0 and up. */
double oplmath_powi(double x, int n);

#ifdef __cplusplus
}
#endif

#endif
