// A disk file object that did not open, met directly: kaopen destroys such objects before a
// caller sees them, so only a program with the library's code compiled in reaches these
// answers. Every request is refused with EINVAL, and nothing reaches the runtime.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <string>
#include <tuple>

#include "TestFiles.h"
#include "stream/CLocalFile.h"

namespace {

using namespace kavotest;

int printed(IFile& f, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = f.vprintf(format, args);
    va_end(args);
    return result;
}

int printedWide(IFile& f, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = f.vwprintf(format, args);
    va_end(args);
    return result;
}

TEST(ClosedLocalFile, RefusesEveryRequestWithEINVAL)
{
    TempDir dir;
    CLocalFile file(dir.path("absent").c_str(), "r");
    ASSERT_FALSE(file.isOpen());
    EXPECT_EQ(file.getError(), ENOENT) << "the runtime's reason, read at once";

    char buffer[4] = {};
    errno = 0;
    long read = static_cast<long>(file.read(buffer, 1, 4));
    int readError = errno;
    long written = static_cast<long>(file.write(buffer, 1, 4));
    int writeError = errno;
    long narrow = printed(file, "%d", 1);
    int narrowError = errno;
    long wide = printedWide(file, L"%d", 1);
    int wideError = errno;
    long seek = file.seek(0, SEEK_SET);
    int seekError = errno;
    long tell = file.tell();
    int tellError = errno;
    for (auto [what, result, expected, error] : {std::tuple{"read", read, 0L, readError},
                                                 std::tuple{"write", written, 0L, writeError},
                                                 std::tuple{"vprintf", narrow, 0L, narrowError},
                                                 std::tuple{"vwprintf", wide, 0L, wideError},
                                                 std::tuple{"seek", seek, -1L, seekError},
                                                 std::tuple{"tell", tell, -1L, tellError}}) {
        EXPECT_EQ(result, expected) << what;
        EXPECT_EQ(error, EINVAL) << what;
    }
    EXPECT_TRUE(file.eof()) << "a stream that is not open is at its end";
}

// IFile's copy members are exported for derived classes; they copy nothing of their own.
TEST(IFileCopyMembers, AreUsableByDerivedClasses)
{
    MemoryFile a("abc");
    MemoryFile b(a);
    MemoryFile c("other");
    c = b;
    char buffer[3];
    EXPECT_EQ(c.read(buffer, 1, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

}  // namespace
