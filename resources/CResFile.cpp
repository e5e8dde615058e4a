/*
 * Serves an embedded file as a read-only stream. openResource filters and widens a name, resolves
 * it to an id and hands out a CResFile only if its content expanded. The constructor loads
 * everything into m_data, so later reads are plain memory copies at m_pos, which read and seek
 * share. Read, seek and tell pass through guard, and the output calls through refuse; both reset
 * m_error, so getError describes the latest of these calls.
 */
#include "resources/CResFile.h"

#include "resources/CResCatalog.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

CResFile::CResFile(ResourceId id) : m_pos(0), m_loaded(false), m_error(0)
{
    m_loaded = loadResource(id, m_data, m_name);
    if (!m_loaded)
        m_error = ENOENT;
}

CResFile::~CResFile() = default;

bool CResFile::isOpen()
{
    return m_loaded;
}

size_t CResFile::read(void* buffer, size_t itemSize, size_t itemCount)
{
    if (!guard())
        return 0;
    size_t size = m_data.size();
    // A seek may leave m_pos beyond the end; testing first keeps the unsigned subtraction from
    // wrapping to a huge count.
    size_t remaining = static_cast<size_t>(m_pos) < size ? size - static_cast<size_t>(m_pos) : 0;
    if (itemSize == 0 || remaining == 0)
        return 0;
    // The request's byte total, saturated: never more than the caller's buffer holds.
    size_t wanted = itemCount > SIZE_MAX / itemSize ? SIZE_MAX : itemSize * itemCount;
    size_t n = remaining < wanted ? remaining : wanted;
    if (n == 0)
        return 0;
    // A trailing partial item is copied and consumed too, though not counted: with 10 bytes left,
    // 3 items of 4 bytes copy 10 bytes, advance m_pos by 10 and return 2.
    std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += static_cast<long>(n);
    return n / itemSize;
}

size_t CResFile::write(const void*, size_t, size_t)
{
    return static_cast<size_t>(refuse());
}

int CResFile::vprintf(const char*, va_list)
{
    return refuse();
}

int CResFile::vwprintf(const wchar_t*, va_list)
{
    return refuse();
}

int CResFile::seek(long offset, int whence)
{
    if (!guard())
        return 0;
    long base;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = m_pos; break;
    case SEEK_END: base = static_cast<long>(m_data.size()); break;
    default:
        m_error = EINVAL;
        return -1;
    }
    long target;
    if (__builtin_add_overflow(base, offset, &target))
        target = offset > 0 ? LONG_MAX : 0;  // past any content, or before the start
    // A target before the start is clamped to 0 and still succeeds: SEEK_CUR with -8 from position
    // 5 gives 0.
    m_pos = target < 0 ? 0 : target;
    return 0;
}

long CResFile::tell()
{
    if (!guard())
        return 0;
    return m_pos;
}

int CResFile::getError()
{
    return m_error;
}

const wchar_t* CResFile::getName()
{
    return m_name.c_str();
}

bool CResFile::eof()
{
    // True as soon as the position reaches the end, without a short read first; an empty file is
    // at its end from the start.
    return static_cast<unsigned long>(m_pos) >= m_data.size();
}

bool CResFile::guard()
{
    m_error = EINVAL;
    if (!isOpen())
        return false;
    m_error = 0;
    return true;
}

int CResFile::refuse()
{
    m_error = EINVAL;
    if (isOpen())
        m_error = EACCES;
    return 0;
}

IFile* openResource(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // A result of 1024 means no terminator was found in that range; the longest accepted name,
    // 1023 bytes, leaves room for the terminator in wide.
    size_t n = strnlen(name, 1024);
    if (n == 0 || n == 1024)
        return nullptr;

    // Most names are disk files: turned away before they are widened.
    if (!CResCatalog::get().mayMatch(name, n))
        return nullptr;
    wchar_t wide[1024];  // on the stack
    for (size_t i = 0; i < n; ++i) {
        // Sign-extended to a 16-bit unit: bytes of 0x80 and above become 0xFF80 to 0xFFFF,
        // which no key holds.
        auto unit = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(name[i])));
        wide[i] = static_cast<wchar_t>(unit);
    }
    wide[n] = L'\0';
    // mayMatch compares only lengths and first characters, so the full lookup can still find
    // nothing.
    ResourceId id = findResourceId(wide, true);
    if (id == -1)
        return nullptr;

    std::unique_ptr<CResFile> file(new CResFile(id));
    if (!file->isOpen())
        return nullptr;
    return file.release();
}
