// CLocker: the library's one lock, a recursive one: the thread that holds it may take it
// again. It meets the Lockable requirements, so std::lock_guard<CLocker> and
// std::unique_lock<CLocker> work with it. The library itself never takes it; it is handed
// to the host by CFileCounter::getLock().
//
// This header is the only place in kavo that knows how the lock is made on each platform;
// the two bodies below give the same members.
#ifndef KAVO_CLOCKER_H
#define KAVO_CLOCKER_H

#if defined(_WIN32)

#include <windows.h>

// Windows: one critical section, initialised by the constructor and deleted by the destructor.
// A critical section is recursive for the thread that owns it.
class CLocker {
public:
    CLocker() { InitializeCriticalSection(&m_section); }
    ~CLocker() { DeleteCriticalSection(&m_section); }

    void lock() { EnterCriticalSection(&m_section); }
    bool try_lock() { return TryEnterCriticalSection(&m_section) != 0; }
    void unlock() { LeaveCriticalSection(&m_section); }

    CLocker(const CLocker&) = delete;
    CLocker& operator=(const CLocker&) = delete;

private:
    CRITICAL_SECTION m_section;
};

#else

#include <mutex>

// Elsewhere: one std::recursive_mutex.
class CLocker {
public:
    CLocker() = default;
    ~CLocker() = default;

    void lock() { m_mutex.lock(); }
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

    CLocker(const CLocker&) = delete;
    CLocker& operator=(const CLocker&) = delete;

private:
    std::recursive_mutex m_mutex;
};

#endif

#endif
