/*
 * Runs worker processes and answers questions about processors, folders and paths, once for
 * Windows and once for POSIX. Each worker has three one-way pipes: tasks in, reports out and its
 * standard error out. After start the parent sends tasks, waits in waitForAny and collects with
 * take; once take returns false, drainErrors and reap finish the worker. On POSIX the worker is a
 * fork that runs body and poll() shows which pipes are ready; on Windows the program is started
 * again with its pipe handles on the command line, and reader threads gather the output under one
 * lock.
 */
#include "tools/docx2html/Workers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <direct.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace docx2html {

#if defined(_WIN32)

// ---------------------------------------------------------------------------------------
// Windows

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

// Counts the processors this process may run on. Each turn clears the lowest set bit, so binary
// 1011 goes to 1010, 1000 and 0 in three turns and gives 3.
int cores()
{
    DWORD_PTR process = 0, system = 0;
    int n = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process; process &= process - 1)
            ++n;
    return n > 0 ? n : 1;
}

// A pipe or a file has no console mode, so GetConsoleMode fails for it. Switching on escape
// sequences is part of the test: a console that refuses them counts as no terminal.
bool stderrIsTerminal()
{
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) &&
           SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

// Appends to names without clearing it, in the order the system lists the entries; false means the
// listing could not begin.
bool folderNames(const std::string& folder, std::vector<std::string>& names)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "/*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do {
        if (std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0)
            names.push_back(entry.cFileName);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return true;
}

namespace {

// Access 0 asks for neither reading nor writing, and the wide sharing lets others keep the file in
// use; without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened.
HANDLE openForLooking(const std::string& path)
{
    return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

// Makes spellings of one existing path comparable as strings: links resolved, forward slashes,
// ASCII letters in lower case. A final path of C:\Data\In becomes c:/data/in; a path that cannot
// be opened gives an empty string.
std::string resolvedPath(const std::string& path)
{
    HANDLE h = openForLooking(path);
    if (h == INVALID_HANDLE_VALUE)
        return "";
    char buffer[4096];
    const DWORD n = GetFinalPathNameByHandleA(h, buffer, sizeof buffer, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    // When the buffer is too small the call returns the size it needs, not a length written, so
    // such an n must not be used below.
    if (n == 0 || n >= sizeof buffer)
        return "";
    std::string result(buffer, n);
    // A network path keeps its prefix: without those four characters it would begin with UNC and
    // read as a relative path.
    if (result.compare(0, 4, "\\\\?\\") == 0 && result.compare(4, 4, "UNC\\") != 0)
        result.erase(0, 4);
    for (char& c : result) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // The slash after a drive's colon stays, because c: alone means the current folder of that
    // drive and not its root.
    while (result.size() > 1 && result.back() == '/' && result[result.size() - 2] != ':')
        result.pop_back();
    return result;
}

std::string nameKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

bool fileIdentity(const std::string& path, FileIdentity& identity)
{
    HANDLE h = openForLooking(path);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    // The high half is widened before the shift, which would be undefined on 32 bits: high 1 and
    // low 2 give 0x100000002. On failure identity is left untouched.
    if (ok)
        identity = {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return ok;
}

// Makes one level only, and returns false for a folder that already exists too.
bool makeFolder(const std::string& path)
{
    return _mkdir(path.c_str()) == 0;
}

// Blocks until all of data is written, since one call may take only a part. The chunks of at most
// 1 MiB keep the count within a DWORD.
bool writeChannel(Channel channel, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
        if (!WriteFile(reinterpret_cast<HANDLE>(channel), p, chunk, &n, nullptr) || n == 0)
            return false;
        p += n, size -= n;
    }
    return true;
}

// Fills the whole buffer or returns false, in which case part of it may already be overwritten. A
// closed pipe makes ReadFile fail; a read of zero bytes is not the end here, so the loop just goes
// on.
bool readChannel(Channel channel, void* data, std::size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
        if (!ReadFile(reinterpret_cast<HANDLE>(channel), p, chunk, &n, nullptr))
            return false;
        p += n, size -= n;
    }
    return true;
}

// Reads the pair of decimal handle values that start() puts after --worker: "412,416" gives tasks
// 412 and reports 416. Anything before the comma or after the second number that is not a digit
// string is refused.
bool workerChannels(const std::string& text, Channel& tasks, Channel& reports)
{
    char* end = nullptr;
    const unsigned long long a = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != ',')
        return false;
    const char* second = end + 1;
    const unsigned long long b = std::strtoull(second, &end, 10);
    if (end == second || *end != '\0')
        return false;
    tasks = static_cast<Channel>(a), reports = static_cast<Channel>(b);
    // A number may parse and still name nothing in this process, so both must prove to be pipes.
    // The two outputs are already set when this returns false.
    return GetFileType(reinterpret_cast<HANDLE>(tasks)) == FILE_TYPE_PIPE &&
           GetFileType(reinterpret_cast<HANDLE>(reports)) == FILE_TYPE_PIPE;
}

void endWorker()
{
    std::fflush(stderr);
    ExitProcess(0);
}

namespace {

// What the reader threads hand to the parent's loop: changed only with the lock held; the
// event wakes the loop.
struct Shared {
    CRITICAL_SECTION lock;
    HANDLE wake;
    HANDLE job = nullptr;
    Shared()
    {
        InitializeCriticalSection(&lock);
        // An auto-reset event: it stays set until one wait consumes it, so a signal that comes
        // while nobody waits is not lost.
        wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
};

Shared& shared()
{
    static Shared s;
    return s;
}

// The workers' job: none outlives the parent's handle to it, which ends with the parent.
HANDLE workersJob()
{
    Shared& s = shared();
    if (s.job == nullptr) {
        s.job = CreateJobObjectW(nullptr, nullptr);
        if (s.job != nullptr) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
            std::memset(&limits, 0, sizeof limits);
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(s.job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        }
    }
    return s.job;
}

// One argument as the C runtime's parser reads it back: in quotes, a quote escaped with a
// backslash, and the backslashes before a quote (or the closing one) doubled.
std::wstring quoted(const std::wstring& argument)
{
    // Backslashes alone need no quoting, as they are special only before a quote. An empty
    // argument must get quotes or it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring result = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes 2 * 1 + 1 = 3, two that read back as the backslash
        // and one that escapes the quote; before any other character the count is unchanged.
        result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(2 * backslashes, L'\\');
    return result + L"\"";
}

// Converts from the ANSI code page in two calls, the first only measuring. The explicit length
// means no terminator is counted, and empty text gives an empty result.
std::wstring wide(const std::string& text)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(n), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &result[0], n);
    return result;
}

// FormatMessageA allocates the text, so LocalFree releases it. The line end and full stop are
// trimmed so that the message fits inside a longer one; a code without text is given as its
// number.
std::string lastError(DWORD error)
{
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = text ? text : "";
    LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
        result.pop_back();
    return result.empty() ? "error " + std::to_string(error) : result;
}

// The reader thread and the parent share bytes and closed, and touch them only under the lock of
// shared(), except that join() relies on the thread having ended.
struct Pipe {
    HANDLE pipe = nullptr;
    HANDLE thread = nullptr;
    std::string bytes;    // come and not yet taken
    bool closed = false;  // the writer's end has closed
};

// Blocks in ReadFile with the lock free, so the parent is held up only for the append. ReadFile
// fails once the writers' ends are closed, and closed is set after the last append: whoever sees
// it under the lock also has all the bytes.
DWORD WINAPI readPipe(void* argument)
{
    Pipe& p = *static_cast<Pipe*>(argument);
    Shared& s = shared();
    char buffer[8192];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(p.pipe, buffer, sizeof buffer, &n, nullptr))
            break;
        EnterCriticalSection(&s.lock);
        p.bytes.append(buffer, n);
        LeaveCriticalSection(&s.lock);
        SetEvent(s.wake);
    }
    EnterCriticalSection(&s.lock);
    p.closed = true;
    LeaveCriticalSection(&s.lock);
    SetEvent(s.wake);
    return 0;
}

}  // namespace

struct WorkerProcess::State {
    HANDLE process = nullptr;
    HANDLE tasks = nullptr;
    Pipe reports, errors;
    // Set by take() once it has passed the closing on. Without it pending() would stay true after
    // the end and waitForAny would return at once each time.
    bool reportsSeenClosed = false;

    // Must be called with the lock of shared() held.
    bool pending() const
    {
        return !reports.bytes.empty() || !errors.bytes.empty() || (reports.closed && !reportsSeenClosed);
    }

    // Waits for the readers before closing the pipes they read from. They end only when the
    // worker's ends are closed, so the process must be gone or ending first.
    void join()
    {
        for (Pipe* p : {&reports, &errors}) {
            if (p->thread != nullptr) {
                WaitForSingleObject(p->thread, INFINITE);
                CloseHandle(p->thread);
                p->thread = nullptr;
            }
            if (p->pipe != nullptr)
                CloseHandle(p->pipe);
            p->pipe = nullptr;
        }
    }
};

WorkerProcess::WorkerProcess() : m_state(new State) {}

WorkerProcess::~WorkerProcess()
{
    // Killing the process comes before join(), whose wait for the readers could otherwise last as
    // long as the worker does.
    if (m_state->process != nullptr) {
        TerminateProcess(m_state->process, 1);
        WaitForSingleObject(m_state->process, INFINITE);
        CloseHandle(m_state->process);
    }
    endTasks();
    m_state->join();
    delete m_state;
}

bool WorkerProcess::start(const std::vector<std::string>& arguments, const std::function<void(Channel, Channel)>&,
                          std::string& error)
{
    State& s = *m_state;
    std::vector<wchar_t> module(32768);
    const DWORD length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    // A path that does not fit is cut and returned with the full buffer size, so that length
    // counts as failure.
    if (length == 0 || length >= module.size()) {
        error = lastError(GetLastError());
        return false;
    }
    // The pipes, none of whose ends a process inherits; the worker's ends are made
    // inheritable below, just for its start: this thread alone starts processes, and closes
    // them once the worker has its copies, so no other worker gets them.
    HANDLE tasksRead = nullptr, reportsWrite = nullptr, errorsWrite = nullptr;
    // Even places are reading ends, odd ones writing ends. Starting from null lets the failure
    // path close just those that were made.
    HANDLE ends[6] = {};
    // The tasks' pipe holds a worker's two tasks, as a POSIX pipe's 64 KiB do.
    if (!CreatePipe(&ends[0], &ends[1], nullptr, 1 << 16) || !CreatePipe(&ends[2], &ends[3], nullptr, 0) ||
        !CreatePipe(&ends[4], &ends[5], nullptr, 0)) {
        error = lastError(GetLastError());
        for (HANDLE h : ends)
            if (h != nullptr)
                CloseHandle(h);
        return false;
    }
    tasksRead = ends[0], s.tasks = ends[1];
    s.reports.pipe = ends[2], reportsWrite = ends[3];
    s.errors.pipe = ends[4], errorsWrite = ends[5];
    for (HANDLE h : {tasksRead, reportsWrite, errorsWrite})
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

    std::wstring line = quoted(std::wstring(module.data(), length));
    for (const std::string& argument : arguments)
        line += L" " + quoted(wide(argument));
    // An inherited handle has the same value in the new process, so the numbers can travel as text
    // to workerChannels.
    line += L" --worker " + std::to_wstring(reinterpret_cast<std::uintptr_t>(tasksRead)) + L"," +
            std::to_wstring(reinterpret_cast<std::uintptr_t>(reportsWrite));
    // CreateProcessW may write into its command line, so it gets a mutable copy with its own
    // terminator.
    std::vector<wchar_t> commandLine(line.begin(), line.end());
    commandLine.push_back(L'\0');

    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = errorsWrite;  // nothing writes there; whatever does shows as its errors
    startup.hStdError = errorsWrite;
    PROCESS_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    std::fflush(stderr);
    const BOOL started = CreateProcessW(module.data(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                        nullptr, nullptr, &startup, &info);
    // Taken before the CloseHandle calls, which may change the last error.
    const DWORD startError = GetLastError();
    // The parent's copies must go whether or not the start succeeded: while it held a writing end,
    // the readers would never see the reports or errors end.
    for (HANDLE h : {tasksRead, reportsWrite, errorsWrite})
        CloseHandle(h);
    if (!started) {
        error = lastError(startError);
        CloseHandle(s.tasks), s.tasks = nullptr;
        CloseHandle(s.reports.pipe), s.reports.pipe = nullptr;
        CloseHandle(s.errors.pipe), s.errors.pipe = nullptr;
        return false;
    }
    // In the job before it runs a single instruction. Where the job cannot take it (an
    // older Windows, inside another job that forbids it), it runs outside: the run still
    // stops it by its handle.
    if (HANDLE job = workersJob())
        AssignProcessToJobObject(job, info.hProcess);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    s.process = info.hProcess;
    for (Pipe* p : {&s.reports, &s.errors})
        p->thread = CreateThread(nullptr, 64 * 1024, readPipe, p, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (s.reports.thread == nullptr || s.errors.thread == nullptr) {
        error = lastError(GetLastError());
        // The process and thread handles stay in the state, where reap() or the destructor
        // collects them; live() is still true here.
        terminate();
        return false;
    }
    return true;
}

bool WorkerProcess::send(const void* data, std::size_t size)
{
    return m_state->tasks != nullptr && writeChannel(reinterpret_cast<Channel>(m_state->tasks), data, size);
}

// The closed pipe is how the worker learns that no more tasks come, after reading those already in
// it. A second call does nothing.
void WorkerProcess::endTasks()
{
    if (m_state->tasks != nullptr)
        CloseHandle(m_state->tasks);
    m_state->tasks = nullptr;
}

bool WorkerProcess::tasksOpen() const
{
    return m_state->tasks != nullptr;
}

// Only starts the ending: live() stays true until reap() has collected the process.
void WorkerProcess::terminate()
{
    if (m_state->process != nullptr)
        TerminateProcess(m_state->process, static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

bool WorkerProcess::take(std::string& reports, std::string& errors)
{
    Shared& sh = shared();
    State& s = *m_state;
    EnterCriticalSection(&sh.lock);
    reports += s.reports.bytes, s.reports.bytes.clear();
    errors += s.errors.bytes, s.errors.bytes.clear();
    // Read under the same lock as the bytes, so the false that reports the end comes together with
    // the last of them.
    const bool closed = s.reports.closed;
    if (closed)
        s.reportsSeenClosed = true;
    LeaveCriticalSection(&sh.lock);
    return !closed;
}

void WorkerProcess::drainErrors(std::string& errors)
{
    State& s = *m_state;
    // The reader ends when nobody holds the writing end any more, so this blocks until then;
    // afterwards no error text can still arrive.
    if (s.errors.thread != nullptr)
        WaitForSingleObject(s.errors.thread, INFINITE);
    Shared& sh = shared();
    EnterCriticalSection(&sh.lock);
    errors += s.errors.bytes, s.errors.bytes.clear();
    LeaveCriticalSection(&sh.lock);
}

std::string WorkerProcess::reap()
{
    State& s = *m_state;
    // A worker waiting for its next task would otherwise never end, and the wait below is without
    // limit.
    endTasks();
    DWORD code = 0;
    if (s.process != nullptr) {
        WaitForSingleObject(s.process, INFINITE);
        GetExitCodeProcess(s.process, &code);
        CloseHandle(s.process);
        s.process = nullptr;
    }
    s.join();
    // Codes from 0xC0000000 up are the system's error statuses, such as 0xC0000005 for an access
    // violation, and are known by their hexadecimal form.
    if (code >= 0xC0000000u) {
        char text[64];
        std::snprintf(text, sizeof text, "ended with status 0x%08lX", static_cast<unsigned long>(code));
        return text;
    }
    return "exited with status " + std::to_string(code);
}

bool WorkerProcess::live() const
{
    return m_state->process != nullptr;
}

bool WorkerProcess::waitForAny(const std::vector<WorkerProcess*>& workers, int ms)
{
    Shared& sh = shared();
    auto any = [&] {
        EnterCriticalSection(&sh.lock);
        bool found = false;
        for (const WorkerProcess* w : workers)
            found = found || w->m_state->pending();
        LeaveCriticalSection(&sh.lock);
        return found;
    };
    if (any())
        return true;
    // Bytes that came after the first check have set the event, so this returns at once. It may
    // also wake for bytes already taken; the second check then gives false before ms has passed.
    WaitForSingleObject(sh.wake, static_cast<DWORD>(ms));
    return any();
}

#else

// ---------------------------------------------------------------------------------------
// POSIX

int cores()
{
#if defined(__linux__)
    cpu_set_t set;
    // The affinity mask counts what this process may use: held to 2 processors of 16, it gives 2,
    // where sysconf would give all that are online.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
#endif
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

bool stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

bool folderNames(const std::string& folder, std::vector<std::string>& names)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    while (dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    closedir(dir);
    return true;
}

std::string resolvedPath(const std::string& path)
{
    // With a null buffer realpath allocates the result, which is freed here; it returns null for a
    // path that does not exist, and the result is then empty.
    char* real = realpath(path.c_str(), nullptr);
    std::string result = real ? real : "";
    std::free(real);
    return result;
}

// Names that differ in case stay different here, so the name is its own key.
std::string nameKey(const std::string& name)
{
    return name;
}

bool fileIdentity(const std::string& path, FileIdentity& identity)
{
    struct stat st;
    // stat follows links, so a link and its target have the same identity.
    if (stat(path.c_str(), &st) != 0)
        return false;
    identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return true;
}

bool makeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0777) == 0;
}

// Repeats after partial writes and interruptions until all is written. A reader that is gone gives
// false only where SIGPIPE does not end the process first.
bool writeChannel(Channel channel, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(static_cast<int>(channel), p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n, size -= static_cast<size_t>(n);
    }
    return true;
}

bool readChannel(Channel channel, void* data, std::size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(static_cast<int>(channel), p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the pipe; it gives false even when part of the data has come.
        if (n <= 0)
            return false;
        p += n, size -= static_cast<size_t>(n);
    }
    return true;
}

// A forked worker gets its channels as arguments of body, so there is no text to read them from.
bool workerChannels(const std::string&, Channel&, Channel&)
{
    return false;
}

// _exit skips the exit handlers and stream buffers copied from the parent by fork, which would
// otherwise run or be written a second time; stderr is therefore flushed by hand.
void endWorker()
{
    std::fflush(stderr);
    _exit(0);
}

namespace {

void closeFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    // The number may soon be reused for another file, so it is forgotten at once and a repeated
    // call does nothing.
    fd = -1;
}

}  // namespace

struct WorkerProcess::State {
    pid_t pid = -1;
    int tasks = -1;    // parent -> worker
    int reports = -1;  // worker -> parent
    int errors = -1;   // the worker's standard error
    // waitForAny sets these and take() clears them; take() reads only a pipe so marked, which
    // keeps it from blocking on a silent worker.
    bool reportsReady = false, errorsReady = false;  // poll() saw something
};

namespace {

// The parent's ends of every worker's pipes, which a worker forked later closes.
std::vector<WorkerProcess::State*>& liveStates()
{
    static std::vector<WorkerProcess::State*> states;
    return states;
}

}  // namespace

WorkerProcess::WorkerProcess() : m_state(new State)
{
    liveStates().push_back(m_state);
}

WorkerProcess::~WorkerProcess()
{
    closeFd(m_state->tasks);
    closeFd(m_state->reports);
    closeFd(m_state->errors);
    auto& states = liveStates();
    // Removed before the delete, since a worker forked later walks this list.
    states.erase(std::remove(states.begin(), states.end(), m_state), states.end());
    delete m_state;
}

// Returns only in the parent: the child runs body and ends in endWorker. The arguments are not
// needed, as the child already has the parent's memory.
bool WorkerProcess::start(const std::vector<std::string>&, const std::function<void(Channel, Channel)>& body,
                          std::string& error)
{
    State& s = *m_state;
    int tasks[2], reports[2], errors[2];
    auto failed = [&error] {
        error = std::strerror(errno);
        return false;
    };
    if (pipe2(tasks, O_CLOEXEC) != 0)
        return failed();
    if (pipe2(reports, O_CLOEXEC) != 0) {
        // The close calls may change errno, which failed() reads.
        const int e = errno;
        close(tasks[0]), close(tasks[1]);
        errno = e;
        return failed();
    }
    if (pipe2(errors, O_CLOEXEC) != 0) {
        const int e = errno;
        close(tasks[0]), close(tasks[1]), close(reports[0]), close(reports[1]);
        errno = e;
        return failed();
    }
    // Text still in the buffers would be copied by fork and could come out twice.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        const int e = errno;
        for (int fd : {tasks[0], tasks[1], reports[0], reports[1], errors[0], errors[1]})
            close(fd);
        errno = e;
        return failed();
    }
    if (pid == 0) {
        // O_CLOEXEC acts on exec, not on fork. A copy of another worker's tasks end kept here
        // would stop that worker from ever seeing its tasks end.
        for (State* other : liveStates()) {
            closeFd(other->tasks);
            closeFd(other->reports);
            closeFd(other->errors);
        }
        close(tasks[1]), close(reports[0]), close(errors[0]);
        // What the worker writes to standard error now reaches the parent through the errors pipe.
        dup2(errors[1], STDERR_FILENO);
        close(errors[1]);
        body(tasks[0], reports[1]);
        endWorker();
    }
    // While the parent held these writing ends, its reads of reports and errors would never meet
    // the end.
    close(tasks[0]), close(reports[1]), close(errors[1]);
    s.pid = pid, s.tasks = tasks[1], s.reports = reports[0], s.errors = errors[0];
    return true;
}

bool WorkerProcess::send(const void* data, std::size_t size)
{
    return m_state->tasks >= 0 && writeChannel(m_state->tasks, data, size);
}

void WorkerProcess::endTasks()
{
    closeFd(m_state->tasks);
}

bool WorkerProcess::tasksOpen() const
{
    return m_state->tasks >= 0;
}

void WorkerProcess::terminate()
{
    // The test matters: kill with -1 would signal every process this one is allowed to.
    if (m_state->pid > 0)
        kill(m_state->pid, SIGTERM);
}

namespace {

// Makes one read. The end or an error closes fd and makes it -1, which poll() ignores and which
// stops drainErrors; an interrupted read leaves it open for another try.
void readErrors(int& fd, std::string& errors)
{
    char buffer[4096];
    ssize_t n = fd >= 0 ? read(fd, buffer, sizeof buffer) : 0;
    if (n > 0)
        errors.append(buffer, static_cast<size_t>(n));
    else if (!(n < 0 && errno == EINTR))
        closeFd(fd);
}

}  // namespace

bool WorkerProcess::take(std::string& reports, std::string& errors)
{
    State& s = *m_state;
    // Errors come first, so they are collected even in the call that returns false for the end of
    // the reports.
    if (s.errorsReady)
        readErrors(s.errors, errors);
    s.errorsReady = false;
    if (!s.reportsReady)
        return true;
    s.reportsReady = false;
    char buffer[8192];
    // One read is enough: if more than 8192 bytes wait, the pipe stays readable and the next
    // poll() marks it again.
    ssize_t n = read(s.reports, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
        return true;
    if (n <= 0)
        return false;
    reports.append(buffer, static_cast<size_t>(n));
    return true;
}

// Reads until the writing end is closed everywhere, blocking meanwhile, so it suits a worker that
// is ending.
void WorkerProcess::drainErrors(std::string& errors)
{
    while (m_state->errors >= 0)
        readErrors(m_state->errors, errors);
}

// Needs a live worker: with a pid of -1 waitpid would collect any child. Closing tasks first lets
// a worker that waits for one come to its end.
std::string WorkerProcess::reap()
{
    State& s = *m_state;
    closeFd(s.tasks);
    closeFd(s.reports);
    int status = 0;
    while (waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
    }
    s.pid = -1;
    // The exit status means something only for a normal exit, so a signal is asked about first;
    // terminate() usually shows up as signal 15.
    if (WIFSIGNALED(status))
        return std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

bool WorkerProcess::live() const
{
    return m_state->pid > 0;
}

// Each worker takes two places in fds, so worker 3 has its reports at 6 and its errors at 7. False
// covers a timeout and a failed or interrupted poll alike.
bool WorkerProcess::waitForAny(const std::vector<WorkerProcess*>& workers, int ms)
{
    std::vector<pollfd> fds;
    for (const WorkerProcess* w : workers) {
        fds.push_back({w->m_state->reports, POLLIN, 0});
        fds.push_back({w->m_state->errors, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), ms) <= 0)
        return false;
    for (size_t i = 0; i < workers.size(); ++i) {
        // Any event counts, not just POLLIN: a closed pipe may show only as a hang-up, and take()
        // must read it to find the end.
        workers[i]->m_state->reportsReady = fds[2 * i].revents != 0;
        workers[i]->m_state->errorsReady = fds[2 * i + 1].revents != 0;
    }
    return true;
}

#endif

}  // namespace docx2html
