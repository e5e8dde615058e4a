// IFile::copy over any file object, and the disk file object behind kaopen.
#include <gtest/gtest.h>

#include <cerrno>

#include "TestFiles.h"
#include "kavo/kavo.h"

using namespace kavotest;

namespace {

struct CopyCase {
    const char* what;
    size_t size;
    size_t maxItems;  // the most one read of the source gives
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of a dump of the struct's bytes.
void PrintTo(const CopyCase& c, std::ostream* os)
{
    *os << c.what;
}

class CopyTest : public ::testing::TestWithParam<CopyCase> {};

// Runs once for each source below, comparing the target byte for byte and then checking that the
// source was read to its end and no further content is left.
TEST_P(CopyTest, WritesTheWholeContentFromTheFirstByte)
{
    TempDir dir;
    const CopyCase& c = GetParam();
    std::string content = bytes(c.size);
    MemoryFile source(content, nullptr, c.maxItems);
    char skip[100];
    // Moves the source off its start by at most 100 bytes, or half its size if that is less, so a
    // copy that began at the current position would lose them. The empty and one-byte sources ask
    // for 0 bytes here and stay at the start.
    source.read(skip, 1, std::min<size_t>(c.size / 2, sizeof skip));  // copy rewinds first

    source.copy(dir.path("out").c_str());

    EXPECT_EQ(readFile(dir.path("out")), content);
    EXPECT_EQ(source.tell(), static_cast<long>(c.size)) << "left where the last read put it";
    char more;
    EXPECT_EQ(source.read(&more, 1, 1), 0u);
}

// The sizes sit around copy's 1024-byte buffer: 2048 fills it exactly twice, 1500 fills it once
// and leaves 476. The lambda makes each name part of a test's name, so names must be unique and
// hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, CopyTest,
    ::testing::Values(CopyCase{"two_full_chunks", 2048, SIZE_MAX},
                      CopyCase{"full_then_partial", 1500, SIZE_MAX},
                      CopyCase{"empty", 0, SIZE_MAX},
                      CopyCase{"one_byte", 1, SIZE_MAX},
                      // A pipe-like source that answers in pieces of 512 is copied whole.
                      CopyCase{"short_reads", 5000, 512},
                      CopyCase{"one_byte_reads", 3000, 1}),
    [](const auto& info) { return std::string(info.param.what); });

// The old content is longer than the new, so 3995 stale bytes would remain if the target were not
// truncated.
TEST(Copy, EmptiesAnExistingTarget)
{
    TempDir dir;
    writeFile(dir.path("out"), bytes(4000));
    MemoryFile source("short");
    source.copy(dir.path("out").c_str());
    EXPECT_EQ(readFile(dir.path("out")), "short");
}

// The target has to be opened before the source is rewound or read: a failed open must leave the
// position at 100 and the read count at 0.
TEST(Copy, TargetThatCannotBeOpenedLeavesTheSourceUntouched)
{
    TempDir dir;
    MemoryFile source(bytes(3000));
    source.seek(100, SEEK_SET);

    source.copy(dir.path("missing/folder/out").c_str());

    EXPECT_EQ(source.reads, 0);
    EXPECT_EQ(source.tell(), 100);
    EXPECT_FALSE(fileExists(dir.path("missing")));
}

// The target is opened whatever the state of the source, so it exists with no bytes in it.
TEST(Copy, SourceThatIsNotOpenGivesAnEmptyTarget)
{
    TempDir dir;
    ClosedFile source;
    source.copy(dir.path("out").c_str());
    ASSERT_TRUE(fileExists(dir.path("out")));
    EXPECT_EQ(readFile(dir.path("out")), "");
}

// A host object that claims more items than it was asked for must not make copy write
// bytes from beyond its buffer.
class OverclaimingFile : public MemoryFile {
public:
    using MemoryFile::MemoryFile;
    // Adds 4096 to any count that is not zero; zero passes through unchanged, since it is what
    // ends copy's loop.
    size_t read(void* buffer, size_t itemSize, size_t itemCount) override
    {
        size_t n = MemoryFile::read(buffer, itemSize, itemCount);
        return n == 0 ? 0 : n + 4096;
    }
};

// The first read delivers 10 bytes but claims 4106, which copy must cut to its 1024-byte buffer;
// the next read gives 0 and ends the loop, so the target is exactly 1024 bytes.
TEST(Copy, NeverWritesMoreThanItsBuffer)
{
    TempDir dir;
    OverclaimingFile source(bytes(10));
    source.copy(dir.path("out").c_str());
    EXPECT_EQ(readFile(dir.path("out")).size(), 1024u);
}

// Goes through fileOf to reach the object behind the handle, and the handle then shows the
// position copy left: 70000, the end of the file.
TEST(Copy, OfADiskHandleCopiesTheFile)
{
    TempDir dir;
    std::string content = bytes(70000, 3);
    writeFile(dir.path("in"), content);
    FILE* in = kaopen(dir.path("in").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    fileOf(in)->copy(dir.path("out").c_str());
    EXPECT_EQ(katell(in), 70000);
    EXPECT_EQ(kaclose(in), 0);
    EXPECT_EQ(readFile(dir.path("out")), content);
}

TEST(LocalFile, MissingFileIsNotOpenedAndReportsENOENT)
{
    TempDir dir;
    // Cleared first, so that the ENOENT below can only come from this kaopen.
    errno = 0;
    EXPECT_EQ(kaopen(dir.path("absent").c_str(), "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST(LocalFile, HasAnEmptyNameAndReportsTheThreadsErrno)
{
    TempDir dir;
    writeFile(dir.path("f"), "abc");
    FILE* f = kaopen(dir.path("f").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(fileOf(f)->getName(), L"");

    // A disk file keeps no error of its own: it reports the thread's last runtime call,
    // whichever stream that concerned.
    EXPECT_EQ(std::fopen(dir.path("absent").c_str(), "r"), nullptr);
    EXPECT_EQ(fileOf(f)->getError(), ENOENT);
    EXPECT_EQ(kaferror(f), ENOENT);
    EXPECT_EQ(kaclose(f), 0);
}

TEST(LocalFile, EndOfFileIsTheRuntimesIndicator)
{
    TempDir dir;
    writeFile(dir.path("f"), "abc");
    FILE* f = kaopen(dir.path("f").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[8];
    EXPECT_EQ(karead(buffer, 1, 3, f), 3u);
    EXPECT_EQ(kaeof(f), 0) << "reading exactly to the end does not set the indicator";
    // The position is already at the end, so this read comes up short, and that is what sets the
    // indicator; the seek below clears it again.
    EXPECT_EQ(karead(buffer, 1, 8, f), 0u);
    EXPECT_EQ(kaeof(f), 1);
    EXPECT_EQ(kaseek(f, 0, SEEK_SET), 0);
    EXPECT_EQ(kaeof(f), 0);
    kaclose(f);
}

}  // namespace
