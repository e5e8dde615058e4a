// CResFile: a read-only, seekable stream over one embedded file, expanded whole into memory
// when the object is made. Each object holds its own copy; nothing is shared or cached.
//
// Errors it reports (getError): 0; EINVAL (22) for a whence other than SEEK_SET, SEEK_CUR
// and SEEK_END; EACCES (13) for any write; ENOENT (2) when the file could not be expanded.
#ifndef KAVO_RESOURCES_CRESFILE_H
#define KAVO_RESOURCES_CRESFILE_H

#include <string>
#include <vector>

#include "kavo/IFile.h"
#include "resources/CResCatalog.h"
#include "resources/OpenResource.h"

class CResFile final : public IFile {
public:
    // Expands embedded file `id`. A failed expansion gives an object that is not open, with
    // ENOENT; it is not an exception (running out of memory is).
    explicit CResFile(ResourceId id);
    ~CResFile() override;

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
    bool guard();  // the common start of read, seek and tell
    int refuse();  // write, vprintf and vwprintf

    std::wstring m_name;                // the table's name, ':' kept; empty until loaded
    std::vector<unsigned char> m_data;  // the whole expanded content
    long m_pos;                         // bytes from the start; never negative, may lie past the end
    bool m_loaded;                      // fixed by the constructor
    int m_error;                        // errno value of the last read, seek, tell or write
};

#endif
