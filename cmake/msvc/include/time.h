// Stands in for what Microsoft's <time.h> declares and wine's does not: C11's struct
// timespec, which libc++'s thread support names.
#pragma once

#include_next <time.h>

#ifndef _CRT_NO_TIME_T
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
#endif
