// A host built in Microsoft's ABI, as Visual Studio builds one (here with clang for
// i686-pc-windows-msvc, on the UCRT): it derives its own IFile and sends it through every
// stream function and the registry, calls the library's own objects through IFile slot by
// slot, passes its own stdout and errno, and catches std::bad_alloc thrown inside kaopen by
// value. Exit status 0 on success, otherwise the number of the first failed check.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "kavo/CFileCounter.h"
#include "kavo/IFile.h"
#include "kavo/kavo.h"
#include "memory_famine.h"
#include "msvc_host_no_rtti.h"

#define CHECK(n, condition) \
    do { \
        if (!(condition)) { \
            std::fprintf(stderr, "msvc_host: check %d failed: %s\n", n, #condition); \
            return n; \
        } \
    } while (0)

namespace {

// A host object that writes the letter of every slot the library calls into a log.
class LoggingFile : public IFile {
public:
    explicit LoggingFile(int* destroyed) : m_destroyed(destroyed) {}
    ~LoggingFile() override { ++*m_destroyed; }

    bool isOpen() override { return log('o'), true; }
    size_t read(void* buffer, size_t itemSize, size_t itemCount) override
    {
        log('r');
        m_error = 0;
        size_t items = itemSize == 0 ? 0 : (sizeof m_content - 1 - m_pos) / itemSize;
        if (items > itemCount)
            items = itemCount;
        std::memcpy(buffer, m_content + m_pos, items * itemSize);
        m_pos += items * itemSize;
        return items;
    }
    size_t write(const void*, size_t, size_t) override
    {
        log('w');
        m_error = EACCES;
        return 0;
    }
    int vprintf(const char* format, va_list args) override
    {
        log('p');
        m_error = 0;
        return std::vsnprintf(m_printed, sizeof m_printed, format, args);
    }
    int vwprintf(const wchar_t* format, va_list args) override
    {
        log('q');
        m_error = 0;
        wchar_t wide[64];
        return std::vswprintf(wide, 64, format, args);
    }
    int seek(long offset, int whence) override
    {
        log('s');
        m_error = 0;
        m_pos = whence == SEEK_SET ? static_cast<size_t>(offset) : m_pos;
        return 0;
    }
    long tell() override { return log('t'), m_error = 0, static_cast<long>(m_pos); }
    int getError() override { return log('e'), m_error; }
    const wchar_t* getName() override { return log('n'), L"host"; }
    bool eof() override { return log('f'), m_pos + 1 >= sizeof m_content; }

    char calls[64] = {};
    char m_printed[64] = {};

private:
    void log(char slot)
    {
        size_t n = std::strlen(calls);
        if (n + 1 < sizeof calls)
            calls[n] = slot;
    }
    int* m_destroyed;
    const char m_content[9] = "abcdefgh";
    size_t m_pos = 0;
    int m_error = 0;
};

int printedThrough(FILE* f, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = kavprintf(f, format, args);
    va_end(args);
    return n;
}

int printedWideThrough(FILE* f, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = kavwprintf(f, format, args);
    va_end(args);
    return n;
}

int libraryVprintf(IFile* file, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = file->vprintf(format, args);
    va_end(args);
    return n;
}

int libraryVwprintf(IFile* file, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = file->vwprintf(format, args);
    va_end(args);
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "msvc_host.tmp";
    char buffer[64] = {};

    // The host's errno is the library's: the UCRT's, of this thread.
    errno = ERANGE;
    CHECK(1, kaopen(nullptr, "r") == nullptr && errno == EINVAL);
    errno = ERANGE;
    CHECK(2, kaopen(path, "rq") == nullptr && errno == EINVAL);

    // The host's stdout is the library's standard stream.
    CHECK(3, kaprintf(stdout, "msvc_host: kaprintf on the host's stdout %d\n", 1) == 43);
    CHECK(4, kawprintf(stdout, L"msvc_host: kawprintf on the host's stdout %d\n", 2) == 44);
    std::fflush(stdout);

    // A host object through every stream function and the registry, slot by slot.
    int destroyed = 0;
    LoggingFile* mine = new LoggingFile(&destroyed);
    FILE* h = reinterpret_cast<FILE*>(static_cast<IFile*>(mine));
    CHECK(5, kavolibRegisterFile(mine) && !kavolibRegisterFile(mine) && CFileCounter::get().exists(h));
    CHECK(6, karead(buffer, 1, 3, h) == 3 && std::memcmp(buffer, "abc", 3) == 0 && errno == 0);
    CHECK(7, kawrite("x", 1, 1, h) == 0 && errno == EACCES);
    CHECK(8, kaprintf(h, "%d-%s", 12, "ab") == 5 && std::strcmp(mine->m_printed, "12-ab") == 0);
    CHECK(9, printedThrough(h, "%c", 'z') == 1);
    CHECK(10, kawprintf(h, L"%d", 345) == 3 && printedWideThrough(h, L"%ls", L"wide") == 4);
    CHECK(11, kaseek(h, 1, SEEK_SET) == 0 && katell(h) == 1);
    CHECK(12, kaeof(h) == 0 && kaferror(h) == 0);
    kavo_stat st;
    CHECK(39, kascanf(h, "%d", &destroyed) == 0 && kastat(path, &st) == 0 && st.st_mode == 0x41FF);
    mine->copy(path);  // the exported non-virtual member: seek, then reads
    CHECK(13, std::strcmp(mine->calls, "rewepepeqeqesetefesrr") == 0);
    CHECK(14, kavolibDeRegisterFile(mine) && !CFileCounter::get().exists(h));
    CHECK(15, kaclose(h) == 0 && errno == 0 && destroyed == 1);  // the scalar deleting destructor, once

    // The hook: the host sets the exported globals.
    LoggingFile hook(&destroyed);
    KavoFileNameUtf8 = const_cast<char*>("hooked");
    KavoFile = reinterpret_cast<FILE*>(static_cast<IFile*>(&hook));
    CHECK(16, kaopen("hooked", "r") == KavoFile && kaclose(KavoFile) == 0 && destroyed == 1);
    KavoFile = nullptr;
    KavoFileNameUtf8 = nullptr;

    // The library's own objects through IFile, every slot in order (slot 0, the destructor,
    // is kaclose's), then what the file holds against the host's own formatting.
    FILE* f = kaopen(path, "w+b");
    CHECK(17, f != nullptr && errno == 0);
    IFile* disk = reinterpret_cast<IFile*>(f);
    CHECK(18, disk->isOpen());
    CHECK(19, disk->read(buffer, 1, sizeof buffer) == 0);  // empty: at the end, so writing may follow
    CHECK(20, disk->write("12345", 1, 5) == 5);
    CHECK(21, libraryVprintf(disk, "%05.1f", 2.25) == 5);
    CHECK(22, libraryVwprintf(disk, L"%ls", L"w") == 1);
    CHECK(23, disk->seek(0, SEEK_SET) == 0);
    CHECK(24, disk->tell() == 0);
    CHECK(25, disk->getError() == 0);
    CHECK(26, disk->getName()[0] == L'\0');
    CHECK(27, !disk->eof());
    // The digits as the host's own snprintf gives them; the wide "w" as the runtime writes a
    // wide character to a binary stream, its two bytes.
    char expected[16];
    std::snprintf(expected, sizeof expected, "12345%05.1f", 2.25);
    std::memcpy(expected + 10, "w", 2);
    CHECK(28, disk->read(buffer, 1, sizeof buffer) == 12 && disk->eof());
    CHECK(29, std::memcmp(buffer, expected, 12) == 0 && std::memcmp(buffer + 5, "002.3", 5) == 0);
    CHECK(30, kaclose(f) == 0 && errno == 0);
    FILE* embedded = kaopen("fonts/n019003l.afm", "rb");
    CHECK(31, embedded != nullptr && std::wcscmp(reinterpret_cast<IFile*>(embedded)->getName(), L"fonts/n019003l.afm") == 0);
    CHECK(32, reinterpret_cast<IFile*>(embedded)->write("x", 1, 1) == 0 &&
                  reinterpret_cast<IFile*>(embedded)->getError() == EACCES);
    CHECK(33, kaclose(embedded) == 0);

    // A host object from code without type information is closed like any other.
    int plainDestroyed = 0;
    CHECK(34, kaclose(reinterpret_cast<FILE*>(makeObjectWithoutTypeInformation(&plainDestroyed))) == 0 &&
                  plainDestroyed == 1);

    // Out of memory inside kaopen: std::bad_alloc reaches the host, caught by value.
    MemoryFamine famine;
    int status = 35;
    try {
        kaopen("fonts/n021003l.pfb", "rb");
    } catch (std::bad_alloc caught) {
        status = std::strcmp(caught.what(), "bad allocation") == 0 ? 0 : 36;
    } catch (...) {
        status = 37;
    }
    famine.end();
    if (status != 0) {
        std::fprintf(stderr, "msvc_host: check %d failed: std::bad_alloc from kaopen, caught by value\n", status);
        return status;
    }
    FILE* again = kaopen("fonts/n021003l.pfb", "rb");
    CHECK(38, again != nullptr && kaclose(again) == 0);

    std::remove(path);
    std::printf("msvc_host: every check passed\n");
    return 0;
}
