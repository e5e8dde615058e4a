// kavo_pack: the build-time packer of the embedded files.
//
// The only reader of the manifest. Reads it and the files it names, compresses each into a
// zlib stream, checks that the stream expands back to the file byte for byte, XORs every
// byte with the scramble key, and writes the C++ table the library is built from, plus a
// listing for the kavo tool and the tests. The table and the listing depend on the inputs
// alone: no time stamps, no paths. Two outputs name the build machine's paths and are not
// compiled in: a depfile that tells the build which sources the table comes from, and a
// list of the files (name and source) for the benchmark's peers.
//
// Encoding policy, measured on the files we carry: a file is entropy-coded (zlib at level 9)
// only where that saves at least 3% of its size; otherwise it is kept in stored blocks, which
// decode at copy speed. The Type 1 outlines (.pfb) are already encrypted and save under 1%,
// the XML and metrics files save 70-90%. zlib's level 9 rather than libdeflate's level 12:
// libdeflate's streams are 5-10% smaller but take about 1.2 times as long to expand, and
// every open pays for the expansion (bench/ measures both).
//
//   kavo_pack --manifest FILE --data DIR --afm DIR --pfb DIR --key N --cpp OUT --listing OUT
//             [--depfile OUT] [--list OUT]
//   kavo_pack --manifest FILE --check        (only validate the names)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

namespace {

struct Entry {
    std::string name;    // as written in the manifest
    std::string source;  // "data/x", "afm/x" or "pfb/x"
    int line;
};

struct Packed {
    std::vector<unsigned char> blob;  // scrambled
    size_t expanded;
    unsigned long crc;
    const char* encoding;
};

[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "kavo_pack: %s\n", message.c_str());
    std::exit(1);
}

std::vector<Entry> readManifest(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        die("cannot read the manifest " + path);
    std::vector<Entry> entries;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        Entry e{{}, {}, number};
        if (!(fields >> e.name))
            continue;
        std::string extra;
        if (!(fields >> e.source) || (fields >> extra))
            die(path + ":" + std::to_string(number) + ": expected a name and a source");
        entries.push_back(e);
    }
    if (entries.empty())
        die("the manifest " + path + " names no files");
    return entries;
}

// The name kaopen finds the file under: a base name drops its ':'.
std::string openName(const Entry& e)
{
    return e.name[0] == ':' ? e.name.substr(1) : e.name;
}

std::string at(const Entry& e)
{
    return "line " + std::to_string(e.line) + " '" + e.name + "'";
}

// The names must be reachable through the catalogue's folding (lower case, '/' separators,
// base names matched after the last separator) and must not be reachable twice.
void checkNames(const std::vector<Entry>& entries)
{
    std::map<std::string, const Entry*> paths, bases;
    for (const Entry& e : entries) {
        bool isBase = e.name[0] == ':';
        std::string key = isBase ? e.name.substr(1) : e.name;
        if (key.empty())
            die(at(e) + ": empty name");
        for (char c : key) {
            if (c >= 'A' && c <= 'Z')
                die(at(e) + ": write names in lower case; lookups fold to lower case");
            if (c == '\\')
                die(at(e) + ": write '/' as the separator; lookups fold '\\' to '/'");
            if (static_cast<unsigned char>(c) >= 0x80 || c == ':')
                die(at(e) + ": names are ASCII without ':' (other bytes never match)");
        }
        if (isBase && key.find('/') != std::string::npos)
            die(at(e) + ": a base name cannot hold a separator");
        auto& map = isBase ? bases : paths;
        auto found = map.find(key);
        if (found != map.end())
            die(at(e) + " and " + at(*found->second) + " are the same name");
        map.emplace(key, &e);
    }
    for (const auto& path : paths) {
        std::string base = path.first.substr(path.first.rfind('/') + 1);
        auto clash = bases.find(base);
        if (clash != bases.end())
            die(at(*path.second) + " and " + at(*clash->second) + " both answer to the base name '" + base + "'");
    }
}

std::vector<unsigned char> readSource(const Entry& e, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in && e.source.rfind("data/", 0) == 0)
        die(at(e) + " is taken from " + path + ", which cannot be read");
    if (!in)
        die(at(e) + " is taken from " + path + ", which cannot be read. Install Debian's fonts-urw-base35, "
            "or point KAVO_FONT_AFM_DIR and KAVO_FONT_PFB_DIR at the folders that hold the URW base 35 "
            ".afm and .pfb files.");
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stored deflate blocks in a zlib stream.
std::vector<unsigned char> store(const std::vector<unsigned char>& data)
{
    libdeflate_compressor* c = libdeflate_alloc_compressor(0);
    if (c == nullptr)
        die("out of memory");
    std::vector<unsigned char> out(libdeflate_zlib_compress_bound(c, data.size()));
    size_t n = libdeflate_zlib_compress(c, data.data(), data.size(), out.data(), out.size());
    libdeflate_free_compressor(c);
    if (n == 0)
        die("compression failed");
    out.resize(n);
    return out;
}

std::vector<unsigned char> compress(const std::vector<unsigned char>& data)
{
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    std::vector<unsigned char> out(n);
    if (compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK)
        die("compression failed");
    out.resize(n);
    return out;
}

Packed pack(const std::vector<unsigned char>& data, unsigned char key, const std::string& what)
{
    std::vector<unsigned char> stream = compress(data);
    const char* encoding = "zlib-9";
    if (stream.size() * 100 > data.size() * 97) {
        stream = store(data);
        encoding = "stored";
    }
    // Checked with libdeflate, a decoder other than zlib's.
    std::vector<unsigned char> back(data.size() + 1);
    size_t length = 0;
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (d == nullptr)
        die("out of memory");
    libdeflate_result r = libdeflate_zlib_decompress(d, stream.data(), stream.size(), back.data(), back.size(), &length);
    libdeflate_free_decompressor(d);
    if (r != LIBDEFLATE_SUCCESS || length != data.size() || !std::equal(data.begin(), data.end(), back.begin()))
        die(what + ": the packed stream does not expand back to the file");
    for (unsigned char& byte : stream)
        byte ^= key;
    unsigned long crc = crc32(0L, data.data(), static_cast<uInt>(data.size()));
    return {stream, data.size(), crc, encoding};
}

void writeIfChanged(const std::string& path, const std::string& text)
{
    {
        std::ifstream in(path, std::ios::binary);
        if (in && std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == text)
            return;
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        die("cannot write " + path);
}

std::string generatedTable(const std::vector<Entry>& entries, const std::vector<Packed>& packed, unsigned key)
{
    std::ostringstream s;
    s << "// Generated by kavo_pack from the manifest; do not edit.\n"
         "#include \"resources/ResourceTable.h\"\n\n"
         "namespace {\n\n";
    char hex[8];  // "0xNN,"
    for (size_t i = 0; i < entries.size(); ++i) {
        s << "// " << entries[i].name << ": " << packed[i].encoding << "\n";
        s << "const unsigned char blob" << i + 1 << "[] = {";
        const auto& blob = packed[i].blob;
        for (size_t j = 0; j < blob.size(); ++j) {
            if (j % 16 == 0)
                s << "\n    ";
            std::snprintf(hex, sizeof hex, "0x%02x,", blob[j]);
            s << hex;
        }
        s << "\n};\n\n";
    }
    s << "}  // namespace\n\nnamespace kavo {\n\n"
      << "const unsigned char resourceScrambleKey = " << key << ";\n"
      << "const int resourceCount = " << entries.size() << ";\n"
      << "const ResourceEntry resourceTable[] = {\n";
    for (size_t i = 0; i < entries.size(); ++i)
        s << "    {L\"" << entries[i].name << "\", blob" << i + 1 << ", " << packed[i].blob.size() << ", "
          << packed[i].expanded << "},\n";
    s << "};\n\n}  // namespace kavo\n";
    return s.str();
}

std::string generatedListing(const std::vector<Entry>& entries, const std::vector<Packed>& packed)
{
    std::ostringstream s;
    s << "// Generated by kavo_pack from the manifest; do not edit.\n"
         "// The embedded files as the library carries them, for the kavo tool and the tests.\n"
         "#ifndef KAVO_EMBEDDED_FILES_H\n#define KAVO_EMBEDDED_FILES_H\n\n"
         "struct KavoEmbeddedFile {\n"
         "    const char* name;          // the catalogue's name; base names keep their ':'\n"
         "    const char* openName;      // the name kaopen takes: a base name without its ':'\n"
         "    unsigned long storedSize;  // bytes of the blob in the library\n"
         "    unsigned long size;        // bytes of the file\n"
         "    unsigned long crc32;       // zlib's CRC-32 of the file\n"
         "    const char* encoding;      // \"zlib-9\" or \"stored\"\n"
         "};\n\n"
         "static const KavoEmbeddedFile kavoEmbeddedFiles[] = {\n";
    for (size_t i = 0; i < entries.size(); ++i)
        s << "    {\"" << entries[i].name << "\", \"" << openName(entries[i]) << "\", " << packed[i].blob.size()
          << ", " << packed[i].expanded << ", " << packed[i].crc << "ul, \"" << packed[i].encoding << "\"},\n";
    s << "};\n\nstatic const int kavoEmbeddedFileCount = " << entries.size() << ";\n\n#endif\n";
    return s.str();
}

// A make rule: the table depends on the manifest and on every source. Spaces, '#' and '$'
// in the paths are escaped as make and Ninja read them.
std::string generatedDepfile(const std::string& target, const std::string& manifest,
                             const std::vector<std::string>& sources)
{
    auto escaped = [](const std::string& path) {
        std::string out;
        for (char c : path) {
            if (c == ' ' || c == '#')
                out += '\\';
            else if (c == '$')
                out += '$';
            out += c;
        }
        return out;
    };
    std::string s = escaped(target) + ": " + escaped(manifest);
    for (const std::string& source : sources)
        s += " \\\n  " + escaped(source);
    return s + "\n";
}

// One line a file, in the order of their ids: the name kaopen takes, a tab, the source path.
std::string generatedList(const std::vector<Entry>& entries, const std::vector<std::string>& sources)
{
    std::string s;
    for (size_t i = 0; i < entries.size(); ++i)
        s += openName(entries[i]) + "\t" + sources[i] + "\n";
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    bool checkOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--check")
            checkOnly = true;
        else if (arg.rfind("--", 0) == 0 && i + 1 < argc)
            options[arg.substr(2)] = argv[++i];
        else
            die("unexpected argument '" + arg + "'");
    }
    auto option = [&](const char* name) {
        auto found = options.find(name);
        if (found == options.end())
            die(std::string("missing --") + name);
        return found->second;
    };

    std::vector<Entry> entries = readManifest(option("manifest"));
    checkNames(entries);
    if (checkOnly)
        return 0;

    unsigned long key = std::strtoul(option("key").c_str(), nullptr, 0);
    if (key > 255)
        die("the scramble key is one byte, 0 to 255");
    std::map<std::string, std::string> folders = {
        {"data", option("data")}, {"afm", option("afm")}, {"pfb", option("pfb")}};

    std::vector<std::string> sources;
    std::vector<Packed> packed;
    for (const Entry& e : entries) {
        std::string::size_type slash = e.source.find('/');
        auto folder = folders.find(e.source.substr(0, slash));
        if (slash == std::string::npos || folder == folders.end())
            die(at(e) + ": the source must start with data/, afm/ or pfb/");
        sources.push_back(folder->second + e.source.substr(slash));
        packed.push_back(pack(readSource(e, sources.back()), static_cast<unsigned char>(key), sources.back()));
    }
    writeIfChanged(option("cpp"), generatedTable(entries, packed, static_cast<unsigned>(key)));
    writeIfChanged(option("listing"), generatedListing(entries, packed));
    if (options.count("depfile"))
        writeIfChanged(options["depfile"], generatedDepfile(option("cpp"), option("manifest"), sources));
    if (options.count("list"))
        writeIfChanged(options["list"], generatedList(entries, sources));
    return 0;
}
