// CLocalFile: a file on disk, served through the runtime's stream functions.
//
// Every request goes to the FILE* unchanged and leaves errno as the runtime left it;
// getError() reads the calling thread's errno at the moment it is called, so it describes
// the thread's last runtime call, whichever stream that concerned.
#ifndef KAVO_STREAM_CLOCALFILE_H
#define KAVO_STREAM_CLOCALFILE_H

#include <cstdio>

#include "kavo/IFile.h"

class CLocalFile final : public IFile {
public:
    // Opens `path` with fopen(path, mode). A path that cannot be opened gives an object that
    // is not open, with the runtime's reason in errno.
    CLocalFile(const char* path, const char* mode);
    ~CLocalFile() override;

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

    // Whether the runtime defines `mode` for fopen: r, w or a, then each modifier at most
    // once: + and one of b and t, and the platform's own letters. A mode outside this set
    // never reaches fopen (the UCRT would end the process for it): the object is not open,
    // with EINVAL.
    static bool isMode(const char* mode);

    // Whether a close of a disk stream on this thread failed since the last call, with the
    // errno that close left in `reason`; cleared by asking. The destructor closes the stream and reports a failure here (the
    // last buffered bytes did not reach the disk), so kaclose learns of it without asking
    // what kind of object it destroyed: a host's object, with or without type information,
    // is destroyed like any other and reports nothing.
    static bool takeCloseFailure(int& reason);

private:
    FILE* m_fp;  // the disk stream; null when not open
};

#endif
