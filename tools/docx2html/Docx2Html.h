// kavo docx2html: a DOCX package to one HTML page with the library's embedded style sheet
// (docx2html_ie.xslt) and settings (wvhtml.xml), every file touched through the library.
#ifndef KAVO_DOCX2HTML_DOCX2HTML_H
#define KAVO_DOCX2HTML_DOCX2HTML_H

#include <stdexcept>
#include <string>

namespace docx2html {

// A conversion that failed, with the one line a user is shown (without the "kavo: ").
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the time of one conversion went, in milliseconds.
struct Timings {
    double unzip = 0;      // reading the archive and unpacking its parts into memory
    double parse = 0;      // the style sheet, the main part and its relationships
    double transform = 0;  // the style sheet run, with the parts it loads itself
    double write = 0;      // images, the page, closing and renaming
};

// The page for `input` when no output is named: the same path with ".html" for its
// extension ("a/report.docx" gives "a/report.html").
std::string defaultOutput(const std::string& input);

// The folder the images of `output` go to, beside it: "a/report_files".
std::string imageFolder(const std::string& output);

// Converts `input` into `output`, images into imageFolder(output). On failure throws Error
// and leaves nothing behind: no page, no half-written page, no images, no new folder; an
// earlier page of that name is kept as it was.
void convert(const std::string& input, const std::string& output, Timings* timings = nullptr);

// The command: args are what follows "docx2html" on the command line. Messages go to
// standard error; the result is the process's exit code (0, 1 failed, 2 usage).
int command(int argc, char** argv);

extern const char* const kUsage;

}  // namespace docx2html

#endif
