// Faults no real device gives on demand, injected by the runtime seam's double
// (runtime_double.cpp, linked in place of stream/runtime.cpp): a read that fails with EIO, a
// short write, a disk that fills up at the n-th write, a close that fails after writes that
// succeeded. Each reaches the caller as the runtime's result and errno, nothing is reported
// written that was not, and the handle is released all the same.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "kavo/CFileCounter.h"
#include "kavo/kavo.h"
#include "runtime_double.h"

using namespace kavotest;

namespace {

class RuntimeFaults : public ::testing::Test {
protected:
    void SetUp() override { runtimedouble::reset(); }
    void TearDown() override { runtimedouble::reset(); }

    runtimedouble::Plan& plan() { return runtimedouble::plan(); }

    TempDir dir;
};

TEST_F(RuntimeFaults, AReadThatFailsWithEIOGivesNothingAndTheNextReadWorks)
{
    std::string content = bytes(3000);
    writeFile(dir.path("in"), content);
    FILE* f = kaopen(dir.path("in").c_str(), "rb");
    ASSERT_NE(f, nullptr);

    plan().readError = EIO;
    char buffer[100] = {};
    EXPECT_EQ(karead(buffer, 1, sizeof buffer, f), 0u);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(kaferror(f), EIO) << "the disk object's error is the thread's errno";
    EXPECT_EQ(kaeof(f), 0) << "a failed read is not the end";

    // A copy out of a failing source ends at once: the target is created and left empty.
    fileOf(f)->copy(dir.path("copy").c_str());
    EXPECT_TRUE(fileExists(dir.path("copy")));
    EXPECT_EQ(readFile(dir.path("copy")), "");

    plan().readError = 0;
    EXPECT_EQ(kaseek(f, 0, SEEK_SET), 0);
    EXPECT_EQ(karead(buffer, 1, sizeof buffer, f), sizeof buffer);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(std::string(buffer, sizeof buffer), content.substr(0, sizeof buffer));
    EXPECT_EQ(kaclose(f), 0);
}

TEST_F(RuntimeFaults, AShortWriteReportsTheItemsWrittenAndTheFileHoldsExactlyThose)
{
    FILE* f = kaopen(dir.path("out").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string content = bytes(1000);
    plan().shortWriteItems = 4;
    EXPECT_EQ(kawrite(content.data(), 100, 10, f), 4u);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(katell(f), 400);
    EXPECT_EQ(kaclose(f), 0);
    EXPECT_EQ(readFile(dir.path("out")), content.substr(0, 400));
}

// Every way of writing, with the disk full from the third write on: the first two are
// reported written and reach the file, the third and fourth report failure with ENOSPC.
TEST_F(RuntimeFaults, ADiskThatFillsUpAtTheNthWriteFailsThatWriteAndEveryLaterOne)
{
    struct Writer {
        const char* what;
        std::function<bool(FILE*)> write;  // whether the call reported "12345" written
    };
    const std::vector<Writer> writers = {
        {"kawrite", [](FILE* f) { return kawrite("12345", 1, 5, f) == 5; }},
        {"kawrite of one item", [](FILE* f) { return kawrite("12345", 5, 1, f) == 1; }},
        {"kaprintf", [](FILE* f) { return kaprintf(f, "%d", 12345) == 5; }},
        {"kavprintf", [](FILE* f) { return vprintfOf(f, "%s", "12345") == 5; }},
        {"kawprintf", [](FILE* f) { return kawprintf(f, L"%ls", L"12345") == 5; }},
        {"kavwprintf", [](FILE* f) { return vwprintfOf(f, L"%d", 12345) == 5; }},
    };
    for (const Writer& w : writers) {
        std::string path = dir.path("full");
        FILE* f = kaopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr) << w.what;
        runtimedouble::reset();
        plan().failingWrite = 3;
        for (int n = 1; n <= 4; ++n) {
            bool written = w.write(f);
            int error = errno;
            EXPECT_EQ(written, n < 3) << w.what << ", write " << n;
            EXPECT_EQ(error, n < 3 ? 0 : ENOSPC) << w.what << ", write " << n;
        }
        EXPECT_EQ(kaclose(f), 0) << w.what;
        runtimedouble::reset();
        EXPECT_EQ(readFile(path), "1234512345") << w.what;
    }
}

TEST_F(RuntimeFaults, ACopyOntoAFullDiskReadsTheWholeSourceAndStopsNowhere)
{
    MemoryFile source(bytes(5000));
    plan().failingWrite = 2;
    source.copy(dir.path("copy").c_str());
    EXPECT_EQ(source.tell(), 5000) << "write errors do not stop the copy";
    EXPECT_EQ(runtimedouble::counts().writes, 5) << "four chunks of 1024 bytes and one of 904";
    EXPECT_EQ(runtimedouble::counts().closes, 1);
    EXPECT_EQ(readFile(dir.path("copy")), bytes(5000).substr(0, 1024));
}

// The last buffered bytes do not reach the disk: kaclose says so, with the runtime's errno,
// and the handle is gone all the same. Later closes are not blamed for it.
TEST_F(RuntimeFaults, ACloseThatFailsAfterGoodWritesIsReportedOnceAndReleasesTheHandle)
{
    for (int error : {ENOSPC, EIO}) {
        runtimedouble::reset();
        FILE* f = kaopen(dir.path("out").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(kawrite("buffered", 1, 8, f), 8u);
        EXPECT_EQ(kaprintf(f, "%d", 42), 2);
        EXPECT_EQ(errno, 0);
        plan().closeError = error;
        EXPECT_EQ(kaclose(f), -1) << error;
        EXPECT_EQ(errno, error);
        EXPECT_FALSE(CFileCounter::get().exists(f));
        EXPECT_EQ(runtimedouble::counts().closes, 1) << "closed once, by the object's destructor";
        runtimedouble::reset();

        int destroyed = 0;
        EXPECT_EQ(kaclose(handleOf(new MemoryFile("x", &destroyed))), 0) << "a later close is clean";
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(destroyed, 1);
        FILE* g = kaopen(dir.path("out").c_str(), "rb");
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(kaclose(g), 0);
        EXPECT_EQ(errno, 0);
    }
}

// A copy's failed close has nowhere to be reported; it does not reach the next kaclose.
TEST_F(RuntimeFaults, ACopysFailedCloseIsNotBlamedOnTheNextKaclose)
{
    FILE* f = kaopen(dir.path("out").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    MemoryFile source("content");
    plan().closeError = EIO;
    source.copy(dir.path("copy").c_str());
    plan().closeError = 0;
    EXPECT_EQ(kaclose(f), 0);
    EXPECT_EQ(errno, 0);
}

TEST_F(RuntimeFaults, ARefusedModeNeverReachesTheRuntime)
{
    writeFile(dir.path("file"), "content");
    for (const char* mode : {"rq", "rbt", "w,ccs=UTF-8", "wxx"}) {
        EXPECT_EQ(kaopen(dir.path("file").c_str(), mode), nullptr) << mode;
        EXPECT_EQ(errno, EINVAL) << mode;
    }
    EXPECT_EQ(runtimedouble::counts().opens, 0);
    FILE* f = kaopen(dir.path("file").c_str(), "rb");
    EXPECT_EQ(runtimedouble::counts().opens, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kaclose(f), 0);
}

}  // namespace
