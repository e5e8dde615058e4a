// kavo docx2html's converter: a DOCX package to one HTML page with the library's embedded
// style sheet (docx2html_ie.xslt) and settings (wvhtml.xml), every file touched through the
// library. docs/architecture.md draws its layers and the way a document takes through them.
#ifndef KAVO_DOCX2HTML_DOCX2HTML_H
#define KAVO_DOCX2HTML_DOCX2HTML_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx2html/Common.h"

namespace docx2html {

struct FinishedFiles;  // html/Output.h

// Where the time of one conversion went, in milliseconds.
struct Timings {
    double unzip = 0;      // opening the archive and checking its directory
    double parse = 0;      // the style sheet and every part it reads, unpacked, parsed and prepared
    double transform = 0;  // the style sheet run over the prepared parts
    double write = 0;      // pictures unpacked and written, the page, closing and renaming
};

// Converts `input` into `output`, images into imageFolder(output). On failure throws Error
// and leaves nothing behind: no page, no half-written page, no images, no new folder; an
// earlier page of that name is kept as it was.
//
// `trees` says what becomes of the parsed document and the page once the page is written:
// freed, for a process that goes on (the folder mode's workers), or left to the process's
// exit, which takes all its memory back at once, for one that ends with this conversion:
// freeing a large document node by node takes a good share of its conversion's time.
//
// `handOver`, when given, receives the complete page and pictures still under their
// temporary names instead, for the caller to move into place (putInPlace in html/Output.h)
// or take away: the folder mode's worker leaves that to its parent.
enum class Trees { Freed, LeftToExit };
// `options` says what the page makes of the document (Common.h).
//
// `memory`, when given, is where the package comes from and the page goes to instead of
// files (the converter's library): see Memory.
struct Memory;
void convert(const std::string& input, const std::string& output, const Limits& limits = Limits(),
             Timings* timings = nullptr, Trees trees = Trees::Freed, FinishedFiles* handOver = nullptr,
             const Options& options = Options(), Memory* memory = nullptr);

// A picture kept in memory: its file name ("image1.png", which the page links after the
// options' imageUrl), its media type ("image/png") and its bytes.
struct Picture {
    std::string name;
    std::string type;
    std::string bytes;
};

// What a page holds, for a report: its paragraphs (p, h1-h6, li, pre, blockquote, address,
// caption and figcaption elements), tables, pictures (img) and words (runs of letters and
// digits between white space in the body's text).
struct Counts {
    std::uint64_t paragraphs = 0;
    std::uint64_t tables = 0;
    std::uint64_t pictures = 0;
    std::uint64_t words = 0;
};

// A conversion in memory. With `package`, the package is those bytes and convert()'s
// `input` only names them in messages. With `keepPage`, the page is made here and not
// written (convert()'s `output` is then unused), and so are the pictures, unless they go
// inside the page (Options::embedImages) or into a folder (Options::imagesDir). With
// `count`, the finished page is counted into `counts`.
struct Memory {
    std::optional<std::string_view> package;  // bytes that outlive the conversion
    bool keepPage = false;
    std::string page;               // the page's bytes, once convert() returns
    std::vector<Picture> pictures;  // in the order the page first links them
    bool count = false;
    Counts counts;
};

// Compiles the embedded style sheet, which every conversion of the process uses from then
// on; the folder mode does it before it starts its workers, which inherit it. Throws Error
// when the sheet does not compile (the first conversion would otherwise).
void prepareStyleSheet();

// "kavo docx2html 1.2.3 (libxml2 2.9.14, libxslt 1.1.35, libzip 1.7.3)": the libraries'
// versions as they report them at run time.
std::string versionLine();

}  // namespace docx2html

#endif
