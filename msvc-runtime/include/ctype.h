// Stands in front of wine's <ctype.h> with what Microsoft's declares and wine's does not: the
// classification functions for a given locale and the table of the current one, which
// libc++'s locale support calls. ucrtbase.dll exports them all.
#pragma once

#include_next <ctype.h>

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP const unsigned short* __cdecl __pctype_func(void);
_ACRTIMP int __cdecl _isalpha_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _isdigit_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _islower_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _isupper_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _isxdigit_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _iswcntrl_l(wint_t c, _locale_t locale);
_ACRTIMP int __cdecl _iswxdigit_l(wint_t c, _locale_t locale);
#ifdef __cplusplus
}
#endif
