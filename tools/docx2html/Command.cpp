/*
 * Turns the command's arguments into settings and runs what they ask for: the version line, a
 * worker, many documents or a single one. parseArguments() fills an Arguments, command() refuses
 * combinations of names and options that cannot work together, and then takes the branches in that
 * order. Workers and the folder mode receive a closure that builds the converting function from
 * copies of the limits and options, while a single document goes straight to convert(). Where this
 * code decides the exit status itself, a usage error gives 2, any other failure 1 and success 0.
 */
#include "tools/docx2html/Command.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "docx2html/Docx2Html.h"
#include "docx2html/html/Output.h"
#include "docx2html/html/StyleMap.h"
#include "tools/docx2html/Batch.h"
#include "tools/docx2html/Report.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace docx2html {

// The first line's indent matters: usageError() skips six of its seven spaces and prints the six
// characters of "usage:" in their place, so the first "kavo" stays aligned with the later ones.
const char* const kUsage =
    "       kavo docx2html [--times] [LIMITS] IN.docx [OUT.html]\n"
    "                             convert a DOCX document to an HTML page\n"
    "       kavo docx2html [--times] [LIMITS] [-j N] [-o OUTDIR] [-r] IN.docx|FOLDER...\n"
    "                             convert many, N at a time, into OUTDIR or beside each;\n"
    "                             -r: the folders in each FOLDER too, mirrored below OUTDIR\n"
    "                             LIMITS: --max-part-size N (256M), --max-image-size N (64M),\n"
    "                             --max-total-size N (1G), --max-page-size N (1G),\n"
    "                             --timeout SECONDS (300); --track-changes accept|reject|show\n"
    "                             IN.docx may be - for standard input (then OUT.html is needed),\n"
    "                             OUT.html - for standard output; --embed-images: pictures inside\n"
    "                             the page (data: URIs), no OUT_files/; --images-dir DIR: pictures\n"
    "                             into DIR instead; --image-url PREFIX: what the page writes\n"
    "                             before their names; --fragment: the body's content alone, in\n"
    "                             one div, each element's look on its style; --style-map FILE:\n"
    "                             Word styles to elements of the user's (wvhtml.xml's format);\n"
    "                             --report FILE: what became of each document, as JSON\n"
    "       kavo docx2html --version  the converter's version and its libraries'\n";

namespace {

// "64M", "1G", "4096", "512k": bytes.
bool parseSize(const char* text, std::uint64_t& bytes)
{
    char* end = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(text, &end, 10);
    // strtoull() accepts a leading minus and wraps the value round to a huge one, hence the test
    // for '-'. No digits at all leaves end at text, and a number past 64 bits sets errno, which is
    // why it is cleared first.
    if (errno != 0 || end == text || *text == '-')
        return false;
    int shift = 0;
    if (*end == 'k' || *end == 'K')
        shift = 10, ++end;
    else if (*end == 'm' || *end == 'M')
        shift = 20, ++end;
    else if (*end == 'g' || *end == 'G')
        shift = 30, ++end;
    // Nothing may follow the suffix, so "64MB" is refused. The second test keeps the shift from
    // dropping high bits: with G, n may be at most 2^34 - 1. "64M" passes and becomes 64 << 20 =
    // 67108864.
    if (*end != '\0' || (shift && n > (~0ull >> shift)))
        return false;
    bytes = n << shift;
    return true;
}

// Fractions such as "0.5" are accepted. "nan" fails both comparisons and "inf" the upper one, so
// neither gets through. seconds is overwritten even when the result is false.
bool parseSeconds(const char* text, double& seconds)
{
    char* end = nullptr;
    seconds = std::strtod(text, &end);
    return end != text && *end == '\0' && seconds > 0 && seconds < 1e7;
}

bool startsWith(const std::string& s, const char* prefix)
{
    // compare() clamps the length to what s holds, so a string shorter than the prefix simply
    // compares unequal.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Standard input, read whole, at most `cap` bytes (the package is no larger than what its
// parts may unpack to): false with `why` when it cannot be read or holds more.
bool readInput(std::uint64_t cap, std::string& bytes, std::string& why)
{
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);  // the bytes as they are, not text
#endif
    switch (readWhole(stdin, cap, bytes)) {
    case ReadWhole::Read:
        return true;
    case ReadWhole::PastCap:
        why = "standard input holds more than the limit of " + std::to_string(cap) + " bytes (--max-total-size)";
        return false;
    case ReadWhole::Failed:
        break;
    }
    why = std::string("cannot read standard input: ") + std::strerror(errno);
    return false;
}

int usageError()
{
    std::fprintf(stderr, "usage:%s", kUsage + std::strlen("      "));
    return 2;
}

}  // namespace

// Reading starts at argv[0], so the caller passes only what follows the subcommand. On false,
// arguments may be partly filled and should not be used. When an option is repeated, the later
// value replaces the earlier one.
bool parseArguments(int argc, char** argv, Arguments& arguments)
{
    const struct {
        const char* option;
        // A pointer to member lets one loop below parse each size option into its own field of
        // Limits.
        std::uint64_t Limits::*field;
    } sizes[] = {{"--max-part-size", &Limits::maxPartBytes},
                 {"--max-image-size", &Limits::maxImageBytes},
                 {"--max-total-size", &Limits::maxTotalBytes},
                 {"--max-page-size", &Limits::maxPageBytes}};
    bool onlyNames = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!onlyNames && arg == "--") {
            // From here on every argument is a name, even one that starts with a dash or is a
            // second "--".
            onlyNames = true;
        } else if (onlyNames || arg.size() < 2 || arg[0] != '-') {
            // A lone "-" lands here too, being shorter than two characters, and so does an empty
            // argument, which the check after the loop refuses.
            arguments.names.push_back(arg);
        } else if (arg == "--times") {
            arguments.times = true;
        } else if (arg == "--version") {
            arguments.version = true;
        } else if (arg == "--embed-images") {
            arguments.options.embedImages = true;
        } else if (arg == "--fragment") {
            arguments.options.fragment = true;
        } else if (startsWith(arg, "--")) {
            // --option VALUE or --option=VALUE
            const size_t equals = arg.find('=');
            const std::string option = arg.substr(0, equals);
            // The value points into argv. "--report=" gives an empty string rather than null, so
            // options that need text test for that themselves. Without '=', the next argument is
            // taken whatever it looks like: "--report --times" names a file "--times".
            const char* value = equals != std::string::npos ? argv[i] + equals + 1 : i + 1 < argc ? argv[++i] : nullptr;
            if (value == nullptr)
                return false;
            bool known = false;
            for (const auto& size : sizes) {
                if (option == size.option) {
                    known = true;
                    // parseSize() accepts "0", so zero is refused here.
                    if (!parseSize(value, arguments.limits.*size.field) || arguments.limits.*size.field == 0)
                        return false;
                }
            }
#if defined(_WIN32)
            // On other systems this block is absent, so --worker stays unknown and ends as a usage
            // error.
            if (option == "--worker") {
                known = true;
                arguments.worker = value;
            }
#endif
            if (option == "--track-changes") {
                known = true;
                const std::string mode = value;
                if (mode == "accept")
                    arguments.options.changes = TrackedChanges::Accept;
                else if (mode == "reject")
                    arguments.options.changes = TrackedChanges::Reject;
                else if (mode == "show")
                    arguments.options.changes = TrackedChanges::Show;
                else
                    return false;
            }
            if (option == "--report") {
                known = true;
                arguments.report = value;
                if (*value == '\0')
                    return false;
            }
            if (option == "--style-map") {
                known = true;
                arguments.options.styleMapName = value;
                if (*value == '\0')
                    return false;
            }
            if (option == "--images-dir" || option == "--image-url") {
                known = true;
                (option == "--images-dir" ? arguments.options.imagesDir : arguments.options.imageUrl) = value;
                if (*value == '\0')
                    return false;
            }
            if (option == "--timeout") {
                known = true;
                if (!parseSeconds(value, arguments.limits.maxSeconds))
                    return false;
            }
            if (!known)
                return false;
        } else if (arg == "-r") {
            // folderOptions is shared by -r, -j and -o; it records that an option of the folder
            // form was given.
            arguments.recursive = arguments.folderOptions = true;
        } else if (startsWith(arg, "-j") || startsWith(arg, "-o")) {
            // Both "-j4" and "-j 4" work. Everything after the letter is the value, so "-jobs"
            // yields "obs", which the number check below refuses.
            const std::string value = arg.size() > 2 ? arg.substr(2) : (i + 1 < argc ? argv[++i] : "");
            if (value.empty())
                return false;
            arguments.folderOptions = true;
            if (arg[1] == 'o') {
                arguments.outFolder = value;
                continue;
            }
            char* end = nullptr;
            errno = 0;
            const long jobs = std::strtol(value.c_str(), &end, 10);
            // value is not empty here, so text without digits leaves *end on its first character
            // and is caught by that test. The upper bound also makes the cast to int lossless.
            if (errno != 0 || *end != '\0' || jobs < 1 || jobs > 4096)
                return false;
            arguments.jobs = static_cast<int>(jobs);
        } else {
            arguments.names.push_back(arg);  // "-x": a name like any other
        }
    }
    for (const std::string& name : arguments.names)
        if (name.empty())
            return false;
    // A worker and --version need no names, so code that reads names[0] has to come after both are
    // dealt with.
    return !arguments.names.empty() || !arguments.worker.empty() || arguments.version;
}

int command(int argc, char** argv)
{
    Arguments arguments;
    if (!parseArguments(argc, argv, arguments))
        return usageError();
    if (arguments.version) {
        std::printf("%s\n", versionLine().c_str());
        // Output is buffered, so a failed write, to a full disk for example, may show only at the
        // flush.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    // Done ahead of the worker and folder branches, so a bad style map stops the run with one
    // message before any document is touched.
    if (!arguments.options.styleMapName.empty()) {
        try {
            arguments.options.styleMap = loadStyleMapFile(arguments.options.styleMapName);
            mergeStyleMap(nullptr, arguments.options.styleMap, arguments.options.styleMapName);  // checked once, for every document
        } catch (const Error& e) {
            std::fprintf(stderr, "kavo: %s\n", e.what());
            return 1;
        }
    }
    // These copies are what the closures below capture. Later changes to arguments.options, such
    // as embedImages, reach the single conversion but not those closures.
    const Limits limits = arguments.limits;
    const Options options = arguments.options;
    // With "-" among the names, exactly two are needed: "- OUT.html", "IN.docx -" and "- -" pass,
    // a lone "-" does not.
    for (const std::string& name : arguments.names)
        if (name == "-" && (isFolderMode(arguments) || arguments.names.size() != 2))
            return usageError();  // standard input and output are one document's
    // One picture folder, and one way to it, is one page's.
    if (isFolderMode(arguments) && (!arguments.options.imagesDir.empty() || !arguments.options.imageUrl.empty()))
        return usageError();
    // A page on standard output has no folder beside it: its pictures go inside it, unless
    // a folder is named for them.
    if (arguments.names.size() == 2 && (arguments.names[1] == "-" || isStreamPage(arguments.names[1])) &&
        arguments.options.imagesDir.empty())
        arguments.options.embedImages = true;
    // Captured by value, and again in the inner lambda, so the returned Convert owns its settings
    // and does not depend on this frame.
    const MakeConvert makeConvert = [limits, options] {
        prepareStyleSheet();
        return Convert([limits, options](const std::string& input, const std::string& output, Timings* timings,
                                         FinishedFiles* finished, Outcome* outcome) {
            if (outcome == nullptr) {
                convert(input, output, limits, timings, Trees::Freed, finished, options);
                return;
            }
            // A copy for each call, because warn holds this call's outcome pointer, which must not
            // linger in the options shared by later documents.
            Options noted = options;
            noted.warn = [outcome](const std::string& line) {
                std::fprintf(stderr, "kavo: %s\n", line.c_str());
                outcome->warnings.push_back(line);
            };
            Memory counted;
            counted.count = true;
            convert(input, output, limits, timings, Trees::Freed, finished, noted, &counted);
            // Reached only when convert() returns. If it throws, outcome keeps the warnings
            // gathered so far but no counts.
            outcome->counts = counted.counts;
        });
    };
    // Must come before anything that reads names[0], since a worker may have been given no names.
    if (!arguments.worker.empty())
        return runWorker(arguments, makeConvert);
    if (isFolderMode(arguments))
        return convertMany(arguments, makeConvert);
    const std::vector<std::string>& names = arguments.names;
    // "-": the package on standard input, read whole first (a pipe cannot seek) and
    // converted from memory; the page needs a name.
    const bool piped = names[0] == "-";
    if (piped && names.size() != 2)
        return usageError();
    // Declared here rather than inside the block below, so the bytes last through the convert()
    // call that reads them by way of memory.
    std::string input;
    Memory memory;
    if (piped) {
        std::string why;
        if (!readInput(arguments.limits.maxTotalBytes, input, why)) {
            std::fprintf(stderr, "kavo: %s\n", why.c_str());
            return 1;
        }
        memory.package = input;
    }
    const std::string output = names.size() == 2 ? names[1] : defaultOutput(names[0]);
    Timings timings;
    // Starts out as not converted; only the path past the try block changes that.
    DocumentReport report{names[0], "", false, "", {}, {}, {}};
    Options single = arguments.options;
    if (!arguments.report.empty()) {
        // Still prints each warning, so asking for a report takes nothing away from standard
        // error.
        single.warn = [&report](const std::string& line) {
            std::fprintf(stderr, "kavo: %s\n", line.c_str());
            report.warnings.push_back(line);
        };
        memory.count = true;
    }
    // What the report says, written whatever became of the document.
    auto reported = [&]() {
        if (arguments.report.empty())
            return 0;
        const std::string failure = writeReport(arguments.report, reportJson(report));
        if (failure.empty())
            return 0;
        std::fprintf(stderr, "kavo: %s\n", failure.c_str());
        return 1;
    };
    try {
        // memory is passed only when it carries something, the piped package or the request for
        // counts. Trees::LeftToExit fits here because the command returns soon after, whereas the
        // closures above, which may run for many documents, pass Trees::Freed.
        convert(names[0], output, arguments.limits, &timings, Trees::LeftToExit, nullptr, single,
                piped || !arguments.report.empty() ? &memory : nullptr);
    } catch (const Error& e) {
        std::fprintf(stderr, "kavo: %s\n", e.what());
        report.message = e.what();
        // The result is ignored because the status is 1 either way.
        reported();
        return 1;
    } catch (const std::bad_alloc&) {
        // A package whose parts unpack to more than memory holds.
        std::fprintf(stderr, "kavo: %s: out of memory\n", shown(names[0]).c_str());
        // bad_alloc carries no document name, so the message is put together here, the same for
        // the report as for standard error.
        report.message = shown(names[0]) + ": out of memory";
        reported();
        return 1;
    }
    // Filled in only after success, so a failed document's report has a message but no output,
    // counts or timings.
    report.converted = true;
    report.output = output;
    report.counts = memory.counts;
    report.timings = timings;
    // A report that cannot be written makes the command fail even though the page has been
    // converted.
    if (reported() != 0)
        return 1;
    if (arguments.times)
        std::fprintf(stderr, "unzip %.3f ms, parse %.3f ms, transform %.3f ms, write %.3f ms\n", timings.unzip,
                     timings.parse, timings.transform, timings.write);
    return 0;
}

}  // namespace docx2html
