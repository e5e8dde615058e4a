// Fuzz target: kavo docx2html on a package an attacker wrote. An input that starts like a zip
// archive is the package itself; any other input is the main part of a package whose other
// parts (relationships, numbering, notes, core properties) come from the handmade fixture,
// with relationships that point out of the package at a canary file beside the run. Each
// conversion runs with small caps and a short deadline and must end inside them: it may fail
// with docx2html::Error, never crash, hang or leak, and the canary's text must never reach
// the page. Nor may a value of the document reach the page's CSS but in its grammar, or a
// bookmark take an anchor of the page's own. The document loader's refusals are counted for
// the statistics.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <zip.h>

#include "../FuzzTarget.h"
#include "docx2html/Docx2Html.h"
#include "docx2html/package/XmlStreams.h"

namespace {

const char* const kSecret = "KAVO-FUZZ-CANARY";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A scratch folder for the run, with the canary in it.
const std::string& scratch()
{
    static std::string dir = [] {
        char pattern[] = "/tmp/kavo-fuzz-docx2html-XXXXXX";
        fuzzCheck(mkdtemp(pattern) != nullptr, "a scratch folder");
        std::ofstream(std::string(pattern) + "/canary.xml")
            << "<w:footnotes xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
               "<w:footnote w:id=\"1\"><w:p><w:r><w:t>" << kSecret << "</w:t></w:r></w:p></w:footnote></w:footnotes>";
        return std::string(pattern);
    }();
    return dir;
}

// The bytes must live until the archive is closed.
void add(zip_t* archive, const char* name, const std::string& bytes)
{
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    fuzzCheck(source != nullptr && zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) >= 0, "the package is written");
}

// The package around a main part.
void writePackage(const std::string& path, const std::string& main)
{
    static const std::string fixture = KAVO_FIXTURE_DIR "/docx/handmade/src/";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    fuzzCheck(archive != nullptr, "the package opens for writing");
    static const char* const names[] = {"[Content_Types].xml", "docProps/core.xml", "word/numbering.xml",
                                        "word/footnotes.xml", "word/endnotes.xml", "word/_rels/document.xml.rels"};
    static std::vector<std::string> parts;
    if (parts.empty())
        for (const char* part : names)
            parts.push_back(readFile(fixture + part));
    for (size_t i = 0; i < parts.size(); ++i)
        add(archive, names[i], parts[i]);
    static const std::string packageRelationships =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/><Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/footnotes\" Target=\"file://" + scratch() + "/canary.xml\"/></Relationships>";
    add(archive, "_rels/.rels", packageRelationships);
    add(archive, "word/document.xml", main);
    fuzzCheck(zip_close(archive) == 0, "the package is written");
}

// The start tags of an HTML page as the converter writes it (a "<" in text is written &lt;,
// a quote in an attribute value &quot;): each tag's attributes as (name, value) pairs, the
// value with its references to quotes, "&", "<" and ">" read.
using Attributes = std::vector<std::pair<std::string, std::string>>;
std::vector<std::pair<std::string, Attributes>> startTags(const std::string& page)
{
    std::vector<std::pair<std::string, Attributes>> tags;
    auto decoded = [](const std::string& v) {
        static const std::pair<const char*, char> refs[] = {{"&quot;", '"'}, {"&#39;", '\''}, {"&apos;", '\''},
                                                            {"&lt;", '<'},   {"&gt;", '>'},   {"&amp;", '&'}};
        std::string out;
        for (size_t i = 0; i < v.size(); ++i) {
            bool matched = false;
            for (const auto& [ref, c] : refs)
                if (v.compare(i, std::strlen(ref), ref) == 0) {
                    out += c, i += std::strlen(ref) - 1, matched = true;
                    break;
                }
            if (!matched)
                out += v[i];
        }
        return out;
    };
    for (size_t i = page.find('<'); i != std::string::npos; i = page.find('<', i + 1)) {
        if (i + 1 >= page.size() || !std::isalpha(static_cast<unsigned char>(page[i + 1])))
            continue;
        size_t k = i + 1;
        std::string name;
        while (k < page.size() && std::isalnum(static_cast<unsigned char>(page[k])))
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(page[k++])));
        Attributes attributes;
        while (k < page.size() && page[k] != '>') {
            if (std::isspace(static_cast<unsigned char>(page[k])) || page[k] == '/') {
                ++k;
                continue;
            }
            std::string attribute;
            while (k < page.size() && page[k] != '=' && page[k] != '>' && !std::isspace(static_cast<unsigned char>(page[k])))
                attribute += page[k++];
            std::string value;
            if (k < page.size() && page[k] == '=' && k + 1 < page.size() && (page[k + 1] == '"' || page[k + 1] == '\'')) {
                const char quote = page[k + 1];
                const size_t end = page.find(quote, k + 2);
                fuzzCheck(end != std::string::npos, "every attribute value of the page is closed");
                value = decoded(page.substr(k + 2, end - k - 2));
                k = end + 1;
            }
            attributes.emplace_back(attribute, value);
        }
        tags.emplace_back(name, attributes);
        i = k;
    }
    return tags;
}

// Whether every declaration of a style attribute is of a property the converter writes, with
// no function, comment, escape or second colon outside a quoted string.
bool convertersCss(const std::string& style)
{
    static const char* const properties[] = {"color", "background-color", "font-size", "font-family", "text-transform",
                                             "font-variant", "text-align", "margin-left", "margin-right", "text-indent",
                                             "page-break-before", "list-style-type", "text-decoration",
                                             "border-collapse", "border", "border-top", "border-right", "border-bottom",
                                             "border-left", "max-width", "column-count", "column-gap", "border-spacing",
                                             "table-layout", "width", "height", "padding", "vertical-align",
                                             "font-weight", "font-style", "letter-spacing", "font-stretch", "aspect-ratio", "caption-side",
                                             "margin-top", "margin-bottom", "line-height", "padding-top",
                                             "padding-right", "padding-bottom", "padding-left"};
    std::vector<std::string> declarations(1);
    char quote = 0;
    for (size_t i = 0; i < style.size(); ++i) {
        const char c = style[i];
        if (quote) {
            i += c == '\\';
            quote = c == quote ? 0 : quote;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            declarations.emplace_back();
        } else {
            declarations.back() += c;
        }
    }
    if (quote)
        return false;
    for (const std::string& d : declarations) {
        const size_t start = d.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        const size_t colon = d.find(':');
        if (colon == std::string::npos || d.find_first_of("(/\\*!@<>{}:", colon + 1) != std::string::npos)
            return false;
        const std::string property = d.substr(start, colon - start);
        if (std::find(std::begin(properties), std::end(properties), property) == std::end(properties))
            return false;
    }
    return true;
}

// Whether a name is one of the page's own anchors, in any case: fn, en or cm with a number
// (endnotes count i, ii, iii), with ref before the number or not.
bool ownAnchorName(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() < 3)
        return false;
    const std::string kind = name.substr(0, 2);
    std::string number = name.substr(name.compare(2, 3, "ref") == 0 ? 5 : 2);
    if (number.empty())
        return false;
    if (kind == "en")
        return number.find_first_not_of("ivxlcdm") == std::string::npos;
    return (kind == "fn" || kind == "cm") && number.find_first_not_of("0123456789") == std::string::npos;
}

// The page's CSS and anchors: no document value in a style attribute but in its grammar, and
// no anchor named as the page's own but the page's own, each of which links to its partner.
void checkValues(const std::string& page)
{
    // The head's style elements: the looks paragraphs share are rules there ("p.p3 { ... }"),
    // each with the converter's CSS alone, and nothing in them ends them early.
    for (size_t at = page.find("<style>"); at != std::string::npos; at = page.find("<style>", at)) {
        const size_t end = page.find("</style>", at);
        fuzzCheck(end != std::string::npos, "every style element of the page is closed");
        const std::string text = page.substr(at + 7, end - at - 7);
        fuzzCheck(text.find('<') == std::string::npos, "no style element holds '<'");
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const size_t open = line.find(" { ");
            if (open == std::string::npos || line.find(".p") > open || line.size() < 2 || line.compare(line.size() - 2, 2, " }") != 0)
                continue;
            fuzzCheck(convertersCss(line.substr(open + 3, line.size() - open - 5)), "the page's CSS is the converter's");
        }
        at = end;
    }
    for (const auto& [tag, attributes] : startTags(page)) {
        bool link = false;
        for (const auto& [name, value] : attributes)
            link = link || name == "href";
        for (const auto& [name, value] : attributes) {
            if (name == "style")
                fuzzCheck(convertersCss(value), "the page's CSS is the converter's");
            if (name == "id" && ownAnchorName(value))
                fuzzCheck(link, "no bookmark takes an anchor of the page's own");
        }
    }
}

}  // namespace

int kavoFuzzOne(const std::uint8_t* data, std::size_t size)
{
    const std::string input = scratch() + "/in.docx", output = scratch() + "/out.html";
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.compare(0, 2, "PK") == 0) {
        std::ofstream(input, std::ios::binary) << bytes;
    } else {
        writePackage(input, bytes);
    }
    docx2html::Limits limits;
    limits.maxPartBytes = 1 << 20;
    limits.maxImageBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    limits.maxPageBytes = 8 << 20;
    limits.maxSeconds = 2;
    auto start = std::chrono::steady_clock::now();
    bool converted = false;
    try {
        docx2html::convert(input, output, limits);
        converted = true;
    } catch (const docx2html::Error&) {
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The deadline stops the transform; what runs after it (the page's serialisation) is bound
    // by the page cap. Sanitizers make everything slower, hence the slack.
    fuzzCheck(seconds < 30, "the conversion ends near its deadline");
    if (converted) {
        // The fuzzer learns the canary from this very comparison and writes it into the
        // input; only a canary the input does not carry came from outside.
        fuzzCheck(readFile(output).find(kSecret) == std::string::npos || bytes.find(kSecret) != std::string::npos,
                  "nothing from outside the package reaches the page");
        checkValues(readFile(output));
        std::remove(output.c_str());
        std::system(("rm -rf '" + scratch() + "/out_files'").c_str());
    }
    static long reported = 0;
    if (docx2html::XmlStreams::totalRefusals() >= reported + 1000) {
        reported = docx2html::XmlStreams::totalRefusals();
        std::fprintf(stderr, "docx2html fuzz: %ld names refused by the loaders so far\n", reported);
    }
    return 0;
}
