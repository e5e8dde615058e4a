// kavo's benchmark suite: the embedded files served by kavo and by the peers a host would pick
// instead, the disk calls that pass through the library, the registry and the catalogue, and
// the memory an open file holds. Every contender is fed the same bytes: this program links the
// library's own compiled table (and the catalogue over it, which the library does not export),
// and at start-up each blob is expanded once to give the files from which the peers' forms
// (zlib level-9 streams, a zip, files on disk) are made.
//
//   kavo_bench [--report FILE.md] [--chart FILE.dat] [--cycles N] [benchmark flags]
//
// --report rewrites the part of FILE.md between the markers "<!-- bench:begin -->" and
// "<!-- bench:end -->" with the machine, the tables of ratios and the targets met or missed;
// --chart writes the per-file ratios for gnuplot; --cycles sets the open/read/close cycles of
// the memory run (100000). Ratios are taken within this one run: absolute times drift on
// shared machines, the ratios much less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <libdeflate.h>
#include <malloc.h>
#include <physfs.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include "kavo/CFileCounter.h"
#include "kavo/kavo.h"
#include "kavo_embedded_files.h"
#include "resources/CResCatalog.h"
#include "resources/ResourceTable.h"

namespace {

// Ends the process with status 1. Callers lean on it not returning: after a null or error test
// that calls it, the code goes on to use the value without another guard.
[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "kavo_bench: %s\n", message.c_str());
    std::exit(1);
}

// One embedded file in every form the contenders take it in.
struct Sample {
    // Also the last part of this sample's benchmark names, so report() must build its keys from
    // the name and not from the label.
    std::string name;                   // as kaopen takes it
    std::string label;                  // for tables: the name without its folder
    const char* encoding;               // how the library stores it: "zlib-9" or "stored"
    // Points into the library's static table and is not owned; stepCopyXor reads the still
    // scrambled bytes through it.
    const kavo::ResourceEntry* entry;   // the library's own table entry
    std::vector<unsigned char> content; // the file
    std::vector<unsigned char> blob;    // the library's stream, unscrambled
    std::vector<unsigned char> level9;  // zlib's compress2 at level 9 of the file
    std::string diskPath;               // the file written out, for stdio
};

// Filled by prepare() in table order and left alone afterwards. The registered benchmarks keep an
// index into it and look the element up when they run, so it must not be reordered or cleared
// before the run ends.
std::vector<Sample> samples;
std::string workDir;                  // the files on disk, removed at exit
// PhysicsFS reads straight from this buffer without taking a copy, so it must stay unchanged from
// the mount in prepare() until PHYSFS_deinit() in cleanUp().
std::vector<unsigned char> zipImage;  // the 28 files in a zip, deflate level 9
unsigned char* sink;                  // where every contender puts the bytes; page aligned
size_t sinkSize;
libdeflate_decompressor* decompressor;  // reused, as the floor allows

// Returns the whole file as raw bytes. A file that cannot be opened gives an empty string instead
// of an error; updateDocument() then stops because the markers are not found.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates or truncates the file and treats a short write as fatal. The result of fclose counts
// too, because stdio may hold the last bytes back until then and a full disk shows up only at that
// point.
void spill(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        die("cannot write " + path);
}

// Compares the size first, so memcmp never reads past the end of either buffer when a contender
// returns too few or too many bytes.
void check(const Sample& s, const void* got, size_t size, const char* who)
{
    if (size != s.content.size() || std::memcmp(got, s.content.data(), size) != 0)
        die(std::string(who) + " does not give the bytes of " + s.name);
}

// Builds everything the benchmarks read, in an order that matters: the folder and decompressor
// come first, then the sink sized for the largest file, the samples, the zip made from them, and
// last a trial of the contenders' opens against the expanded content. The serve functions skip
// error checks because of that trial.
void prepare()
{
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/kavo-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        die("cannot make a temporary folder");
    workDir = pattern;
    // spill() creates no folders, so the one for names that begin with fonts/ has to exist before
    // the loop below writes the samples to disk.
    mkdir((workDir + "/fonts").c_str(), 0755);
    decompressor = libdeflate_alloc_decompressor();

    // A first pass over the table finds the largest expanded size, since one sink serves all
    // files.
    size_t largest = 0;
    for (int i = 0; i < kavo::resourceCount; ++i)
        largest = std::max<size_t>(largest, kavo::resourceTable[i].expandedSize);
    // Adds 1024 spare bytes and rounds up to a whole number of 4096-byte pages, as aligned_alloc
    // wants a size that is a multiple of the alignment. With a largest file of 5000 bytes: 5000 +
    // 1024 + 4095 = 10119, divided by 4096 gives 2, so 8192 bytes.
    sinkSize = (largest + 1024 + 4095) / 4096 * 4096;
    sink = static_cast<unsigned char*>(std::aligned_alloc(4096, sinkSize));

    for (int i = 0; i < kavo::resourceCount; ++i) {
        Sample s;
        // The table and kavoEmbeddedFiles are paired by index, so both must list the files in the
        // same order. A mismatch would give a sample one file's name and another's bytes, which
        // the check of kaopen further down catches.
        s.entry = &kavo::resourceTable[i];
        s.encoding = kavoEmbeddedFiles[i].encoding;
        s.name = kavoEmbeddedFiles[i].openName;
        // With no slash in the name rfind returns npos, and npos + 1 wraps to 0, so the whole name
        // becomes the label; "fonts/a.afm" becomes "a.afm".
        s.label = s.name.substr(s.name.rfind('/') + 1);
        s.blob.assign(s.entry->blob, s.entry->blob + s.entry->storedSize);
        // XOR with the same key undoes itself. It is applied to the sample's copy, so the
        // library's table keeps its scrambled bytes for kaopen and stepCopyXor.
        for (unsigned char& b : s.blob)
            b ^= kavo::resourceScrambleKey;
        // The output buffer has exactly the size the table promises. Because &out is passed,
        // libdeflate reports success even for a shorter result, hence the separate comparison of
        // out with the expected size.
        s.content.resize(s.entry->expandedSize);
        size_t out = 0;
        if (libdeflate_zlib_decompress(decompressor, s.blob.data(), s.blob.size(), s.content.data(),
                                       s.content.size(), &out) != LIBDEFLATE_SUCCESS ||
            out != s.content.size())
            die("the library's blob of " + s.name + " does not expand");
        // compressBound gives the worst-case length to allocate. compress2 takes bound as the
        // capacity and replaces it with the length really used, and the second resize trims the
        // vector to it; without the trim the size ratios in the report would be too large.
        uLongf bound = compressBound(s.content.size());
        s.level9.resize(bound);
        if (compress2(s.level9.data(), &bound, s.content.data(), s.content.size(), 9) != Z_OK)
            die("zlib cannot compress " + s.name);
        s.level9.resize(bound);
        s.diskPath = workDir + "/" + s.name;
        spill(s.diskPath, s.content.data(), s.content.size());
        // The sample's vectors are moved rather than copied; s is not used again in this pass.
        samples.push_back(std::move(s));
    }

    // The zip for PhysicsFS, mounted from memory as a host would carry it.
    std::string zipPath = workDir + "/files.zip";
    // ZIP_TRUNCATE makes the archive start empty even if the path already holds one.
    int error = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        die("libzip cannot create " + zipPath);
    for (const Sample& s : samples) {
        // The final 0 leaves ownership of the bytes with the sample. libzip reads them when the
        // archive is closed, not here, so samples must not change before zip_close.
        zip_source_t* source = zip_source_buffer(archive, s.content.data(), s.content.size(), 0);
        zip_int64_t index = zip_file_add(archive, s.name.c_str(), source, ZIP_FL_OVERWRITE);
        // Level 9 here matches the level of the compress2 streams, so PhysicsFS and the floor work
        // on data compressed equally hard.
        if (index < 0 || zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 9) != 0)
            die("libzip cannot add " + s.name);
    }
    // The compression and the writing happen in this call, so the file can be read back only after
    // it.
    if (zip_close(archive) != 0)
        die("libzip cannot write " + zipPath);
    std::string image = slurp(zipPath);
    zipImage.assign(image.begin(), image.end());
    // The library must be initialised before anything is mounted, and both calls return 0 on
    // failure. The first nullptr after the size means no callback frees the buffer, since zipImage
    // owns it.
    if (PHYSFS_init(nullptr) == 0 ||
        PHYSFS_mountMemory(zipImage.data(), zipImage.size(), nullptr, "files.zip", nullptr, 1) == 0)
        die("PhysicsFS cannot mount the zip");

    // Every contender gives every file's bytes, or there is nothing to compare.
    for (const Sample& s : samples) {
        // The same sequence as serveKavo, but checked. With an item size of 1 the result of karead
        // is a byte count, and since the sink is larger than any file, surplus bytes would show up
        // as a wrong size.
        FILE* f = kaopen(s.name.c_str(), "rb");
        if (f == nullptr)
            die("kaopen does not find " + s.name);
        check(s, sink, karead(sink, 1, sinkSize, f), "kavo");
        kaclose(f);
        // Both bundles are tried because each has its own contender and holds its own form of the
        // file.
        for (const char* bundle : {"/kavo/all/", "/kavo/paid/"}) {
            GBytes* bytes = g_resources_lookup_data((bundle + s.name).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
            if (bytes == nullptr)
                die("GResource does not find " + s.name);
            gsize n = 0;
            const void* p = g_bytes_get_data(bytes, &n);
            check(s, p, n, "GResource");
            // The pointer p belongs to bytes, so the reference is dropped only after the
            // comparison.
            g_bytes_unref(bytes);
        }
        PHYSFS_File* pf = PHYSFS_openRead(s.name.c_str());
        if (pf == nullptr)
            die("PhysicsFS does not find " + s.name);
        // PHYSFS_readBytes returns -1 on failure. The cast turns that into a huge size, which
        // fails the size test in check() before any byte is compared.
        check(s, sink, static_cast<size_t>(PHYSFS_readBytes(pf, sink, sinkSize)), "PhysicsFS");
        PHYSFS_close(pf);
    }
}

// PhysicsFS is shut down first because it still refers to zipImage, which is destroyed later at
// exit. Removing workDir takes the samples, the zip and the files of registerDisk with it, so
// nothing may need them afterwards.
void cleanUp()
{
    PHYSFS_deinit();
    libdeflate_free_decompressor(decompressor);
    std::free(sink);
    std::system(("rm -rf '" + workDir + "'").c_str());
}

// ---------------------------------------------------------------------------------------
// The embedded files: open, read every byte into the caller's buffer, close.

using Serve = void (*)(const Sample&);

// Reuses the global decompressor and the preallocated sink, so no allocation is timed. Passing
// &out is needed because the sink is larger than the file: with a null pointer libdeflate would
// call the shorter output an error.
void serveFloor(const Sample& s)
{
    size_t out;
    libdeflate_zlib_decompress(decompressor, s.level9.data(), s.level9.size(), sink, sinkSize, &out);
}

// The result of kaopen is used unchecked because prepare() has opened each of these names once.
// One karead call is enough, as sinkSize exceeds the length of any file. measureMemory() uses this
// function for its cycles too.
void serveKavo(const Sample& s)
{
    FILE* f = kaopen(s.name.c_str(), "rb");
    karead(sink, 1, sinkSize, f);
    kaclose(f);
}

// Works on the blob already unscrambled in prepare(), so neither the XOR nor a copy is in its
// time. Compared with the floor it shows what the choice of stream alone costs or saves.
void serveBlob(const Sample& s)
{
    size_t out;
    libdeflate_zlib_decompress(decompressor, s.blob.data(), s.blob.size(), sink, sinkSize, &out);
}

// out goes in as the capacity of the sink and comes back as the length written, so it must be set
// afresh on each call.
void serveZlib(const Sample& s)
{
    uLongf out = sinkSize;
    uncompress(sink, &out, s.blob.data(), s.blob.size());
}

// Builds the path on the stack so that no heap allocation is added to the lookup. snprintf cuts at
// 255 characters: after the 11 of "/kavo/paid/" a name may have up to 244, and a longer one would
// be looked up under a wrong path.
void serveGResource(const char* bundle, const Sample& s)
{
    char path[256];
    std::snprintf(path, sizeof path, "%s%s", bundle, s.name.c_str());
    GBytes* bytes = g_resources_lookup_data(path, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    gsize n = 0;
    const void* p = g_bytes_get_data(bytes, &n);
    // GResource hands out memory of its own; the copy brings the bytes into the caller's buffer,
    // where the other contenders leave theirs.
    std::memcpy(sink, p, n);
    g_bytes_unref(bytes);
}

// A Serve function receives just the sample, so this wrapper and the next one fix the bundle's
// prefix.
void serveGResourceAll(const Sample& s)
{
    serveGResource("/kavo/all/", s);
}

void serveGResourcePaid(const Sample& s)
{
    serveGResource("/kavo/paid/", s);
}

void servePhysFS(const Sample& s)
{
    PHYSFS_File* f = PHYSFS_openRead(s.name.c_str());
    PHYSFS_readBytes(f, sink, sinkSize);
    PHYSFS_close(f);
}

void serveStdio(const Sample& s)
{
    FILE* f = std::fopen(s.diskPath.c_str(), "rb");
    size_t n = std::fread(sink, 1, sinkSize, f);
    // Keeps the compiler from treating the read's result as unused.
    benchmark::DoNotOptimize(n);
    std::fclose(f);
}

// The cost of delivering the bytes with no opening or decoding. report() also uses it as the "read
// copy" share of kavo's time.
void serveMemcpy(const Sample& s)
{
    std::memcpy(sink, s.content.data(), s.content.size());
}

// The steps of the library's expansion taken one by one, to show where its time goes.
void stepCopyXor(const Sample& s)
{
    const unsigned char* const blob = s.entry->blob;
    const std::uint32_t size = s.entry->storedSize;
    const unsigned char key = kavo::resourceScrambleKey;
    // new unsigned char[size] without parentheses leaves the bytes uninitialised. std::make_unique
    // would zero them first and add to this step work that stepZeroFill measures separately.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size]);
    unsigned char* const out = copy.get();
    for (std::uint32_t i = 0; i < size; ++i)
        out[i] = static_cast<unsigned char>(blob[i] ^ key);
    // The buffer is never read, so these two calls are what stops the compiler from dropping the
    // loop as dead code.
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
}

// resize() on an empty vector writes a zero to each new byte, and that fill together with the
// allocation is what gets timed.
void stepZeroFill(const Sample& s)
{
    std::vector<unsigned char> data;
    data.resize(s.content.size() + 1024);
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
}

// Ignores the sample, so its time is about the same for each file; in the "all" benchmark it runs
// once per file and so adds up as the other steps do.
void stepDecompressor(const Sample&)
{
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    benchmark::DoNotOptimize(d);
    libdeflate_free_decompressor(d);
}

struct Contender {
    const char* key;
    const char* title;
    Serve serve;
};

// In the order they run for each file, so that each file's ratios are taken close in time.
const Contender contenders[] = {
    {"floor", "libdeflate, zlib level-9 stream (the floor)", serveFloor},
    {"kavo", "kavo: kaopen + karead + kaclose", serveKavo},
    {"blob", "libdeflate on kavo's stream", serveBlob},
    {"zlib", "zlib uncompress on kavo's stream", serveZlib},
    {"gres", "GResource, all compressed", serveGResourceAll},
    {"gres-paid", "GResource, compressed where it pays", serveGResourcePaid},
    {"physfs", "PhysicsFS over a level-9 zip", servePhysFS},
    {"stdio", "fopen + fread + fclose, page cache warm", serveStdio},
    {"memcpy", "memcpy of the expanded bytes", serveMemcpy},
    {"copyxor", "step: copy and unscramble the blob", stepCopyXor},
    {"zerofill", "step: zero-filled buffer of N + 1024", stepZeroFill},
    {"decomp", "step: allocate and free a libdeflate decompressor", stepDecompressor},
};

// Makes one pass more than there are samples; the extra one registers the "all" benchmarks, which
// serve the whole set in one iteration.
void registerFiles()
{
    for (size_t i = 0; i <= samples.size(); ++i) {
        // On the last pass i is one past the end, so samples[i] may be touched only where all is
        // false.
        bool all = i == samples.size();
        std::string label = all ? "all" : samples[i].name;
        for (const Contender& c : contenders) {
            // Copied to a local so that the lambda can hold it by value: the lambda runs long
            // after this function has returned.
            Serve serve = c.serve;
            size_t bytes = 0;
            if (all)
                for (const Sample& s : samples)
                    bytes += s.content.size();
            else
                bytes = samples[i].content.size();
            benchmark::RegisterBenchmark(("files/" + std::string(c.key) + "/" + label).c_str(),
                                         [serve, i, all, bytes](benchmark::State& st) {
                                             for (auto _ : st) {
                                                 if (all)
                                                     for (const Sample& s : samples)
                                                         serve(s);
                                                 else
                                                     serve(samples[i]);
                                                 benchmark::ClobberMemory();
                                             }
                                             // Bytes per iteration times iterations, from which
                                             // the library prints a throughput. For "all" it is
                                             // the sum over the files.
                                             st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
                                         });
        }
    }
}

// ---------------------------------------------------------------------------------------
// Disk calls through the library against the runtime's own.

constexpr size_t diskFileSize = 8u << 20;
std::string diskFile;   // diskFileSize bytes to read
std::string writeFile;  // rewritten in place
std::string smallFile;  // opened and closed

// Stdio and Kavo offer the same static functions, so the disk templates below pick one at compile
// time and run identical loops; what differs between two results is then the calls themselves.
struct Stdio {
    static FILE* open(const char* n, const char* m) { return std::fopen(n, m); }
    static size_t read(void* b, size_t s, size_t c, FILE* f) { return std::fread(b, s, c, f); }
    static size_t write(const void* b, size_t s, size_t c, FILE* f) { return std::fwrite(b, s, c, f); }
    static int seek(FILE* f, long o, int w) { return std::fseek(f, o, w); }
    static int close(FILE* f) { return std::fclose(f); }
};

struct Kavo {
    static FILE* open(const char* n, const char* m) { return kaopen(n, m); }
    static size_t read(void* b, size_t s, size_t c, FILE* f) { return karead(b, s, c, f); }
    static size_t write(const void* b, size_t s, size_t c, FILE* f) { return kawrite(b, s, c, f); }
    static int seek(FILE* f, long o, int w) { return kaseek(f, o, w); }
    static int close(FILE* f) { return kaclose(f); }
};

template <typename Api>
void diskRead(benchmark::State& st, size_t item)
{
    std::vector<unsigned char> buffer(item);
    FILE* f = Api::open(diskFile.c_str(), "rb");
    for (auto _ : st) {
        // Reads on through the file and rewinds when an item no longer comes back whole. With
        // 4096-byte items, 8388608 / 4096 = 2048 reads succeed and iteration 2049 gets nothing and
        // seeks to the start. Both APIs go through the same pattern, so their ratio compares like
        // with like.
        if (Api::read(buffer.data(), item, 1, f) != 1)
            Api::seek(f, 0, SEEK_SET);
        benchmark::DoNotOptimize(buffer.data());
    }
    Api::close(f);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * item));
}

template <typename Api>
void diskWrite(benchmark::State& st, size_t item)
{
    std::vector<unsigned char> buffer(item, 'k');
    // Opened once, outside the timed loop; "wb" also empties what an earlier benchmark left in the
    // file.
    FILE* f = Api::open(writeFile.c_str(), "wb");
    size_t written = 0;
    for (auto _ : st) {
        Api::write(buffer.data(), item, 1, f);
        written += item;
        // Goes back to the start after 8 MiB, so the file stays that size however many iterations
        // run. With 1 MiB items the eighth write brings written to 8388608 and triggers the seek.
        if (written >= diskFileSize) {
            Api::seek(f, 0, SEEK_SET);
            written = 0;
        }
    }
    Api::close(f);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * item));
}

template <typename Api>
void diskOpenClose(benchmark::State& st)
{
    for (auto _ : st) {
        FILE* f = Api::open(smallFile.c_str(), "rb");
        // Keeps the handle, and so the open, from being optimised away.
        benchmark::DoNotOptimize(f);
        Api::close(f);
    }
}

// karead on an open embedded file against memcpy out of a buffer, on the largest file; both
// start again at the top when the next item would not fit.
void embeddedRead(benchmark::State& st, size_t item, bool viaKavo)
{
    // The largest file leaves room for the most reads between two restarts. The reference stays
    // valid because samples no longer changes once the benchmarks run.
    const Sample& s = *std::max_element(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
        return a.content.size() < b.content.size();
    });
    std::vector<unsigned char> buffer(item);
    // Opened in the memcpy case as well, outside the timed loop, so both variants share the same
    // setup.
    FILE* f = kaopen(s.name.c_str(), "rb");
    size_t pos = 0;
    for (auto _ : st) {
        // Restarts before an item would cross the end, which keeps the memcpy inside content as
        // long as one item fits in the file. With a file of 100000 bytes and items of 65536, the
        // second iteration sees 65536 + 65536 > 100000 and goes back to 0.
        if (pos + item > s.content.size()) {
            pos = 0;
            if (viaKavo)
                kaseek(f, 0, SEEK_SET);
        }
        if (viaKavo)
            karead(buffer.data(), item, 1, f);
        else
            std::memcpy(buffer.data(), s.content.data() + pos, item);
        // The position is tracked here for both variants, so each pays for the same bookkeeping;
        // for kavo it must stay in step with the stream's own position.
        pos += item;
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    kaclose(f);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * item));
}

// Shared by registerDisk() and report(). The "Stream calls" table has its headings written out as
// 1 B, 64 B, 4 KiB and 1 MiB, so sizes and headings must change together.
const size_t itemSizes[] = {1, 64, 4096, 1u << 20};

// Needs workDir, so it has to run after prepare(). The read files are written here once; writeFile
// is created by diskWrite itself.
void registerDisk()
{
    diskFile = workDir + "/read.bin";
    writeFile = workDir + "/write.bin";
    smallFile = workDir + "/report.txt";
    std::vector<unsigned char> bytes(diskFileSize);
    // Fills the file with bytes that vary and shift from one 512-byte block to the next. The cast
    // keeps the low 8 bits: byte 0 is 0, while byte 512 is 512 * 131 + 1 = 67073, which leaves 1.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    spill(diskFile, bytes.data(), bytes.size());
    spill(smallFile, "12 pages\n", 9);

    for (size_t item : itemSizes) {
        std::string n = std::to_string(item);
        // The trailing item is handed on to the benchmark function as its second argument.
        // Repetitions(5) takes the place of the 3 set in main() and adds "/repeats:5" to the
        // reported name, which Collector cuts off again.
        benchmark::RegisterBenchmark(("disk/read/stdio/" + n).c_str(), diskRead<Stdio>, item)->Repetitions(5);
        benchmark::RegisterBenchmark(("disk/read/kavo/" + n).c_str(), diskRead<Kavo>, item)->Repetitions(5);
        benchmark::RegisterBenchmark(("disk/write/stdio/" + n).c_str(), diskWrite<Stdio>, item)->Repetitions(5);
        benchmark::RegisterBenchmark(("disk/write/kavo/" + n).c_str(), diskWrite<Kavo>, item)->Repetitions(5);
    }
    benchmark::RegisterBenchmark("disk/open/stdio", diskOpenClose<Stdio>)->Repetitions(5);
    benchmark::RegisterBenchmark("disk/open/kavo", diskOpenClose<Kavo>)->Repetitions(5);
    // These sizes stop at 64 KiB because embeddedRead needs an item to fit in the largest embedded
    // file. The same four are repeated in report().
    for (size_t item : {size_t(1), size_t(64), size_t(4096), size_t(65536)}) {
        std::string n = std::to_string(item);
        benchmark::RegisterBenchmark(("embedded-read/memcpy/" + n).c_str(), embeddedRead, item, false);
        benchmark::RegisterBenchmark(("embedded-read/kavo/" + n).c_str(), embeddedRead, item, true);
    }
}

// ---------------------------------------------------------------------------------------
// The registry and the catalogue with more and more handles entered. The handles are made-up
// addresses: the registry never reads through them.

size_t entered = 0;

// Gives a distinct address for each index, 48 bytes apart; index 10 is the base plus 480. The same
// index always gives the same handle, which lets enter() remove what it pushed without keeping a
// list.
FILE* fakeHandle(size_t i)
{
    return reinterpret_cast<FILE*>(static_cast<uintptr_t>(0x7f3a00000000ull) + 48 * i);
}

// Brings the registry to exactly count made-up handles, those with indexes 0 to count - 1, by
// pushing or removing the difference. From 1000 down to 10 it removes 999 first and 10 last. With
// the count already right it does nothing, so it is cheap when the library calls a benchmark
// function several times to find its iteration count.
void enter(size_t count)
{
    CFileCounter& registry = CFileCounter::get();
    for (; entered < count; ++entered)
        registry.push(fakeHandle(entered));
    for (; entered > count; --entered)
        registry.remove(fakeHandle(entered - 1));
}

// Also read by report(), whose table headings name these four sizes in this order.
const size_t registrySizes[] = {10, 1000, 100000, 1000000};

void registerRegistry()
{
    for (size_t count : registrySizes) {
        std::string n = std::to_string(count);
        benchmark::RegisterBenchmark(("registry/push-remove/" + n).c_str(), [count](benchmark::State& st) {
            // Runs before the loop over st begins, so filling the registry is not timed.
            enter(count);
            CFileCounter& registry = CFileCounter::get();
            // Index count + 1 lies outside the entered range 0 to count - 1, so push adds a new
            // handle and remove takes it out again. The registry is back at count after each
            // iteration, and entered stays true.
            FILE* h = fakeHandle(count + 1);
            for (auto _ : st) {
                benchmark::DoNotOptimize(registry.push(h));
                benchmark::DoNotOptimize(registry.remove(h));
            }
        });
        benchmark::RegisterBenchmark(("registry/exists/" + n).c_str(), [count](benchmark::State& st) {
            enter(count);
            CFileCounter& registry = CFileCounter::get();
            // A handle from the middle of those entered, so the search finds it: with 10 handles
            // it is index 5.
            FILE* h = fakeHandle(count / 2);
            for (auto _ : st)
                benchmark::DoNotOptimize(registry.exists(h));
        });
        benchmark::RegisterBenchmark(("catalogue/match/" + n).c_str(), [count](benchmark::State& st) {
            enter(count);
            // Names in differing spellings, with either slash, upper case or a full path in front.
            // The loop cycles through them, so the time is an average over the three.
            const wchar_t* names[] = {L"fonts/n019003l.afm", L"FONTS\\N022024L.PFB", L"C:\\any\\folder\\WVHTML.XML"};
            size_t i = 0;
            for (auto _ : st)
                benchmark::DoNotOptimize(findResourceId(names[i++ % 3], true));
        });
        benchmark::RegisterBenchmark(("catalogue/miss/" + n).c_str(), [count](benchmark::State& st) {
            enter(count);
            // The counterpart of the match benchmark, with names like those of a host's own files.
            // Running both at each handle count shows whether a lookup slows down as the registry
            // fills.
            const wchar_t* names[] = {L"report.txt", L"/tmp/kavo-bench/out/page-0001.html",
                                      L"C:\\Users\\host\\Documents\\letter.docx"};
            size_t i = 0;
            for (auto _ : st)
                benchmark::DoNotOptimize(findResourceId(names[i++ % 3], true));
        });
    }
}

// ---------------------------------------------------------------------------------------
// Memory: open/read/close cycles over all 28 files, and what one open file holds.

long cycles = 100000;

// The second field of statm is the resident set in pages, hence the multiplication by the page
// size. The first must be scanned to reach it.
size_t residentBytes()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr || std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        die("cannot read /proc/self/statm");
    std::fclose(f);
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// glibc counts blocks taken from its arenas and blocks mapped one by one in separate fields; large
// buffers may be in either, so the two are added.
size_t heapInUse()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// What the library keeps through operator new while one file is open, counted by the
// allocator's usable size of each block (the allocator's own header of 8 bytes not included);
// the heap figures above cannot see small blocks, which the allocator keeps cached per thread.
bool countingNew = false;
// Both counters hold net values: operator new adds and operator delete subtracts while countingNew
// is set, so temporaries freed during a kaopen cancel out.
long newBlocks = 0;
long newBytes = 0;

// Written by measureMemory() and read by report(), which leaves the memory parts out unless
// measured is set. bestOverhead starts huge so that the first file replaces it; worstOverhead and
// blocks start at 0 and grow.
struct MemoryFigures {
    double rssStart = 0, rssEnd = 0, rssPeak = 0;  // bytes
    double heapStart = 0, heapEnd = 0;
    double worstOverhead = 0;  // bytes an open file holds beyond its content and 1 KiB
    double bestOverhead = 1e18;
    long blocks = 0;  // allocations an open file holds, at most
    double faultsPerOpen = 0;  // minor page faults: fresh pages the allocator hands out
    double seconds = 0;
    bool measured = false;
} memory;

// Registered for one iteration and one repetition, so the body runs once. It warms up, takes the
// starting figures, runs the cycles, takes the end figures, and then opens each file once more
// with the allocation counters on.
void measureMemory(benchmark::State& st)
{
    for (auto _ : st) {
        // Takes out handles left by the registry benchmarks, so the cycles run on a registry
        // without them.
        enter(0);
        for (const Sample& s : samples)
            serveKavo(s);  // the first use builds the catalogue and the registry
        memory.rssStart = static_cast<double>(residentBytes());
        memory.heapStart = static_cast<double>(heapInUse());
        double peak = memory.rssStart;
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        // ru_minflt counts since the process began, so the starting value is kept and subtracted
        // after the cycles.
        long faults = usage.ru_minflt;
        auto begin = std::chrono::steady_clock::now();
        for (long c = 0; c < cycles; ++c) {
            for (const Sample& s : samples)
                serveKavo(s);
            // Samples on cycles 0, 1000, 2000 and so on, which is 100 readings for 100000 cycles.
            // Reading /proc on each cycle would weigh on the time. A peak between two samples goes
            // unseen.
            if (c % 1000 == 0)
                peak = std::max(peak, static_cast<double>(residentBytes()));
        }
        memory.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        getrusage(RUSAGE_SELF, &usage);
        // The divisor is the number of opens, 2800000 for 100000 cycles. The 28 is written out and
        // must match the number of samples; main() registers this benchmark only for a positive
        // cycles, so it is not zero.
        memory.faultsPerOpen = static_cast<double>(usage.ru_minflt - faults) / (static_cast<double>(cycles) * 28);
        memory.rssEnd = static_cast<double>(residentBytes());
        memory.heapEnd = static_cast<double>(heapInUse());
        memory.rssPeak = std::max(peak, memory.rssEnd);

        for (const Sample& s : samples) {
            newBlocks = newBytes = 0;
            // Counting is on for kaopen alone. kaclose runs with it off, since its frees would
            // otherwise be subtracted from what the open file holds.
            countingNew = true;
            FILE* f = kaopen(s.name.c_str(), "rb");
            countingNew = false;
            // Adds the 8-byte header per block that the usable size leaves out. Four blocks with
            // 11200 usable bytes for a file of 10000 hold 11232, which is 208 beyond the content
            // and its 1 KiB.
            double held = static_cast<double>(newBytes + 8 * newBlocks);
            memory.blocks = std::max(memory.blocks, newBlocks);
            kaclose(f);
            double overhead = held - static_cast<double>(s.content.size()) - 1024;
            memory.worstOverhead = std::max(memory.worstOverhead, overhead);
            memory.bestOverhead = std::min(memory.bestOverhead, overhead);
        }
        memory.measured = true;
    }
    st.counters["rss_growth_KiB"] = (memory.rssEnd - memory.rssStart) / 1024;
    st.counters["heap_growth_B"] = memory.heapEnd - memory.heapStart;
    st.counters["overhead_B"] = memory.worstOverhead;
}

// ---------------------------------------------------------------------------------------
// Results: the median of the repetitions of each benchmark, real time per iteration in ns.

std::map<std::string, std::vector<double>> times;

// Stands in for the console reporter: it still prints the usual output, and on the way stores the
// raw times that report() and writeChart() work from.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Rows for mean, median and deviation also arrive here and are skipped, because
            // timeOf() takes its own median of the single repetitions.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // The adjusted time is in the run's own unit. The multiplier is units per second, so
            // nanoseconds give a factor of 1 and milliseconds 1e9 / 1e3 = 1e6.
            double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            std::string name = run.run_name.str();
            // "disk/read/kavo/64/repeats:5" becomes "disk/read/kavo/64", the form the report looks
            // up. Without the suffix find returns npos and the name stays whole.
            name = name.substr(0, name.find("/repeats:"));
            times[name].push_back(ns);
        }
    }
};

// Tells a benchmark that did not run, for example because of a filter flag, from one with a time;
// timeOf() gives 0 for the former.
bool has(const std::string& name)
{
    return times.count(name) != 0;
}

// Sorts a copy, so the stored order is kept. Times 5, 9 and 6 give 6; an even count takes the mean
// of the middle two, so 5, 6, 9 and 10 give 7.5.
double timeOf(const std::string& name)
{
    auto found = times.find(name);
    if (found == times.end())
        return 0;
    std::vector<double> v = found->second;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string fixed(double value, int decimals = 2)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// How long a takes in units of b, so below 1 means a is faster. The guards avoid dividing by the 0
// that timeOf() returns for a missing benchmark.
std::string ratio(const std::string& a, const std::string& b, int decimals = 2)
{
    if (!has(a) || !has(b) || timeOf(b) <= 0)
        return "n/a";
    return fixed(timeOf(a) / timeOf(b), decimals);
}

// rfind with start 0 can match only at the beginning of the line, which makes it a prefix test.
// The + 2 skips the colon and the space after it. Where the system gives no such line the result
// is "unknown".
std::string cpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown";
}

std::string verdict(bool met)
{
    return met ? "met" : "**missed**";
}

// Builds the Markdown that goes between the markers, from samples, times and memory, so it must
// run after the benchmarks and before the program ends. It copes with a filtered run: missing rows
// are skipped or show "n/a" or 0.
std::string report()
{
    std::ostringstream md;
    size_t blobTotal = 0, level9Total = 0, contentTotal = 0;
    for (const Sample& s : samples) {
        blobTotal += s.blob.size();
        level9Total += s.level9.size();
        contentTotal += s.content.size();
    }
    // Must build names exactly as registerFiles() does, with "all" as the label for the whole set.
    auto t = [](const std::string& key, const std::string& label) { return "files/" + key + "/" + label; };

    md << "Machine: " << std::thread::hardware_concurrency() << " logical cores, " << cpuModel() << "; compiler "
       << KAVO_BENCH_COMPILER << ", Release build; companion on libdeflate " << LIBDEFLATE_VERSION_STRING
       << ", zlib " << zlibVersion() << ", GLib " << glib_major_version << "." << glib_minor_version << "."
       << glib_micro_version << ", PhysicsFS " << PHYSFS_VER_MAJOR << "." << PHYSFS_VER_MINOR << "."
       << PHYSFS_VER_PATCH << ", libzip " << LIBZIP_VERSION << ".\n\n";

    // The targets.
    double kavoAll = timeOf(t("kavo", "all")), floorAll = timeOf(t("floor", "all"));
    // These are floating-point divisions, so a missing time gives infinity or NaN rather than a
    // crash, and the test on kavoAll and floorAll below keeps such values out of the table.
    double vsFloor = kavoAll / floorAll;
    double sizeRatio = static_cast<double>(blobTotal) / static_cast<double>(level9Total);
    double gresX = timeOf(t("gres", "all")) / kavoAll, physX = timeOf(t("physfs", "all")) / kavoAll;
    md << "### Targets\n\n| target | measured | |\n|---|---|---|\n";
    if (kavoAll > 0 && floorAll > 0) {
    md << "| all 28 files, open + read + close, at most 0.8x the floor | " << fixed(vsFloor) << "x | "
       << verdict(vsFloor <= 0.8) << " |\n";
    md << "| the 28 blobs at most 1.01x the size of the level-9 streams | " << fixed(sizeRatio, 3) << "x ("
       << blobTotal << " / " << level9Total << " bytes) | " << verdict(sizeRatio <= 1.01) << " |\n";
    md << "| at least 3x faster than GResource, all compressed | " << fixed(gresX) << "x | " << verdict(gresX >= 3)
       << " |\n";
    md << "| at least 3x faster than PhysicsFS over the zip | " << fixed(physX) << "x | " << verdict(physX >= 3)
       << " |\n";
    }
    for (size_t item : itemSizes) {
        std::string n = std::to_string(item);
        // The limit depends on the item size: 0.8 for 1 byte, 1.0 for 64 bytes, and 1.05 for 4096
        // bytes and 1 MiB.
        double limit = item >= 4096 ? 1.05 : item == 64 ? 1.0 : 0.8;
        for (const char* op : {"read", "write"}) {
            std::string a = std::string("disk/") + op + "/kavo/" + n, b = std::string("disk/") + op + "/stdio/" + n;
            if (!has(a) || !has(b))
                continue;
            double r = timeOf(a) / timeOf(b);
            md << "| ka" << op << " / f" << op << ", " << n << "-byte items";
            if (limit > 0)
                md << ", at most " << fixed(limit) << "x | " << fixed(r) << "x | " << verdict(r <= limit) << " |\n";
            else
                md << " (no target) | " << fixed(r) << "x | |\n";
        }
    }
    if (has("disk/open/kavo") && has("disk/open/stdio")) {
        double r = timeOf("disk/open/kavo") / timeOf("disk/open/stdio");
        md << "| kaopen + kaclose of a disk name, at most 1.10x fopen + fclose | " << fixed(r) << "x | "
           << verdict(r <= 1.10) << " |\n";
    }
    for (const char* what : {"registry/push-remove/", "registry/exists/", "catalogue/match/", "catalogue/miss/"}) {
        // The start values lie outside any real time, so the first size found replaces both, and
        // hi still at 0 means that none was run. Times of 20, 22, 25 and 28 ns give 28 / 20 =
        // 1.40, which meets the limit of 1.5.
        double lo = 1e18, hi = 0;
        for (size_t count : registrySizes) {
            std::string name = what + std::to_string(count);
            if (!has(name))
                continue;
            lo = std::min(lo, timeOf(name));
            hi = std::max(hi, timeOf(name));
        }
        if (hi > 0)
            md << "| " << std::string(what).substr(0, std::strlen(what) - 1)
               << ": constant from 10 to 10^6 handles, within 1.5x | slowest / fastest " << fixed(hi / lo) << "x | "
               << verdict(hi / lo <= 1.5) << " |\n";
    }
    if (memory.measured) {
        // Signed, so a process that shrank meets the target as well; the plus sign is added by
        // hand because a negative number brings its own.
        double growth = memory.rssEnd - memory.rssStart;
        md << "| " << cycles << " cycles over all 28 files leave resident memory within 1 MiB | "
           << (growth >= 0 ? "+" : "") << fixed(growth / 1024, 0) << " KiB (heap in use "
           << (memory.heapEnd >= memory.heapStart ? "+" : "") << fixed(memory.heapEnd - memory.heapStart, 0)
           << " bytes) | " << verdict(growth <= 1024 * 1024) << " |\n";
        md << "| an open file holds its content + 1 KiB + a small fixed overhead | " << fixed(memory.bestOverhead, 0)
           << " to " << fixed(memory.worstOverhead, 0) << " bytes beyond content + 1 KiB | |\n";
    }

    // Per file.
    md << "\n### Per file: time to open, read all and close, relative to the floor\n\n"
       << "The floor is libdeflate's `libdeflate_zlib_decompress` of a zlib level-9 stream of the file into a "
          "buffer allocated beforehand, decompressor reused. Smaller is faster.\n\n"
       << "| file | kavo stores | size vs level 9 | floor µs | kavo ns/KiB | kavo | libdeflate on kavo's stream | "
          "zlib on kavo's stream | GResource | GResource where it pays | PhysicsFS | stdio | memcpy |\n"
       << "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (size_t i = 0; i <= samples.size(); ++i) {
        bool all = i == samples.size();
        std::string label = all ? "all" : samples[i].name;
        // For the last row this is the ratio of the summed sizes, so large files weigh more than
        // in a mean of the rows above.
        double size = all ? sizeRatio
                          : static_cast<double>(samples[i].blob.size()) / static_cast<double>(samples[i].level9.size());
        // Times are in ns, so dividing by 1000 gives the µs column. The next figure scales to 1024
        // bytes: 50000 ns for a file of 102400 bytes is 500 ns/KiB.
        md << "| " << (all ? "**all 28**" : "`" + label + "`") << " | " << (all ? "" : samples[i].encoding) << " | "
           << fixed(size, 3) << " | " << fixed(timeOf(t("floor", label)) / 1000, 1) << " | "
           << fixed(timeOf(t("kavo", label)) * 1024 / static_cast<double>(all ? contentTotal : samples[i].content.size()), 0);
        // The order has to follow the last eight headings of the table above.
        for (const char* key : {"kavo", "blob", "zlib", "gres", "gres-paid", "physfs", "stdio", "memcpy"}) {
            std::string r = ratio(t(key, label), t("floor", label));
            md << " | " << (std::strcmp(key, "kavo") == 0 ? "**" + r + "**" : r);
        }
        md << " |\n";
    }

    // Where kavo's time goes.
    md << "\n### Where kavo's time goes, in % of its open + read + close\n\n"
       << "Each step measured alone: decoding kavo's stream (libdeflate, decompressor reused), copying and "
          "unscrambling the blob, the zero-filled buffer of N + 1024 bytes, allocating a decompressor, the "
          "read's copy into the caller's buffer; the rest is the file object, the catalogue lookup, the registry "
          "and the calls.\n\n"
       << "| file | kavo µs | decode | copy + XOR | zero fill | decompressor | read copy | rest |\n"
       << "|---|---|---|---|---|---|---|---|\n";
    for (size_t i = 0; i <= samples.size(); ++i) {
        bool all = i == samples.size();
        std::string label = all ? "all" : samples[i].name;
        double k = timeOf(t("kavo", label));
        // Without a time for kavo there is nothing to take percentages of, and the divisions below
        // would be by zero.
        if (k <= 0)
            continue;
        // Starts as kavo's whole time and loses each step in turn. With 100 µs in total and steps
        // of 60, 10, 5, 5 and 10, the rest is 10 %. The steps are timed in benchmarks of their
        // own, so noise can push the rest below zero.
        double rest = k;
        md << "| " << (all ? "**all 28**" : "`" + label + "`") << " | " << fixed(k / 1000, 1);
        // In the order of the headings: "blob" stands for decoding and "memcpy" for the copy made
        // by the read.
        for (const char* key : {"blob", "copyxor", "zerofill", "decomp", "memcpy"}) {
            double part = timeOf(t(key, label));
            rest -= part;
            md << " | " << fixed(100 * part / k, 0);
        }
        md << " | " << fixed(100 * rest / k, 0) << " |\n";
    }

    // The stream calls.
    md << "\n### Stream calls, kavo / runtime\n\n| call | 1 B | 64 B | 4 KiB | 1 MiB |\n|---|---|---|---|---|\n";
    for (const char* op : {"read", "write"}) {
        md << "| ka" << op << " / f" << op << " on a disk file";
        for (size_t item : itemSizes)
            md << " | " << ratio(std::string("disk/") + op + "/kavo/" + std::to_string(item),
                                 std::string("disk/") + op + "/stdio/" + std::to_string(item));
        md << " |\n";
    }
    md << "\n| call | 1 B | 64 B | 4 KiB | 64 KiB |\n|---|---|---|---|---|\n| karead on an open embedded file / memcpy";
    // Must list the sizes registerDisk() uses for embedded-read, since the name is rebuilt from
    // the number.
    for (size_t item : {1, 64, 4096, 65536})
        md << " | " << ratio("embedded-read/kavo/" + std::to_string(item), "embedded-read/memcpy/" + std::to_string(item));
    md << " |\n\nkaopen + kaclose of a disk name / fopen + fclose: " << ratio("disk/open/kavo", "disk/open/stdio")
       << "x.\n";

    md << "\n### Registry and catalogue, ns per call, by handles entered\n\n| call | 10 | 10^3 | 10^5 | 10^6 |\n"
       << "|---|---|---|---|---|\n";
    for (const char* what : {"registry/push-remove/", "registry/exists/", "catalogue/match/", "catalogue/miss/"}) {
        md << "| " << std::string(what).substr(0, std::strlen(what) - 1);
        for (size_t count : registrySizes)
            md << " | " << fixed(timeOf(what + std::to_string(count)), 1);
        md << " |\n";
    }
    if (memory.measured) {
        md << "\n### Memory\n\n" << cycles << " cycles of open + read all + close over the 28 files ("
           << fixed(memory.seconds, 1) << " s): resident memory " << fixed(memory.rssStart / 1048576, 2) << " MiB at the start, "
           << fixed(memory.rssEnd / 1048576, 2) << " MiB at the end, " << fixed(memory.rssPeak / 1048576, 2)
           << " MiB at the highest sample; " << fixed(memory.faultsPerOpen, 4)
           << " minor page faults per open"
           << (memory.faultsPerOpen < 0.01 ? " (the buffers come from pages the allocator already holds)" : "")
           << "; heap in use " << fixed(memory.heapStart, 0) << " bytes before and "
           << fixed(memory.heapEnd, 0) << " after. An open embedded file holds its content, the 1 KiB slack and "
           << fixed(memory.bestOverhead, 0) << " to " << fixed(memory.worstOverhead, 0) << " bytes more in "
           << memory.blocks << " allocations (the file object, its name and the content's block, with the "
           << "allocator's headers; the registry's entry reuses the node of the handle taken out last, and its "
           << "bucket array is shared, so neither is counted).\n";
    }
    return md.str();
}

// Replaces what lies between the markers and keeps the markers themselves, so the same file can be
// updated again and again. The document is read in full before spill() truncates it, and missing
// or reversed markers stop the program with the file untouched.
void updateDocument(const std::string& path, const std::string& body)
{
    const std::string begin = "<!-- bench:begin -->", end = "<!-- bench:end -->";
    std::string text = slurp(path);
    size_t b = text.find(begin), e = text.find(end);
    if (b == std::string::npos || e == std::string::npos || e < b)
        die(path + " lacks the markers " + begin + " and " + end);
    text = text.substr(0, b + begin.size()) + "\n" + body + text.substr(e);
    spill(path, text.data(), text.size());
}

// Writes one row per file plus one for the whole set, with times relative to the floor. A missing
// benchmark becomes NaN, which keeps the columns aligned and which gnuplot treats as a missing
// point.
void writeChart(const std::string& path)
{
    std::ofstream out(path);
    out << "# file";
    // The same list of keys appears in the loop below; the two must agree, or the headings would
    // name the wrong columns.
    for (const char* key : {"kavo", "zlib", "gres", "gres-paid", "physfs", "stdio", "memcpy"})
        out << " " << key;
    out << "\n";
    for (size_t i = 0; i <= samples.size(); ++i) {
        bool all = i == samples.size();
        std::string label = all ? "all" : samples[i].name;
        // Quoted because "all 28" contains a space, which would otherwise split it into two
        // columns. The plot shows the short label, while the lookups below use the full name.
        out << '"' << (all ? "all 28" : samples[i].label) << '"';
        for (const char* key : {"kavo", "zlib", "gres", "gres-paid", "physfs", "stdio", "memcpy"}) {
            std::string a = "files/" + std::string(key) + "/" + label, b = "files/floor/" + label;
            out << " " << (has(a) && has(b) ? fixed(timeOf(a) / timeOf(b), 4) : "NaN");
        }
        out << "\n";
    }
}

}  // namespace

// Replaces the global operator new for the whole program, which is why it stands outside the
// namespace. The standard array form calls this one, so buffers from new[] are counted as well. A
// size of 0 becomes 1, since malloc(0) may return null and that would be taken for a failure.
void* operator new(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    if (countingNew) {
        ++newBlocks;
        // Adds the usable size and not the requested one, because operator delete knows just the
        // pointer and must subtract the same figure.
        newBytes += static_cast<long>(malloc_usable_size(p));
    }
    return p;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Pairs with the malloc above. The usable size has to be read before the block is freed.
void operator delete(void* p) noexcept
{
    if (countingNew && p != nullptr) {
        --newBlocks;
        newBytes -= static_cast<long>(malloc_usable_size(p));
    }
    std::free(p);
}

// Forwards to the unsized form, so both ways of deleting keep the counters right.
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}
#pragma GCC diagnostic pop

// Sorts out the options, prepares the data, registers and runs the benchmarks, then writes the
// results. The three register functions need what prepare() makes, and their order is the order of
// the run, so the memory cycles come last.
int main(int argc, char** argv)
{
    std::string reportPath, chartPath;
    // The defaults go in ahead of the user's flags, so a later flag of the same name overrides
    // them. They are writable arrays because the benchmark library takes char pointers.
    std::vector<char*> args = {argv[0]};
    static char minTime[] = "--benchmark_min_time=0.05";
    static char repetitions[] = "--benchmark_repetitions=3";
    args.push_back(minTime);
    args.push_back(repetitions);
    // Takes out this program's own options and passes the rest on. An option given last without
    // its value is passed on too, and is then reported as unrecognised.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--report" && i + 1 < argc)
            reportPath = argv[++i];
        else if (arg == "--chart" && i + 1 < argc)
            chartPath = argv[++i];
        else if (arg == "--cycles" && i + 1 < argc)
            cycles = std::strtol(argv[++i], nullptr, 10);
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    // Removes the flags it knows from args and lowers count, so what remains is unknown. The exit
    // with status 2 comes before prepare(), when there is no temporary folder to remove yet.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    prepare();
    registerFiles();
    registerDisk();
    registerRegistry();
    // A count of 0, which strtol also returns for text that is not a number, leaves the memory run
    // out.
    if (cycles > 0)
        benchmark::RegisterBenchmark("memory/cycles", measureMemory)->Iterations(1)->Repetitions(1);

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    // A filter may have skipped the memory run, so the made-up handles can still be in the
    // registry here; they are taken out before the program winds down.
    enter(0);

    if (!reportPath.empty())
        updateDocument(reportPath, report());
    if (!chartPath.empty())
        writeChart(chartPath);
    // Comes last because the results still read the samples.
    cleanUp();
    return 0;
}
