// The exported stream functions.
//
// Each request on a file object follows one pattern: errno is cleared, the arguments are
// tested (EINVAL for a bad one, and the object is not called), the registry is built if it
// is not yet, the object serves the request, and errno receives the object's getError().
// The runtime's standard streams are recognised by address and go to the runtime directly.
#include "kavo/kavo.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <cwchar>

#include "kavo/CFileCounter.h"
#include "kavo/IFile.h"
#include "resources/OpenResource.h"
#include "stream/CLocalFile.h"
#include "stream/runtime.h"

char* KavoFileNameUtf8 = nullptr;
FILE* KavoFile = nullptr;

namespace {

// Every request on a file object builds the registry first if it is not built yet. Once built
// it stays for as long as the library is loaded, so after the first time this is one load of
// a flag rather than a call.
std::atomic<bool> s_registryBuilt{false};

inline void buildRegistry()
{
    if (!s_registryBuilt.load(std::memory_order_relaxed)) {
        CFileCounter::get();
        s_registryBuilt.store(true, std::memory_order_relaxed);
    }
}

IFile* fileOf(FILE* stream)
{
    return reinterpret_cast<IFile*>(stream);
}

bool isStandardStream(FILE* stream)
{
    return stream == stdin || stream == stdout || stream == stderr;
}

bool isWhence(int whence)
{
    return whence == SEEK_SET || whence == SEEK_CUR || whence == SEEK_END;
}

// The object's report on the call just made becomes the caller's errno.
template <typename Result>
Result reported(IFile* file, Result result)
{
    errno = file->getError();
    return result;
}

int formatted(FILE* stream, const char* format, va_list args)
{
    errno = 0;
    if (stream == nullptr || format == nullptr) {
        errno = EINVAL;
        return 0;
    }
    if (isStandardStream(stream))
        return runtime::printShared(stream, format, args);
    buildRegistry();
    IFile* file = fileOf(stream);
    return reported(file, file->vprintf(format, args));
}

int formatted(FILE* stream, const wchar_t* format, va_list args)
{
    errno = 0;
    if (stream == nullptr || format == nullptr) {
        errno = EINVAL;
        return 0;
    }
    if (isStandardStream(stream))
        return runtime::printWideShared(stream, format, args);
    buildRegistry();
    IFile* file = fileOf(stream);
    return reported(file, file->vwprintf(format, args));
}

}  // namespace

FILE* kaopen(const char* name, const char* mode)
{
    errno = 0;
    if (name == nullptr || *name == '\0' || mode == nullptr || *mode == '\0') {
        errno = EINVAL;
        return nullptr;
    }
    // The hook name is matched exactly, case and separators included, and wins over all.
    if (KavoFileNameUtf8 != nullptr && std::strcmp(name, KavoFileNameUtf8) == 0)
        return KavoFile;

    // An embedded file wins over a disk file of the same name, whatever the mode; one that
    // cannot be expanded falls through to the disk.
    IFile* file = openResource(name);
    if (file == nullptr)
        file = new CLocalFile(name, mode);
    if (!file->isOpen()) {
        int reason = file->getError();
        delete file;
        errno = reason;
        return nullptr;
    }
    try {
        CFileCounter::get().push(reinterpret_cast<FILE*>(file));
    } catch (...) {
        // Out of memory while entering it: the caller gets the exception and no handle.
        delete file;
        throw;
    }
    errno = file->getError();
    return reinterpret_cast<FILE*>(file);
}

size_t karead(void* buffer, size_t itemSize, size_t itemCount, FILE* stream)
{
    errno = 0;
    if (buffer == nullptr || stream == nullptr) {
        errno = EINVAL;
        return 0;
    }
    if (isStandardStream(stream))
        return std::fread(buffer, itemSize, itemCount, stream);
    buildRegistry();
    IFile* file = fileOf(stream);
    return reported(file, file->read(buffer, itemSize, itemCount));
}

size_t kawrite(const void* buffer, size_t itemSize, size_t itemCount, FILE* stream)
{
    errno = 0;
    if (buffer == nullptr || stream == nullptr) {
        errno = EINVAL;
        return 0;
    }
    if (isStandardStream(stream))
        return std::fwrite(buffer, itemSize, itemCount, stream);
    buildRegistry();
    IFile* file = fileOf(stream);
    return reported(file, file->write(buffer, itemSize, itemCount));
}

int kaprintf(FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = formatted(stream, format, args);
    va_end(args);
    return result;
}

int kavprintf(FILE* stream, const char* format, va_list args)
{
    return formatted(stream, format, args);
}

int kawprintf(FILE* stream, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = formatted(stream, format, args);
    va_end(args);
    return result;
}

int kavwprintf(FILE* stream, const wchar_t* format, va_list args)
{
    return formatted(stream, format, args);
}

int kaseek(FILE* stream, long offset, int whence)
{
    errno = 0;
    if (stream == nullptr || !isWhence(whence)) {
        errno = EINVAL;
        return -1;
    }
    if (isStandardStream(stream))
        return std::fseek(stream, offset, whence);
    buildRegistry();
    IFile* file = fileOf(stream);
    return reported(file, file->seek(offset, whence));
}

long katell(FILE* stream)
{
    errno = 0;
    if (stream == nullptr) {
        errno = EINVAL;
        return -1;
    }
    if (isStandardStream(stream))
        return std::ftell(stream);
    buildRegistry();
    IFile* file = fileOf(stream);
    return reported(file, file->tell());
}

int kaclose(FILE* stream)
{
    errno = 0;
    if (stream == nullptr) {
        errno = EINVAL;
        return -1;
    }
    if (stream == KavoFile || isStandardStream(stream))
        return 0;

    CFileCounter::get().remove(stream);
    // A disk file's destructor closes its stream and reports a close that failed (the last
    // buffered bytes did not reach the disk), so that it is not lost. Any other object is
    // destroyed the same way and reports nothing.
    int reason = 0;
    CLocalFile::takeCloseFailure(reason);
    delete fileOf(stream);
    bool failed = CLocalFile::takeCloseFailure(reason);
    errno = reason;
    return failed ? -1 : 0;
}

int kaeof(FILE* stream)
{
    if (stream == nullptr)
        return 1;  // so that a while (!kaeof(f)) loop ends
    if (isStandardStream(stream))
        return std::feof(stream) != 0 ? 1 : 0;
    return fileOf(stream)->eof() ? 1 : 0;
}

int kaferror(FILE* stream)
{
    if (stream == nullptr)
        return EINVAL;
    if (isStandardStream(stream))
        return std::ferror(stream);
    return fileOf(stream)->getError();
}

int kascanf(FILE*, const char*, ...)
{
    return 0;
}

#if defined(_WIN32)
// The Windows build is the 32-bit DLL that hosts load: its handles, counts and positions,
// its wide names and kastat's structure must have exactly these shapes.
static_assert(sizeof(void*) == 4 && sizeof(size_t) == 4 && sizeof(long) == 4, "a 32-bit build");
static_assert(sizeof(wchar_t) == 2, "wide names are 16-bit units");
static_assert(sizeof(kavo_stat) == 48, "struct _stat64i32");
#define KAVO_STAT_FIELD(field, offset, width) \
    static_assert(offsetof(kavo_stat, field) == (offset) && sizeof(kavo_stat::field) == (width), #field)
KAVO_STAT_FIELD(st_dev, 0, 4);
KAVO_STAT_FIELD(st_ino, 4, 2);
KAVO_STAT_FIELD(st_mode, 6, 2);
KAVO_STAT_FIELD(st_nlink, 8, 2);
KAVO_STAT_FIELD(st_uid, 10, 2);
KAVO_STAT_FIELD(st_gid, 12, 2);
KAVO_STAT_FIELD(st_rdev, 16, 4);
KAVO_STAT_FIELD(st_size, 20, 4);
KAVO_STAT_FIELD(st_atime, 24, 8);
KAVO_STAT_FIELD(st_mtime, 32, 8);
KAVO_STAT_FIELD(st_ctime, 40, 8);
#undef KAVO_STAT_FIELD
static_assert(static_cast<decltype(kavo_stat::st_size)>(-1) < 0 && static_cast<decltype(kavo_stat::st_nlink)>(-1) < 0 &&
                  static_cast<decltype(kavo_stat::st_mode)>(-1) > 0 && static_cast<decltype(kavo_stat::st_atime)>(-1) < 0,
              "signedness of struct _stat64i32's fields");
#endif

int kastat(const char*, kavo_stat* buf)
{
    if (buf == nullptr)
        return 0;
    std::memset(buf, 0, sizeof *buf);
    buf->st_mode = 0x41FF;  // a directory, read, write and execute for everyone
    buf->st_nlink = 1;
    buf->st_atime = 1350500203;  // 2012-10-17 18:56:43 UTC
    buf->st_mtime = 1350500203;
    buf->st_ctime = 1350500201;
    return 0;
}
