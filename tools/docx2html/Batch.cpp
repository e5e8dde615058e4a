#include "tools/docx2html/Batch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <memory>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "docx2html/Platform.h"
#include "docx2html/html/Output.h"
#include "docx2html/html/Signals.h"
#include "tools/docx2html/Report.h"
#include "tools/docx2html/Workers.h"

namespace docx2html {

namespace {

using Clock = std::chrono::steady_clock;

// A Word document's name: .docx, and the same package with macros (.docm, whose macros are
// never run nor copied) or as a template (.dotx, .dotm).
bool isDocxName(const std::string& name)
{
    if (name.size() < 5)
        return false;
    std::string tail = name.substr(name.size() - 5);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".docx" || tail == ".docm" || tail == ".dotx" || tail == ".dotm";
}

// How deep -r goes below each folder named: deeper folders are left out with a line.
const int kMaxDepth = 64;

bool isFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool startsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

struct Job {
    std::string input;
    std::string output;
    std::string failure;  // set before the run when the job cannot start
};

// Why `input` is not converted when it is a special file: opening a FIFO would wait for a
// writer, a device gives bytes without end. Only stat() looks, which opens nothing.
std::string notAFile(const std::string& input, const struct stat& st)
{
    return shown(input) + ": not converted: it is " + specialKind(st.st_mode) + ", not a regular file";
}

// The folders a plan has resolved: the documents of a run lie in a few, and resolving a
// path is a round of system calls (on Windows under wine, each a trip to its server).
using ResolvedFolders = std::map<std::string, std::string>;

// The path of a file's folder with every symlink resolved, or "" when there is none.
std::string realFolder(const std::string& path, ResolvedFolders& resolved)
{
    const std::string folder = folderOf(path);
    auto found = resolved.find(folder);
    if (found == resolved.end())
        found = resolved.emplace(folder, resolvedPath(folder.empty() ? "." : folder)).first;
    return found->second;
}

// Refuses, before anything is converted, each document whose page would replace another
// input, or whose picture folder holds one (replacing the folder removes what is in it). The
// document that writes is refused, not the one written over: refusing the input would not
// keep it. Inputs are matched by device and inode, so any spelling or second link to the
// same file counts, and by their folders with symlinks resolved.
void refuseOverwrites(std::vector<Job>& jobs, ResolvedFolders& resolved)
{
    std::map<FileIdentity, size_t> inputs;  // identity -> job, once a page is there to compare
    std::map<std::string, size_t> folders;  // picture folder, resolved -> job
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].output.empty())
            continue;
        const std::string real = resolvedPath(imageFolder(jobs[i].output));
        if (!real.empty())
            folders.emplace(real, i);
    }
    bool identified = false;
    for (Job& job : jobs) {
        if (!job.failure.empty() || job.output.empty())
            continue;
        FileIdentity id;
        if (!fileIdentity(job.output, id))
            continue;
        if (!identified) {
            for (size_t i = 0; i < jobs.size(); ++i) {
                FileIdentity input;
                if (!jobs[i].output.empty() && fileIdentity(jobs[i].input, input))
                    inputs.emplace(input, i);
            }
            identified = true;
        }
        auto found = inputs.find(id);
        if (found != inputs.end())
            job.failure = shown(job.input) + ": not converted: its page " + shown(job.output) + " is the input " +
                          shown(jobs[found->second].input);
    }
    if (folders.empty())
        return;
    for (const Job& victim : jobs) {
        // The folder the input's name lies in, and the one its file lies in, and theirs.
        std::string places[2] = {realFolder(victim.input, resolved), ""};
        const std::string real = resolvedPath(victim.input);
        if (!real.empty())
            places[1] = realFolder(real, resolved);
        for (std::string place : places) {
            while (!place.empty()) {
                auto writer = folders.find(place);
                if (writer != folders.end() && jobs[writer->second].failure.empty())
                    jobs[writer->second].failure = shown(jobs[writer->second].input) + ": not converted: its picture folder " +
                                                   shown(imageFolder(jobs[writer->second].output)) + " holds the input " +
                                                   shown(victim.input);
                const size_t slash = place.find_last_of('/');
                place = place == "/" || slash == std::string::npos ? "" : slash == 0 ? "/" : place.substr(0, slash);
            }
        }
    }
}

// The documents the names stand for, each with its page.
std::vector<Job> plan(const Arguments& options)
{
    std::vector<std::string> inputs, empty;
    std::vector<std::string> special;  // lines for the special files among them
    std::map<std::string, std::string> beneath;  // with -r: input -> its folder's way below the one named
    for (const std::string& name : options.names) {
        struct stat st;
        if (stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && *specialKind(st.st_mode)) {
            special.push_back(notAFile(name, st));
            continue;
        }
        if (!isFolder(name)) {
            inputs.push_back(name);
            continue;
        }
        // The folder's documents, and with -r those of its folders, each with the way from
        // the folder named to its own ("" or "a/b/"). A link to a folder is not followed:
        // a tree of links could lead back into itself.
        std::vector<std::pair<std::string, std::string>> found;
        bool any = false;
        std::vector<std::pair<std::string, std::string>> folders{{name, ""}};
        for (size_t next = 0; next < folders.size(); ++next) {
            const std::string folder = folders[next].first, below = folders[next].second;
            std::vector<std::string> names;
            folderNames(folder, names);
            std::sort(names.begin(), names.end());
            for (const std::string& base : names) {
                std::string path = (folder.back() == '/' ? folder : folder + "/") + base;
                if (base[0] == '.')
                    continue;
                if (options.recursive && linkStat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                    if (std::count(below.begin(), below.end(), '/') < kMaxDepth)
                        folders.emplace_back(path, below + base + "/");
                    else
                        special.push_back(shown(path) + ": not converted: deeper than " + std::to_string(kMaxDepth) +
                                          " folders below " + shown(name));
                    continue;
                }
                if (startsWith(base, "~$") || !isDocxName(base) || stat(path.c_str(), &st) != 0)
                    continue;
                if (S_ISREG(st.st_mode))
                    found.emplace_back(path, below), any = true;
                else if (*specialKind(st.st_mode))
                    special.push_back(notAFile(path, st)), any = true;
            }
        }
        if (!any)
            empty.push_back(name);
        std::sort(found.begin(), found.end());
        for (const auto& [path, below] : found) {
            inputs.push_back(path);
            if (!below.empty())
                beneath[path] = below;
        }
    }

    std::vector<Job> jobs;
    std::map<std::string, std::string> taken;  // page, its folder resolved -> the input that writes it
    ResolvedFolders resolved;
    std::string out = options.outFolder;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    for (const std::string& input : inputs) {
        const auto below = beneath.find(input);
        const std::string tree = out.empty() || below == beneath.end() ? "" : below->second;
        Job job{input, out.empty() ? defaultOutput(input) : out + "/" + tree + baseName(defaultOutput(input)), ""};
        // The folders of the output tree that mirrors the input's, made as the plan names them.
        for (size_t slash = tree.find('/'); slash != std::string::npos; slash = tree.find('/', slash + 1)) {
            const std::string folder = out + "/" + tree.substr(0, slash);
            if (job.failure.empty() && !isFolder(folder) && !makeFolder(folder))
                job.failure = "cannot make the folder " + shown(folder) + ": " + std::strerror(errno);
        }
        const std::string folder = realFolder(job.output, resolved);
        auto seen = taken.emplace(folder.empty() ? job.output : folder + "/" + nameKey(baseName(job.output)), input);
        if (!seen.second)
            job.failure = shown(input) + ": not converted: " + shown(seen.first->second) + " is written to the same page " +
                          shown(job.output);
        jobs.push_back(job);
    }
    refuseOverwrites(jobs, resolved);
    for (const std::string& line : special)
        jobs.push_back({"", "", line});
    for (const std::string& name : empty)
        jobs.push_back({name, "", shown(name) + ": no Word documents (.docx, .docm, .dotx, .dotm) in this folder"});
    return jobs;
}

// What the parent sends a worker for each document, followed by the input's and the page's
// names: a worker on Windows is a new process that knows nothing of the plan.
struct Task {
    uint32_t job;
    uint32_t inputLength;
    uint32_t outputLength;
};
const size_t kMaxName = 1 << 16;

// What a worker sends back for each document, followed by `length` bytes: the failure's
// message, or for a page that is complete its temporary name, a NUL and its pictures'
// temporary folder (FinishedFiles); then `warningsLength` bytes, the conversion's warnings
// each ended by a newline (with --report).
struct Report {
    uint32_t job;
    uint32_t ok;
    uint32_t length;
    uint32_t warningsLength;
    double times[4];     // Timings: unzip, parse, transform, write, in milliseconds
    uint64_t counts[4];  // Counts: paragraphs, tables, pictures, words
};
const size_t kMaxMessage = 4000;
const size_t kMaxWarnings = 1 << 16;

// Jobs given to a worker at a time: the one it converts and the next.
const size_t kInFlight = 2;

// The worker: converts each job the parent sends until its tasks close.
// setupFailure: why `convert` could not be made, which fails every job.
void work(Channel tasks, Channel reports, const Convert& convert, const std::string& setupFailure, bool reporting)
{
    Task task;
    while (readChannel(tasks, &task, sizeof task) && task.inputLength <= kMaxName && task.outputLength <= kMaxName) {
        Job job;
        job.input.resize(task.inputLength);
        job.output.resize(task.outputLength);
        if ((task.inputLength && !readChannel(tasks, &job.input[0], task.inputLength)) ||
            (task.outputLength && !readChannel(tasks, &job.output[0], task.outputLength)))
            break;
        Timings timings;
        FinishedFiles finished;
        Outcome outcome;
        std::string message = setupFailure;
        if (message.empty()) {
            // convert() writes the page and its pictures under temporary names and leaves them
            // there for the parent, which moves them into place once this report is in: a
            // worker that ends before it has reported leaves nothing the run counts as done.
            // A failure or a stop signal while it converts takes them away again.
            try {
                convert(job.input, job.output, &timings, &finished, reporting ? &outcome : nullptr);
            } catch (const std::bad_alloc&) {
                message = shown(job.input) + ": out of memory";
            } catch (const std::exception& e) {
                message = e.what();
                if (message.empty())
                    message = shown(job.input) + ": the conversion failed";
            }
        }
        const bool ok = message.empty();
        if (ok)
            message = finished.temporaryPage + '\0' + finished.temporaryFolder;
        else
            message.resize(std::min(message.size(), kMaxMessage));
        std::string warnings;
        for (const std::string& line : outcome.warnings)
            if (warnings.size() + line.size() < kMaxWarnings)
                warnings += line + '\n';
        const Counts& c = outcome.counts;
        Report report{task.job, ok ? 1u : 0u, static_cast<uint32_t>(message.size()), static_cast<uint32_t>(warnings.size()),
                      {timings.unzip, timings.parse, timings.transform, timings.write},
                      {c.paragraphs, c.tables, c.pictures, c.words}};
        std::string bytes(reinterpret_cast<const char*>(&report), sizeof report);
        bytes += message;
        bytes += warnings;
        if (!writeChannel(reports, bytes.data(), bytes.size()))
            break;
    }
}

// The arguments a worker on Windows is started with: the command and the limits, which are
// all of the options a conversion reads.
std::vector<std::string> workerArguments(const Arguments& options)
{
    const Limits& limits = options.limits;
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.17g", limits.maxSeconds);
    std::vector<std::string> arguments = {"docx2html",
            "--max-part-size", std::to_string(limits.maxPartBytes),
            "--max-image-size", std::to_string(limits.maxImageBytes),
            "--max-total-size", std::to_string(limits.maxTotalBytes),
            "--max-page-size", std::to_string(limits.maxPageBytes),
            "--timeout", seconds};
    // And what the pages are to be, which a worker on Windows learns from nowhere else.
    const Options& page = options.options;
    const TrackedChanges changes = page.changes;
    arguments.insert(arguments.end(), {"--track-changes", changes == TrackedChanges::Reject ? "reject"
                                                          : changes == TrackedChanges::Show ? "show" : "accept"});
    if (page.embedImages)
        arguments.push_back("--embed-images");
    if (page.fragment)
        arguments.push_back("--fragment");
    if (!page.styleMapName.empty())
        arguments.insert(arguments.end(), {"--style-map", page.styleMapName});
    if (!options.report.empty())
        arguments.insert(arguments.end(), {"--report", options.report});
    return arguments;
}

// Workers at a time, at most: on Windows each has two reader threads in this 32-bit process.
#if defined(_WIN32)
const int kMostWorkers = 64;
#else
const int kMostWorkers = 4096;
#endif

struct Worker {
    std::unique_ptr<WorkerProcess> process{new WorkerProcess};
    std::deque<size_t> jobs;  // the jobs given to it and not yet reported, the one it converts first
    std::string inbox;  // report bytes not yet complete
    std::string text;   // standard error text not yet a whole line
};

// The terminal's progress bar, or plain lines when standard error is not a terminal.
class Progress {
public:
    Progress(size_t total, int jobs) : m_total(total), m_terminal(stderrIsTerminal())
    {
        if (m_terminal)
            draw();
        else
            std::fprintf(stderr, "kavo: %zu document%s, %d at a time\n", total, total == 1 ? "" : "s", jobs);
    }

    // A line of its own, above the bar.
    void line(const std::string& text)
    {
        if (m_terminal && m_shown)
            std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "%s\n", text.c_str());
        if (m_terminal && m_shown)
            draw();
        std::fflush(stderr);
    }

    void update(size_t done, size_t failed)
    {
        m_done = done, m_failed = failed;
        double now = elapsed();
        if (m_terminal && now - m_drawn >= 0.1) {
            draw();
        } else if (!m_terminal && now - m_drawn >= 1.0) {
            std::fprintf(stderr, "kavo: %s\n", status().c_str());
            m_drawn = now;
        }
    }

    void finish()
    {
        if (m_terminal) {
            draw();
            std::fputc('\n', stderr);
        } else {
            std::fprintf(stderr, "kavo: %s\n", status().c_str());
        }
        std::fflush(stderr);
    }

    // Keeps the elapsed time moving on the terminal while nothing finishes.
    void tick() { update(m_done, m_failed); }

private:
    double elapsed() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }

    std::string status() const
    {
        double seconds = elapsed();
        char text[160];
        std::snprintf(text, sizeof text, "%zu/%zu done, %zu failed, %.1f s, %.1f documents/s", m_done, m_total,
                      m_failed, seconds, seconds > 0 ? m_done / seconds : 0.0);
        return text;
    }

    void draw()
    {
        const int width = 30;
        int filled = m_total ? static_cast<int>(width * m_done / m_total) : width;
        std::string bar = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] ";
        std::fprintf(stderr, "\r\033[K%s%s", bar.c_str(), status().c_str());
        std::fflush(stderr);
        m_shown = true;
        m_drawn = elapsed();
    }

    const size_t m_total;
    const bool m_terminal;
    const Clock::time_point m_start = Clock::now();
    size_t m_done = 0, m_failed = 0;
    double m_drawn = 0;  // seconds since the start when the bar or a line was last shown
    bool m_shown = false;
};

class Run {
public:
    Run(const Arguments& options, std::vector<Job> jobs, const MakeConvert& makeConvert)
        : m_options(options), m_jobs(std::move(jobs)), m_makeConvert(makeConvert)
    {
        for (size_t i = 0; i < m_jobs.size(); ++i) {
            if (m_jobs[i].failure.empty())
                m_pending.push_back(i);
            m_reports.push_back({m_jobs[i].input, "", false, "", {}, {}, {}});
        }
        m_parallel = std::max(1, std::min({options.jobs ? options.jobs : cores(), kMostWorkers, static_cast<int>(m_pending.size())}));
    }

    int operator()()
    {
        Progress progress(m_jobs.size(), m_parallel);
        m_progress = &progress;
#if !defined(_WIN32)
        // Workers on Windows are new processes: each makes its own (runWorker).
        if (!m_pending.empty()) {
            try {
                m_convert = m_makeConvert();
            } catch (const std::exception& e) {
                m_setupFailure = e.what();
            }
        }
#endif
        for (size_t i = 0; i < m_jobs.size(); ++i)
            if (!m_jobs[i].failure.empty())
                fail(m_jobs[i].failure, i);

        for (int i = 0; i < m_parallel && left() > 0; ++i)
            if (!spawn())
                break;
        for (Worker& w : m_workers)
            give(w);
        while (!m_workers.empty()) {
            if (StopRequests::received() && !m_stopping)
                stop();
            wait();
        }
        // Jobs never started (a worker could not be made) count as failed.
        for (size_t job : m_again)
            if (!m_stopping)
                fail(shown(m_jobs[job].input) + ": not converted: " + m_spawnError, job);
        for (size_t i = m_next; i < m_pending.size() && !m_stopping; ++i)
            fail(shown(m_jobs[m_pending[i]].input) + ": not converted: " + m_spawnError, m_pending[i]);
        progress.finish();
        if (m_options.times && m_converted > 0)
            std::fprintf(stderr, "unzip %.3f ms, parse %.3f ms, transform %.3f ms, write %.3f ms, summed over %zu documents\n",
                         m_sum.unzip, m_sum.parse, m_sum.transform, m_sum.write, m_converted);
        if (m_stopping) {
            std::fprintf(stderr, "kavo: interrupted: %zu of %zu documents converted\n", m_converted, m_jobs.size());
            return -1;
        }
        if (!m_options.report.empty()) {
            const std::string failure = writeReport(m_options.report, runReportJson(m_reports));
            if (!failure.empty()) {
                std::fprintf(stderr, "kavo: %s\n", failure.c_str());
                return 1;
            }
        }
        return m_failed ? 1 : 0;
    }

private:
    // A document that failed (`job`, of m_jobs), with its line.
    void fail(const std::string& message, size_t job)
    {
        m_reports[job].message = message;
        m_reports[job].converted = false;
        ++m_failed;
        m_progress->line("kavo: " + message);
        m_progress->update(m_converted + m_failed, m_failed);
    }

    // A new worker given the next job; false when it cannot be made.
    bool spawn()
    {
        Worker w;
        std::string error;
        const Convert& convert = m_convert;
        const std::string& setupFailure = m_setupFailure;
        const bool reporting = !m_options.report.empty();
        auto body = [&convert, &setupFailure, reporting](Channel tasks, Channel reports) {
            StopRequests::resetInWorker();
            work(tasks, reports, convert, setupFailure, reporting);
        };
        if (!w.process->start(workerArguments(m_options), body, error)) {
            m_spawnError = "cannot start a worker: " + error;
            return false;
        }
        m_workers.push_back(std::move(w));
        give(m_workers.back(), 1);
        return true;
    }

    size_t left() const { return m_again.size() + (m_pending.size() - m_next); }

    // Jobs to the worker until it has kInFlight of them, and the end of its tasks once none
    // is left. The next one waits in its pipe while it converts: it never waits for us. Near
    // the end, when there are fewer jobs left than workers, each gets one at a time, so that
    // none waits behind another's while a worker is idle. A worker just started gets one:
    // the others are started first.
    void give(Worker& w, size_t most = kInFlight)
    {
        const size_t depth = std::min(most, left() >= m_workers.size() * kInFlight ? kInFlight : 1);
        while (!m_stopping && w.process->tasksOpen() && w.jobs.size() < depth && left() > 0) {
            const size_t job = m_again.empty() ? m_pending[m_next] : m_again.front();
            const Job& j = m_jobs[job];
            Task task{static_cast<uint32_t>(job), static_cast<uint32_t>(j.input.size()), static_cast<uint32_t>(j.output.size())};
            std::string bytes(reinterpret_cast<const char*>(&task), sizeof task);
            bytes += j.input + j.output;
            if (j.input.size() > kMaxName || j.output.size() > kMaxName || !w.process->send(bytes.data(), bytes.size())) {
                w.process->endTasks();
                return;
            }
            w.jobs.push_back(job);
            if (m_again.empty())
                ++m_next;
            else
                m_again.pop_front();
        }
        if (m_stopping || left() == 0)
            w.process->endTasks();
    }

    void stop()
    {
        m_stopping = true;
        for (Worker& w : m_workers) {
            w.process->endTasks();
            w.process->terminate();
        }
    }

    // Waits for reports and standard error text, at most a tenth of a second.
    void wait()
    {
        std::vector<WorkerProcess*> processes;
        for (const Worker& w : m_workers)
            processes.push_back(w.process.get());
        if (!WorkerProcess::waitForAny(processes, 100)) {
            m_progress->tick();
            return;
        }
        std::vector<Worker*> gone;
        for (Worker& w : m_workers) {
            const bool open = w.process->take(w.inbox, w.text);
            showLines(w);
            readReports(w);
            if (!open)
                gone.push_back(&w);
        }
        for (Worker* w : gone)
            reap(*w);
        m_workers.erase(std::remove_if(m_workers.begin(), m_workers.end(), [](const Worker& w) { return !w.process->live(); }),
                        m_workers.end());
        size_t missing = m_parallel - std::min<size_t>(m_parallel, m_workers.size());
        for (size_t i = 0; i < missing && !m_stopping && left() > 0; ++i)
            if (!spawn())
                break;
        m_progress->tick();
    }

    // The whole lines of the worker's standard error, each on a line of its own.
    void showLines(Worker& w)
    {
        for (size_t end; (end = w.text.find('\n')) != std::string::npos; w.text.erase(0, end + 1))
            m_progress->line(w.text.substr(0, end));
    }

    // Takes in the complete reports the worker sent.
    void readReports(Worker& w)
    {
        while (w.inbox.size() >= sizeof(Report)) {
            Report report;
            std::memcpy(&report, w.inbox.data(), sizeof report);
            const size_t whole = sizeof report + size_t(report.length) + report.warningsLength;
            if (w.inbox.size() < whole)
                break;
            std::string message = w.inbox.substr(sizeof report, report.length);
            const std::string warnings = w.inbox.substr(sizeof report + report.length, report.warningsLength);
            w.inbox.erase(0, whole);
            // Reports come in the order the jobs went out; another is not this worker's to give.
            if (w.jobs.empty() || w.jobs.front() != report.job)
                continue;
            w.jobs.pop_front();
            DocumentReport& noted = m_reports[report.job];
            for (size_t start = 0, end; (end = warnings.find('\n', start)) != std::string::npos; start = end + 1)
                noted.warnings.push_back(warnings.substr(start, end - start));
            noted.counts = {report.counts[0], report.counts[1], report.counts[2], report.counts[3]};
            noted.timings = {report.times[0], report.times[1], report.times[2], report.times[3]};
            if (report.ok)
                place(report.job, message, report.times);
            else
                fail(message, report.job);
            give(w);
        }
    }

    // A complete page a worker reported: moved into place here, so that a document counts as
    // converted exactly when its page is in place.
    void place(size_t index, const std::string& names, const double times[4])
    {
        const Job& job = m_jobs[index];
        const size_t nul = names.find('\0');
        const FinishedFiles files{names.substr(0, nul), nul == std::string::npos ? "" : names.substr(nul + 1)};
        const std::string folder = imageFolder(job.output);
        try {
            putInPlace(job.output, folder, files);
        } catch (const Error& e) {
            removeLeftovers(job.output, folder);
            fail(e.what(), index);
            return;
        }
        m_reports[index].converted = true;
        m_reports[index].output = job.output;
        ++m_converted;
        m_sum.unzip += times[0], m_sum.parse += times[1];
        m_sum.transform += times[2], m_sum.write += times[3];
        m_progress->update(m_converted + m_failed, m_failed);
    }

    // A worker that has closed its reports: the rest of its text, its end, its lost job.
    void reap(Worker& w)
    {
        w.process->drainErrors(w.text);
        showLines(w);
        if (!w.text.empty())
            m_progress->line(w.text);
        const std::string status = w.process->reap();
        if (!w.jobs.empty()) {
            // Unreported, so not in place: whatever it wrote is still under temporary names,
            // which a worker killed outright could not take away.
            const Job& job = m_jobs[w.jobs.front()];
            removeLeftovers(job.output, imageFolder(job.output));
            if (!m_stopping)
                fail(shown(job.input) + ": the conversion stopped: the worker " + status, w.jobs.front());
            w.jobs.pop_front();
        }
        // The jobs it had not begun go to another worker.
        m_again.insert(m_again.end(), w.jobs.begin(), w.jobs.end());
        w.jobs.clear();
    }

    const Arguments& m_options;
    std::vector<Job> m_jobs;
    [[maybe_unused]] const MakeConvert& m_makeConvert;  // unused on Windows, whose workers make their own
    Convert m_convert;                // made once, before the workers, which inherit it (POSIX)
    std::string m_setupFailure;       // why it could not be made
    std::vector<size_t> m_pending;    // the jobs to run, in order
    size_t m_next = 0;                // the first of m_pending not yet given out
    std::deque<size_t> m_again;       // jobs a worker that ended had not begun, given out first
    int m_parallel = 1;               // workers at a time
    std::vector<Worker> m_workers;    // the live ones
    size_t m_converted = 0, m_failed = 0;
    Timings m_sum;                    // over the converted documents
    std::vector<DocumentReport> m_reports;  // of each job, for --report
    bool m_stopping = false;          // a stop signal came: no new jobs
    std::string m_spawnError;
    Progress* m_progress = nullptr;
};

}  // namespace

bool isFolderMode(const Arguments& arguments)
{
    const std::vector<std::string>& names = arguments.names;
    return arguments.folderOptions || names.size() > 2 || (names.size() == 2 && isDocxName(names[1])) ||
           (!names.empty() && isFolder(names[0]));
}

int convertMany(const Arguments& options, const MakeConvert& makeConvert)
{
    if (!options.outFolder.empty() && !isFolder(options.outFolder) && !makeFolder(options.outFolder)) {
        std::fprintf(stderr, "kavo: cannot write %s: %s\n", shown(options.outFolder).c_str(), std::strerror(errno));
        return 1;
    }

    int status;
    {
        // On a stop signal the run stops its workers and waits for them, and each worker's
        // conversion takes its temporary files away as it ends.
        StopRequests stops;
        status = Run(options, plan(options), makeConvert)();
    }
    if (status < 0) {
        // Ends as the signal would have ended it, so a shell sees the interruption.
        const int stop = StopRequests::received();
        endBySignal(stop);
        return 128 + stop;
    }
    return status;
}

int runWorker(const Arguments& arguments, const MakeConvert& makeConvert)
{
    Channel tasks, reports;
    if (!workerChannels(arguments.worker, tasks, reports)) {
        std::fprintf(stderr, "kavo: --worker is the folder mode's own option\n");
        return 2;
    }
#if defined(_WIN32)
    // Lines end in LF alone: the parent shows them on its own standard error.
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    Convert convert;
    std::string setupFailure;
    try {
        convert = makeConvert();
    } catch (const std::exception& e) {
        setupFailure = e.what();
    }
    work(tasks, reports, convert, setupFailure, !arguments.report.empty());
    endWorker();
}

}  // namespace docx2html
