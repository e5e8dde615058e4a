// kavo docx2html's folder mode: many documents, N conversions at a time in worker processes,
// with a progress bar. Each worker is a process of its own, so the library's hook and
// libxml2's and libxslt's global callbacks belong to one conversion at a time.
#ifndef KAVO_DOCX2HTML_BATCH_H
#define KAVO_DOCX2HTML_BATCH_H

#include <functional>
#include <string>
#include <vector>

#include "docx2html/Docx2Html.h"
#include "docx2html/html/Output.h"
#include "tools/docx2html/Command.h"

namespace docx2html {

// One conversion as a worker runs it: the contract of convert() in Docx2Html.h (throws Error,
// leaves nothing behind on failure) with its files handed over, complete, under their
// temporary names.
// `outcome`, when given, receives what the page holds and the conversion's warnings (which
// go to standard error all the same).
struct Outcome {
    Counts counts;
    std::vector<std::string> warnings;
};
using Convert = std::function<void(const std::string& input, const std::string& output, Timings* timings,
                                   FinishedFiles* finished, Outcome* outcome)>;

// Called once, by the folder mode's own process before it starts its workers; what it
// returns converts every document, in the workers, which inherit what it made: the place to
// compile the style sheet once for all of them. On Windows each worker calls it instead. An Error it throws fails each document with
// that line.
using MakeConvert = std::function<Convert()>;

// Whether the arguments ask for the folder mode: -j or -o, more than two names, a second
// name ending in ".docx", or a first name that is a folder. Otherwise the single form
// IN.docx [OUT.html] applies.
bool isFolderMode(const Arguments& arguments);

// The folder mode: kavo docx2html [--times] [-j N] [-o OUTDIR] IN.docx|FOLDER...
// Each IN.docx, and each *.docx directly inside a FOLDER (sorted; Word's "~$" lock files
// left out), becomes OUTDIR/NAME.html, or IN's path with ".html" without -o (a missing
// OUTDIR is made, one level). N conversions run at a time (default: the cores this process
// may use). Standard error shows a progress bar on a terminal, else a plain line at most
// once a second and a last line; each failure gets its own "kavo: " line, names shown as
// shown() shows them. Before anything is converted, a FIFO, a device or a socket among the
// inputs is skipped with a line, and so is a document whose page would replace another input
// or whose picture folder holds one, or whose page an earlier document writes. Workers write
// pages and pictures under temporary names beside their place; this process moves them there
// once the worker's report is in, and takes away what a worker that ended without reporting
// left, so a document counts as converted exactly when its page is in place, and an
// interrupted run (SIGINT, SIGTERM, SIGHUP) leaves no half-written page and no temporary
// file. Returns 0 when every document converted, 1 when any failed; on a signal the workers
// are stopped, waited for and cleaned up, then the process ends by that signal. On Windows
// the workers are the program itself started again (Workers.h), Ctrl-C, Ctrl-Break and the
// console's close are the stop signals, and the process then ends with STATUS_CONTROL_C_EXIT.
int convertMany(const Arguments& arguments, const MakeConvert& makeConvert);

// A worker of the folder mode on Windows (--worker TASKS,REPORTS): makes its Convert, then
// converts what the parent sends until it closes the tasks. Returns 2 when the option does
// not name the parent's channels.
int runWorker(const Arguments& arguments, const MakeConvert& makeConvert);

}  // namespace docx2html

#endif
