// Every signal handler of kavo docx2html, and the state each shares with the code around it.
// Three uses, one type each:
//   StopCleanup    while a conversion writes (Output), SIGINT, SIGTERM or SIGHUP removes the
//                  files it created and not yet moved into place, then ends the process by
//                  that signal;
//   DeadlineTimer  a timer of its own thread (no signal) that marks a conversion's deadline
//                  as passed and stops the transform it runs (Convert);
//   StopRequests   in the folder mode's parent (Batch), SIGINT, SIGTERM and SIGHUP are noted
//                  for its loop, which stops the workers and then ends by the signal.
// A handler reads and writes only volatile sig_atomic_t flags and what the code around it
// changes with that signal held back (StopSignalsHeld).
//
// On Windows the stop signals are the console's Ctrl-C, Ctrl-Break and close events, which
// come on a thread of their own: "held back" is a lock that the handler takes too, and the
// process then ends with STATUS_CONTROL_C_EXIT. The deadline is a timer-queue timer, whose
// callback stops the transform as SIGALRM's handler does. StopRequests (the folder mode's
// parent) notes those events in a console handler that returns TRUE, so the parent lives to
// stop its workers.
#ifndef KAVO_DOCX2HTML_SIGNALS_H
#define KAVO_DOCX2HTML_SIGNALS_H

#include <csignal>
#include <string>

#include <libxslt/xsltInternals.h>

namespace docx2html {

// The signals that stop a conversion or a run: SIGINT, SIGTERM, SIGHUP.
extern const int kStopSignals[3];

// Holds the stop signals back for its lifetime; one that comes meanwhile is delivered when it
// ends. Nests: each puts back the mask it found.
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
#if !defined(_WIN32)
    sigset_t m_old;  // the mask to put back
#endif
};

// Ends the process by `signal`, with its default action restored. From the signal's own
// handler the signal is held back until the handler returns, and arrives then.
void endBySignal(int signal);

// The files a conversion has created and not yet moved into place, which a stop signal
// removes, last added first, before it ends the process. The list is the process's: every
// live StopCleanup reads and changes the same one (a conversion has one at a time). The
// first one to live installs the stop signals' handlers; the last one to end puts the
// earlier handlers back and frees the list.
class StopCleanup {
public:
    StopCleanup();
    ~StopCleanup();
    StopCleanup(const StopCleanup&) = delete;
    StopCleanup& operator=(const StopCleanup&) = delete;

    // Puts `path` on the list. The caller holds the stop signals back from the file's
    // creation until this returns, so none finds it made and not listed. Throws
    // std::bad_alloc, and the path is then not on the list.
    void add(const std::string& path);

    // Puts the folder `path` on the list where it is removed last, once the files in it are
    // gone. Same contract as add().
    void addFolder(const std::string& path);

    // Leaves only `path` on the list: the other files are in place.
    void keepOnly(const std::string& path);

    // Removes every file on the list, then empties it.
    void removeAll();

    // Empties the list: every file is in place.
    void clear();

    // From now on no StopCleanup installs handlers, and the stop signals stay as the process
    // set them: a program that calls the converter's library owns its signals. What was
    // created is still removed on a failure.
    static void leaveStopSignalsAlone();
};

// A conversion's deadline: once `seconds` have passed, a thread of the timer's own marks it
// passed and stops the transform it watches (libxslt looks at its state between
// instructions). No signal and no process timer: a host that calls the converter's library
// keeps SIGALRM and its timers to itself. One at a time; its end stops the timer.
class DeadlineTimer {
public:
    explicit DeadlineTimer(double seconds);
    ~DeadlineTimer();
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    // The transform the timer stops; null when none runs. Once this returns, the timer no
    // longer touches the transform it watched before.
    void watch(xsltTransformContextPtr context);

    bool passed() const;

private:
#if defined(_WIN32)
    void* m_timer;  // the timer-queue timer
#else
    struct Watch;  // what the timer's thread and the conversion share
    Watch* m_watch;
#endif
};

// The folder mode's parent: while one lives, a stop signal is noted (received()) and acted on
// by the run, which stops its workers; no SA_RESTART, so a waiting poll() returns to look. A
// stop signal that whoever started the process ignores (nohup, a shell's background job)
// stays ignored. SIGPIPE is ignored: a worker that died shows as a closed pipe. Its end puts
// the four earlier handlers back; received() keeps its answer.
class StopRequests {
public:
    StopRequests();
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // The stop signal that came, or 0.
    static int received();

    // In a worker just forked from the parent: the default actions back for the stop
    // signals the parent notes and for SIGPIPE, and SIGTERM when the parent dies (Linux).
    // Nothing on Windows, whose workers are new processes.
    static void resetInWorker();

private:
#if !defined(_WIN32)
    struct sigaction m_previous[3];    // of kStopSignals
    struct sigaction m_previousPipe;
#endif
};

}  // namespace docx2html

#endif
