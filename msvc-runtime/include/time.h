// Stands in for what Microsoft's <time.h> declares and wine's does not: C11's struct
// timespec, which libc++'s thread support names, and strftime for a given locale, which its
// locale support calls (ucrtbase.dll exports it).
#pragma once

#include_next <time.h>

#ifndef _CRT_NO_TIME_T
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
#endif

#ifdef __cplusplus
extern "C"
#endif
_ACRTIMP size_t __cdecl _strftime_l(char* out, size_t size, const char* format, const struct tm* time, _locale_t locale);

// localtime_s as Microsoft's header defines it, inline over the 64-bit function (GoogleTest
// calls it).
#if defined(__cplusplus) && !defined(_CRT_NO_TIME_T)
inline errno_t localtime_s(struct tm* out, const time_t* time)
{
    const __time64_t wide = *time;
    return _localtime64_s(out, &wide);
}
#endif
