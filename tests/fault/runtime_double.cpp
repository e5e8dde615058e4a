// The runtime seam's double: see runtime_double.h.
#include "runtime_double.h"

#include <cerrno>
#include <cstdio>
#include <cwchar>

#include "stream/runtime.h"

namespace runtimedouble {
namespace {
// Stands between the library and the C library's streams: the functions in namespace runtime
// consult one shared plan and either fail with an errno or hand the call to the std function.
// Opens, reads, writes and closes are counted even when they fail; the other calls are neither
// counted nor failed. A test calls reset(), then sets faults through plan(), and they last until
// changed or reset.
Plan s_plan;
Counts s_counts;
int s_writesSinceReset = 0;

// Whether the write now being made is one the plan fails with ENOSPC.
bool diskFull()
{
    ++s_counts.writes;
    ++s_writesSinceReset;
    // Counted from the last reset(), not from when the plan was set: with failingWrite 3, writes 1
    // and 2 pass and the third and later ones fail.
    if (s_plan.failingWrite > 0 && s_writesSinceReset >= s_plan.failingWrite) {
        errno = ENOSPC;
        return true;
    }
    return false;
}
}  // namespace

Plan& plan()
{
    return s_plan;
}

void reset()
{
    s_plan = Plan();
    s_counts = Counts();
    s_writesSinceReset = 0;
}

const Counts& counts()
{
    return s_counts;
}

}  // namespace runtimedouble

using runtimedouble::s_counts;
using runtimedouble::s_plan;

namespace runtime {

FILE* open(const char* path, const char* mode)
{
    ++s_counts.opens;
    return std::fopen(path, mode);
}

size_t read(void* buffer, size_t itemSize, size_t itemCount, FILE* fp)
{
    ++s_counts.reads;
    if (s_plan.readError != 0) {
        errno = s_plan.readError;
        return 0;
    }
    return std::fread(buffer, itemSize, itemCount, fp);
}

size_t write(const void* buffer, size_t itemSize, size_t itemCount, FILE* fp)
{
    if (runtimedouble::diskFull())
        return 0;
    if (itemCount > s_plan.shortWriteItems) {
        size_t written = std::fwrite(buffer, itemSize, s_plan.shortWriteItems, fp);
        // Set after fwrite, which could change errno. With 10 items of 100 bytes and a limit of 4,
        // 400 bytes are written and 4 is returned.
        errno = ENOSPC;
        return written;
    }
    return std::fwrite(buffer, itemSize, itemCount, fp);
}

int print(FILE* fp, const char* format, va_list args)
{
    if (runtimedouble::diskFull())
        return -1;
    return std::vfprintf(fp, format, args);
}

int printWide(FILE* fp, const wchar_t* format, va_list args)
{
    if (runtimedouble::diskFull())
        return -1;
    return std::vfwprintf(fp, format, args);
}

int seek(FILE* fp, long offset, int whence)
{
    return std::fseek(fp, offset, whence);
}

long tell(FILE* fp)
{
    return std::ftell(fp);
}

bool atEnd(FILE* fp)
{
    return std::feof(fp) != 0;
}

int close(FILE* fp)
{
    ++s_counts.closes;
    // The stream is really closed first, so fp is released even when a failure is then reported.
    int result = std::fclose(fp);
    if (s_plan.closeError != 0) {
        errno = s_plan.closeError;
        return EOF;
    }
    return result;
}

int printShared(FILE* fp, const char* format, va_list args)
{
    return std::vfprintf(fp, format, args);
}

int printWideShared(FILE* fp, const wchar_t* format, va_list args)
{
    return std::vfwprintf(fp, format, args);
}

}  // namespace runtime
