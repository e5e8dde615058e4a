#include "stream/CLocalFile.h"

#include <cerrno>
#include <cwchar>

#include "stream/runtime.h"

namespace {
// kaclose asks twice for every handle: on ELF platforms the slot sits in the static TLS block,
// reached without a call (a few bytes of the space glibc keeps for libraries loaded later).
#if defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#  define KAVO_FAST_TLS __attribute__((tls_model("initial-exec")))
#else
#  define KAVO_FAST_TLS
#endif

// The last failed close on this thread: whether there was one, and the errno it left (which
// may be 0: msvcrt.dll's fclose of a stream whose write failed gives EOF and leaves errno).
KAVO_FAST_TLS thread_local struct {
    bool failed;
    int reason;
} t_closeFailure = {false, 0};
}  // namespace

CLocalFile::CLocalFile(const char* path, const char* mode) : m_fp(nullptr)
{
    if (!isMode(mode)) {
        errno = EINVAL;
        return;
    }
    m_fp = runtime::open(path, mode);
}

CLocalFile::~CLocalFile()
{
    if (m_fp != nullptr && runtime::close(m_fp) != 0)
        t_closeFailure = {true, errno};
}

bool CLocalFile::takeCloseFailure(int& reason)
{
    bool failed = t_closeFailure.failed;
    reason = t_closeFailure.reason;
    t_closeFailure = {false, 0};
    return failed;
}

bool CLocalFile::isMode(const char* mode)
{
    if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a'))
        return false;
    unsigned seen = 0;
    for (const char* p = mode + 1; *p != '\0'; ++p) {
        unsigned group = 0;
        switch (*p) {
        case '+': group = 1u << 0; break;
        case 'b': case 't': group = 1u << 1; break;  // binary or text, not both
#if defined(_WIN32)
        case 'c': case 'n': group = 1u << 2; break;  // commit to disk on fflush, or not
        case 'S': case 'R': group = 1u << 3; break;  // sequential or random access caching
        case 'T': group = 1u << 4; break;            // short-lived
        case 'D': group = 1u << 5; break;            // deleted when closed
        case 'N': group = 1u << 6; break;            // not inherited by child processes
#  if defined(_MSC_VER) || defined(_UCRT)
        case 'x': group = mode[0] == 'w' ? 1u << 7 : 0; break;  // exclusive creation: w modes only
#  endif
#else
        case 'x': group = mode[0] == 'w' ? 1u << 7 : 0; break;  // exclusive creation: w modes only
        case 'e': group = 1u << 8; break;                       // close on exec
        case 'm': group = 1u << 9; break;                       // read through a memory map
        case 'c': group = 1u << 10; break;                      // no cancellation points
#endif
        default: break;
        }
        // An unknown letter, a second one of a group, a character set (",ccs="): refused.
        if (group == 0 || (seen & group) != 0)
            return false;
        seen |= group;
    }
    return true;
}

bool CLocalFile::isOpen()
{
    return m_fp != nullptr;
}

size_t CLocalFile::read(void* buffer, size_t itemSize, size_t itemCount)
{
    if (!isOpen()) {
        errno = EINVAL;
        return 0;
    }
    return runtime::read(buffer, itemSize, itemCount, m_fp);
}

size_t CLocalFile::write(const void* buffer, size_t itemSize, size_t itemCount)
{
    if (!isOpen()) {
        errno = EINVAL;
        return 0;
    }
    return runtime::write(buffer, itemSize, itemCount, m_fp);
}

int CLocalFile::vprintf(const char* format, va_list args)
{
    if (!isOpen()) {
        errno = EINVAL;
        return 0;
    }
    return runtime::print(m_fp, format, args);
}

int CLocalFile::vwprintf(const wchar_t* format, va_list args)
{
    if (!isOpen()) {
        errno = EINVAL;
        return 0;
    }
    return runtime::printWide(m_fp, format, args);
}

int CLocalFile::seek(long offset, int whence)
{
    if (!isOpen()) {
        errno = EINVAL;
        return -1;
    }
    return runtime::seek(m_fp, offset, whence);
}

long CLocalFile::tell()
{
    if (!isOpen()) {
        errno = EINVAL;
        return -1;
    }
    return runtime::tell(m_fp);
}

int CLocalFile::getError()
{
    return errno;
}

const wchar_t* CLocalFile::getName()
{
    return L"";
}

bool CLocalFile::eof()
{
    // Never asked of an object that is not open through the library; answer "at the end"
    // rather than hand a null stream to feof.
    return m_fp == nullptr || runtime::atEnd(m_fp);
}
