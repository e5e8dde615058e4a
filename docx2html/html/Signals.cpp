#include "docx2html/html/Signals.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <direct.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace docx2html {

#if defined(_WIN32) && !defined(__MINGW32__)
typedef int sig_atomic_t;  // wine's headers, which the MSVC-ABI build compiles against, lack it
#endif

#if defined(_WIN32)
// Windows has no SIGHUP; a console's close event stands for it.
const int kStopSignals[3] = {SIGINT, SIGTERM, SIGBREAK};

namespace {

// What "held back" is on Windows: the console handler takes this lock before it removes
// anything, so it waits while the converter holds it. Recursive, as the masks nest.
CRITICAL_SECTION& stopLock()
{
    struct Lock {
        CRITICAL_SECTION section;
        Lock() { InitializeCriticalSection(&section); }
    };
    static Lock lock;
    return lock.section;
}

}  // namespace

StopSignalsHeld::StopSignalsHeld()
{
    EnterCriticalSection(&stopLock());
}

StopSignalsHeld::~StopSignalsHeld()
{
    LeaveCriticalSection(&stopLock());
}

void endBySignal(int)
{
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}
#else
const int kStopSignals[3] = {SIGINT, SIGTERM, SIGHUP};

StopSignalsHeld::StopSignalsHeld()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals)
        sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &m_old);
}

StopSignalsHeld::~StopSignalsHeld()
{
    sigprocmask(SIG_SETMASK, &m_old, nullptr);
}

void endBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    raise(signal);
}
#endif

// ---------------------------------------------------------------------------------------
// StopCleanup

namespace {

// What the handler removes: plain C strings, changed only with the stop signals held back.
// A folder, when there is one, is first, so it is empty by the time it is removed.
char** g_created = nullptr;
volatile sig_atomic_t g_createdCount = 0;
int g_createdCapacity = 0;
#if !defined(_WIN32)
struct sigaction g_previous[3];  // of kStopSignals, before the first StopCleanup
#endif
int g_cleanups = 0;              // live StopCleanup objects: the handlers are installed while there is one
bool g_handlers = true;          // whether they are installed at all (leaveStopSignalsAlone)

void removeCreated()
{
    for (sig_atomic_t i = g_createdCount; i-- > 0;) {
        if (unlink(g_created[i]) != 0)
            rmdir(g_created[i]);
    }
}

#if defined(_WIN32)
BOOL WINAPI removeAndEnd(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // Waits while the converter holds the stop signals back, then ends the process with it.
    EnterCriticalSection(&stopLock());
    removeCreated();
    g_createdCount = 0;
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return TRUE;
}
#else
void removeAndEnd(int signal)
{
    // The signal is held back while its handler runs, so the raised one arrives on return;
    // errno is the interrupted code's until then.
    const int savedErrno = errno;
    removeCreated();
    g_createdCount = 0;
    endBySignal(signal);
    errno = savedErrno;
}
#endif

}  // namespace

StopCleanup::StopCleanup()
{
#if defined(_WIN32)
    if (g_cleanups++ == 0 && g_handlers)
        SetConsoleCtrlHandler(removeAndEnd, TRUE);
#else
    if (g_cleanups++ == 0 && g_handlers) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = removeAndEnd;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 3; ++i)
            sigaction(kStopSignals[i], &action, &g_previous[i]);
    }
#endif
}

StopCleanup::~StopCleanup()
{
    if (--g_cleanups == 0) {
        if (g_handlers) {
#if defined(_WIN32)
            SetConsoleCtrlHandler(removeAndEnd, FALSE);
#else
            for (int i = 0; i < 3; ++i)
                sigaction(kStopSignals[i], &g_previous[i], nullptr);
#endif
        }
        StopSignalsHeld held;
        for (int i = 0; i < g_createdCapacity; ++i)
            std::free(g_created[i]);
        std::free(g_created);
        g_created = nullptr;
        g_createdCount = 0;
        g_createdCapacity = 0;
    }
}

void StopCleanup::add(const std::string& path)
{
    StopSignalsHeld held;
    if (g_createdCount == g_createdCapacity) {
        int capacity = g_createdCapacity ? 2 * g_createdCapacity : 16;
        char** grown = static_cast<char**>(std::realloc(g_created, sizeof(char*) * static_cast<size_t>(capacity)));
        if (grown == nullptr)
            throw std::bad_alloc();
        for (int i = g_createdCapacity; i < capacity; ++i)
            grown[i] = nullptr;
        g_created = grown;
        g_createdCapacity = capacity;
    }
    char* copy = static_cast<char*>(std::malloc(path.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, path.c_str(), path.size() + 1);
    if (copy == nullptr)
        throw std::bad_alloc();
    std::free(g_created[g_createdCount]);
    g_created[g_createdCount] = copy;
    g_createdCount = g_createdCount + 1;
}

void StopCleanup::addFolder(const std::string& path)
{
    StopSignalsHeld held;
    add(path);
    std::swap(g_created[0], g_created[g_createdCount - 1]);
}

void StopCleanup::keepOnly(const std::string& path)
{
    StopSignalsHeld held;
    int kept = 0;
    for (sig_atomic_t i = 0; i < g_createdCount; ++i) {
        if (path == g_created[i])
            std::swap(g_created[kept++], g_created[i]);
    }
    g_createdCount = kept;
}

void StopCleanup::removeAll()
{
    StopSignalsHeld held;
    removeCreated();
    g_createdCount = 0;
}

void StopCleanup::clear()
{
    g_createdCount = 0;
}

void StopCleanup::leaveStopSignalsAlone()
{
    // Between conversions, when no handler is installed.
    if (g_cleanups == 0)
        g_handlers = false;
}

// ---------------------------------------------------------------------------------------
// DeadlineTimer

#if defined(_WIN32)
namespace {

volatile sig_atomic_t g_expired = 0;                 // the deadline has passed
xsltTransformContextPtr volatile g_context = nullptr;  // the transform to stop, or null

VOID CALLBACK expireOnTimer(PVOID, BOOLEAN)
{
    g_expired = 1;
    if (xsltTransformContextPtr context = g_context)
        context->state = XSLT_STATE_STOPPED;
}

}  // namespace

DeadlineTimer::DeadlineTimer(double seconds) : m_timer(nullptr)
{
    g_expired = 0;
    g_context = nullptr;
    const double ms = seconds * 1000.0;
    const DWORD due = ms >= 4.0e9 ? 4000000000u : ms < 1.0 ? 1u : static_cast<DWORD>(ms);
    HANDLE timer = nullptr;
    if (CreateTimerQueueTimer(&timer, nullptr, expireOnTimer, nullptr, due, 0, WT_EXECUTEONLYONCE))
        m_timer = timer;
}

DeadlineTimer::~DeadlineTimer()
{
    // Waits for a callback that is running.
    if (m_timer != nullptr)
        DeleteTimerQueueTimer(nullptr, static_cast<HANDLE>(m_timer), INVALID_HANDLE_VALUE);
    g_context = nullptr;
}

void DeadlineTimer::watch(xsltTransformContextPtr context)
{
    g_context = context;
}

bool DeadlineTimer::passed() const
{
    return g_expired != 0;
}

#else

struct DeadlineTimer::Watch {
    std::mutex lock;                          // held by the thread while it stops the transform
    std::condition_variable ended;            // the conversion is over before its time
    bool over = false;                        // under lock
    std::atomic<bool> expired{false};
    xsltTransformContextPtr context = nullptr;  // under lock
    std::thread thread;
};

DeadlineTimer::DeadlineTimer(double seconds) : m_watch(new Watch)
{
    Watch* w = m_watch;
    const auto due = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    try {
        w->thread = std::thread([w, due] {
            std::unique_lock<std::mutex> held(w->lock);
            if (w->ended.wait_until(held, due, [w] { return w->over; }))
                return;
            w->expired = true;
            if (w->context != nullptr)
                w->context->state = XSLT_STATE_STOPPED;
        });
    } catch (...) {
        delete w;
        throw;
    }
}

DeadlineTimer::~DeadlineTimer()
{
    {
        std::lock_guard<std::mutex> held(m_watch->lock);
        m_watch->over = true;
        m_watch->context = nullptr;
    }
    m_watch->ended.notify_one();
    m_watch->thread.join();
    delete m_watch;
}

void DeadlineTimer::watch(xsltTransformContextPtr context)
{
    std::lock_guard<std::mutex> held(m_watch->lock);
    m_watch->context = context;
    if (context != nullptr && m_watch->expired)
        context->state = XSLT_STATE_STOPPED;
}

bool DeadlineTimer::passed() const
{
    return m_watch->expired;
}
#endif

// ---------------------------------------------------------------------------------------
// StopRequests

#if defined(_WIN32)
namespace {

volatile LONG g_stopSignal = 0;  // the stop signal the parent got, or 0

BOOL WINAPI noteStop(DWORD event)
{
    const LONG signal = event == CTRL_C_EVENT ? SIGINT : event == CTRL_BREAK_EVENT ? SIGBREAK
                        : event == CTRL_CLOSE_EVENT ? SIGTERM : 0;
    if (signal == 0)
        return FALSE;
    InterlockedCompareExchange(&g_stopSignal, signal, 0);
    // The console ends the process once this returns from its close event: it waits here
    // while the run stops its workers and cleans up, which then ends the process.
    if (event == CTRL_CLOSE_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

}  // namespace

StopRequests::StopRequests()
{
    g_stopSignal = 0;
    SetConsoleCtrlHandler(noteStop, TRUE);
}

StopRequests::~StopRequests()
{
    SetConsoleCtrlHandler(noteStop, FALSE);
}

int StopRequests::received()
{
    return static_cast<int>(g_stopSignal);
}

void StopRequests::resetInWorker()
{
}

#else
namespace {

volatile sig_atomic_t g_stopSignal = 0;  // the stop signal the parent got, or 0

extern "C" void noteStop(int signal)
{
    g_stopSignal = signal;
}

}  // namespace

StopRequests::StopRequests()
{
    g_stopSignal = 0;
    struct sigaction action = {}, pipe = {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
        sigaction(kStopSignals[i], nullptr, &m_previous[i]);
        if (m_previous[i].sa_handler != SIG_IGN)
            sigaction(kStopSignals[i], &action, nullptr);
    }
    pipe.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &pipe, &m_previousPipe);
}

StopRequests::~StopRequests()
{
    sigaction(SIGPIPE, &m_previousPipe, nullptr);
    for (int i = 0; i < 3; ++i)
        sigaction(kStopSignals[i], &m_previous[i], nullptr);
}

int StopRequests::received()
{
    return g_stopSignal;
}

void StopRequests::resetInWorker()
{
    for (int s : kStopSignals) {
        struct sigaction current;
        sigaction(s, nullptr, &current);
        if (current.sa_handler == noteStop)
            std::signal(s, SIG_DFL);
    }
    std::signal(SIGPIPE, SIG_DFL);
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
}

#endif

}  // namespace docx2html
