// Stands in front of wine's <winnt.h>: for 32-bit x86 it defines eight interlocked 64-bit and
// pointer functions inline under the names of intrinsics that clang already has as builtins
// in Microsoft mode, which clang refuses to see redefined. Here wine's definitions get names
// of their own; InterlockedAnd64 and the others still reach them through wine's macros.
#pragma once

#define _InterlockedAnd64 kavo_wine_InterlockedAnd64
#define _InterlockedCompareExchangePointer kavo_wine_InterlockedCompareExchangePointer
#define _InterlockedDecrement64 kavo_wine_InterlockedDecrement64
#define _InterlockedExchangeAdd64 kavo_wine_InterlockedExchangeAdd64
#define _InterlockedExchangePointer kavo_wine_InterlockedExchangePointer
#define _InterlockedIncrement64 kavo_wine_InterlockedIncrement64
#define _InterlockedOr64 kavo_wine_InterlockedOr64
#define _InterlockedXor64 kavo_wine_InterlockedXor64

#include_next <winnt.h>
