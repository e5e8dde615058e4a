// The converter's C interface (include/kavo/docx2html.h) over convert(): its options read
// once into a converter, every conversion under kavo's own lock, and nothing but a result
// crossing back to the caller: no exception, no message on standard error.
#include "kavo/docx2html.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "docx2html/Docx2Html.h"
#include "docx2html/html/Signals.h"
#include "docx2html/html/StyleMap.h"
#include "kavo/CFileCounter.h"
#include "kavo/CLocker.h"
#include "kavo/kavo.h"

using namespace docx2html;

// What one converter keeps between conversions. It is filled in by kavo_docx2html_new; run() works
// on a copy of `options`, so a conversion leaves the converter's own as they were.
struct kavo_docx2html {
    Limits limits;
    Options options;
    // While this is not empty, run() fails each conversion with it. That is how a bad style map
    // reaches the caller as text, where a null converter could give no reason.
    std::string setupFailure;  // why the options cannot convert (a style map that is none)
    // Called once per picture with the context, name, type, bytes and size; a return other than 0
    // fails the conversion.
    int (*picture)(void*, const char*, const char*, const void*, size_t) = nullptr;
    void* pictureContext = nullptr;
};

// Everything one conversion hands back. The accessors return pointers into it, so they hold until
// kavo_docx2html_result_free.
struct kavo_docx2html_result {
    bool failed = false;
    std::string error;
    bool hasPage = false;
    std::string page;
    // Stays empty when the converter has a picture callback, which got them instead.
    std::vector<Picture> pictures;
    std::vector<std::string> warnings;
    Counts counts;
    Timings timings;
};

namespace {

const char* const kDefaultName = "document";

// Runs `convertIt` for `converter` into a new result: its failure as the result's error.
template <class Convert>
kavo_docx2html_result* run(kavo_docx2html* converter, Convert convertIt)
{
    // Allocated outside the try and without throwing: there is no result yet to carry an error, so
    // null stands for it, and kavo_docx2html_result_failed counts null as failed.
    kavo_docx2html_result* result = new (std::nothrow) kavo_docx2html_result;
    if (result == nullptr)
        return nullptr;
    try {
        if (converter == nullptr)
            throw Error("no converter (kavo_docx2html_new gives one)");
        if (!converter->setupFailure.empty())
            throw Error(converter->setupFailure);
        Options options = converter->options;
        // The copy of the options holds a pointer to this call's result, so warnings of different
        // calls cannot mix. Warnings given before a failure stay in the result.
        options.warn = [result](const std::string& line) { result->warnings.push_back(line); };
        // Conversions of the process one at a time, under the library's own lock: libxml2's
        // input callbacks and kavo's hook, which a conversion sets while it runs, are the
        // process's, and the files it opens and registers are the registry's, which the
        // host's threads touch under that lock too.
        std::lock_guard<CLocker> one(CFileCounter::getLock());
        // Runs with the lock held until the try block is left; what `convertIt` throws releases it
        // before a handler below runs.
        convertIt(*converter, options, *result);
    } catch (const Error& e) {
        result->failed = true, result->error = e.what();
    } catch (const std::bad_alloc&) {
        result->failed = true, result->error = "out of memory";
    } catch (const std::exception& e) {
        // Comes after the two handlers above because both types derive from std::exception or may
        // do so: the first handler that matches wins, and this one would add its prefix to their
        // messages.
        result->failed = true, result->error = std::string("the conversion failed: ") + e.what();
    } catch (...) {
        result->failed = true, result->error = "the conversion failed";
    }
    // The page and picture accessors look at hasPage and the vector, not at `failed`, so a failed
    // result must hold neither.
    if (result->failed) {
        result->page.clear(), result->hasPage = false;
        result->pictures.clear();
    }
    return result;
}

// A conversion to a page in memory of the package `bytes` (or of the file `name`).
void inMemory(kavo_docx2html& converter, const Options& options, kavo_docx2html_result& result, const std::string& name,
              std::optional<std::string_view> bytes)
{
    Memory memory;
    memory.package = bytes;
    memory.keepPage = true;
    memory.count = true;
    convert(name, "", converter.limits, &result.timings, Trees::Freed, nullptr, options, &memory);
    result.counts = memory.counts;
    // The pictures go out before the page is put into the result. The callback runs on the
    // caller's thread, inside run()'s lock. If it refuses the third of five, the first two have
    // been handed over, the last two are not, and the result has an error and no page.
    for (const Picture& picture : memory.pictures) {
        if (converter.picture != nullptr &&
            converter.picture(converter.pictureContext, picture.name.c_str(), picture.type.c_str(), picture.bytes.data(),
                              picture.bytes.size()) != 0)
            throw Error(shown(name) + ": the picture callback refused " + picture.name);
    }
    result.page = std::move(memory.page);
    result.hasPage = true;
    if (converter.picture == nullptr)
        result.pictures = std::move(memory.pictures);
}

// The name used in messages for bytes or a stream: null and "" both become "document".
std::string nameOr(const char* name)
{
    return name != nullptr && *name != '\0' ? name : kDefaultName;
}

}  // namespace

extern "C" {

void kavo_docx2html_options_init(kavo_docx2html_options* options)
{
    if (options == nullptr)
        return;
    // Zero is the "not set" value that kavo_docx2html_new looks for: a limit or timeout of 0 keeps
    // the converter's default, and null strings are skipped.
    std::memset(options, 0, sizeof *options);
    // Lets kavo_docx2html_new tell whether the caller was built with the same layout of the
    // struct; a caller that fills the struct by hand must set it too.
    options->size = sizeof *options;
    options->track_changes = KAVO_DOCX2HTML_ACCEPT;
    options->pictures = KAVO_DOCX2HTML_PICTURES_APART;
}

kavo_docx2html* kavo_docx2html_new(const kavo_docx2html_options* options)
{
    kavo_docx2html_options defaults;
    kavo_docx2html_options_init(&defaults);
    const kavo_docx2html_options& o = options ? *options : defaults;
    // `size` is tested first, before the other fields are read. The timeout may be from 0 to just
    // under 10 million seconds. A breach gives null, with no message.
    if (o.size != sizeof o || o.track_changes < KAVO_DOCX2HTML_ACCEPT || o.track_changes > KAVO_DOCX2HTML_SHOW ||
        o.pictures < KAVO_DOCX2HTML_PICTURES_APART || o.pictures > KAVO_DOCX2HTML_PICTURES_EMBEDDED || o.timeout < 0 ||
        o.timeout >= 1e7)
        return nullptr;
    try {
        auto* converter = new kavo_docx2html;
        Limits& limits = converter->limits;
        if (o.max_part_size)
            limits.maxPartBytes = o.max_part_size;
        if (o.max_image_size)
            limits.maxImageBytes = o.max_image_size;
        if (o.max_total_size)
            limits.maxTotalBytes = o.max_total_size;
        if (o.max_page_size)
            limits.maxPageBytes = o.max_page_size;
        if (o.timeout > 0)
            limits.maxSeconds = o.timeout;
        Options& options = converter->options;
        // The range was checked above, so what is neither reject nor show is accept.
        options.changes = o.track_changes == KAVO_DOCX2HTML_REJECT ? TrackedChanges::Reject
                          : o.track_changes == KAVO_DOCX2HTML_SHOW ? TrackedChanges::Show
                                                                   : TrackedChanges::Accept;
        options.embedImages = o.pictures == KAVO_DOCX2HTML_PICTURES_EMBEDDED;
        options.fragment = o.fragment != 0;
        // With embedded pictures a folder for them is ignored, not refused.
        if (o.images_dir != nullptr && !options.embedImages)
            options.imagesDir = o.images_dir;
        if (o.image_url != nullptr)
            options.imageUrl = o.image_url;
        if (o.style_map != nullptr) {
            try {
                options.styleMapName = o.style_map;
                options.styleMap = loadStyleMapFile(o.style_map);
                // Null settings: this only checks the map, so that a bad one is found once, here.
                // Its bytes stay in the options for the conversions.
                mergeStyleMap(nullptr, options.styleMap, options.styleMapName);
            } catch (const Error& e) {
                // Only an Error is kept as the reason, and the converter is still returned;
                // running out of memory goes to the outer handler and gives null.
                converter->setupFailure = e.what();
            }
        }
        converter->picture = o.picture;
        converter->pictureContext = o.picture_context;
        // The same lock that run() takes, so the stylesheet is not prepared while another
        // converter is at work.
        std::lock_guard<CLocker> one(CFileCounter::getLock());
        // Process-wide and lasting. It comes before the converter is returned, and run() refuses a
        // null converter, so no conversion made through this interface can install handlers first.
        StopCleanup::leaveStopSignalsAlone();
        try {
            prepareStyleSheet();
        } catch (const Error&) {
            // The first conversion tries again and says why.
        }
        return converter;
    } catch (...) {
        return nullptr;
    }
}

void kavo_docx2html_free(kavo_docx2html* converter)
{
    delete converter;
}

kavo_docx2html_result* kavo_docx2html_convert(kavo_docx2html* converter, const void* bytes, size_t size,
                                              const char* name)
{
    return run(converter, [&](kavo_docx2html& c, const Options& options, kavo_docx2html_result& result) {
        const std::string shownName = nameOr(name);
        // Null with size 0 passes as an empty package, and convert() then decides about it.
        if (bytes == nullptr && size != 0)
            throw Error(shown(shownName) + ": no bytes (a null pointer)");
        // Exactly the limit is still allowed. The limit is the one for the package's total size,
        // since no package that is larger can fit it.
        if (size > c.limits.maxTotalBytes)
            throw Error(shown(shownName) + ": the package is larger than the limit of " + std::to_string(c.limits.maxTotalBytes) +
                        " bytes (max_total_size)");
        // The caller's bytes as they are: no copy of a package that may be large.
        inMemory(c, options, result, shownName, std::string_view(static_cast<const char*>(bytes), size));
    });
}

kavo_docx2html_result* kavo_docx2html_convert_file(kavo_docx2html* converter, const char* path)
{
    return run(converter, [&](kavo_docx2html& c, const Options& options, kavo_docx2html_result& result) {
        if (path == nullptr || *path == '\0')
            throw Error("no file named (a null or empty path)");
        // No bytes are given, so the name is the path of the file to read.
        inMemory(c, options, result, path, std::nullopt);
    });
}

kavo_docx2html_result* kavo_docx2html_convert_stream(kavo_docx2html* converter, FILE* stream, const char* name)
{
    return run(converter, [&](kavo_docx2html& c, const Options& options, kavo_docx2html_result& result) {
        const std::string shownName = nameOr(name);
        if (stream == nullptr)
            throw Error(shown(shownName) + ": no stream (a null handle)");
        std::string package;
        // Reads under the lock that run() holds, so a slow stream keeps other conversions waiting.
        // The stream is not closed: it stays the caller's.
        const ReadWhole read = readWhole(stream, c.limits.maxTotalBytes, package);
        if (read == ReadWhole::PastCap)
            throw Error(shown(shownName) + ": the stream holds more than the limit of " +
                        std::to_string(c.limits.maxTotalBytes) + " bytes (max_total_size)");
        if (read == ReadWhole::Failed)
            throw Error("cannot read " + shown(shownName) + ": " + std::strerror(errno));
        // The view points into the local `package`, which lives until inMemory returns.
        inMemory(c, options, result, shownName, std::string_view(package));
    });
}

kavo_docx2html_result* kavo_docx2html_write_file(kavo_docx2html* converter, const char* input, const char* output)
{
    return run(converter, [&](kavo_docx2html& c, const Options& options, kavo_docx2html_result& result) {
        if (input == nullptr || *input == '\0' || output == nullptr || *output == '\0')
            throw Error("no file named (a null or empty path)");
        // Only the exact text "-" is refused; "./-" names a file and goes through.
        if (std::strcmp(output, "-") == 0)
            throw Error("will not write -: the library writes no page to standard output");
        // Asks for the counts alone. The page goes to the file, hasPage stays false, and
        // kavo_docx2html_result_html gives null even on success.
        Memory counted;
        counted.count = true;
        convert(input, output, c.limits, &result.timings, Trees::Freed, nullptr, options, &counted);
        result.counts = counted.counts;
    });
}

int kavo_docx2html_result_failed(const kavo_docx2html_result* result)
{
    return result == nullptr || result->failed;
}

const char* kavo_docx2html_result_error(const kavo_docx2html_result* result)
{
    // Null for a success and also for a null result, so a caller that sees a failure must be ready
    // for a missing message.
    return result && result->failed ? result->error.c_str() : nullptr;
}

const char* kavo_docx2html_result_html(const kavo_docx2html_result* result, size_t* size)
{
    const bool page = result && result->hasPage;
    // Set in both cases, so the caller never reads an old size next to a null page.
    if (size != nullptr)
        *size = page ? result->page.size() : 0;
    return page ? result->page.c_str() : nullptr;
}

size_t kavo_docx2html_result_picture_count(const kavo_docx2html_result* result)
{
    return result ? result->pictures.size() : 0;
}

const char* kavo_docx2html_result_picture_name(const kavo_docx2html_result* result, size_t index)
{
    // An index at or past the count gives null; with two pictures, 0 and 1 are valid. The type,
    // bytes and warning accessors keep the same rule.
    return result && index < result->pictures.size() ? result->pictures[index].name.c_str() : nullptr;
}

const char* kavo_docx2html_result_picture_type(const kavo_docx2html_result* result, size_t index)
{
    return result && index < result->pictures.size() ? result->pictures[index].type.c_str() : nullptr;
}

const void* kavo_docx2html_result_picture_bytes(const kavo_docx2html_result* result, size_t index, size_t* size)
{
    const bool there = result && index < result->pictures.size();
    if (size != nullptr)
        *size = there ? result->pictures[index].bytes.size() : 0;
    return there ? result->pictures[index].bytes.data() : nullptr;
}

size_t kavo_docx2html_result_warning_count(const kavo_docx2html_result* result)
{
    // Does not look at `failed`: warnings can be read after a failure too.
    return result ? result->warnings.size() : 0;
}

const char* kavo_docx2html_result_warning(const kavo_docx2html_result* result, size_t index)
{
    return result && index < result->warnings.size() ? result->warnings[index].c_str() : nullptr;
}

unsigned long long kavo_docx2html_result_count(const kavo_docx2html_result* result, int what)
{
    // The counts may be filled in already when a picture callback refuses; they still read as 0
    // then. An unknown `what` gives 0 as well.
    if (result == nullptr || result->failed)
        return 0;
    const Counts& c = result->counts;
    return what == KAVO_DOCX2HTML_PARAGRAPHS ? c.paragraphs : what == KAVO_DOCX2HTML_TABLES ? c.tables
           : what == KAVO_DOCX2HTML_PICTURES ? c.pictures : what == KAVO_DOCX2HTML_WORDS ? c.words : 0;
}

double kavo_docx2html_result_milliseconds(const kavo_docx2html_result* result, int step)
{
    // convert() writes the times straight into the result, so after a failure they may cover only
    // some steps; 0 is given instead.
    if (result == nullptr || result->failed)
        return 0;
    const Timings& t = result->timings;
    return step == KAVO_DOCX2HTML_UNZIP ? t.unzip : step == KAVO_DOCX2HTML_PARSE ? t.parse
           : step == KAVO_DOCX2HTML_TRANSFORM ? t.transform : step == KAVO_DOCX2HTML_WRITE ? t.write : 0;
}

void kavo_docx2html_result_free(kavo_docx2html_result* result)
{
    // Ends the life of every pointer the accessors gave out for this result. Null is allowed, as
    // delete ignores it.
    delete result;
}

const char* kavo_docx2html_version(void)
{
    // Made once, on the first call, even if several threads come together, as C++ initialises a
    // local static. The string is never deleted, so the pointer returned stays good until the
    // process ends.
    static const std::string* line = [] {
        try {
            return new std::string(versionLine());
        } catch (...) {
            // The cast gives both returns the same type, which the lambda's deduced return type
            // needs. A failure is remembered too: later calls do not try again and return the
            // fixed text below.
            return static_cast<std::string*>(nullptr);
        }
    }();
    return line ? line->c_str() : "kavo docx2html";
}

}  // extern "C"
