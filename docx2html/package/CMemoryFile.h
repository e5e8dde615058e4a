// CMemoryFile: a read-only file object over bytes that someone else owns, such as a part of
// an unpacked DOCX package. The host hands these to libxml2 through the library's handle
// registry or as the hook handle, so the XML toolkit reads package parts with karead as it
// reads any other file.
#ifndef KAVO_DOCX2HTML_CMEMORYFILE_H
#define KAVO_DOCX2HTML_CMEMORYFILE_H

#include <cstddef>
#include <string>

#include "kavo/IFile.h"

namespace docx2html {

class CMemoryFile : public IFile {
public:
    // The bytes must outlive the object; they are never copied or changed.
    CMemoryFile(const std::string& name, const char* data, size_t size);

    // Serves other bytes from the start, as a fresh object over them would.
    void rebind(const char* data, size_t size)
    {
        m_data = data, m_size = size, m_pos = 0, m_eof = false, m_error = 0;
    }

    bool isOpen() override;
    size_t read(void* buffer, size_t itemSize, size_t itemCount) override;
    size_t write(const void* buffer, size_t itemSize, size_t itemCount) override;
    int vprintf(const char* format, va_list args) override;
    int vwprintf(const wchar_t* format, va_list args) override;
    int seek(long offset, int whence) override;
    long tell() override;
    int getError() override;
    const wchar_t* getName() override;
    bool eof() override;

private:
    const char* m_data;   // not owned
    size_t m_size;        // bytes at m_data
    size_t m_pos = 0;     // bytes from the start; may lie past the end after a seek
    bool m_eof = false;   // a read came up short
    int m_error = 0;      // errno value of the last operation
    std::wstring m_name;  // the name the object was made for, widened byte by byte
};

}  // namespace docx2html

#endif
