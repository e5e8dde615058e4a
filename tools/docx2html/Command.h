// kavo docx2html, the command: the arguments after "docx2html" read once, then one
// conversion or the folder mode (Batch.h).
#ifndef KAVO_TOOLS_DOCX2HTML_COMMAND_H
#define KAVO_TOOLS_DOCX2HTML_COMMAND_H

#include <string>
#include <vector>

#include "docx2html/Common.h"

namespace docx2html {

extern const char* const kUsage;

// What the arguments ask for.
struct Arguments {
    bool times = false;       // --times
    std::string report;       // --report FILE: what became of each document, as JSON (Report.h)
    bool version = false;     // --version: say which, convert nothing
    Limits limits;            // --max-part-size N, ..., --timeout SECONDS (or --OPTION=VALUE)
    Options options;          // --track-changes accept|reject|show
    bool folderOptions = false;  // -j, -o or -r was given
    bool recursive = false;   // -r: the folders named, and every folder in them
    int jobs = 0;             // -j N (or -jN): conversions at a time; 0: the cores
    std::string outFolder;    // -o OUTDIR (or -oDIR): empty, each page beside its input; with -r
                              // the pages' folders mirror the inputs' below OUTDIR
    std::vector<std::string> names;  // the rest, and everything after "--"
    std::string worker;       // Windows: --worker TASKS,REPORTS, a folder mode's worker
};

// Reads the arguments after "docx2html"; false for a usage error: an unknown "--" option, a
// bad or missing value, no name (but with --version), an empty one.
bool parseArguments(int argc, char** argv, Arguments& arguments);

// The command: messages go to standard error; the result is the process's exit code (0, 1
// failed, 2 usage).
int command(int argc, char** argv);

}  // namespace docx2html

#endif
