// CLocker: the library's one lock, a recursive one: the thread that holds it may take it
// again. It meets the Lockable requirements, so std::lock_guard<CLocker> and
// std::unique_lock<CLocker> work with it. The library itself never takes it; it is handed
// to the host by CFileCounter::getLock().
//
// On Windows it is one critical section, initialised by the constructor and deleted by the
// destructor; elsewhere one std::recursive_mutex. This header is the only place in kavo that
// knows the difference.
#ifndef KAVO_CLOCKER_H
#define KAVO_CLOCKER_H

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <mutex>
#endif

class CLocker {
public:
#if defined(_WIN32)
    CLocker() { InitializeCriticalSection(&m_section); }
    ~CLocker() { DeleteCriticalSection(&m_section); }

    void lock() { EnterCriticalSection(&m_section); }
    bool try_lock() { return TryEnterCriticalSection(&m_section) != 0; }
    void unlock() { LeaveCriticalSection(&m_section); }
#else
    CLocker() = default;
    ~CLocker() = default;

    void lock() { m_mutex.lock(); }
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }
#endif

    CLocker(const CLocker&) = delete;
    CLocker& operator=(const CLocker&) = delete;

private:
#if defined(_WIN32)
    CRITICAL_SECTION m_section;
#else
    std::recursive_mutex m_mutex;
#endif
};

#endif
