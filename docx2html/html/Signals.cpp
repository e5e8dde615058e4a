#include "docx2html/html/Signals.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace docx2html {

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

// ---------------------------------------------------------------------------------------
// StopCleanup

namespace {

// What the handler removes: plain C strings, changed only with the stop signals held back.
// A folder, when there is one, is first, so it is empty by the time it is removed.
char** g_created = nullptr;
volatile sig_atomic_t g_createdCount = 0;
int g_createdCapacity = 0;
struct sigaction g_previous[3];  // of kStopSignals, before the first StopCleanup
int g_cleanups = 0;              // live StopCleanup objects: the handlers are installed while there is one

void removeCreated()
{
    for (sig_atomic_t i = g_createdCount; i-- > 0;) {
        if (unlink(g_created[i]) != 0)
            rmdir(g_created[i]);
    }
}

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

}  // namespace

StopCleanup::StopCleanup()
{
    if (g_cleanups++ == 0) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = removeAndEnd;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 3; ++i)
            sigaction(kStopSignals[i], &action, &g_previous[i]);
    }
}

StopCleanup::~StopCleanup()
{
    if (--g_cleanups == 0) {
        for (int i = 0; i < 3; ++i)
            sigaction(kStopSignals[i], &g_previous[i], nullptr);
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
    char* copy = strdup(path.c_str());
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

// ---------------------------------------------------------------------------------------
// DeadlineTimer

namespace {

volatile sig_atomic_t g_expired = 0;                 // the deadline has passed
xsltTransformContextPtr volatile g_context = nullptr;  // the transform to stop, or null

void expire(int)
{
    g_expired = 1;
    if (xsltTransformContextPtr context = g_context)
        context->state = XSLT_STATE_STOPPED;
}

}  // namespace

DeadlineTimer::DeadlineTimer(double seconds)
{
    g_expired = 0;
    g_context = nullptr;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = expire;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &m_previous);
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(seconds);
    timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(timer.it_value.tv_sec)) * 1e6);
    if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0)
        timer.it_value.tv_usec = 1;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

DeadlineTimer::~DeadlineTimer()
{
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    g_context = nullptr;
    sigaction(SIGALRM, &m_previous, nullptr);
}

void DeadlineTimer::watch(xsltTransformContextPtr context)
{
    g_context = context;
}

bool DeadlineTimer::passed() const
{
    return g_expired != 0;
}

// ---------------------------------------------------------------------------------------
// StopRequests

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

}  // namespace docx2html
