// Stands in front of wine's <stdlib.h> with what Microsoft's declares and wine's does not:
// MB_CUR_MAX, conversions for a given locale, the count of the runtime's error messages
// (libc++'s compiled part uses them) and _set_abort_behavior (GoogleTest calls it).
// ucrtbase.dll exports them all.
#pragma once

#include_next <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP int __cdecl ___mb_cur_max_l_func(_locale_t locale);
_ACRTIMP int* __cdecl __sys_nerr(void);
_ACRTIMP unsigned int __cdecl _set_abort_behavior(unsigned int flags, unsigned int mask);
_ACRTIMP double __cdecl _strtod_l(const char* text, char** end, _locale_t locale);
_ACRTIMP float __cdecl _strtof_l(const char* text, char** end, _locale_t locale);
_ACRTIMP double __cdecl _wcstod_l(const wchar_t* text, wchar_t** end, _locale_t locale);
_ACRTIMP float __cdecl _wcstof_l(const wchar_t* text, wchar_t** end, _locale_t locale);
_ACRTIMP long double __cdecl _wcstold_l(const wchar_t* text, wchar_t** end, _locale_t locale);
_ACRTIMP long double __cdecl wcstold(const wchar_t* text, wchar_t** end);
#ifdef __cplusplus
}
#endif
#ifndef MB_CUR_MAX
#define MB_CUR_MAX ___mb_cur_max_func()
#endif
#ifndef _sys_nerr
#define _sys_nerr (*__sys_nerr())
#endif
