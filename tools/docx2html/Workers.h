// What the folder mode (Batch.cpp) asks of the system, in one small interface with a POSIX
// and a Windows side: the folder listing, resolved paths and file identities its plan
// compares, and its worker processes with their three channels (job numbers and paths to the
// worker, reports from it, its standard error). The run itself, its protocol and its rules
// are Batch.cpp's alone.
//
// POSIX: a worker is a forked process that runs the given body; pipes; poll(); SIGTERM.
// Windows: a worker is the program itself started again (CreateProcessW) with the given
// arguments and its two channels' handle numbers after "--worker", in a job object that
// kills every worker once the parent's handle to it closes, even when the parent is killed;
// anonymous pipes, of which only the worker's ends are made inheritable, and only while it
// starts; a reader thread per pipe; TerminateProcess.
#ifndef KAVO_TOOLS_DOCX2HTML_WORKERS_H
#define KAVO_TOOLS_DOCX2HTML_WORKERS_H

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace docx2html {

// The processors this process may use.
int cores();

// Whether standard error is a terminal that takes the progress bar's controls (on Windows:
// a console, with its virtual-terminal sequences turned on).
bool stderrIsTerminal();

// The names in a folder but "." and "..", or false when it cannot be listed.
bool folderNames(const std::string& folder, std::vector<std::string>& names);

// The path with every link resolved, "/" between its parts; "" when there is none. On
// Windows in lower case (ASCII), as the file system compares names without case.
std::string resolvedPath(const std::string& path);

// A name as the file system compares it: on Windows in lower case (ASCII), else as it is.
std::string nameKey(const std::string& name);

// The file's identity: device and inode, or the volume serial number and file index.
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;
bool fileIdentity(const std::string& path, FileIdentity& identity);

// Makes one folder; errno when it fails.
bool makeFolder(const std::string& path);

// One end of a channel: a file descriptor, or a HANDLE's value.
using Channel = std::intptr_t;

// All of `size` bytes; false once the channel has closed or failed.
bool writeChannel(Channel channel, const void* data, std::size_t size);
bool readChannel(Channel channel, void* data, std::size_t size);

// The channels a worker started on Windows was given (--worker TASKS,REPORTS): false when the
// text is not two pipe handles.
bool workerChannels(const std::string& text, Channel& tasks, Channel& reports);

// Ends a worker process that has done its work (POSIX: without the parent's exit handlers).
[[noreturn]] void endWorker();

// One worker process, seen from the parent.
class WorkerProcess {
public:
    WorkerProcess();
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Starts the worker: on POSIX a fork that runs body(tasks, reports) with its standard
    // error on the errors channel and never returns; on Windows the program with `arguments`
    // (after argv[0]) and "--worker TASKS,REPORTS". False, with the reason, when it cannot.
    bool start(const std::vector<std::string>& arguments, const std::function<void(Channel, Channel)>& body,
               std::string& error);

    // Sends to the worker's tasks; false once they are closed or broken.
    bool send(const void* data, std::size_t size);
    // Closes the tasks: the worker ends after what it has.
    void endTasks();
    bool tasksOpen() const;

    // Stops the worker outright (SIGTERM; TerminateProcess).
    void terminate();

    // What came since the last call, appended: false once the reports channel has closed.
    bool take(std::string& reports, std::string& errors);
    // The rest of its standard error, once the reports have closed.
    void drainErrors(std::string& errors);
    // Waits for its end and says how it ended ("exited with status 3").
    std::string reap();

    bool live() const;

    // Waits at most `ms` milliseconds until one of `workers` has something to take; false
    // when none has.
    static bool waitForAny(const std::vector<WorkerProcess*>& workers, int ms);

    struct State;

private:
    State* m_state;
};

}  // namespace docx2html

#endif
