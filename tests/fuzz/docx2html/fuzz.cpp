// Fuzz target: kavo docx2html on a package an attacker wrote. An input that starts like a zip
// archive is the package itself; any other input is the main part of a package whose other
// parts (relationships, numbering, notes, core properties) come from the handmade fixture,
// with relationships that point out of the package at a canary file beside the run. Each
// conversion runs with small caps and a short deadline and must end inside them: it may fail
// with docx2html::Error, never crash, hang or leak, and the canary's text must never reach
// the page. The document loader's refusals are counted for the statistics.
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
