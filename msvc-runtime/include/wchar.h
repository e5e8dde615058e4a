// Stands in front of wine's <wchar.h> with what Microsoft's declares and wine's does not: the
// checked wcrtomb and wcstold, which libc++'s compiled part calls. ucrtbase.dll exports both.
#pragma once

#include_next <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP errno_t __cdecl wcrtomb_s(size_t* written, char* out, size_t size, wchar_t c, mbstate_t* state);
_ACRTIMP long double __cdecl wcstold(const wchar_t* text, wchar_t** end);
_ACRTIMP size_t __cdecl _wcsftime_l(wchar_t* out, size_t size, const wchar_t* format, const struct tm* time, _locale_t locale);
#ifdef __cplusplus
}
#endif
