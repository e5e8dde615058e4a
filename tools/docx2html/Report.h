// kavo docx2html --report FILE: what became of each document, as JSON, in the form the
// Python package's kavo.dask writes for its runs (docs/dask.md): one document's object for a
// single conversion, {"documents": [...], "converted": N, "failed": N} for the folder mode.
#ifndef KAVO_TOOLS_DOCX2HTML_REPORT_H
#define KAVO_TOOLS_DOCX2HTML_REPORT_H

#include <string>
#include <vector>

#include "docx2html/Docx2Html.h"

namespace docx2html {

// What a report says of one document.
struct DocumentReport {
    std::string input;
    std::string output;  // the page written; empty when none was
    bool converted = false;
    std::string message;                // why it failed, the line after "kavo: "
    std::vector<std::string> warnings;  // each the line after "kavo: "
    Counts counts;                      // of the page, when converted
    Timings timings;                    // when converted
};

// The report of one document, and of a run of them, as JSON (UTF-8; bytes of a name that are
// not UTF-8 as the code points of their values).
std::string reportJson(const DocumentReport& document);
std::string runReportJson(const std::vector<DocumentReport>& documents);

// Writes `json` and a newline to the file `path` through the library: "" or why not (the line
// after "kavo: ").
std::string writeReport(const std::string& path, const std::string& json);

}  // namespace docx2html

#endif
