// The exported stream functions over disk files and host objects: results, errno, the
// hook name, the standard streams, kastat and kascanf.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cwchar>
#include <functional>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "PlatformErrors.h"
#include "TestFiles.h"
#include "kavo/CFileCounter.h"
#include "kavo/kavo.h"
#include "no_rtti_file.h"

using namespace kavotest;

namespace {

// A host object that records which slots were called, to show a bad argument never
// reaches the object.
class RecordingFile : public MemoryFile {
public:
    RecordingFile() : MemoryFile("recorded") {}
    // Counted before forwarding, so a call that then fails is counted too.
    size_t read(void* b, size_t s, size_t n) override { ++calls; return MemoryFile::read(b, s, n); }
    size_t write(const void* b, size_t s, size_t n) override { ++calls; return MemoryFile::write(b, s, n); }
    // The print slots only count; they never touch the argument list, so the cases can pass any
    // format.
    int vprintf(const char*, va_list) override { ++calls; return 0; }
    int vwprintf(const wchar_t*, va_list) override { ++calls; return 0; }
    int seek(long o, int w) override { ++calls; return MemoryFile::seek(o, w); }
    // tell counts as well, so a test has to look at calls before it asks for the position.
    long tell() override { ++calls; return MemoryFile::tell(); }
    int calls = 0;
};

// One row of the table: a label for messages, a call that may use or ignore the recording object's
// handle, and the expected result. The calls return different types, so each is turned into a
// long; for kaopen, 0 means a null handle and 1 a real one.
struct BadArgument {
    const char* what;
    std::function<long(FILE* object)> call;
    long result;
};

TEST(ErrnoDiscipline, BadArgumentsGiveEINVALAndNeverReachTheObject)
{
    char buffer[8];
    // Functions that return a count or a handle fail with 0 or null, while kaseek, katell and
    // kaclose fail with -1. In the rows with a bad format, buffer or whence the stream is valid,
    // so these are the rows that could reach the object.
    const BadArgument cases[] = {
        {"kaopen null name", [](FILE*) { return kaopen(nullptr, "r") == nullptr ? 0L : 1L; }, 0},
        {"kaopen empty name", [](FILE*) { return kaopen("", "r") == nullptr ? 0L : 1L; }, 0},
        {"kaopen null mode", [](FILE*) { return kaopen("x", nullptr) == nullptr ? 0L : 1L; }, 0},
        {"kaopen empty mode", [](FILE*) { return kaopen("x", "") == nullptr ? 0L : 1L; }, 0},
        {"karead null buffer", [](FILE* f) { return static_cast<long>(karead(nullptr, 1, 1, f)); }, 0},
        {"karead null stream", [&](FILE*) { return static_cast<long>(karead(buffer, 1, 1, nullptr)); }, 0},
        {"kawrite null buffer", [](FILE* f) { return static_cast<long>(kawrite(nullptr, 1, 1, f)); }, 0},
        {"kawrite null stream", [&](FILE*) { return static_cast<long>(kawrite(buffer, 1, 1, nullptr)); }, 0},
        {"kaprintf null stream", [](FILE*) { return static_cast<long>(kaprintf(nullptr, "x")); }, 0},
        {"kaprintf null format", [](FILE* f) { return static_cast<long>(kaprintf(f, nullptr)); }, 0},
        {"kavprintf null format", [](FILE* f) { return vprintfOf(f, nullptr); }, 0},
        {"kawprintf null stream", [](FILE*) { return static_cast<long>(kawprintf(nullptr, L"x")); }, 0},
        {"kawprintf null format", [](FILE* f) { return static_cast<long>(kawprintf(f, nullptr)); }, 0},
        {"kavwprintf null format", [](FILE* f) { return vwprintfOf(f, nullptr); }, 0},
        {"kaseek null stream", [](FILE*) { return static_cast<long>(kaseek(nullptr, 0, SEEK_SET)); }, -1},
        {"kaseek whence 3", [](FILE* f) { return static_cast<long>(kaseek(f, 0, 3)); }, -1},
        {"kaseek whence -1", [](FILE* f) { return static_cast<long>(kaseek(f, 0, -1)); }, -1},
        {"katell null stream", [](FILE*) { return katell(nullptr); }, -1},
        {"kaclose null stream", [](FILE*) { return static_cast<long>(kaclose(nullptr)); }, -1},
    };
    RecordingFile object;
    for (const BadArgument& c : cases) {
        // Reset for each row, or an EINVAL left by the row before would hide a call that sets
        // nothing.
        errno = 0;
        EXPECT_EQ(c.call(handleOf(&object)), c.result) << c.what;
        EXPECT_EQ(errno, EINVAL) << c.what;
    }
    // Has to come before the tell below, which raises the count itself.
    EXPECT_EQ(object.calls, 0);
    EXPECT_EQ(object.tell(), 0);
}

TEST(ErrnoDiscipline, SuccessfulCallsClearErrnoAndCountsOfZeroStillReachTheObject)
{
    RecordingFile object;
    FILE* h = handleOf(&object);
    char buffer[8];
    errno = EBADF;
    EXPECT_EQ(karead(buffer, 1, 0, h), 0u);
    EXPECT_EQ(errno, 0);
    // A count of zero is a valid request: it is passed on to the object and not answered early.
    EXPECT_EQ(object.calls, 1);
    errno = EBADF;
    EXPECT_EQ(kaseek(h, 2, SEEK_SET), 0);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(katell(h), 2);
}

TEST(ErrnoDiscipline, KaeofAndKaferrorLeaveErrnoAlone)
{
    MemoryFile object("");
    // ERANGE is neither 0 nor EINVAL, so both clearing errno and reporting an error through it
    // would be noticed at the end.
    errno = ERANGE;
    EXPECT_EQ(kaeof(handleOf(&object)), 1);
    EXPECT_EQ(kaferror(handleOf(&object)), 0);
    EXPECT_EQ(kaeof(nullptr), 1) << "a while (!kaeof(f)) loop ends";
    // The error comes back as the result only; errno keeps its earlier value even for a null
    // stream.
    EXPECT_EQ(kaferror(nullptr), EINVAL);
    EXPECT_EQ(errno, ERANGE);
}

TEST(DiskFiles, WritePrintSeekTellReadAndClose)
{
    TempDir dir;
    std::string path = dir.path("data.txt");
    // Update mode allows reading back through the same handle, and binary mode keeps the byte
    // counts equal on Windows.
    FILE* f = kaopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(errno, 0);

    EXPECT_EQ(kawrite("abcdef", 2, 3, f), 3u);
    EXPECT_EQ(kaprintf(f, "[%d|%s]", 42, "x"), 6);
    EXPECT_EQ(vprintfOf(f, "%05.1f", 2.25), 5);
    // 6 bytes written, 6 from "[42|x]" and 5 from the padded number make 17.
    EXPECT_EQ(katell(f), 17);
    EXPECT_EQ(kaseek(f, -5, SEEK_END), 0);
    EXPECT_EQ(katell(f), 12);
    // Besides rewinding, this is the positioning call that C requires between writing and reading
    // on one update stream.
    EXPECT_EQ(kaseek(f, 0, SEEK_SET), 0);

    char buffer[32] = {};
    EXPECT_EQ(karead(buffer, 4, 8, f), 4u) << "17 bytes are 4 whole items of 4";
    std::string expected = "abcdef[42|x]" + runtimeFormatted("%05.1f", 2.25);
    // Compares all 17 bytes, including the last one, which belongs to no whole item but was still
    // stored.
    EXPECT_EQ(std::string(buffer, 17), expected);
    EXPECT_EQ(kaeof(f), 1);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(kaclose(f), 0);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(readFile(path), expected);
}

TEST(DiskFiles, WidePrintingCountsCharacters)
{
    TempDir dir;
    FILE* f = kaopen(dir.path("wide").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The result counts wide characters: n, = and 7 give 3. As they are ASCII, the file holds one
    // byte for each.
    EXPECT_EQ(kawprintf(f, L"%ls=%d", L"n", 7), 3);
    EXPECT_EQ(vwprintfOf(f, L"%c", L'!'), 1);
    EXPECT_EQ(kaclose(f), 0);
    EXPECT_EQ(readFile(dir.path("wide")), "n=7!");
}

TEST(DiskFiles, RuntimeFailuresReachTheCallerUnchanged)
{
    TempDir dir;
    writeFile(dir.path("ro"), "read only");
    FILE* f = kaopen(dir.path("ro").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kawrite("x", 1, 1, f), 0u);
    EXPECT_EQ(errno, EBADF);
    // A disk file refuses a target before the start, as the runtime does, whereas an embedded file
    // clamps it to 0.
    EXPECT_EQ(kaseek(f, -100, SEEK_SET), -1);
    EXPECT_EQ(errno, EINVAL);

    // The same requests straight to the runtime: kaclose must answer as fclose does (after
    // the failed write, glibc closes cleanly and Windows' runtime reports the stream's error).
    FILE* plain = std::fopen(dir.path("ro").c_str(), "rb");
    ASSERT_NE(plain, nullptr);
    std::fwrite("x", 1, 1, plain);
    std::fseek(plain, -100, SEEK_SET);
    // fclose need not clear errno, so it is zeroed here to leave only what the close itself sets.
    errno = 0;
    int plainResult = std::fclose(plain);
    int plainErrno = errno;
    // Any failure of fclose becomes -1, so the results are compared as success or failure and not
    // by value.
    EXPECT_EQ(kaclose(f), plainResult == 0 ? 0 : -1);
    EXPECT_EQ(errno, plainErrno);

    EXPECT_EQ(kaopen(dir.path().c_str(), "w"), nullptr) << "a folder cannot be written";
    EXPECT_EQ(errno, platformErrors.openFolderForWriting);
}

// A close that fails must not be reported as success: the buffered bytes are lost.
TEST(DiskFiles, KacloseReportsAFailedCloseAndStillReleasesTheHandle)
{
    if (platformErrors.fullDevice == nullptr)
        GTEST_SKIP() << "no device here refuses writes for want of space";
    FILE* f = kaopen(platformErrors.fullDevice, "w");
    ASSERT_NE(f, nullptr);
    // Eight bytes fit in the buffer, so the write succeeds and the lack of space first shows when
    // the close flushes them.
    EXPECT_EQ(kawrite("buffered", 1, 8, f), 8u) << "still in the stream's buffer";
    EXPECT_EQ(kaclose(f), -1);
    EXPECT_EQ(errno, ENOSPC);
    // The handle is gone even after a failed close, so a caller must not close it a second time.
    EXPECT_FALSE(CFileCounter::get().exists(f));
}

TEST(Hook, TheHookNameGivesTheHookHandleAndNothingElse)
{
    TempDir dir;
    MemoryFile hook("hooked");
    std::string name = dir.path("Hook/Name.txt");
    // The variable points into name's own storage, so name must stay unchanged and alive until the
    // variable is cleared.
    KavoFileNameUtf8 = &name[0];
    KavoFile = handleOf(&hook);

    // The mode only has to be non-empty; for the hook name even a string that is no valid mode is
    // accepted.
    for (const char* mode : {"r", "wb", "a+", "anything"}) {
        errno = EBADF;
        EXPECT_EQ(kaopen(name.c_str(), mode), KavoFile) << mode;
        EXPECT_EQ(errno, 0);
    }
    EXPECT_FALSE(CFileCounter::get().exists(KavoFile)) << "the hook handle is not entered";
    EXPECT_EQ(kaopen(name.c_str(), ""), nullptr);
    EXPECT_EQ(errno, EINVAL) << "an empty mode is refused before the hook";

    // Another case or separator is an ordinary name: here a missing disk file.
    for (std::string other : {dir.path("hook/Name.txt"), dir.path("Hook\\Name.txt")}) {
        EXPECT_EQ(kaopen(other.c_str(), "r"), nullptr) << other;
        EXPECT_EQ(errno, ENOENT);
    }

    // The hook object lives on this test's stack, so kaclose must report success without
    // destroying it.
    EXPECT_EQ(kaclose(KavoFile), 0);
    EXPECT_EQ(errno, 0);
    char buffer[8] = {};
    EXPECT_EQ(karead(buffer, 1, 6, KavoFile), 6u) << "still usable after kaclose";

    // Only the handle is cleared and the name still matches, so the result is null with errno 0. A
    // caller that takes null for an error finds no code in errno here.
    KavoFile = nullptr;
    errno = EBADF;
    EXPECT_EQ(kaopen(name.c_str(), "r"), nullptr);
    EXPECT_EQ(errno, 0) << "a null hook handle is given back as it is";
    KavoFileNameUtf8 = nullptr;
}

TEST(Kaclose, DestroysAnObjectThatWasNeverEntered)
{
    int destroyed = 0;
    // Ownership passes to kaclose, so nothing here deletes the object. It was never registered,
    // and kaclose must destroy it all the same.
    FILE* h = handleOf(new MemoryFile("x", &destroyed));
    EXPECT_EQ(kaclose(h), 0);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(Kaclose, DestroysAHostObjectBuiltWithoutTypeInformation)
{
    int destroyed = 0;
    IFile* object = makeNoRttiFile(&destroyed);
    // Registered first, unlike the object in the test above, so the close also has to remove the
    // entry.
    ASSERT_TRUE(kavolibRegisterFile(object));
    errno = EBADF;
    EXPECT_EQ(kaclose(handleOf(object)), 0);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(CFileCounter::get().exists(handleOf(object)));
}

TEST(Kastat, ReportsAnEmptyDirectoryForAnyPath)
{
    for (const char* path : {"/", "/no/such/path", "", "C:\\x"}) {
        kavo_stat st;
        // The filler makes a field that kastat does not write differ from the expected value.
        std::memset(&st, 0xAB, sizeof st);
        errno = ERANGE;
        EXPECT_EQ(kastat(path, &st), 0);
        EXPECT_EQ(errno, ERANGE);
        // 0x4000 marks a directory and 0x1FF is octal 777, read, write and execute for all;
        // together they give 0x41FF.
        EXPECT_EQ(st.st_mode, 0x41FFu);
        EXPECT_EQ(st.st_mode & S_IFMT, S_IFDIR);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_dev, 0u);
        EXPECT_EQ(st.st_ino, 0u);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, 0u);
        EXPECT_EQ(st.st_rdev, 0u);
        EXPECT_EQ(st.st_atime, 1350500203);
        EXPECT_EQ(st.st_mtime, 1350500203);
        EXPECT_EQ(st.st_ctime, 1350500201);
    }
    // A null structure is accepted and still gives 0.
    EXPECT_EQ(kastat(nullptr, nullptr), 0);
}

#if defined(_WIN32)
// The structure's bytes, field by field, as the 32-bit runtime's struct _stat64i32 lays them
// out: a host compiled against the runtime's header reads exactly these.
TEST(Kastat, WritesTheWindowsStructureByteForByte)
{
    unsigned char raw[sizeof(kavo_stat)];
    std::memset(raw, 0xAB, sizeof raw);
    ASSERT_EQ(kastat("C:\\x", reinterpret_cast<kavo_stat*>(raw)), 0);
    // Reads a little-endian number from its highest byte down: the bytes FF 41 at offset 6 give
    // 0x41FF.
    auto field = [&raw](size_t offset, size_t width) {
        unsigned long long value = 0;
        for (size_t i = width; i-- > 0;)
            value = value << 8 | raw[offset + i];
        return value;
    };
    struct Expected {
        const char* name;
        size_t offset, width;
        unsigned long long value;
    };
    // st_gid ends at byte 14 and the four-byte st_rdev starts at 16, which leaves two bytes of
    // padding between them.
    for (const Expected& e : {Expected{"st_dev", 0, 4, 0}, Expected{"st_ino", 4, 2, 0}, Expected{"st_mode", 6, 2, 0x41FF},
                              Expected{"st_nlink", 8, 2, 1}, Expected{"st_uid", 10, 2, 0}, Expected{"st_gid", 12, 2, 0},
                              Expected{"st_rdev", 16, 4, 0}, Expected{"st_size", 20, 4, 0},
                              Expected{"st_atime", 24, 8, 1350500203}, Expected{"st_mtime", 32, 8, 1350500203},
                              Expected{"st_ctime", 40, 8, 1350500201}})
        EXPECT_EQ(field(e.offset, e.width), e.value) << e.name;
    // Without this the 0xAB filler could survive in the gap unnoticed, since no named field covers
    // it.
    EXPECT_EQ(field(14, 2), 0u) << "the padding is written too";
}

// Windows paths: a drive letter and backslashes reach the runtime unchanged.
TEST(DiskFiles, WindowsPathsWithADriveAndBackslashes)
{
    TempDir dir;
    std::string path = dir.path("Windows Path.txt");
    for (char& c : path)
        if (c == '/')
            c = '\\';
    // Makes sure the path really starts with a drive letter, or the test would prove nothing about
    // drives.
    ASSERT_EQ(path[1], ':') << path;
    FILE* f = kaopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(kaprintf(f, "%s", "through C:\\"), 11);
    EXPECT_EQ(kaclose(f), 0);
    // Reads back through the path as the folder object gives it, which shows that both spellings
    // name one file.
    EXPECT_EQ(readFile(dir.path("Windows Path.txt")), "through C:\\");
}
#endif

TEST(Kascanf, ReadsNothingAndGivesZero)
{
    // The content would match the format, so a scan that really ran would store 12 in a and move
    // the position.
    MemoryFile object("12 34");
    int a = -1;
    errno = ERANGE;
    EXPECT_EQ(kascanf(handleOf(&object), "%d", &a), 0);
    EXPECT_EQ(kascanf(nullptr, nullptr), 0);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(object.tell(), 0);
    EXPECT_EQ(errno, ERANGE);
}

// What a run of inChild leaves behind: the status of the body and the texts it sent to standard
// output and error.
struct ChildOutput {
    int status;
    std::string out, err;
};

#if defined(_WIN32)
// Runs `body` with the runtime's standard output and error sent to files (the descriptors
// are swapped underneath the streams, in text mode as a console or redirection gives them); gives what it wrote.
ChildOutput inChild(const std::function<int()>& body)
{
    TempDir dir;
    // Sends out what is already buffered, so that it does not land in the files meant for the
    // body.
    std::fflush(nullptr);
    int savedOut = _dup(1), savedErr = _dup(2);
    int out = _open(dir.path("out").c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, 0600);
    int err = _open(dir.path("err").c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, 0600);
    _dup2(out, 1);
    _dup2(err, 2);
    int status = body();
    // Must come before the descriptors are put back, or the body's buffered text would go to the
    // original output.
    std::fflush(nullptr);
    _dup2(savedOut, 1);
    _dup2(savedErr, 2);
    // Closes the duplicates along with the two files; descriptors 1 and 2 stay open on their
    // original targets.
    for (int fd : {out, err, savedOut, savedErr})
        _close(fd);
    return {status, readFile(dir.path("out")), readFile(dir.path("err"))};
}
#else
// Runs `body` in a child whose standard output and error go to files, so that wide output
// cannot fix the orientation of this process's streams; gives what the child wrote.
ChildOutput inChild(const std::function<int()>& body)
{
    TempDir dir;
    // The child inherits a copy of the buffers, so text left in them could be written twice, once
    // by each process.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // A failed redirection ends the child at once with 99, a status that the bodies here do
        // not use.
        if (!std::freopen(dir.path("out").c_str(), "w", stdout) || !std::freopen(dir.path("err").c_str(), "w", stderr))
            _exit(99);
        int status = body();
        std::fflush(nullptr);
        endChild(status);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and is reported as -1, so it cannot pass for
    // success.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(dir.path("out")), readFile(dir.path("err"))};
}
#endif

TEST(StandardStreams, FormattedOutputGoesToTheRuntime)
{
    ChildOutput narrow = inChild([] {
        int a = kaprintf(stdout, "%s-%d\n", "out", 1);
        int b = kaprintf(stderr, "err\n");
        // Checked inside the body, since on systems with fork only the exit status and the files
        // reach the test.
        return a == 6 && b == 4 && errno == 0 ? 0 : 1;
    });
    EXPECT_EQ(narrow.status, 0);
    EXPECT_EQ(narrow.out, textMode("out-1\n"));
    EXPECT_EQ(narrow.err, textMode("err\n"));

    // A second run is needed because a stream that has taken narrow output keeps its byte
    // orientation and refuses wide output.
    ChildOutput wide = inChild([] {
        int a = kawprintf(stdout, L"%ls %d\n", L"wide", 2);
        int b = kawprintf(stderr, L"e\n");
        // Seven characters are counted for "wide 2" and its newline, whatever text mode later
        // makes of the newline in the file.
        return a == 7 && b == 2 ? 0 : 1;
    });
    EXPECT_EQ(wide.status, 0);
    EXPECT_EQ(wide.out, textMode("wide 2\n"));
    EXPECT_EQ(wide.err, textMode("e\n"));
}

// Formatting is the runtime's own, on disk files and standard streams alike: a host's
// fprintf and kaprintf on the same runtime write the same digits (2.25 to one decimal: "2.3"
// on Windows' runtimes, "2.2" with glibc's round-half-even).
TEST(StandardStreams, AndDiskFilesFormatAsTheRuntimesOwnPrintf)
{
    const std::string expected = runtimeFormatted("%05.1f|%g|%e|%x", 2.25, 0.0001, 1.5, 255u);
    // An empty expectation would make the comparisons below meaningless, so the test stops here.
    ASSERT_FALSE(expected.empty());
    ChildOutput child = inChild([] { return kaprintf(stdout, "%05.1f|%g|%e|%x", 2.25, 0.0001, 1.5, 255u) > 0 ? 0 : 1; });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out, expected);

    TempDir dir;
    // Binary mode, so that the file holds exactly the formatted characters.
    FILE* f = kaopen(dir.path("digits").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kaprintf(f, "%05.1f|%g|%e|%x", 2.25, 0.0001, 1.5, 255u), static_cast<int>(expected.size()));
    EXPECT_EQ(kaclose(f), 0);
    EXPECT_EQ(readFile(dir.path("digits")), expected);
}

TEST(StandardStreams, OtherFunctionsPassThemToTheRuntimeAndKacloseLeavesThemOpen)
{
    ChildOutput child = inChild([] {
        // Each step returns its own number, so the exit status tells which one failed.
        if (kawrite("raw\n", 1, 4, stdout) != 4)
            return 1;
        if (kaclose(stdout) != 0 || kaclose(stderr) != 0)
            return 2;
        // The 12 characters can only be written if kaclose left the stream open.
        if (kaprintf(stdout, "after close\n") != 12)
            return 3;
        // The position is compared with the length of the text-mode form, since a newline may take
        // two bytes in the file: 16 bytes without translation, 18 with it.
        if (kaeof(stdin) != 0 || kaferror(stdout) != 0 ||
            katell(stdout) != static_cast<long>(textMode("raw\nafter close\n").size()))
            return 4;
        return 0;
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out, textMode("raw\nafter close\n"));
}

// Reads and seeks of a standard stream go to the runtime too; here stdin is a file.
TEST(StandardStreams, ReadSeekAndEndOfStdinGoToTheRuntime)
{
    TempDir dir;
    writeFile(dir.path("in"), "standard input");
    std::string path = dir.path("in");
    ChildOutput child = inChild([&] {
        if (!std::freopen(path.c_str(), "rb", stdin))
            return 1;
        char buffer[32] = {};
        if (karead(buffer, 1, 8, stdin) != 8 || std::string(buffer, 8) != "standard")
            return 2;
        // Position 9 is just past "standard" and the space, so "input" is what remains of the 14
        // bytes.
        if (kaseek(stdin, 9, SEEK_SET) != 0 || katell(stdin) != 9 || kaeof(stdin) != 0)
            return 3;
        // Asking for 32 bytes gives the last 5, and this short read is what sets the runtime's
        // end-of-file flag; it was still clear after the seek.
        if (karead(buffer, 1, sizeof buffer, stdin) != 5 || kaeof(stdin) != 1)
            return 4;
        return 0;
    });
    EXPECT_EQ(child.status, 0);
}

}  // namespace
