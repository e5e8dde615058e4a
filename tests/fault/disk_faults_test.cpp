// Disk faults met through the stream functions and IFile::copy: a full disk, paths that
// cannot be opened, a file removed while open, and (in the Permissions suite, which must run
// as an ordinary user) folders and files that may not be written or read. Each gives the
// runtime's reason in errno, and nothing the caller wrote is reported as written when it did
// not reach the disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "PlatformErrors.h"
#include "TestFiles.h"
#include "kavo/kavo.h"

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace kavotest;

namespace {

// Provokes faults in the operating system itself and compares results and errno with the expected
// values, taken from platformErrors where platforms differ; a test is skipped where the platform
// cannot produce its fault. The full-disk test runs the table from writers() with a fresh stream
// per entry, while BadPaths and Permissions build their files in a TempDir that each test gets
// anew. Copy is judged from its MemoryFile source, whose read count and position show how far it
// went. errno has to be read straight after the call under test, before another call can replace
// it.
bool makeFolder(const std::string& path)
{
#ifdef _WIN32
    return _mkdir(path.c_str()) == 0;
#else
    return mkdir(path.c_str(), 0755) == 0;
#endif
}

// Windows takes just the owner's write bit here: 0755 gives a writable file, while 0444 and 0 both
// give one that is read-only and still readable.
bool setMode(const std::string& path, int mode)
{
#ifdef _WIN32
    return _chmod(path.c_str(), (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD) == 0;
#else
    return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
#endif
}

// One way of writing `size` bytes to a stream; gives whether the call reported all of them
// written. A call that reports less must say why in errno.
struct Writer {
    const char* what;
    size_t size;
    std::function<bool(FILE*, const std::string&)> write;
};

// Five ways of writing at two sizes, ten entries. A write of 100 bytes may stay in the stream's
// buffer, so its failure can first show at the close; 100000 bytes are expected to reach the
// device during the call.
std::vector<Writer> writers()
{
    std::vector<Writer> list;
    for (size_t size : {size_t(100), size_t(100000)}) {
        list.push_back({"kawrite", size, [](FILE* f, const std::string& s) {
                            return kawrite(s.data(), 1, s.size(), f) == s.size();
                        }});
        // Results count items, not bytes, so both sizes must be multiples of 100: 100000 bytes are
        // 1000 items and 100 bytes are one.
        list.push_back({"kawrite in items of 100", size, [](FILE* f, const std::string& s) {
                            return kawrite(s.data(), 100, s.size() / 100, f) == s.size() / 100;
                        }});
        list.push_back({"kaprintf", size, [](FILE* f, const std::string& s) {
                            return kaprintf(f, "%s", s.c_str()) == static_cast<int>(s.size());
                        }});
        list.push_back({"kavprintf", size, [](FILE* f, const std::string& s) {
                            return vprintfOf(f, "%s", s.c_str()) == static_cast<int>(s.size());
                        }});
        // The count is of wide characters. It equals s.size() because each char is widened to one
        // wchar_t, which suits the plain ASCII content the test passes.
        list.push_back({"kawprintf", size, [](FILE* f, const std::string& s) {
                            std::wstring wide(s.begin(), s.end());
                            return kawprintf(f, L"%ls", wide.c_str()) == static_cast<int>(s.size());
                        }});
    }
    return list;
}

// Every write either says it failed, with ENOSPC, or the close that follows says so: a full
// disk is never reported as a complete write and a clean close.
TEST(FullDisk, EveryWriteOrTheCloseAfterItReportsENOSPC)
{
    if (platformErrors.fullDevice == nullptr)
        GTEST_SKIP() << "no device here refuses writes for want of space";
    for (const Writer& w : writers()) {
        std::string what = std::string(w.what) + " of " + std::to_string(w.size) + " bytes";
        FILE* f = kaopen(platformErrors.fullDevice, "w");
        ASSERT_NE(f, nullptr) << what;
        std::string content(w.size, 'a');
        bool reportedWritten = w.write(f, content);
        int writeErrno = errno;
        if (!reportedWritten) {
            EXPECT_EQ(writeErrno, ENOSPC) << what;
        }
        // Closed even after a failed write, to release the handle; the result is then left
        // unchecked, because the failure has been reported already.
        int closed = kaclose(f);
        int closeErrno = errno;
        if (reportedWritten) {
            EXPECT_EQ(closed, -1) << what << ": reported written, so the close must fail";
            EXPECT_EQ(closeErrno, ENOSPC) << what;
        }
        // The checks above would also accept a large write reported as complete if its close
        // failed, so this one demands that 100000 bytes fail in the call itself.
        if (w.size > 65536) {
            EXPECT_FALSE(reportedWritten) << what << ": too big to sit in a stream buffer";
        }
    }
}

TEST(FullDisk, CloseOfAStreamThatWroteNothingSucceeds)
{
    if (platformErrors.fullDevice == nullptr)
        GTEST_SKIP() << "no device here refuses writes for want of space";
    FILE* f = kaopen(platformErrors.fullDevice, "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kaclose(f), 0);
    EXPECT_EQ(errno, 0);
}

// Paths that cannot be opened, built in a fresh folder that holds a file "file" and a folder
// "folder".
struct Unopenable {
    const char* what;
    const char* path;
    const char* mode;
    int error;
};

class BadPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir.path("file"), "content");
        ASSERT_TRUE(makeFolder(dir.path("folder")));
    }

    std::vector<Unopenable> cases() const
    {
        std::vector<Unopenable> list = {
            {"a missing folder, reading", "missing/name", "r", ENOENT},
            {"a missing folder, writing", "missing/name", "w", ENOENT},
            {"a missing folder, appending", "missing/name", "a", ENOENT},
            {"through a file, reading", "file/name", "r", platformErrors.openThroughRegularFile},
            {"through a file, writing", "file/name", "wb", platformErrors.openThroughRegularFile},
            {"a folder, writing", "folder", "w", platformErrors.openFolderForWriting},
            {"a folder, appending", "folder", "a", platformErrors.openFolderForWriting},
            {"a folder, updating", "folder", "r+", platformErrors.openFolderForWriting},
        };
        // 0 means that this platform opens a folder for reading; the row is then left out and
        // AFolderThatOpensForReadingGivesNothingToRead covers the case.
        if (platformErrors.openFolderForReading != 0)
            list.push_back({"a folder, reading", "folder", "rb", platformErrors.openFolderForReading});
        return list;
    }

    TempDir dir;
};

TEST_F(BadPaths, KaopenGivesNullWithTheRuntimesReasonAndCreatesNothing)
{
    for (const Unopenable& c : cases()) {
        // Neighbouring rows expect the same errno, so a value left by the row before could pass
        // for this one's.
        errno = 0;
        EXPECT_EQ(kaopen(dir.path(c.path).c_str(), c.mode), nullptr) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
    }
    // Opening for writing or appending must not create the parent folder, and the attempts to go
    // through "file" must not have truncated it.
    EXPECT_FALSE(fileExists(dir.path("missing")));
    EXPECT_EQ(readFile(dir.path("file")), "content");
}

TEST_F(BadPaths, CopyIntoThemReadsNothingAndLeavesTheSourceWhereItWas)
{
    for (const Unopenable& c : cases()) {
        if (c.mode[0] != 'w')
            continue;  // copy always opens its target with "wb"
        MemoryFile source(bytes(3000));
        // Starting at 100 rather than 0 makes a rewind visible as well as a read, since either
        // would move the position.
        source.seek(100, SEEK_SET);
        source.copy(dir.path(c.path).c_str());
        EXPECT_EQ(source.reads, 0) << c.what;
        EXPECT_EQ(source.tell(), 100) << c.what;
    }
    EXPECT_FALSE(fileExists(dir.path("missing")));
    EXPECT_EQ(readFile(dir.path("file")), "content");
}

// A mode the runtime does not define never reaches fopen, which may ignore the letters it
// does not know (glibc, msvcrt.dll) or end the process (the UCRT): null with EINVAL.
TEST_F(BadPaths, AModeTheRuntimeDoesNotKnowGivesEINVAL)
{
    // The file exists, so a mode the library let through could open it; those beginning with w
    // would then empty it, which is why the content is checked in each round.
    for (const char* mode : {"q", "+", "x", "br", "R", "rq", "r b", "rbt", "r++", "rbb", "ax", "rx", "wxx",
                             "w,ccs=UTF-8", "r\n", "rU", "wbq"}) {
        errno = 0;
        EXPECT_EQ(kaopen(dir.path("file").c_str(), mode), nullptr) << mode;
        EXPECT_EQ(errno, EINVAL) << mode;
        EXPECT_EQ(readFile(dir.path("file")), "content") << mode;
    }
    // Shows that the name is free beforehand, so that the check after the refused open proves
    // something.
    EXPECT_FALSE(fileExists(dir.path("new")));
    EXPECT_EQ(kaopen(dir.path("new").c_str(), "wbq"), nullptr);
    EXPECT_FALSE(fileExists(dir.path("new"))) << "nothing is created for a refused mode";
}

TEST_F(BadPaths, EveryModeTheRuntimeDefinesOpens)
{
    std::vector<const char*> modes = {"r", "rb", "rt", "r+", "r+b", "rb+", "rt+", "w", "wb", "w+", "w+b", "a",
                                      "ab", "a+", "a+t"};
#if defined(_WIN32)
    modes.insert(modes.end(), {"rbc", "rbn", "rbS", "rbR", "rbN", "r+bT"});
#  if defined(_MSC_VER) || defined(_UCRT)
    modes.insert(modes.end(), {"w+bx"});
#  endif
#else
    modes.insert(modes.end(), {"rbe", "rm", "rbc", "w+bx", "wxe"});
#endif
    for (const char* mode : modes) {
        // The name comes from the mode's hash, which in practice gives each mode a file of its
        // own. The modes with x need that: they fail when the name already exists, as it would if
        // an earlier round had used it.
        std::string path = dir.path(std::string("m-") + std::to_string(std::hash<std::string>()(mode)));
        if (mode[0] == 'r')
            writeFile(path, "x");
        FILE* f = kaopen(path.c_str(), mode);
        EXPECT_NE(f, nullptr) << mode;
        EXPECT_EQ(errno, 0) << mode;
        if (f != nullptr) {
            EXPECT_EQ(kaclose(f), 0) << mode;
        }
    }
}

// Guards against handing a null path to the runtime's fopen, which need not survive it.
TEST_F(BadPaths, CopyToANullPathReadsNothing)
{
    MemoryFile source(bytes(3000));
    source.seek(100, SEEK_SET);
    source.copy(nullptr);
    EXPECT_EQ(source.reads, 0);
    EXPECT_EQ(source.tell(), 100);
}

TEST_F(BadPaths, AFolderThatOpensForReadingGivesNothingToRead)
{
    if (platformErrors.openFolderForReading != 0)
        GTEST_SKIP() << "a folder does not open here; the table of unopenable paths has it";
    FILE* f = kaopen(dir.path("folder").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[8];
    // The open succeeds and the read is what fails, so errno is needed to tell this 0 from the end
    // of an empty file.
    EXPECT_EQ(karead(buffer, 1, sizeof buffer, f), 0u);
    EXPECT_EQ(errno, platformErrors.readFromFolder);
    EXPECT_EQ(kaclose(f), 0);
}

TEST(CopyToFullDisk, ReadsTheWholeSourceAndReportsNothing)
{
    if (platformErrors.fullDevice == nullptr)
        GTEST_SKIP() << "no device here refuses writes for want of space";
    MemoryFile source(bytes(5000));
    source.copy(platformErrors.fullDevice);
    EXPECT_EQ(source.tell(), 5000) << "write errors do not stop the copy";
}

TEST(RemovedWhileOpen, ReadsAndWritesStillWorkAndTheCloseSucceeds)
{
    TempDir dir;
    std::string content = bytes(5000);
    writeFile(dir.path("in"), content);
    FILE* in = kaopen(dir.path("in").c_str(), "rb");
    FILE* out = kaopen(dir.path("out").c_str(), "wb");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);

    // Where an open file can be removed, the name goes and the open streams keep the data;
    // elsewhere the removal fails and the names stay. The reads, writes and closes below must work
    // either way.
    bool removedIn = std::remove(dir.path("in").c_str()) == 0;
    bool removedOut = std::remove(dir.path("out").c_str()) == 0;
    EXPECT_EQ(removedIn, platformErrors.removeWhileOpen);
    EXPECT_EQ(removedOut, platformErrors.removeWhileOpen);

    std::string read(content.size(), '\0');
    EXPECT_EQ(karead(&read[0], 1, read.size(), in), content.size());
    EXPECT_EQ(read, content);
    EXPECT_EQ(kaseek(in, 10, SEEK_SET), 0);
    EXPECT_EQ(katell(in), 10);
    EXPECT_EQ(kawrite(content.data(), 1, content.size(), out), content.size());
    EXPECT_EQ(kaprintf(out, "%d", 12345), 5);
    EXPECT_EQ(kaclose(in), 0);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(kaclose(out), 0) << "the data reached the file, which is simply nameless";
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(fileExists(dir.path("in")), !platformErrors.removeWhileOpen);
}

// Permission refusals. The super-user is never refused, so ctest runs this suite a second
// time as an ordinary user, and leaves it out of the first run.
class Permissions : public ::testing::Test {
protected:
    // The order matters: the inside file is written before the folder loses its write permission,
    // since mode 0555 refuses new names.
    void SetUp() override
    {
#ifndef _WIN32
        ASSERT_NE(geteuid(), 0u) << "permissions are not enforced for the super-user; run this suite as "
                                    "an ordinary user (tests/support/run_unprivileged.sh does)";
#endif
        writeFile(dir.path("readonly"), "keep me");
        ASSERT_TRUE(setMode(dir.path("readonly"), 0444));
        ASSERT_TRUE(makeFolder(dir.path("locked")));
        writeFile(dir.path("locked/inside"), "kept");
        ASSERT_TRUE(setMode(dir.path("locked"), 0555));
    }
    // gtest runs this before it destroys the fixture, and so before dir goes: on POSIX systems a
    // folder's entries can be removed only while the folder is writable. The result is ignored, as
    // SetUp may have stopped before creating the folder.
    void TearDown() override { setMode(dir.path("locked"), 0755); }

    TempDir dir;
};

TEST_F(Permissions, AReadOnlyFileRefusesEveryWritingMode)
{
    for (const char* mode : {"w", "wb", "a", "r+", "w+", "a+"}) {
        errno = 0;
        EXPECT_EQ(kaopen(dir.path("readonly").c_str(), mode), nullptr) << mode;
        EXPECT_EQ(errno, EACCES) << mode;
    }
    // The modes w, wb and w+ would have emptied the file had one got through.
    EXPECT_EQ(readFile(dir.path("readonly")), "keep me");

    FILE* f = kaopen(dir.path("readonly").c_str(), "rb");
    ASSERT_NE(f, nullptr) << "reading is allowed";
    // The open was allowed and the stream is for reading only, so the errno is EBADF rather than
    // the EACCES of a refused open.
    EXPECT_EQ(kawrite("x", 1, 1, f), 0u);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(kaclose(f), 0);

    MemoryFile source("new content");
    source.copy(dir.path("readonly").c_str());
    EXPECT_EQ(source.reads, 0) << "the target did not open";
    EXPECT_EQ(readFile(dir.path("readonly")), "keep me");
}

TEST_F(Permissions, AReadOnlyFolderRefusesNewFilesButNotReads)
{
    if (!platformErrors.readOnlyFolders)
        GTEST_SKIP() << "folders have no write permission of their own here";
    errno = 0;
    EXPECT_EQ(kaopen(dir.path("locked/new").c_str(), "w"), nullptr);
    EXPECT_EQ(errno, EACCES);

    MemoryFile source("new content");
    source.copy(dir.path("locked/new").c_str());
    EXPECT_EQ(source.reads, 0);
    EXPECT_FALSE(fileExists(dir.path("locked/new")));

    // A folder's write permission governs adding and removing names, not the content of files
    // already in it. The mode r+ neither creates nor truncates, so the text must survive the open
    // and close.
    FILE* f = kaopen(dir.path("locked/inside").c_str(), "r+");
    ASSERT_NE(f, nullptr) << "a file of its own may still be written";
    EXPECT_EQ(kaclose(f), 0);
    EXPECT_EQ(readFile(dir.path("locked/inside")), "kept");
}

TEST_F(Permissions, AnUnreadableFileRefusesReading)
{
    if (!platformErrors.unreadableFiles)
        GTEST_SKIP() << "files cannot be made unreadable here";
    ASSERT_TRUE(setMode(dir.path("readonly"), 0));
    errno = 0;
    EXPECT_EQ(kaopen(dir.path("readonly").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, EACCES);
}

}  // namespace
