// Stands in for what Microsoft's <math.h> declares and wine's does not: the long double
// functions (long double is double in Microsoft's ABI, and Microsoft's header defines them
// inline over the double ones, as here) and a few float ones, which libc++'s <cmath> names.
#pragma once

#include_next <math.h>

#ifdef __cplusplus
// Exported by ucrtbase.dll, not declared by wine's header.
extern "C" {
// These four come in as DLL imports instead of wrappers, so erfcl is the one long double function
// here that calls straight into the runtime.
__declspec(dllimport) double __cdecl erfc(double x);
__declspec(dllimport) float __cdecl erfcf(float x);
__declspec(dllimport) long double __cdecl erfcl(long double x);
// Only the value being stepped is a float. The direction stays a long double, so a target too
// close to x to be told apart as a float still gives the direction.
__declspec(dllimport) float __cdecl nexttowardf(float x, long double y);
}
// The cast in this and the following wrappers picks the double function. With C++ overloads of
// acosh in scope, passing x as long double could select the long double one, which may lead back
// here. No precision is lost, since both types have the same format. The wrappers stand outside
// the extern "C" block, so they have C++ linkage, and inline lets many sources include them.
inline long double acoshl(long double x) { return acosh(static_cast<double>(x)); }
inline long double acosl(long double x) { return acos(static_cast<double>(x)); }
inline long double asinhl(long double x) { return asinh(static_cast<double>(x)); }
inline long double asinl(long double x) { return asin(static_cast<double>(x)); }
inline long double atanhl(long double x) { return atanh(static_cast<double>(x)); }
inline long double atanl(long double x) { return atan(static_cast<double>(x)); }
inline long double cbrtl(long double x) { return cbrt(static_cast<double>(x)); }
inline long double ceill(long double x) { return ceil(static_cast<double>(x)); }
inline long double coshl(long double x) { return cosh(static_cast<double>(x)); }
inline long double cosl(long double x) { return cos(static_cast<double>(x)); }
inline long double exp2l(long double x) { return exp2(static_cast<double>(x)); }
inline long double expl(long double x) { return exp(static_cast<double>(x)); }
// Kept apart from expl(x) - 1, which would cancel nearly all digits for x near zero; log1pl is its
// counterpart for logarithms.
inline long double expm1l(long double x) { return expm1(static_cast<double>(x)); }
inline long double fabsl(long double x) { return fabs(static_cast<double>(x)); }
inline long double floorl(long double x) { return floor(static_cast<double>(x)); }
inline long double lgammal(long double x) { return lgamma(static_cast<double>(x)); }
inline long double log10l(long double x) { return log10(static_cast<double>(x)); }
inline long double log1pl(long double x) { return log1p(static_cast<double>(x)); }
inline long double log2l(long double x) { return log2(static_cast<double>(x)); }
inline long double logbl(long double x) { return logb(static_cast<double>(x)); }
inline long double logl(long double x) { return log(static_cast<double>(x)); }
inline long double nearbyintl(long double x) { return nearbyint(static_cast<double>(x)); }
inline long double sinhl(long double x) { return sinh(static_cast<double>(x)); }
inline long double sinl(long double x) { return sin(static_cast<double>(x)); }
inline long double sqrtl(long double x) { return sqrt(static_cast<double>(x)); }
inline long double tanhl(long double x) { return tanh(static_cast<double>(x)); }
inline long double tanl(long double x) { return tan(static_cast<double>(x)); }
inline long double tgammal(long double x) { return tgamma(static_cast<double>(x)); }
inline long double erfl(long double x) { return erf(static_cast<double>(x)); }
// The order of the arguments matters: the first is the ordinate, despite its name x. atan2l(1, 0)
// is a quarter turn, atan2l(0, 1) is 0.
inline long double atan2l(long double x, long double y) { return atan2(static_cast<double>(x), static_cast<double>(y)); }
inline long double fdiml(long double x, long double y) { return fdim(static_cast<double>(x), static_cast<double>(y)); }
inline long double fmaxl(long double x, long double y) { return fmax(static_cast<double>(x), static_cast<double>(y)); }
inline long double fminl(long double x, long double y) { return fmin(static_cast<double>(x), static_cast<double>(y)); }
// The quotient is cut toward zero, so the result has the sign of x: fmodl(5, 3) is 2, where
// remainderl below gives -1.
inline long double fmodl(long double x, long double y) { return fmod(static_cast<double>(x), static_cast<double>(y)); }
inline long double hypotl(long double x, long double y) { return hypot(static_cast<double>(x), static_cast<double>(y)); }
inline long double nextafterl(long double x, long double y) { return nextafter(static_cast<double>(x), static_cast<double>(y)); }
inline long double powl(long double x, long double y) { return pow(static_cast<double>(x), static_cast<double>(y)); }
// Here the quotient is rounded to nearest: 5/3 becomes 2, and 5 - 2*3 is -1.
inline long double remainderl(long double x, long double y) { return remainder(static_cast<double>(x), static_cast<double>(y)); }
inline long double frexpl(long double x, int* e) { return frexp(static_cast<double>(x), e); }
inline int ilogbl(long double x) { return ilogb(static_cast<double>(x)); }
inline long double ldexpl(long double x, int e) { return ldexp(static_cast<double>(x), e); }
// modf needs a double*, and long double* is a different type even with the same format, so the
// whole part goes through d. For -3.75, *i becomes -3 and the result is -0.75; i must not be null.
inline long double modfl(long double x, long double* i) { double d; double r = modf(static_cast<double>(x), &d); *i = d; return r; }
// nexttoward differs from nextafter only in its long double direction, so with equal formats
// nextafter gives the same answer.
inline long double nexttowardl(long double x, long double y) { return nextafter(static_cast<double>(x), static_cast<double>(y)); }
// *q receives the sign and at least the low three bits of the rounded quotient, not necessarily
// all of it: 7 and 2 give a remainder of -1 and a quotient of 4.
inline long double remquol(long double x, long double y, int* q) { return remquo(static_cast<double>(x), static_cast<double>(y), q); }
// long is 32 bits on Windows, so e has the same range here as in scalbnl.
inline long double scalblnl(long double x, long e) { return scalbln(static_cast<double>(x), e); }
inline long double scalbnl(long double x, int e) { return scalbn(static_cast<double>(x), e); }

#endif
