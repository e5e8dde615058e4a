// The C runtime's stream calls for disk files (see runtime.h): the one place that knows which
// calls each platform has.
//
// Formatted output is the runtime's own. mingw-w64 turns its own printf on for C++ (its C++
// standard library headers switch it on), which rounds and formats differently from the
// msvcrt.dll or ucrtbase.dll that a host's fprintf uses: kaprintf(f, "%05.1f", 2.25) would
// write "002.2" where the host's fprintf writes "002.3". So this file includes no C++ header
// and asks for the runtime's functions before the first include.
#define __USE_MINGW_ANSI_STDIO 0

#include "stream/runtime.h"

#include <string.h>
#include <wchar.h>

#if defined(__MINGW32__) && __USE_MINGW_ANSI_STDIO
#error "the runtime's own vfprintf is needed here, not mingw-w64's"
#endif

// glibc's *_unlocked calls and the UCRT's _nolock calls skip the stream's lock. msvcrt.dll,
// which the mingw-w64 build uses, has none of them.
#if defined(__GLIBC__)
#  define KAVO_FREAD fread_unlocked
#  define KAVO_FWRITE fwrite_unlocked
#  define KAVO_FSEEK fseek
#  define KAVO_FTELL ftell
#  define KAVO_FEOF feof_unlocked
#elif defined(_MSC_VER) || defined(_UCRT)
#  define KAVO_FREAD _fread_nolock
#  define KAVO_FWRITE _fwrite_nolock
#  define KAVO_FSEEK _fseek_nolock
#  define KAVO_FTELL _ftell_nolock
#  define KAVO_FEOF feof
#else
#  define KAVO_FREAD fread
#  define KAVO_FWRITE fwrite
#  define KAVO_FSEEK fseek
#  define KAVO_FTELL ftell
#  define KAVO_FEOF feof
#endif

namespace runtime {

#if defined(__GLIBC__)
namespace {
// A small request that the stream's buffer can serve whole is copied straight out of or into
// it, as glibc's getc_unlocked and putc_unlocked do for one byte from the same public fields
// of the stream: fread's general path costs more than the copy. Only a byte-oriented stream
// (one that a read or write has already oriented) is served so; everything else, and every
// request that would refill or flush the buffer, goes to fread or fwrite.
constexpr size_t smallRequest = 256;

size_t requestBytes(size_t itemSize, size_t itemCount)
{
    // Both at most smallRequest, so the product cannot overflow (and no division is needed).
    if (itemSize > smallRequest || itemCount > smallRequest)
        return 0;
    size_t bytes = itemSize * itemCount;
    return bytes <= smallRequest ? bytes : 0;
}

// A few bytes are copied in place; a call to memcpy costs more than they do.
inline void copyBytes(void* to, const void* from, size_t bytes)
{
    if (bytes <= 8) {
        for (size_t i = 0; i < bytes; ++i)
            static_cast<unsigned char*>(to)[i] = static_cast<const unsigned char*>(from)[i];
    } else {
        memcpy(to, from, bytes);
    }
}
}  // namespace
#endif

FILE* open(const char* path, const char* mode)
{
    return fopen(path, mode);
}

size_t read(void* buffer, size_t itemSize, size_t itemCount, FILE* fp)
{
#if defined(__GLIBC__)
    size_t bytes = requestBytes(itemSize, itemCount);
    if (bytes != 0 && fp->_mode < 0 && static_cast<size_t>(fp->_IO_read_end - fp->_IO_read_ptr) >= bytes) {
        copyBytes(buffer, fp->_IO_read_ptr, bytes);
        fp->_IO_read_ptr += bytes;
        return itemCount;
    }
#endif
    return KAVO_FREAD(buffer, itemSize, itemCount, fp);
}

size_t write(const void* buffer, size_t itemSize, size_t itemCount, FILE* fp)
{
#if defined(__GLIBC__)
    size_t bytes = requestBytes(itemSize, itemCount);
    if (bytes != 0 && fp->_mode < 0 && static_cast<size_t>(fp->_IO_write_end - fp->_IO_write_ptr) >= bytes) {
        copyBytes(fp->_IO_write_ptr, buffer, bytes);
        fp->_IO_write_ptr += bytes;
        return itemCount;
    }
#endif
    return KAVO_FWRITE(buffer, itemSize, itemCount, fp);
}

int print(FILE* fp, const char* format, va_list args)
{
    return vfprintf(fp, format, args);
}

int printWide(FILE* fp, const wchar_t* format, va_list args)
{
    return vfwprintf(fp, format, args);
}

int seek(FILE* fp, long offset, int whence)
{
    return KAVO_FSEEK(fp, offset, whence);
}

long tell(FILE* fp)
{
    return KAVO_FTELL(fp);
}

bool atEnd(FILE* fp)
{
    return KAVO_FEOF(fp) != 0;
}

int close(FILE* fp)
{
    return fclose(fp);
}

int printShared(FILE* fp, const char* format, va_list args)
{
    return vfprintf(fp, format, args);
}

int printWideShared(FILE* fp, const wchar_t* format, va_list args)
{
    return vfwprintf(fp, format, args);
}

}  // namespace runtime
