// Stands in for thread-safe statics from Microsoft's static runtime (thread_safe_statics):
// the functions the compiler calls around the first construction of a function-local static.
// A guard holds 0 (not built), -1 (being built) or the epoch in which it was built; each
// thread keeps in _Init_thread_epoch the last epoch it has seen, so a static built before
// that is used without a call. One slim lock and one condition variable for the module.
#include <windows.h>

#include <climits>

namespace {
constexpr int notBuilt = 0;
constexpr int beingBuilt = -1;
SRWLOCK s_lock = SRWLOCK_INIT;
CONDITION_VARIABLE s_built = CONDITION_VARIABLE_INIT;
}  // namespace

extern "C" {
int _Init_global_epoch = INT_MIN;
thread_local int _Init_thread_epoch = INT_MIN;

void __cdecl _Init_thread_header(int* guard)
{
    AcquireSRWLockExclusive(&s_lock);
    if (*guard == notBuilt) {
        *guard = beingBuilt;  // this thread builds it
    } else {
        while (*guard == beingBuilt)
            SleepConditionVariableSRW(&s_built, &s_lock, INFINITE, 0);
        if (*guard == notBuilt)
            *guard = beingBuilt;  // the other thread's build failed: this one tries
        else
            _Init_thread_epoch = _Init_global_epoch;
    }
    ReleaseSRWLockExclusive(&s_lock);
}

void __cdecl _Init_thread_footer(int* guard)
{
    AcquireSRWLockExclusive(&s_lock);
    ++_Init_global_epoch;
    *guard = _Init_global_epoch;
    _Init_thread_epoch = _Init_global_epoch;
    ReleaseSRWLockExclusive(&s_lock);
    WakeAllConditionVariable(&s_built);
}

void __cdecl _Init_thread_abort(int* guard)
{
    AcquireSRWLockExclusive(&s_lock);
    *guard = notBuilt;
    ReleaseSRWLockExclusive(&s_lock);
    WakeAllConditionVariable(&s_built);
}
}
