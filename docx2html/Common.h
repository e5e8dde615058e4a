// What every layer of the converter shares: the one line a failed conversion shows, the
// limits a conversion runs under, and the names it gives files and shows in messages.
#ifndef KAVO_DOCX2HTML_COMMON_H
#define KAVO_DOCX2HTML_COMMON_H

#include <cstdint>
#include <cstdio>
#include <functional>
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
    std::uint64_t maxTotalBytes = 1024ull << 20;  // all parts unpacked and their trees (--max-total-size)
    std::uint64_t maxPageBytes = 1024ull << 20;   // the HTML page written (--max-page-size)
    double maxSeconds = 300;                      // the whole conversion (--timeout)
};

// What the page shows of a document's tracked changes (--track-changes; word/Revisions.h):
// the document with them made, as it was before them, or both, marked.
enum class TrackedChanges { Accept, Reject, Show };

// What a conversion makes of the document, beside what it may take.
struct Options {
    TrackedChanges changes = TrackedChanges::Accept;
    bool embedImages = false;  // pictures inside the page as data: URIs, no picture folder (--embed-images)
    bool fragment = false;     // the body's content alone, in one div, its looks on it (--fragment; html/Fragment.h)
    // The folder the pictures go to, in place of the one beside the page (--images-dir).
    std::string imagesDir;
    // What the page writes before a picture's file name (--image-url); empty: the way from
    // the page to the picture folder ("report_files/"), or nothing for pictures kept in memory.
    std::string imageUrl;
    // A style map's bytes (--style-map; html/StyleMap.h), its entries before wvhtml.xml's, and
    // the name its messages give it.
    std::string styleMap;
    std::string styleMapName;
    // Each warning line (without "kavo: "); empty: written to standard error as "kavo: LINE".
    std::function<void(const std::string&)> warn;
};

// A name taken from a document or the command line as a message may show it: bytes that are
// not printable ASCII (controls, escapes, and also UTF-8) as \xNN, backslashes doubled, and
// cut in the middle to at most `width` characters.
std::string shown(const std::string& name, size_t width = 120);

// The folder of a path, with its slash ("word/document.xml" gives "word/", a bare name ""),
// and its last segment ("document.xml").
std::string folderOf(const std::string& path);
std::string baseName(const std::string& path);

// The page for `input` when no output is named: the same path with ".html" for its
// extension ("a/report.docx" gives "a/report.html").
std::string defaultOutput(const std::string& input);

// The folder the images of `output` go to, beside it: "a/report_files".
std::string imageFolder(const std::string& output);

// What the file at `path` is when it is a special one ("a FIFO", "a device", "a socket"), for
// the line that refuses it; "" for anything else, or when there is nothing there. Only stat()
// looks: opening a FIFO would wait for a writer, and a device gives bytes without end.
const char* specialFile(const std::string& path);
const char* specialKind(unsigned mode);  // the same from a stat()'s st_mode

// Reads `stream` (a handle of the library's; standard input goes to the runtime's) from where
// it stands to its end into `bytes`, at most `cap` bytes: PastCap when it holds more, Failed
// (errno set, EIO when the runtime set none) when a read fails.
enum class ReadWhole { Read, PastCap, Failed };
ReadWhole readWhole(FILE* stream, std::uint64_t cap, std::string& bytes);

// Appends the code point `c` to `out` in UTF-8.
void appendUtf8(std::string& out, unsigned long c);

}  // namespace docx2html

#endif
