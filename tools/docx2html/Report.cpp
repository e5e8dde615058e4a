/*
 * Turns the outcome of one conversion, or of a run of them, into JSON text and writes such text to
 * a file. runReportJson wraps the objects that reportJson builds, and reportJson passes names,
 * messages and warnings through quoted so that they cannot break the syntax. writeReport takes
 * finished text and returns its failure as a message.
 */
#include "tools/docx2html/Report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kavo/kavo.h"

namespace docx2html {

namespace {

// `s` as a JSON string: quotes, backslashes and controls escaped, UTF-8 kept, a byte that
// starts no valid UTF-8 sequence written as the code point of its value.
std::string quoted(const std::string& s)
{
    std::string out = "\"";
    char escape[8];
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte standing first gives 0.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A sequence cut short or broken drops to 0 and its first byte goes out alone: 0xE9 before
        // a plain letter becomes the escape for 00e9.
        for (size_t k = 1; k < length; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                length = 0;
        if (length > 1) {
            out.append(s, i, length);
            i += length;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\', out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "\"";
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

// Every top-level key is present either way: a failed document has empty counts and timings, a
// converted one a null message.
std::string reportJson(const DocumentReport& d)
{
    std::string json = "{\"input\": " + quoted(d.input) + ", \"output\": " + (d.output.empty() ? "null" : quoted(d.output)) +
                       ", \"status\": \"" + (d.converted ? "converted" : "failed") + "\", \"message\": " +
                       (d.converted ? "null" : quoted(d.message)) + ", \"warnings\": [";
    for (size_t i = 0; i < d.warnings.size(); ++i)
        json += (i ? ", " : "") + quoted(d.warnings[i]);
    json += "], \"counts\": {";
    if (d.converted)
        json += "\"paragraphs\": " + std::to_string(d.counts.paragraphs) + ", \"tables\": " + std::to_string(d.counts.tables) +
                ", \"pictures\": " + std::to_string(d.counts.pictures) + ", \"words\": " + std::to_string(d.counts.words);
    json += "}, \"timings\": {";
    if (d.converted)
        json += "\"unzip\": " + number(d.timings.unzip) + ", \"parse\": " + number(d.timings.parse) +
                ", \"transform\": " + number(d.timings.transform) + ", \"write\": " + number(d.timings.write);
    return json + "}}";
}

std::string runReportJson(const std::vector<DocumentReport>& documents)
{
    std::string json = "{\"documents\": [";
    size_t converted = 0;
    for (size_t i = 0; i < documents.size(); ++i) {
        json += (i ? ",\n  " : "\n  ") + reportJson(documents[i]);
        // The bool adds 0 or 1, so converted and failed sum to the number of documents.
        converted += documents[i].converted;
    }
    return json + "],\n \"converted\": " + std::to_string(converted) + ", \"failed\": " +
           std::to_string(documents.size() - converted) + "}";
}

std::string writeReport(const std::string& path, const std::string& json)
{
    FILE* f = kaopen(path.c_str(), "wb");
    if (f == nullptr)
        return "cannot write " + shown(path) + ": " + std::strerror(errno);
    const std::string text = json + "\n";
    const bool written = kawrite(text.data(), 1, text.size(), f) == text.size();
    // Saved before kaclose can change errno; when the write failed, its own error is the one
    // reported.
    const int error = errno;
    if (kaclose(f) != 0 || !written)
        return "cannot write " + shown(path) + ": " + std::strerror(written ? errno : error);
    return "";
}

}  // namespace docx2html
