#include "docx2html/Docx2Html.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <map>
#include <set>

#if defined(__linux__)
#include <link.h>
#endif
#if defined(_WIN32)
#include <direct.h>
#else
#include <unistd.h>
#endif

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/documents.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <libexslt/exslt.h>
#include <zip.h>

#include "kavo/kavo.h"
#include "docx2html/html/Diagnostics.h"
#include "docx2html/html/Fragment.h"
#include "docx2html/html/StyleMap.h"
#include "docx2html/package/Images.h"
#include "docx2html/html/Links.h"
#include "docx2html/word/Looks.h"
#include "docx2html/word/Normalise.h"
#include "docx2html/word/NumberingPass.h"
#include "docx2html/word/Pictures.h"
#include "docx2html/word/Tables.h"
#include "docx2html/word/RunLook.h"
#include "docx2html/word/Themes.h"
#include "docx2html/html/Output.h"
#include "docx2html/package/Package.h"
#include "docx2html/html/Signals.h"
#include "docx2html/package/Namespaces.h"
#include "docx2html/word/WordXml.h"
#include "docx2html/package/XmlStreams.h"

namespace docx2html {

namespace {

const char* const kStylesheet = "docx2html_ie.xslt";  // embedded; found from any folder
const char* const kMainPart = "word/document.xml";  // where Word puts it, and the fallback
const char* const kPackageRelationships = "_rels/.rels";
const char* const kCoreProperties = "docProps/core.xml";
const char* const kContentTypes = "[Content_Types].xml";
const char* const kImageType = "/relationships/image";
const char* const kOfficeDocumentType = "/relationships/officeDocument";
const char* const kCorePropertiesType = "/relationships/metadata/core-properties";

// What the transform's buffers start with (InitialBufferSize): a paragraph's style or an
// element's text fits.
const int kTransformBufferBytes = 256;

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string reason(int error)
{
    return std::strerror(error);
}

// One warning line: to the caller's sink, else to standard error.
void warn(const Options& options, const std::string& line)
{
    if (options.warn)
        options.warn(line);
    else
        std::fprintf(stderr, "kavo: %s\n", line.c_str());
}

// The way from the folder of `page` to the folder `to`, as a relative URL ("pics/",
// "../shared/pics/"), each byte outside a URL path's own percent-encoded: the names are
// lexical, from the current folder, and no symlink is followed. `to` as it is given when
// there is no such way (another drive).
std::string urlBetween(const std::string& page, const std::string& to)
{
    auto separator = [](char c) {
#if defined(_WIN32)
        return c == '/' || c == '\\';
#else
        return c == '/';
#endif
    };
    auto absolute = [&](const std::string& path) {
#if defined(_WIN32)
        return (path.size() > 1 && path[1] == ':') || (!path.empty() && separator(path[0]));
#else
        return !path.empty() && separator(path[0]);
#endif
    };
    auto segments = [&](const std::string& path, std::vector<std::string>& out) {
        std::string segment;
        for (size_t i = 0; i <= path.size(); ++i) {
            if (i < path.size() && !separator(path[i])) {
                segment += path[i];
                continue;
            }
            if (segment == "..") {
                if (!out.empty())
                    out.pop_back();
            } else if (!segment.empty() && segment != ".") {
                out.push_back(segment);
            }
            segment.clear();
        }
    };
    std::vector<std::string> from, there;
    const std::string folder = folderOf(page);
    if (absolute(folder) != absolute(to) || (folder.empty() && absolute(to))) {
        std::string here;
#if defined(_WIN32)
        char* cwd = _getcwd(nullptr, 0);
#else
        char* cwd = getcwd(nullptr, 0);
#endif
        if (cwd != nullptr)
            here = cwd, std::free(cwd);
        segments(absolute(folder) ? folder : here + "/" + folder, from);
        segments(absolute(to) ? to : here + "/" + to, there);
    } else {
        segments(folder, from);
        segments(to, there);
    }
    std::string way;
    size_t common = 0;
    while (common < from.size() && common < there.size() && from[common] == there[common])
        ++common;
#if defined(_WIN32)
    if (common == 0 && !from.empty() && !there.empty() && from[0].find(':') != std::string::npos)
        way = to;  // another drive
#endif
    if (way.empty()) {
        for (size_t i = common; i < from.size(); ++i)
            way += "../";
        for (size_t i = common; i < there.size(); ++i)
            way += there[i] + "/";
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string url;
    for (unsigned char c : way) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("-._~/!$&'()*+,;=@", c))
            url += static_cast<char>(c);
        else
            url += '%', url += kHex[c >> 4], url += kHex[c & 15];
    }
    return url;
}

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// The declarations of one namespace in a tree, pointed for a while at another copy of its name
// (the same bytes), and put back: libxml2 and libxslt compare names with xmlStrEqual, which
// answers at once when both are the same pointer and otherwise walks them byte by byte.
class NamespaceSwap {
public:
    NamespaceSwap() = default;
    NamespaceSwap(const NamespaceSwap&) = delete;
    NamespaceSwap& operator=(const NamespaceSwap&) = delete;
    ~NamespaceSwap() { restore(); }

    // Points every declaration of `uri` on the elements under `root` at `name`.
    void swap(xmlNodePtr root, const char* uri, const xmlChar* name)
    {
        for (xmlNodePtr node = root; node != nullptr && name != nullptr;) {
            // Only elements have declarations: a short text keeps its bytes where they would be.
            for (xmlNsPtr ns = node->type == XML_ELEMENT_NODE ? node->nsDef : nullptr; ns != nullptr; ns = ns->next)
                if (ns->href != nullptr && ns->href != name && std::strcmp(reinterpret_cast<const char*>(ns->href), uri) == 0) {
                    m_swapped.emplace_back(ns, ns->href);
                    ns->href = name;
                }
            if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
                node = node->children;
                continue;
            }
            while (node != root && node->next == nullptr)
                node = node->parent;
            node = node == root ? nullptr : node->next;
        }
    }

    void restore()
    {
        for (auto& [ns, href] : m_swapped)
            ns->href = href;
        m_swapped.clear();
    }

private:
    std::vector<std::pair<xmlNsPtr, const xmlChar*>> m_swapped;
};

// Every step of the style sheet's paths (w:pPr/w:numPr/...) compares a node's namespace with
// the sheet's, and the WordprocessingML namespace is 60 bytes long: that comparison is a good
// share of the transform's time. So while the sheet runs, the main part's declarations of
// that namespace (on the root in what Word writes; any further down are found too) point at
// the sheet's own string, and each test that passes ends on the pointer. The document's
// strings are put back before it is freed.
class SharedNamespace : public NamespaceSwap {
public:
    SharedNamespace(xmlDocPtr document, xsltStylesheetPtr sheet)
    {
        xmlNodePtr sheetRoot = sheet && sheet->doc ? xmlDocGetRootElement(sheet->doc) : nullptr;
        const xmlChar* shared = nullptr;
        for (xmlNsPtr ns = sheetRoot ? sheetRoot->nsDef : nullptr; ns != nullptr && shared == nullptr; ns = ns->next)
            if (ns->href != nullptr && std::strcmp(reinterpret_cast<const char*>(ns->href), kWordNamespace) == 0)
                shared = ns->href;
        swap(xmlDocGetRootElement(document), kWordNamespace, shared);
    }
};

// libxslt tells its instructions from the literal elements of a style sheet by comparing the
// namespace of each element it runs with its own copy of the XSLT namespace's name (36 bytes),
// with xmlStrEqual: for every instruction of every template, a walk over the whole name, about
// an eighth of a conversion's instructions. That test ends on the pointer when the sheet's
// declarations of the namespace point at libxslt's copy itself, so they do while the sheet
// lives: the copy is the one string of those bytes in libxslt's read-only data (none found,
// or more than one, and nothing changes). The sheet's own strings are put back before it is
// freed.
class SharedXsltNamespace : public NamespaceSwap {
public:
    // Before the sheet's tree is compiled: compiling tests each of its elements for the
    // namespace too.
    void share(xmlDocPtr sheetTree)
    {
        if (sheetTree != nullptr)
            swap(xmlDocGetRootElement(sheetTree), reinterpret_cast<const char*>(XSLT_NAMESPACE), libxsltCopy());
    }

private:
    // libxslt's XSLT_NAMESPACE: the one copy of its bytes, with their end, in the read-only
    // segments of the loaded libxslt; null when there is not exactly one. Null on Windows,
    // where libxslt is linked into the program, among other copies of the string: the sheet
    // keeps its own, and libxslt compares the bytes.
    static const xmlChar* libxsltCopy()
    {
#if !defined(__linux__)
        return nullptr;
#else
        struct Search {
            const char* found = nullptr;
            int count = 0;
        } search;
        dl_iterate_phdr(
            [](struct dl_phdr_info* info, size_t, void* data) {
                auto& search = *static_cast<Search*>(data);
                const char* name = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
                name = name ? name + 1 : info->dlpi_name;
                if (name == nullptr || std::strncmp(name, "libxslt.so", 10) != 0)
                    return 0;
                const char* needle = reinterpret_cast<const char*>(XSLT_NAMESPACE);
                const size_t length = std::strlen(needle) + 1;
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) || !(segment.p_flags & PF_R))
                        continue;
                    const char* begin = reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr);
                    const char* end = begin + segment.p_filesz;
                    for (const char* at = begin; at < end;) {
                        const void* hit = memmem(at, static_cast<size_t>(end - at), needle, length);
                        if (hit == nullptr)
                            break;
                        search.found = static_cast<const char*>(hit);
                        ++search.count;
                        at = search.found + length;
                    }
                }
                return 1;
            },
            &search);
        return search.count == 1 ? reinterpret_cast<const xmlChar*>(search.found) : nullptr;
#endif
    }
};

// Whether the sheet strips white space just as the parser can for it (XmlStreams::stripBlanks):
// in every element (xsl:strip-space elements="*") but w:t and m:t (xsl:preserve-space).
bool stripsAllButText(xsltStylesheetPtr sheet)
{
    if (sheet == nullptr || sheet->stripAll != 1 || sheet->imports != nullptr || sheet->stripSpaces == nullptr)
        return false;
    xmlHashTablePtr rules = sheet->stripSpaces;
    auto preserved = [&](const char* uri) {
        const void* t = xmlHashLookup2(rules, BAD_CAST "t", BAD_CAST uri);
        return t != nullptr && xmlStrEqual(static_cast<const xmlChar*>(t), BAD_CAST "preserve");
    };
    return xmlHashSize(rules) == 2 && preserved(kWordNamespace) && preserved(kMathNamespace);
}

// With the white space gone at parsing, the sheet's rules are set aside while it runs:
// libxslt would otherwise walk every document once more to look for it, two hash lookups of
// the element's name and namespace each.
class StripRulesAside {
public:
    StripRulesAside(xsltStylesheetPtr sheet, bool aside) : m_sheet(aside ? sheet : nullptr)
    {
        if (m_sheet == nullptr)
            return;
        m_rules = m_sheet->stripSpaces;
        m_all = m_sheet->stripAll;
        m_sheet->stripSpaces = nullptr;
        m_sheet->stripAll = 0;
    }
    ~StripRulesAside()
    {
        if (m_sheet == nullptr)
            return;
        m_sheet->stripSpaces = m_rules;
        m_sheet->stripAll = m_all;
    }
    StripRulesAside(const StripRulesAside&) = delete;
    StripRulesAside& operator=(const StripRulesAside&) = delete;

private:
    xsltStylesheetPtr m_sheet;
    xmlHashTablePtr m_rules = nullptr;
    int m_all = 0;
};

struct SheetFree {
    void operator()(xsltStylesheet* sheet) const { xsltFreeStylesheet(sheet); }
};
using SheetPtr = std::unique_ptr<xsltStylesheet, SheetFree>;

// The trees of a process's last conversion, which its exit takes back: held here, they stay
// reachable to the leak checkers. The list itself is never destroyed, as a static object
// would be before LeakSanitizer looks at what the exit leaves.
void leftToExit(xsltTransformContextPtr context, xmlDocPtr doc)
{
    static auto* held = new std::vector<std::pair<xsltTransformContextPtr, xmlDocPtr>>;
    held->emplace_back(context, doc);
}

struct CloseStream {
    void operator()(FILE* stream) const { kaclose(stream); }
};

// The time a conversion of `input` may take (--timeout): a timer stops a running transform
// (DeadlineTimer, Signals.h), and the steps in between check it.
class Deadline {
public:
    Deadline(const std::string& input, double seconds) : m_input(input), m_seconds(seconds), m_timer(seconds) {}

    // The transform the timer stops; null when none runs.
    void watch(xsltTransformContextPtr context) { m_timer.watch(context); }

    // Throws Error once the time has passed.
    void check() const
    {
        if (m_timer.passed()) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", m_seconds);
            throw Error(shown(m_input) + ": the conversion took longer than the limit of " + seconds + " s (--timeout)");
        }
    }

private:
    const std::string& m_input;
    double m_seconds;
    DeadlineTimer m_timer;
};

bool endsWith(const std::string& s, const char* suffix)
{
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// A relationship target with a scheme ("file:///etc/passwd", "http://...") names nothing in
// the package.
bool hasScheme(const std::string& target)
{
    size_t colon = target.find(':');
    return colon != std::string::npos && target.find_first_of("/?#") > colon;
}

// The package part a relationship target names, seen from the folder `base` ("word/"):
// "media/a.png" gives "word/media/a.png", "/media/a.png" gives "media/a.png", "../a.png"
// gives "a.png".
std::string resolve(const std::string& base, const std::string& target)
{
    std::vector<std::string> segments;
    std::string path = target[0] == '/' ? target.substr(1) : base + target;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const std::string& s : segments)
        resolved += (resolved.empty() ? "" : "/") + s;
    return resolved;
}

// A relationship target is a URI reference: a part named "media/Bildä.png" is written
// "media/Bild%C3%A4.png". Escapes that are not two hex digits stay as they are.
std::string percentDecoded(const std::string& target)
{
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string decoded;
    for (size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size() && hex(target[i + 1]) >= 0 && hex(target[i + 2]) >= 0) {
            decoded += static_cast<char>(hex(target[i + 1]) * 16 + hex(target[i + 2]));
            i += 2;
        } else {
            decoded += target[i];
        }
    }
    return decoded;
}

// The internal relationships of a relationships part: (Id, Type, part) for each.
struct Relationship {
    std::string id, type, part;
};
std::vector<Relationship> internalRelationships(xmlDocPtr doc, const std::string& base)
{
    std::vector<Relationship> found;
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    for (xmlNodePtr node = root ? root->children : nullptr; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE || node->ns == nullptr ||
            std::strcmp(reinterpret_cast<const char*>(node->ns->href), kRelationshipsNamespace) != 0 ||
            std::strcmp(reinterpret_cast<const char*>(node->name), "Relationship") != 0)
            continue;
        std::string target = plainAttribute(node, "Target");
        if (plainAttribute(node, "TargetMode") == "External" || target.empty() || hasScheme(target))
            continue;
        found.push_back({plainAttribute(node, "Id"), plainAttribute(node, "Type"), resolve(base, percentDecoded(target))});
    }
    return found;
}

// The main part and the core properties, as the package's own relationships name them;
// Word's places when they do not.
struct PackageParts {
    std::string main = kMainPart;
    std::string core = kCoreProperties;
};
PackageParts packageParts(XmlStreams& streams, Package& package)
{
    PackageParts parts;
    if (package.has(kPackageRelationships)) {
        DocPtr relationships(streams.parsePart(kPackageRelationships));
        bool main = false, core = false;
        for (const Relationship& r : internalRelationships(relationships.get(), "")) {
            if (!main && endsWith(r.type, kOfficeDocumentType) && package.has(r.part))
                parts.main = r.part, main = true;
            else if (!core && endsWith(r.type, kCorePropertiesType) && package.has(r.part))
                parts.core = r.part, core = true;
        }
    }
    return parts;
}

// The style sheet, compiled by the first conversion of the process and kept for the next:
// the folder mode converts many documents in each worker. It is read through the loaders of
// that first conversion's XmlStreams, which serve the embedded copy. It lives as long as the
// process, whose exit takes its memory back at once: freeing it node by node at the end of
// a one-document command would take a twentieth of a small document's conversion. (Held
// here, it stays reachable to the leak checkers; its namespaces stay libxslt's.)
xsltStylesheetPtr styleSheet(const Diagnostics& diagnostics)
{
    struct Compiled {
        SheetPtr sheet;
        SharedXsltNamespace shared;  // after the sheet: it would put the sheet's strings back first
    };
    static Compiled* compiled = new Compiled;  // never destroyed
    SheetPtr& sheet = compiled->sheet;
    SharedXsltNamespace& shared = compiled->shared;
    if (!sheet) {
        // Parsed through the loader, as xsltParseStylesheetFile would, then compiled.
        xmlDocPtr tree = xsltDocDefaultLoader(BAD_CAST kStylesheet, nullptr, 0, nullptr, XSLT_LOAD_START);
        if (tree != nullptr) {
            shared.share(tree);
            sheet.reset(xsltParseStylesheetDoc(tree));
            if (!sheet) {
                shared.restore();
                xmlFreeDoc(tree);  // the sheet takes the tree only when it compiles
            }
        }
        if (!sheet)
            throw Error(std::string("cannot load the style sheet ") + kStylesheet + ": " + diagnostics.first());
    }
    return sheet.get();
}

}  // namespace

std::string versionLine()
{
    // "20914", as libxml2 and libxslt give their versions, as "2.9.14".
    auto dotted = [](const char* version) {
        const long n = std::strtol(version, nullptr, 10);
        return std::to_string(n / 10000) + "." + std::to_string(n / 100 % 100) + "." + std::to_string(n % 100);
    };
    return std::string("kavo docx2html ") + KAVO_VERSION + " (libxml2 " + dotted(xmlParserVersion) + ", libxslt " +
           dotted(xsltEngineVersion) + ", libzip " + zip_libzip_version() + ")";
}

void prepareStyleSheet()
{
    Package none;
    XmlStreams streams(none);
    Diagnostics diagnostics;
    exsltRegisterAll();
    styleSheet(diagnostics);
}

namespace {

// Every part the style sheet reads, parsed once and prepared before the transform, then
// served to it by the loader (XmlStreams::prepare): what the main part leaves to styles.xml
// and numbering.xml made explicit (Normalise.h) in the main part and in every note, comment,
// header and footer part, each of those annotated (NumberingPass.h); numbering.xml with its
// list styles resolved and only what Word reads of it left; the main part's relationships,
// the first of each Id, with the links of HYPERLINK fields and the other parts and the
// pictures' file names; wvhtml.xml and the core properties as they are. The styles and the
// lists' levels are read once for all those parts.
class PreparedParts {
public:
    // `deadline` stops the passes too: they ask it every few thousand elements, and it is
    // asked after every part parsed.
    PreparedParts(XmlStreams& streams, Package& package, xmlDocPtr main, const std::string& mainPart,
                  const std::string& corePart, const Deadline& deadline, const Options& options)
        : m_options(options), m_streams(streams), m_mainRelationships(folderOf(mainPart) + "_rels/" + baseName(mainPart) + ".rels"),
          m_clock([&deadline] { deadline.check(); })
    {
        const std::string mainFolder = folderOf(mainPart);
        const bool relationshipsLoaded = package.has(m_mainRelationships);
        if (relationshipsLoaded) {
            m_relationshipsDoc.reset(streams.parsePart(m_mainRelationships));
            m_relationships = internalRelationships(m_relationshipsDoc.get(), mainFolder);
            m_links.stem = freeStem(relationshipIds(m_relationshipsDoc.get()));
            m_clock.check();
        }
        std::string stylesPart = mainFolder + "styles.xml", themePart, settingsPart, fontTablePart, commentsPart, repliesPart;
        for (const Relationship& r : m_relationships) {
            if (endsWith(r.type, "/relationships/comments") && commentsPart.empty())
                commentsPart = r.part;  // a part of text beside the body too, below
            if (endsWith(r.type, "/relationships/styles"))
                stylesPart = r.part;
            else if (endsWith(r.type, "/relationships/numbering") && m_numberingPart.empty())
                m_numberingPart = r.part;
            else if (endsWith(r.type, "/relationships/theme") && themePart.empty())
                themePart = r.part;
            else if (endsWith(r.type, "/relationships/settings") && settingsPart.empty())
                settingsPart = r.part;
            else if (endsWith(r.type, "/relationships/fontTable") && fontTablePart.empty())
                fontTablePart = r.part;
            else if (endsWith(r.type, "/relationships/commentsExtended") && repliesPart.empty())
                repliesPart = r.part;
            else if ((endsWith(r.type, "/relationships/footnotes") || endsWith(r.type, "/relationships/endnotes") ||
                      endsWith(r.type, "/relationships/comments") || endsWith(r.type, "/relationships/header") ||
                      endsWith(r.type, "/relationships/footer")) &&
                     m_notes.insert(r.part).second)
                m_noteOrder.push_back(r.part);  // parts of text the sheet shows beside the body, each once
        }
        for (const std::string& part : m_noteOrder) {
            sideLinks(streams, package, part);
            m_clock.check();
        }
        m_styles.reset(parseIfPresent(streams, package, stylesPart));
        m_numbering.reset(parseIfPresent(streams, package, m_numberingPart));
        resolveNumberingLinks(m_numbering.get(), m_styles.get());
        // settings.xml is read once, for the theme's mapping and the compatibility mode
        // (Tables.h); one that cannot be unpacked or is not well-formed counts as none.
        DocPtr settingsDoc(unpacks(package, settingsPart, "the document's settings are Word's defaults")
                               ? parseIfPresent(streams, package, settingsPart)
                               : nullptr);
        m_clock.check();
        // The theme's colours, resolved in the styles and the numbering before anything
        // reads a colour there, and in every part as it is normalised, each part's pattern
        // shading blended after them (Themes.h).
        // A theme that cannot be unpacked (damaged data) or is not well-formed leaves the
        // colours as Word wrote them last, as a damaged picture leaves its alt text; the
        // caps still count. Its bytes are unpacked first, so a failure is not the parser's.
        // The theme's fonts and the font table's families come the same way (RunLook.h):
        // without them a theme font is no face and an unknown face has no generic family.
        ThemeColours theme;
        DocumentFonts fonts;
        if (unpacks(package, themePart, "the theme's colours stay as written and its fonts name no face")) {
            DocPtr themeDoc(parseIfPresent(streams, package, themePart));
            theme = ThemeColours(themeDoc.get(), settingsDoc.get());
            fonts.theme = ThemeFonts(themeDoc.get());
            m_clock.check();
        }
        if (unpacks(package, fontTablePart, "faces the theme does not name have no generic family")) {
            DocPtr fontTableDoc(parseIfPresent(streams, package, fontTablePart));
            fonts.table = FontTable(fontTableDoc.get());
            m_clock.check();
        }
        const int mode = compatibilityMode(settingsDoc.get());
        settingsDoc.reset();
        resolveColours(m_styles ? xmlDocGetRootElement(m_styles.get()) : nullptr, theme, m_clock);
        resolveColours(m_numbering ? xmlDocGetRootElement(m_numbering.get()) : nullptr, theme, m_clock);
        DocPtr settings(streams.parseEmbedded("wvhtml.xml"));
        if (!options.styleMap.empty())
            mergeStyleMap(settings.get(), options.styleMap, options.styleMapName);
        m_map = readStyleMap(settings.get());
        streams.prepare("wvhtml.xml", settings.release());
        m_clock.check();
        // Read once, for the main part and every other part alike.
        m_tables = std::make_unique<WordTables>(m_styles.get(), m_numbering.get(), m_map, theme, mode, &fonts);
        m_tables->changes = options.changes;
        readPictures(streams, package);
        normaliseDocument(main, *m_tables, relationshipsLoaded ? &m_links : nullptr, m_clock, &m_pictures);
        // Counted after the pass above, which puts the numbering of styles on the paragraphs.
        m_annotations.push_back({mainPart, annotateDocument(main, Part::Main, m_clock)});
        ParagraphLooks looks(main);  // of the parts prepared before the transform
        looks.collect(main, m_clock);
        if (!m_numberingPart.empty())
            streams.prepare(XmlStreams::uri(m_numberingPart), m_numbering.release());
        for (const std::string& part : m_noteOrder) {
            if (part == m_numberingPart || part == m_mainRelationships || m_prepared.count(part))
                continue;
            if (xmlDocPtr doc = parseIfPresent(streams, package, part)) {
                m_prepared.insert(part);
                streams.prepare(XmlStreams::uri(part), doc);  // the loader frees it from here on
                m_clock.check();
                m_annotations.push_back({part, prepareSide(part, doc, m_clock)});
                looks.collect(doc, m_clock);
                // Which comment answers which: the notes list them under their parents.
                if (part == commentsPart && unpacks(package, repliesPart, "replies to comments stand alone")) {
                    DocPtr replies(parseIfPresent(streams, package, repliesPart));
                    markCommentReplies(main, doc, replies.get());
                    m_clock.check();
                }
            }
        }
        // The looks of every part prepared, for the page's head (Looks.h).
        looks.write();
        if (package.has(corePart) && corePart != m_mainRelationships && !m_prepared.count(corePart))
            streams.prepare(XmlStreams::uri(corePart), parseIfPresent(streams, package, corePart));
        m_clock.check();
        // What the loader meets that was not prepared here gets the same treatment.
        streams.onLoad([this](const std::string& part, xmlDocPtr doc) { loaded(part, doc); });
    }

    // What the main part's walks found of its pictures (Pictures.h), and the format of each
    // picture relationship's bytes (imageExtension; "" for none or not a picture).
    const Pictures& pictures() const { return m_pictures; }
    const std::map<std::string, std::string>& pictureFormats() const { return m_formats; }

    // The main part's internal relationships, and their part's name.
    const std::vector<Relationship>& relationships() const { return m_relationships; }
    const std::string& relationshipsPart() const { return m_mainRelationships; }

    // The main part's relationships, for the sheet, once the pictures are written: each
    // picture's relationship names its file (`files[id]`, empty for one that is not written).
    void prepareRelationships(const std::map<std::string, std::string>& files)
    {
        if (!m_relationshipsDoc)
            return;
        firstOfEachId(m_relationshipsDoc.get());
        pictureFiles(m_relationshipsDoc.get(), files);
        addFieldLinks(m_relationshipsDoc.get());
        m_streams.prepare(XmlStreams::uri(m_mainRelationships), m_relationshipsDoc.release());
    }

    // What the parts' shapes ask of the transform's recursion.
    TransformLimits transformLimits(const std::string& input) const
    {
        TransformLimits limits;
        for (const auto& [part, found] : m_annotations) {
            const TransformLimits needed = docx2html::transformLimits(found, shown(input) + ": " + shown(part));
            limits.templateDepth = std::max(limits.templateDepth, needed.templateDepth);
            limits.templateVars = std::max(limits.templateVars, needed.templateVars);
        }
        return limits;
    }

private:
    // Whether `part` is there and unpacks (UnpackError: damaged data, said once); other
    // failures (the caps) throw.
    bool unpacks(Package& package, const std::string& part, const char* consequence) const
    {
        if (part.empty() || !package.has(part))
            return false;
        try {
            package.read(part, Package::Kind::Xml);
            return true;
        } catch (const UnpackError& e) {
            warn(m_options, std::string(e.what()) + "; " + consequence);
            return false;
        }
    }

    // Before the main part's walks: whether a browser shows each picture, from its first
    // bytes (the picture itself is read when it is written), and the values each chart
    // caches, its part parsed as every part is (the caps, no DTD) and read within
    // readChart's bounds. A chart part that does not unpack or is not well-formed leaves the
    // chart its alt text.
    void readPictures(XmlStreams& streams, Package& package)
    {
        for (const Relationship& r : m_relationships) {
            if (endsWith(r.type, kImageType) && !m_pictures.shows.count(r.id)) {
                std::string format;
                try {
                    if (package.has(r.part))
                        format = imageExtension(package.head(r.part, kImageHeadBytes));
                } catch (const UnpackError&) {
                    // Said once, when the picture is written.
                }
                m_pictures.shows[r.id] = browserShows(format);
                m_formats[r.id] = format;
            } else if (endsWith(r.type, "/relationships/chart") && !m_pictures.charts.count(r.id) &&
                       unpacks(package, r.part, "the chart shows its alt text")) {
                DocPtr chart(streams.parsePart(r.part));
                if (chart)
                    m_pictures.charts[r.id] = readChart(chart.get(), m_clock);
                m_clock.check();
            }
        }
    }

    static xmlDocPtr parseIfPresent(XmlStreams& streams, Package& package, const std::string& part)
    {
        if (part.empty() || !package.has(part))
            return nullptr;
        return streams.parsePart(part);
    }

    // Every Id of a relationships part, external ones too.
    static std::vector<std::string> relationshipIds(xmlDocPtr doc)
    {
        std::vector<std::string> ids;
        xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
        for (xmlNodePtr node = root ? root->children : nullptr; node != nullptr; node = node->next)
            if (node->type == XML_ELEMENT_NODE && xmlHasNsProp(node, BAD_CAST "Id", nullptr))
                ids.push_back(plainAttribute(node, "Id"));
        return ids;
    }

    // A note, comment, header or footer part: normalised like the main part, its links
    // renamed to the main part's relationships, annotated.
    Annotations prepareSide(const std::string& part, xmlDocPtr doc, PassClock& clock)
    {
        normaliseDocument(doc, *m_tables, nullptr, clock);
        sideReferences(xmlDocGetRootElement(doc), m_sideLinks[part], clock);
        return annotateDocument(doc, Part::Side, clock);
    }

    // Called by the loader in the middle of the transform, which the deadline stops itself:
    // nothing here may throw through libxslt.
    void loaded(const std::string& part, xmlDocPtr doc)
    {
        PassClock unstopped;
        if (part == m_numberingPart) {
            resolveNumberingLinks(doc, m_styles.get());
        } else if (part == m_mainRelationships) {
            firstOfEachId(doc);
            addFieldLinks(doc);
        } else if (m_notes.count(part)) {
            prepareSide(part, doc, unstopped);  // drawn within the limits the transform has already
        }
    }

    // The first relationship of each Id, which is the one the sheet's key finds; the others
    // go, so a lookup finds one, however many a part repeats.
    static void firstOfEachId(xmlDocPtr doc)
    {
        xmlNodePtr root = xmlDocGetRootElement(doc);
        std::set<std::string> seen;
        for (xmlNodePtr node = root ? root->children : nullptr, next; node != nullptr; node = next) {
            next = node->next;
            if (node->type == XML_ELEMENT_NODE && xmlHasNsProp(node, BAD_CAST "Id", nullptr) &&
                !seen.insert(plainAttribute(node, "Id")).second) {
                xmlUnlinkNode(node);
                xmlFreeNode(node);
            }
        }
    }

    // Each picture's file name on its relationship, in kavo's own namespace.
    static void pictureFiles(xmlDocPtr doc, const std::map<std::string, std::string>& files)
    {
        xmlNodePtr root = xmlDocGetRootElement(doc);
        if (root == nullptr || files.empty())
            return;
        xmlNsPtr ns = hostNamespace(doc);
        if (ns == nullptr)
            throw std::bad_alloc();
        for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            auto entry = files.find(plainAttribute(node, "Id"));
            if (entry != files.end())
                xmlNewNsProp(node, ns, BAD_CAST "file", BAD_CAST entry->second.c_str());
        }
    }

    void addFieldLinks(xmlDocPtr doc) const
    {
        xmlNodePtr root = xmlDocGetRootElement(doc);
        if (root == nullptr)
            return;
        for (const auto& link : m_links.links) {
            xmlNodePtr r = xmlNewChild(root, root->ns, BAD_CAST "Relationship", nullptr);
            xmlNewProp(r, BAD_CAST "Id", BAD_CAST link.first.c_str());
            xmlNewProp(r, BAD_CAST "Type", BAD_CAST "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink");
            xmlNewProp(r, BAD_CAST "Target", BAD_CAST link.second.c_str());
            xmlNewProp(r, BAD_CAST "TargetMode", BAD_CAST "External");
        }
    }

    // A note, comment, header or footer names its links and pictures through relationships
    // of its own, whose ids the sheet would look up among the main part's. Its external
    // links are added to the main part's relationships under ids of their own, and its
    // references renamed to them as it loads; other references (pictures) are emptied, so a
    // picture shows its alt text and never another relationship's target.
    void sideLinks(XmlStreams& streams, Package& package, const std::string& part)
    {
        const std::string rels = folderOf(part) + "_rels/" + baseName(part) + ".rels";
        std::map<std::string, std::string>& renamed = m_sideLinks[part];
        if (!package.has(rels))
            return;
        DocPtr doc(streams.parsePart(rels));
        xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        for (xmlNodePtr node = root ? root->children : nullptr; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(node->name), "Relationship") != 0)
                continue;
            const std::string target = plainAttribute(node, "Target");
            if (!endsWith(plainAttribute(node, "Type"), "/relationships/hyperlink") || plainAttribute(node, "TargetMode") != "External" ||
                target.empty())
                continue;
            renamed[plainAttribute(node, "Id")] = m_links.add(target);
        }
    }

    static void sideReferences(xmlNodePtr node, const std::map<std::string, std::string>& renamed, PassClock& clock)
    {
        for (; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            clock.tick();
            for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
                if (a->ns == nullptr || std::strcmp(reinterpret_cast<const char*>(a->ns->href), kReferencesNamespace) != 0)
                    continue;
                xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
                auto found = renamed.find(value ? reinterpret_cast<const char*>(value) : "");
                xmlFree(value);
                const bool link = std::strcmp(reinterpret_cast<const char*>(node->name), "hyperlink") == 0 &&
                                  std::strcmp(reinterpret_cast<const char*>(a->name), "id") == 0;
                xmlSetNsProp(node, a->ns, a->name, BAD_CAST(link && found != renamed.end() ? found->second.c_str() : ""));
            }
            sideReferences(node->children, renamed, clock);
        }
    }

    const Options& m_options;
    XmlStreams& m_streams;
    const std::string m_mainRelationships;
    DocPtr m_relationshipsDoc, m_styles, m_numbering;
    std::vector<Relationship> m_relationships;
    std::map<std::string, std::map<std::string, std::string>> m_sideLinks;  // part -> {its id: id in the main part's}
    StyleMap m_map;
    std::unique_ptr<WordTables> m_tables;  // the styles and the lists' levels, with m_map
    FieldLinks m_links;
    PassClock m_clock;
    std::string m_numberingPart;
    std::set<std::string> m_notes;          // the parts of text beside the body
    std::vector<std::string> m_noteOrder;   // the same, in the order of the relationships
    std::set<std::string> m_prepared;  // side parts prepared
    std::vector<std::pair<std::string, Annotations>> m_annotations;  // part -> what its annotation found
    Pictures m_pictures;                            // the main part's
    std::map<std::string, std::string> m_formats;   // picture relationship id -> imageExtension
};

// ---------------------------------------------------------------------------------------
// The steps of convert(), each timed (Timings in Docx2Html.h)

using FilePtr = std::unique_ptr<FILE, CloseStream>;

// One conversion's arguments, and what lives through all its steps: the deadline, and the
// files it writes, which go again unless the last step moves them into place.
struct Conversion {
    Conversion(const std::string& input, const std::string& output, const Limits& limits, const Options& options,
               Trees trees, Memory* memory, bool handedOver)
        : input(input), output(output), limits(limits), options(options), trees(trees), memory(memory),
          deadline(input, limits.maxSeconds), folder(pictureFolder(output, options, memory)),
          files(input, memory && memory->keepPage ? "" : output, folder, !handedOver)
    {
    }

    // Where the pictures go, when they are files: the folder named for them, else the one
    // beside the page; none beside a page that is no file.
    static std::string pictureFolder(const std::string& output, const Options& options, const Memory* memory)
    {
        if (!options.imagesDir.empty())
            return options.imagesDir;
        return (memory && memory->keepPage) || output == "-" ? "" : imageFolder(output);
    }

    // Whether the pictures stay in memory (Memory::pictures), files of none.
    bool picturesInMemory() const { return memory && memory->keepPage && folder.empty() && !options.embedImages; }

    // What the page writes before a picture's file name: the caller's prefix, else the way
    // from the page to the folder (nothing for pictures in memory).
    std::string imagesUrl() const
    {
        if (!options.imageUrl.empty())
            return options.imageUrl;
        if (folder.empty())
            return "";
        if (options.imagesDir.empty())
            return baseName(folder) + "/";
        return urlBetween(files.pageElsewhere() ? "" : output, folder);
    }

    const std::string& input;
    const std::string& output;
    const Limits& limits;
    const Options& options;
    const Trees trees;
    Memory* const memory;
    Deadline deadline;
    const std::string folder;  // the pictures', when they are files; "" when not
    Output files;
};

// Step 1, unzip: the package opened through the library and its directory checked; a zip
// archive without content types is not a DOCX document.
std::unique_ptr<Package> unzip(const Conversion& c)
{
    auto package = std::make_unique<Package>(c.input, c.limits, c.memory ? c.memory->package : std::nullopt);
    if (!package->has(kContentTypes))
        throw Error(shown(c.input) + ": not a DOCX document (a zip archive without " + kContentTypes + ")");
    return package;
}

// What the parse step leaves to the others.
struct Parsed {
    explicit Parsed(Package& package) : streams(package) {}

    Diagnostics diagnostics;               // what libxml2 and libxslt say, until the page is made
    XmlStreams streams;                    // serves the prepared parts to the sheet
    PackageParts parts;                    // the main part and the core properties
    xsltStylesheetPtr sheet = nullptr;     // the process's, compiled by its first conversion
    bool stripAtParse = false;             // white space left out by the parser, not by the sheet
    DocPtr document;                       // the main part; the transform frees it or leaves it to the exit
    std::optional<PreparedParts> prepared;  // every other part the sheet reads
    TransformLimits limits;                // what the parts' shapes ask of the transform
};

// Step 2, parse: the style sheet (compiled by the first conversion of the process), the main
// part, and every part the sheet reads, each parsed once and prepared (PreparedParts).
std::unique_ptr<Parsed> parse(const Conversion& c, Package& package)
{
    exsltRegisterAll();  // exsl:node-set, for the style sheet's lookup tables
    auto parsed = std::make_unique<Parsed>(package);
    Diagnostics& diagnostics = parsed->diagnostics;
    XmlStreams& streams = parsed->streams;
    parsed->parts = packageParts(streams, package);
    const std::string& main = parsed->parts.main;
    if (!package.has(main))
        throw Error(shown(c.input) + ": not a DOCX document (the package has no " + main + ")");
    streams.serveAsHook(main);
    streams.checkWhileParsing([&c] { c.deadline.check(); });  // a part that takes long to parse
    parsed->sheet = styleSheet(diagnostics);
    parsed->stripAtParse = stripsAllButText(parsed->sheet);
    streams.stripBlanks(parsed->stripAtParse);
    diagnostics.clear();
    parsed->document.reset(streams.parsePart(main));
    if (!parsed->document)
        throw Error(shown(c.input) + ": " + shown(main) + " is not well-formed XML: " + streams.parseError());
    xmlNodePtr root = xmlDocGetRootElement(parsed->document.get());
    if (root == nullptr || root->ns == nullptr || std::strcmp(reinterpret_cast<const char*>(root->ns->href), kWordNamespace) != 0 ||
        std::strcmp(reinterpret_cast<const char*>(root->name), "document") != 0)
        throw Error(shown(c.input) + ": " + shown(main) + " is not a WordprocessingML document");
    parsed->prepared.emplace(streams, package, parsed->document.get(), main, parsed->parts.core, c.deadline,
                             c.options);
    parsed->limits = parsed->prepared->transformLimits(c.input);
    return parsed;
}

// Step 4, write, its first half, which the transform needs done: each picture part read
// once, within its cap, and written into the temporary folder under a name of ours when its
// bytes are of a format a browser shows. The style sheet learns each picture's file name
// from the relationships it loads; a picture that is not written gets an empty name and
// shows its alt text, and one the page shows so for want of another picture in its place
// (a Windows metafile, a TIFF) is named in one warning line. Returns whether any picture
// was written.
bool writePictures(Conversion& c, Package& package, PreparedParts& prepared)
{
    std::map<std::string, std::string> imageFiles;  // Id -> file name
    std::map<std::string, std::string> written;     // part -> name
    std::set<std::string> spoilt;                   // parts that failed to unpack
    for (const Relationship& r : prepared.relationships()) {
        if (!endsWith(r.type, kImageType))
            continue;
        std::string& name = imageFiles[r.id];
        auto done = written.find(r.part);
        if (done != written.end()) {
            name = done->second;
            continue;
        }
        if (!package.has(r.part) || spoilt.count(r.part))
            continue;
        if (written.empty() && !c.options.embedImages && !c.picturesInMemory())
            c.files.checkFolder();
        const std::string* read = nullptr;
        try {
            read = &package.read(r.part, Package::Kind::Image);
        } catch (const UnpackError& e) {
            // A picture the page can do without: its alt text stands in, as for a picture
            // of a format a page may not carry. Caps and damaged archives still fail.
            warn(c.options, std::string(e.what()) + "; the picture shows its alt text");
            spoilt.insert(r.part);
            continue;
        }
        const std::string& bytes = *read;
        std::string extension = imageExtension(bytes.substr(0, kImageHeadBytes));
        if (browserShows(extension)) {
            // Inside the page as a data: URI, else a file of ours in the picture folder.
            if (c.options.embedImages) {
                name = dataUri(extension, bytes);
            } else {
                name = "image" + std::to_string(written.size() + 1) + "." + extension;
                if (c.picturesInMemory())
                    c.memory->pictures.push_back({name, mediaType(extension), bytes});
                else
                    c.files.addImage(name, bytes);
            }
            written[r.part] = name;
        }
        package.release(r.part);
        c.deadline.check();
    }
    prepared.prepareRelationships(imageFiles);
    std::set<std::string> warned;
    for (const Relationship& r : prepared.relationships()) {
        auto format = prepared.pictureFormats().find(r.id);
        if (!prepared.pictures().unshown.count(r.id) || format == prepared.pictureFormats().end() ||
            spoilt.count(r.part) || !warned.insert(r.part).second)
            continue;
        const std::string why = whyNotShown(format->second);
        if (!why.empty())
            warn(c.options, shown(c.input) + ": " + shown(r.part) + " is " + why + "; the picture shows its alt text");
    }
    // What else the page shows by its alt text alone, or leaves out, each kind in one line.
    const Pictures& found = prepared.pictures();
    auto lost = [&](size_t count, const char* one, const char* many, const char* what) {
        if (count > 0)
            warn(c.options, shown(c.input) + ": " + std::to_string(count) + " " + (count == 1 ? one : many) + " " + what);
    };
    lost(found.bareCharts, "chart caches", "charts cache", "no values and offers no picture; shown by alt text");
    lost(found.bareDiagrams, "SmartArt diagram offers", "SmartArt diagrams offer", "no picture; shown by alt text");
    lost(found.bareObjects, "embedded object has", "embedded objects have", "no preview picture; left out");
    return !written.empty() && !c.options.embedImages;  // linked by their names
}

// What the page `page` holds (Counts), in one walk of its body.
Counts countPage(xmlDocPtr page)
{
    Counts counts;
    xmlNodePtr body = nullptr;
    for (xmlNodePtr n = page ? xmlDocGetRootElement(page) : nullptr; n != nullptr && body == nullptr; n = n->next)
        for (xmlNodePtr c = n->children; c != nullptr && body == nullptr; c = c->next)
            if (c->type == XML_ELEMENT_NODE && xmlStrcasecmp(c->name, BAD_CAST "body") == 0)
                body = c;
    static const char* const kParagraphs[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "li", "pre", "blockquote",
                                              "address", "caption", "figcaption"};
    bool inWord = false;
    for (xmlNodePtr node = body ? body->children : nullptr; node != nullptr && node != body;) {
        if (node->type == XML_ELEMENT_NODE) {
            const char* name = reinterpret_cast<const char*>(node->name);
            for (const char* p : kParagraphs)
                if (std::strcmp(name, p) == 0)
                    ++counts.paragraphs, inWord = false;
            for (const char* apart : {"td", "th", "br", "div", "tr"})
                if (std::strcmp(name, apart) == 0)
                    inWord = false;  // text on either side is not one word
            if (std::strcmp(name, "table") == 0)
                ++counts.tables;
            else if (std::strcmp(name, "img") == 0)
                ++counts.pictures;
            if (node->children != nullptr) {
                node = node->children;
                continue;
            }
        } else if (node->type == XML_TEXT_NODE && node->content != nullptr) {
            for (const xmlChar* at = node->content; *at; ++at) {
                const bool space = *at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\f';
                if (!space && !inWord)
                    ++counts.words;
                inWord = !space;
            }
        }
        while (node != body && node->next == nullptr)
            node = node->parent;
        if (node != body)
            node = node->next;
    }
    return counts;
}

// Step 3, transform: the style sheet over the main part, served the prepared parts, within
// the deadline; what libxml2 and libxslt said reported, and the page's links checked
// (`pictures`: whether the page may load pictures from their folder). The main part's tree
// and the transform's context go here, or to the exit (Trees) when the page is made.
DocPtr transform(Conversion& c, Package& package, Parsed& parsed, bool pictures)
{
    const std::string& mainRelationships = parsed.prepared->relationshipsPart();
    const std::string relationshipsUri = package.has(mainRelationships) ? XmlStreams::uri(mainRelationships) : "";
    const std::string coreUri = package.has(parsed.parts.core) ? XmlStreams::uri(parsed.parts.core) : "";
    // Embedded pictures' names are their data: URIs, which take no folder before them.
    const std::string imagesUrl = c.options.embedImages ? "" : c.imagesUrl();
    const char* changes = c.options.changes == TrackedChanges::Show ? "show" : "";
    const char* params[] = {"relationships", relationshipsUri.c_str(), "core-properties", coreUri.c_str(),
                            "images", imagesUrl.c_str(), "track-changes", changes, nullptr};
    Diagnostics& diagnostics = parsed.diagnostics;
    xsltStylesheetPtr sheet = parsed.sheet;
    diagnostics.clear();
    xsltTransformContextPtr context = xsltNewTransformContext(sheet, parsed.document.get());
    if (context == nullptr)
        throw Error("cannot start the conversion: out of memory");
    parsed.limits.applyTo(context);
    xsltQuoteUserParams(context, params);
    c.deadline.watch(context);
    SharedNamespace shared(parsed.document.get(), sheet);
    std::optional<StripRulesAside> aside(std::in_place, sheet, parsed.stripAtParse);
    std::optional<InitialBufferSize> initialBuffer(std::in_place, kTransformBufferBytes);
    DocPtr page(xsltApplyStylesheetUser(sheet, parsed.document.get(), nullptr, nullptr, nullptr, context));
    initialBuffer.reset();
    aside.reset();
    c.deadline.watch(nullptr);
    bool ok = page && context->state == XSLT_STATE_OK;
    shared.restore();
    if (c.trees == Trees::LeftToExit && ok) {
        leftToExit(context, parsed.document.release());
    } else {
        xsltFreeTransformContext(context);
        parsed.document.reset();
    }
    c.deadline.check();
    if (!parsed.streams.failure().empty())
        throw Error(shown(c.input) + ": " + parsed.streams.failure());
    if (diagnostics.outOfMemory())
        throw Error(shown(c.input) + ": out of memory");
    if (!ok)
        throw Error(shown(c.input) + ": the conversion failed: " + diagnostics.first(2));
    if (!diagnostics.text().empty())
        warn(c.options, shown(c.input) + ": " + diagnostics.first());
    if (parsed.streams.refusals() > 0)
        warn(c.options, shown(c.input) + ": " + std::to_string(parsed.streams.refusals()) +
                            " references to files outside the package were not followed");
    removeUnsafeLinks(page.get(), pictures ? &imagesUrl : nullptr, c.options.embedImages);
    if (c.memory && c.memory->count)
        c.memory->counts = countPage(page.get());
    if (c.options.fragment)
        makeFragment(page.get());
    return page;
}

Error pageTooLarge(const Conversion& c)
{
    return Error(shown(c.input) + ": the page would be larger than the limit of " + std::to_string(c.limits.maxPageBytes) +
                 " bytes (--max-page-size)");
}

// The page to standard output or kept in memory: made whole in memory first, within the
// page's cap, so that a page that fails writes nothing there, then written through kawrite
// in one go (`out`), or kept (Memory::page). Its pictures' folder, if any, is in place first.
void writeToStream(Conversion& c, FilePtr out, DocPtr& page)
{
    xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
    if (buffer == nullptr)
        throw Error(shown(c.input) + ": out of memory");
    const int saved = savePage(buffer, page.get(), c.options.fragment);
    const size_t size = xmlOutputBufferGetSize(buffer);
    if (saved < 0 || buffer->error != 0) {
        xmlOutputBufferClose(buffer);
        throw Error(shown(c.input) + ": out of memory");
    }
    if (size > c.limits.maxPageBytes) {
        xmlOutputBufferClose(buffer);
        throw pageTooLarge(c);
    }
    if (!out) {
        try {
            c.memory->page.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer)), size);
        } catch (...) {
            xmlOutputBufferClose(buffer);
            throw;
        }
        xmlOutputBufferClose(buffer);
        c.files.commit();
    } else {
        c.files.commit();
        // Standard output is the runtime's own stream, which kaclose leaves open: flushed
        // here. A stream page is the library's, whose kaclose flushes it and says how that went.
        FILE* stream = out.release();
        bool written = kawrite(xmlOutputBufferGetContent(buffer), 1, size, stream) == size &&
                       (stream != stdout || std::fflush(stream) == 0);
        int error = errno;
        xmlOutputBufferClose(buffer);
        if (kaclose(stream) != 0 && written)
            written = false, error = errno;
        if (!written)
            throw Error(std::string("cannot write ") + (c.output == "-" ? "the page to standard output" : shown(c.output)) + ": " +
                        reason(error ? error : EIO));
    }
    if (c.trees == Trees::LeftToExit)
        leftToExit(nullptr, page.release());
}

// Step 4, write, its second half: the page serialised through kawrite into the temporary
// file `out` as it is made, within the page's cap, then the page and its pictures moved into
// place (or, with `handOver`, left to the caller to move). Once it is there, the page's tree is left to the exit when the trees are; the
// caller frees it otherwise.
void writePage(Conversion& c, FilePtr out, DocPtr& page, FinishedFiles* handOver)
{
    if (c.files.pageElsewhere()) {
        writeToStream(c, std::move(out), page);
        return;
    }
    bool overflowed = false;
    xmlOutputBufferPtr buffer = kaOutputBuffer(out.get(), c.limits.maxPageBytes, &overflowed);
    int saved = buffer ? savePage(buffer, page.get(), c.options.fragment) : -1;
    int error = errno;
    if (buffer && buffer->error != 0)
        saved = -1;
    if (buffer)
        xmlOutputBufferClose(buffer);
    if (kaclose(out.release()) != 0 && saved >= 0)
        saved = -1, error = errno;
    if (overflowed)
        throw pageTooLarge(c);
    if (saved < 0)
        throw Error("cannot write " + shown(c.output) + ": " + reason(error ? error : EIO));
    c.deadline.check();
    if (handOver)
        *handOver = c.files.handOver();
    else
        c.files.commit();
    if (c.trees == Trees::LeftToExit)
        leftToExit(nullptr, page.release());
}

}  // namespace

void convert(const std::string& input, const std::string& output, const Limits& limits, Timings* timings, Trees trees,
             FinishedFiles* handOver, const Options& options, Memory* memory)
{
    Timings local;
    Timings& t = timings ? *timings : local;
    Conversion c(input, output, limits, options, trees, memory, handOver != nullptr);

    Clock::time_point start = Clock::now();
    const std::unique_ptr<Package> package = unzip(c);
    t.unzip = since(start);

    start = Clock::now();
    const std::unique_ptr<Parsed> parsed = parse(c, *package);
    t.parse = since(start);
    c.deadline.check();

    // The write step begins before the transform, which reads the pictures' names: the page's
    // temporary file first, then the pictures. The file is closed on every way out; the page
    // itself goes with c.files unless writePage moves it into place.
    start = Clock::now();
    FilePtr out(c.files.openPage([&c] { c.deadline.check(); }));
    const bool pictures = writePictures(c, *package, *parsed->prepared);
    t.write = since(start);

    start = Clock::now();
    DocPtr page = transform(c, *package, *parsed, pictures);
    t.transform = since(start);

    start = Clock::now();
    writePage(c, std::move(out), page, handOver);
    t.write += since(start);
}

}  // namespace docx2html
