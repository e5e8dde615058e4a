/*
 * Converts a DOCX package into an HTML page with libzip, libxml2 and libxslt. The command function
 * reads the arguments and turns failures into messages and exit codes, while convert does the work
 * in four timed stages: unpack the parts into memory, parse the style sheet and the main part, run
 * the transform, write the result. Failures travel as Error exceptions carrying the line to print,
 * built from errno or from what Diagnostics collected from the XML libraries. Pictures and page
 * are written first and the page is renamed into place last, so Leftovers can take the new files
 * away if an exception passes in between.
 */
#include "tools/docx2html/Docx2Html.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <libexslt/exslt.h>
#include <zip.h>

#include "kavo/kavo.h"
#include "tools/docx2html/Batch.h"
#include "tools/docx2html/KaZipSource.h"
#include "tools/docx2html/XmlStreams.h"

namespace docx2html {

const char* const kUsage =
    "       kavo docx2html [--times] IN.docx [OUT.html]\n"
    "                             convert a DOCX document to an HTML page\n"
    "       kavo docx2html [--times] [-j N] [-o OUTDIR] IN.docx|FOLDER...\n"
    "                             convert many, N at a time, into OUTDIR or beside each\n";

namespace {

const char* const kStylesheet = "docx2html_ie.xslt";  // embedded; found from any folder
const char* const kMainPart = "word/document.xml";
const char* const kMainRelationships = "word/_rels/document.xml.rels";
const char* const kCoreProperties = "docProps/core.xml";
const char* const kContentTypes = "[Content_Types].xml";
const char* const kImageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char* const kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

using Clock = std::chrono::steady_clock;

// Fractional milliseconds since start; the steady clock keeps a change of the system time from
// distorting a stage.
double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Callers pass an errno value they saved, because a close or clean-up in between may change errno.
// The text is copied, since strerror may reuse its buffer on the next call.
std::string reason(int error)
{
    return std::strerror(error);
}

// What libxml2 and libxslt report while one of these lives, line by line.
class Diagnostics {
public:
    // The handlers belong to the libraries, not to this object, so one instance should live at a
    // time: a second would take over the messages, and its destructor would leave the first
    // without any.
    Diagnostics()
    {
        xmlSetStructuredErrorFunc(this, &Diagnostics::structured);
        xmlSetGenericErrorFunc(this, &Diagnostics::generic);
        xsltSetGenericErrorFunc(this, &Diagnostics::generic);
    }
    ~Diagnostics()
    {
        // Null puts the libraries' default handlers back, so that no later message is sent to a
        // destroyed object.
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xsltSetGenericErrorFunc(nullptr, nullptr);
    }
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    // The first `count` messages on one line (libxslt names the place of a fault on one
    // line and says what went wrong on the next); empty when there was none.
    std::string first(int count = 1) const
    {
        std::string line;
        size_t start = 0;
        // Only lines with text left after trimming count towards `count`. With count 2, "error at
        // 3\n\nNo match.\n" gives "error at 3: No match": the blank line is passed over and the
        // full stop dropped.
        for (int taken = 0; taken < count && start < m_text.size();) {
            size_t end = m_text.find('\n', start);
            std::string part = m_text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            while (!part.empty() && (part.back() == ' ' || part.back() == '\r' || part.back() == '.'))
                part.pop_back();
            if (!part.empty()) {
                line += (taken++ ? ": " : "") + part;
            }
            // A last line without a newline moves start to the end of the text, which ends the
            // loop.
            start = end == std::string::npos ? m_text.size() : end + 1;
        }
        return line;
    }
    const std::string& text() const { return m_text; }
    void clear() { m_text.clear(); }

private:
    // Appends the text as it comes, without adding a newline, because libxslt may build one line
    // from several calls. A single call contributes at most 1023 characters; vsnprintf cuts the
    // rest.
    static void generic(void* self, const char* format, ...)
    {
        char line[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        static_cast<Diagnostics*>(self)->m_text += line;
    }
    // Receives libxml2's errors as records and ends each with a newline, which first() relies on
    // to tell messages apart. The line number is put in front when the record has one.
    static void structured(void* self, xmlErrorPtr error)
    {
        if (error == nullptr || error->message == nullptr)
            return;
        std::string& text = static_cast<Diagnostics*>(self)->m_text;
        if (error->line > 0)
            text += "line " + std::to_string(error->line) + ": ";
        text += error->message;
        if (text.back() != '\n')
            text += '\n';
    }

    std::string m_text;
};

// Lets unique_ptr free the tree on every way out of convert, including a throw; the deleter is not
// called for a null pointer.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

struct SheetFree {
    void operator()(xsltStylesheet* sheet) const { xsltFreeStylesheet(sheet); }
};
using SheetPtr = std::unique_ptr<xsltStylesheet, SheetFree>;

// The archive's parts, unpacked into memory through a libzip source on kaopen.
Parts unzip(const std::string& input)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = kaZipSource(input.c_str(), &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        throw Error("cannot open " + input + ": " + reason(errno));
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        // A failed open has not taken over the source, so it must be freed here; after a
        // successful open it belongs to the archive and goes with it.
        zip_source_free(source);
        int code = zip_error_code_zip(&error), system = zip_error_code_system(&error);
        zip_error_fini(&error);
        if (code == ZIP_ER_NOZIP)
            throw Error(input + ": not a DOCX document (not a zip archive)");
        if (code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_TELL)
            throw Error("cannot read " + input + ": " + reason(system));
        throw Error(input + ": damaged zip archive: " + zip_error_strerror(&error));
    }
    zip_error_fini(&error);

    Parts parts;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<char> buffer(1 << 16);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        // Names ending in a slash are folder entries without content; unnamed entries could not be
        // looked up.
        if (name == nullptr || *name == '\0' || name[std::strlen(name) - 1] == '/')
            continue;
        zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        std::string content;
        zip_int64_t n = 0;
        // zip_fread gives the bytes read, 0 at the end and a negative number on an error, so n
        // tells after the loop whether the entry was read to its end.
        while (entry != nullptr && (n = zip_fread(entry, buffer.data(), buffer.size())) > 0)
            content.append(buffer.data(), static_cast<size_t>(n));
        if (entry == nullptr || n < 0) {
            std::string why = zip_error_strerror(entry ? zip_file_get_error(entry) : zip_get_error(archive));
            if (entry)
                zip_fclose(entry);
            zip_discard(archive);
            throw Error(input + ": cannot unpack " + name + ": " + why);
        }
        zip_fclose(entry);
        parts[name] = std::move(content);
    }
    // Closes the archive without writing anything back; the parts are copies in memory by now.
    zip_discard(archive);

    // Two checks, two messages: a zip that is no Office package fails here, while a package of
    // another kind, such as a workbook, has this part and fails at the next check.
    if (parts.count(kContentTypes) == 0)
        throw Error(input + ": not a DOCX document (a zip archive without " + kContentTypes + ")");
    if (parts.count(kMainPart) == 0)
        throw Error(input + ": not a DOCX document (the package has no " + kMainPart + ")");
    return parts;
}

// The package part a relationship of the main part points at: "media/a.png" gives
// "word/media/a.png", "/media/a.png" gives "media/a.png", "../a.png" gives "a.png".
std::string resolve(const std::string& target)
{
    std::vector<std::string> segments;
    // A leading slash starts at the package root, anything else at "word/", the folder of the main
    // part.
    std::string path = target[0] == '/' ? target.substr(1) : "word/" + target;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            // A ".." above the root is dropped, so the result never begins with one.
            // "../media/./a.png" becomes "word/../media/./a.png": "word" is pushed and popped, "."
            // skipped, which leaves "media/a.png".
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

// The last segment of a path; what the style sheet names an image by, too.
std::string baseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One picture to write; embeddedImages keeps the names unique, because all pictures of a page
// share one folder.
struct Image {
    std::string part;  // the package part with the bytes
    std::string name;  // the file name in the image folder
};

// The images the main part embeds, from its relationships.
std::vector<Image> embeddedImages(xmlDocPtr relationships, const Parts& parts)
{
    std::vector<Image> images;
    if (relationships == nullptr)
        return images;
    xmlXPathContextPtr context = xmlXPathNewContext(relationships);
    // XPath 1.0 has no default namespace, so the elements are found only through a registered
    // prefix, whatever prefix the part itself uses.
    xmlXPathRegisterNs(context, BAD_CAST "r", BAD_CAST "http://schemas.openxmlformats.org/package/2006/relationships");
    xmlXPathObjectPtr found =
        xmlXPathEvalExpression(BAD_CAST "/r:Relationships/r:Relationship[not(@TargetMode = 'External')]", context);
    // A failed evaluation gives a null result, which is treated as no images.
    for (int i = 0; found && found->nodesetval && i < found->nodesetval->nodeNr; ++i) {
        xmlNodePtr node = found->nodesetval->nodeTab[i];
        xmlChar* type = xmlGetProp(node, BAD_CAST "Type");
        xmlChar* target = xmlGetProp(node, BAD_CAST "Target");
        // An empty target is refused before resolve, which would turn it into the folder "word".
        if (type && target && *target && std::strcmp(reinterpret_cast<char*>(type), kImageType) == 0) {
            std::string part = resolve(reinterpret_cast<char*>(target));
            std::string name = baseName(part);
            bool seen = false;
            // The first relationship wins a name: with "word/media/a.png" and "word/other/a.png"
            // only the first is kept, since both would be written as "a.png".
            for (const Image& image : images)
                seen = seen || image.name == name;
            // Demanding that the part exists is what lets convert fetch the bytes with parts.at
            // without a missing key.
            if (!seen && !name.empty() && name != ".." && parts.count(part) != 0)
                images.push_back({part, name});
        }
        xmlFree(type);
        xmlFree(target);
    }
    xmlXPathFreeObject(found);
    xmlXPathFreeContext(context);
    return images;
}

// Writes bytes to a new disk file through the library.
void writeFile(const std::string& path, const std::string& bytes, const std::string& shownAs)
{
    FILE* f = kaopen(path.c_str(), "wb");
    if (f == nullptr)
        throw Error("cannot write " + shownAs + ": " + reason(errno));
    size_t written = bytes.empty() ? 0 : kawrite(bytes.data(), 1, bytes.size(), f);
    // Saved before kaclose, which may set errno itself and hide why the write fell short.
    int error = errno;
    if (kaclose(f) != 0 && written == bytes.size())
        error = errno, written = 0;
    if (written != bytes.size())
        throw Error("cannot write " + shownAs + ": " + reason(error));
}

// What the write step leaves on disk until it has succeeded, and takes away if it fails.
class Leftovers {
public:
    // Runs on every way out of the write stage and does nothing after keep(). Files go before the
    // folder because rmdir removes only an empty one; failures are ignored, as there is nothing
    // more to do about them.
    ~Leftovers()
    {
        if (m_done)
            return;
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
            std::remove(it->c_str());
        if (!m_folder.empty())
            rmdir(m_folder.c_str());
    }
    void file(const std::string& path) { m_files.push_back(path); }
    void folder(const std::string& path) { m_folder = path; }
    void keep() { m_done = true; }

private:
    std::vector<std::string> m_files;
    std::string m_folder;  // created by us; removed only when empty
    bool m_done = false;
};

}  // namespace

std::string defaultOutput(const std::string& input)
{
    size_t slash = input.find_last_of('/');
    size_t dot = input.find_last_of('.');
    // A dot counts as the start of an extension only after the last slash and not directly behind
    // it: "a.b/report" gives "a.b/report.html" and "a/.docx" gives "a/.docx.html".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        return input.substr(0, dot) + ".html";
    return input + ".html";
}

std::string imageFolder(const std::string& output)
{
    size_t slash = output.find_last_of('/');
    size_t dot = output.find_last_of('.');
    // Same rule for the dot as in defaultOutput, so "a/report.html" gives "a/report_files" and
    // "a.b/page" gives "a.b/page_files".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        return output.substr(0, dot) + "_files";
    return output + "_files";
}

void convert(const std::string& input, const std::string& output, Timings* timings)
{
    Timings local;
    // The stages always record their times; without a caller's Timings they go to the local one
    // and are dropped.
    Timings& t = timings ? *timings : local;

    Clock::time_point start = Clock::now();
    const Parts parts = unzip(input);
    t.unzip = since(start);

    start = Clock::now();
    exsltRegisterAll();  // exsl:node-set, for the style sheet's lookup tables
    XmlStreams streams(parts, kMainPart);
    Diagnostics diagnostics;
    SheetPtr sheet(xsltParseStylesheetFile(BAD_CAST kStylesheet));
    if (!sheet)
        throw Error(std::string("cannot load the style sheet ") + kStylesheet + ": " + diagnostics.first());
    // Drops what compiling the sheet reported, so that it is not blamed on the document.
    diagnostics.clear();
    DocPtr document(xmlReadFile(XmlStreams::uri(kMainPart).c_str(), nullptr, XML_PARSE_NONET));
    if (!document)
        throw Error(input + ": " + kMainPart + " is not well-formed XML: " + diagnostics.first());
    // Well-formed XML is not enough: the root must be "document" in the WordprocessingML
    // namespace, compared by its URI, as the prefix is free.
    xmlNodePtr root = xmlDocGetRootElement(document.get());
    if (root == nullptr || root->ns == nullptr || std::strcmp(reinterpret_cast<const char*>(root->ns->href), kWordNamespace) != 0 ||
        std::strcmp(reinterpret_cast<const char*>(root->name), "document") != 0)
        throw Error(input + ": " + kMainPart + " is not a WordprocessingML document");
    // The relationships are optional. When the part is missing or does not parse, the pointer
    // stays null and the page is made without pictures.
    DocPtr relationships;
    if (parts.count(kMainRelationships))
        relationships.reset(xmlReadFile(XmlStreams::uri(kMainRelationships).c_str(), nullptr, XML_PARSE_NONET));
    const std::vector<Image> images = embeddedImages(relationships.get(), parts);
    t.parse = since(start);

    start = Clock::now();
    const std::string folder = imageFolder(output);
    const std::string relationshipsUri = relationships ? XmlStreams::uri(kMainRelationships) : "";
    const std::string coreUri = parts.count(kCoreProperties) ? XmlStreams::uri(kCoreProperties) : "";
    // Relative to the page, not to the working folder: for "out/report.html" the folder is
    // "out/report_files" and the links begin with "report_files/".
    const std::string imagesUrl = baseName(folder) + "/";
    // Name and value pairs ended by a null. The array holds bare pointers, so the strings above
    // must stay alive and unchanged until the transform has run.
    const char* params[] = {"relationships", relationshipsUri.c_str(), "core-properties", coreUri.c_str(),
                            "images", imagesUrl.c_str(), nullptr};
    diagnostics.clear();
    xsltTransformContextPtr context = xsltNewTransformContext(sheet.get(), document.get());
    if (context == nullptr)
        throw Error("cannot start the conversion");
    // Passes the values as plain strings instead of XPath expressions, so a quote in a file name
    // does no harm.
    xsltQuoteUserParams(context, params);
    DocPtr page(xsltApplyStylesheetUser(sheet.get(), document.get(), nullptr, nullptr, nullptr, context));
    // A page can come back even though the transform stopped on an error, so the context's state
    // is checked too, before the context is freed.
    bool ok = page && context->state == XSLT_STATE_OK;
    xsltFreeTransformContext(context);
    if (!ok)
        throw Error(input + ": the conversion failed: " + diagnostics.first(2));
    // Messages from a transform that succeeded do not fail the conversion; the first one is shown
    // as a warning.
    if (!diagnostics.text().empty())
        std::fprintf(stderr, "kavo: %s: %s\n", input.c_str(), diagnostics.first().c_str());
    t.transform = since(start);

    start = Clock::now();
    Leftovers leftovers;
    // Beside the output, so the rename stays within one file system; the process id keeps apart
    // processes writing the same page.
    const std::string temporary = output + ".tmp" + std::to_string(getpid());
    FILE* out = kaopen(temporary.c_str(), "wb");
    if (out == nullptr)
        throw Error("cannot write " + output + ": " + reason(errno));
    leftovers.file(temporary);
    if (!images.empty()) {
        // Only a folder made here is handed to leftovers; one that already existed is used and
        // left in place on failure.
        if (mkdir(folder.c_str(), 0777) == 0)
            leftovers.folder(folder);
        else if (errno != EEXIST) {
            int error = errno;
            kaclose(out);
            throw Error("cannot write " + folder + ": " + reason(error));
        }
    }
    try {
        for (const Image& image : images) {
            std::string path = folder + "/" + image.name;
            // Registered before the write, so that a half-written picture is removed as well.
            leftovers.file(path);
            writeFile(path, parts.at(image.part), path);
        }
    } catch (...) {
        // No object owns the open page file, so it is closed by hand before the exception goes on
        // and leftovers removes it.
        kaclose(out);
        throw;
    }
    xmlOutputBufferPtr buffer = kaOutputBuffer(out);
    int saved = buffer ? xsltSaveResultTo(buffer, page.get(), sheet.get()) : -1;
    int error = errno;
    // The saving call can return a count although a write failed on the way; the buffer remembers
    // that, and must be asked before closing frees it.
    if (buffer && buffer->error != 0)
        saved = -1;
    if (buffer)
        xmlOutputBufferClose(buffer);
    // The file is closed in any case, but a close error is taken only when saving had worked, so
    // the first cause is the one reported.
    if (kaclose(out) != 0 && saved >= 0)
        saved = -1, error = errno;
    // With no errno recorded, EIO stands in, because the text for 0 would speak of success.
    if (saved < 0)
        throw Error("cannot write " + output + ": " + reason(error ? error : EIO));
    // Replaces an earlier page in one step; until then that page is untouched. Only after this may
    // leftovers keep the files.
    if (std::rename(temporary.c_str(), output.c_str()) != 0)
        throw Error("cannot write " + output + ": " + reason(errno));
    leftovers.keep();
    t.write = since(start);
}

int command(int argc, char** argv)
{
    // Asked first, because the loop below knows nothing but "--times" and names.
    if (isFolderMode(argc, argv))
        return convertMany(argc, argv, [] { return Convert(&convert); });
    bool times = false;
    std::vector<std::string> names;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--times") == 0)
            times = true;
        else
            names.push_back(argv[i]);
    }
    if (names.empty() || names.size() > 2 || names[0].empty() || (names.size() == 2 && names[1].empty())) {
        // kUsage begins with seven spaces; skipping six leaves one after "usage:", whose six
        // characters fill the gap, so the lines below stay aligned.
        std::fprintf(stderr, "usage:%s", kUsage + std::strlen("      "));
        return 2;
    }
    const std::string output = names.size() == 2 ? names[1] : defaultOutput(names[0]);
    Timings timings;
    try {
        convert(names[0], output, &timings);
    } catch (const Error& e) {
        std::fprintf(stderr, "kavo: %s\n", e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        // A package whose parts unpack to more than memory holds.
        std::fprintf(stderr, "kavo: %s: out of memory\n", names[0].c_str());
        return 1;
    }
    if (times)
        std::fprintf(stderr, "unzip %.3f ms, parse %.3f ms, transform %.3f ms, write %.3f ms\n", timings.unzip,
                     timings.parse, timings.transform, timings.write);
    return 0;
}

}  // namespace docx2html
