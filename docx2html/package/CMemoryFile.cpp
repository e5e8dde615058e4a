/*
 * Serves bytes held in memory through the library's file interface, so they can be read like an
 * opened stream. Reads and seeks share one position; a read that comes up short raises the end
 * flag, and a successful seek lowers it. The writing calls change nothing but the error that
 * getError reports, which the next read, successful seek or tell resets.
 */
#include "docx2html/package/CMemoryFile.h"

#include <climits>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace docx2html {

CMemoryFile::CMemoryFile(const std::string& name, const char* data, size_t size)
    : m_data(data), m_size(size), m_name(name.begin(), name.end())
{
}

bool CMemoryFile::isOpen()
{
    return true;
}

size_t CMemoryFile::read(void* buffer, size_t itemSize, size_t itemCount)
{
    m_error = 0;
    if (itemSize == 0 || itemCount == 0)
        return 0;
    size_t left = m_pos < m_size ? m_size - m_pos : 0;
    // Whole items only: with 10 bytes left, 3 items of 4 give 2, move the position by 8 and raise
    // the end flag.
    size_t items = left / itemSize < itemCount ? left / itemSize : itemCount;
    std::memcpy(buffer, m_data + m_pos, items * itemSize);
    m_pos += items * itemSize;
    m_eof = items < itemCount;
    return items;
}

// A package part is never changed: writes refuse, as writes to an embedded file do.
size_t CMemoryFile::write(const void*, size_t, size_t)
{
    m_error = EACCES;
    return 0;
}

int CMemoryFile::vprintf(const char*, va_list)
{
    m_error = EACCES;
    return 0;
}

int CMemoryFile::vwprintf(const wchar_t*, va_list)
{
    m_error = EACCES;
    return 0;
}

int CMemoryFile::seek(long offset, int whence)
{
    long base = whence == SEEK_CUR ? static_cast<long>(m_pos) : whence == SEEK_END ? static_cast<long>(m_size) : 0;
    // Compared without negating or adding: -LONG_MIN and base + LONG_MAX do not fit a long.
    if ((offset < 0 && offset < -base) || (offset > 0 && offset > LONG_MAX - base)) {
        m_error = EINVAL;
        return -1;
    }
    m_pos = static_cast<size_t>(base + offset);
    m_eof = false;
    m_error = 0;
    return 0;
}

long CMemoryFile::tell()
{
    m_error = 0;
    return static_cast<long>(m_pos);
}

int CMemoryFile::getError()
{
    return m_error;
}

const wchar_t* CMemoryFile::getName()
{
    return m_name.c_str();
}

bool CMemoryFile::eof()
{
    return m_eof;
}

}  // namespace docx2html
