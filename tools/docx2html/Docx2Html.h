// kavo docx2html: a DOCX package to one HTML page with the library's embedded style sheet
// (docx2html_ie.xslt) and settings (wvhtml.xml), every file touched through the library.
#ifndef KAVO_DOCX2HTML_DOCX2HTML_H
#define KAVO_DOCX2HTML_DOCX2HTML_H

#include <cstdint>
#include <stdexcept>
#include <string>

namespace docx2html {

// A conversion that failed, with the one line a user is shown (without the "kavo: ").
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one conversion may take. A document that needs more fails with one line naming the
// limit and the option that raises it; nothing is written.
struct Limits {
    std::uint64_t maxPartBytes = 256ull << 20;    // one XML part, unpacked (--max-part-size)
    std::uint64_t maxImageBytes = 64ull << 20;    // one picture, unpacked (--max-image-size)
    std::uint64_t maxTotalBytes = 1024ull << 20;  // all parts unpacked together (--max-total-size)
    std::uint64_t maxPageBytes = 1024ull << 20;   // the HTML page written (--max-page-size)
    double maxSeconds = 300;                      // the whole conversion (--timeout)
};

// A name taken from a document or the command line as a message may show it: bytes that are
// not printable ASCII (controls, escapes, and also UTF-8) as \xNN, backslashes doubled, and
// cut in the middle to at most `width` characters.
std::string shown(const std::string& name, size_t width = 120);

// Where the time of one conversion went, in milliseconds.
struct Timings {
    double unzip = 0;      // opening the archive and checking its directory
    double parse = 0;      // the style sheet, the main part and its relationships, unpacked and parsed
    double transform = 0;  // the style sheet run, with the parts it loads itself
    double write = 0;      // pictures unpacked and written, the page, closing and renaming
};

// The folder of a path, with its slash ("word/document.xml" gives "word/", a bare name ""),
// and its last segment ("document.xml").
std::string folderOf(const std::string& path);
std::string baseName(const std::string& path);

// The page for `input` when no output is named: the same path with ".html" for its
// extension ("a/report.docx" gives "a/report.html").
std::string defaultOutput(const std::string& input);

// The folder the images of `output` go to, beside it: "a/report_files".
std::string imageFolder(const std::string& output);

// Converts `input` into `output`, images into imageFolder(output). On failure throws Error
// and leaves nothing behind: no page, no half-written page, no images, no new folder; an
// earlier page of that name is kept as it was.
//
// `trees` says what becomes of the parsed document and the page once the page is written:
// freed, for a process that goes on (the folder mode's workers), or left to the process's
// exit, which takes all its memory back at once, for one that ends with this conversion:
// freeing a large document node by node takes a good share of its conversion's time.
enum class Trees { Freed, LeftToExit };
void convert(const std::string& input, const std::string& output, const Limits& limits = Limits(),
             Timings* timings = nullptr, Trees trees = Trees::Freed);

// Compiles the embedded style sheet, which every conversion of the process uses from then
// on; the folder mode does it before it starts its workers, which inherit it. Throws Error
// when the sheet does not compile (the first conversion would otherwise).
void prepareStyleSheet();

// The command: args are what follows "docx2html" on the command line. Messages go to
// standard error; the result is the process's exit code (0, 1 failed, 2 usage).
int command(int argc, char** argv);

extern const char* const kUsage;

}  // namespace docx2html

#endif
