// CLocker: the library's one lock, a recursive one: the thread that holds it may take it
// again. It meets the Lockable requirements, so std::lock_guard<CLocker> and
// std::unique_lock<CLocker> work with it. The library itself never takes it; it is handed
// to the host by CFileCounter::getLock().
#ifndef KAVO_CLOCKER_H
#define KAVO_CLOCKER_H

#include <mutex>

class CLocker {
public:
    CLocker() = default;
    ~CLocker() = default;
    CLocker(const CLocker&) = delete;
    CLocker& operator=(const CLocker&) = delete;

    void lock() { m_mutex.lock(); }
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

#endif
