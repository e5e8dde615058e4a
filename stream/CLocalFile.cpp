#include "stream/CLocalFile.h"

#include <cerrno>
#include <cwchar>

CLocalFile::CLocalFile(const char* path, const char* mode) : m_fp(std::fopen(path, mode)) {}

CLocalFile::~CLocalFile()
{
    if (m_fp != nullptr)
        std::fclose(m_fp);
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
    return std::fread(buffer, itemSize, itemCount, m_fp);
}

size_t CLocalFile::write(const void* buffer, size_t itemSize, size_t itemCount)
{
    if (!isOpen()) {
        errno = EINVAL;
        return 0;
    }
    return std::fwrite(buffer, itemSize, itemCount, m_fp);
}

int CLocalFile::vprintf(const char* format, va_list args)
{
    if (!isOpen()) {
        errno = EINVAL;
        return 0;
    }
    return std::vfprintf(m_fp, format, args);
}

int CLocalFile::vwprintf(const wchar_t* format, va_list args)
{
    if (!isOpen()) {
        errno = EINVAL;
        return 0;
    }
    return std::vfwprintf(m_fp, format, args);
}

int CLocalFile::seek(long offset, int whence)
{
    if (!isOpen()) {
        errno = EINVAL;
        return -1;
    }
    return std::fseek(m_fp, offset, whence);
}

long CLocalFile::tell()
{
    if (!isOpen()) {
        errno = EINVAL;
        return -1;
    }
    return std::ftell(m_fp);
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
    return m_fp == nullptr || std::feof(m_fp) != 0;
}

int CLocalFile::close()
{
    if (m_fp == nullptr)
        return 0;
    FILE* fp = m_fp;
    m_fp = nullptr;
    return std::fclose(fp);
}
