// IFile: the file object behind every kavo handle.
//
// A handle is an IFile* carried as FILE*. The library calls these slots for the stream
// functions of kavo/kavo.h, and a host may derive its own file objects from IFile and hand
// them in (kavolibRegisterFile, or as the hook handle KavoFile). The slot order and the
// signatures are part of the binary interface and never change.
//
// Ownership: kaopen creates the objects it returns; kaclose destroys any object it is given,
// the host's own included, through the virtual destructor. The hook handle is never
// destroyed by the library.
#ifndef KAVO_IFILE_H
#define KAVO_IFILE_H

#include <cstdarg>
#include <cstddef>

#include "kavo/export.h"

struct KAVO_API IFile {
    IFile();
    IFile(const IFile&);
    IFile& operator=(const IFile&);

    // Slot 0. The library destroys file objects only through this, with delete.
    virtual ~IFile();

    // Slot 1. Whether the object can serve requests. kaopen asks this first; an object that
    // says false is asked getError() for the reason and destroyed.
    virtual bool isOpen() = 0;

    // Slot 2. Reads up to itemCount items of itemSize bytes into buffer; the number of whole
    // items read.
    virtual size_t read(void* buffer, size_t itemSize, size_t itemCount) = 0;

    // Slot 3. Writes itemCount items of itemSize bytes; the number of whole items written.
    virtual size_t write(const void* buffer, size_t itemSize, size_t itemCount) = 0;

    // Slot 4. Formatted output; the characters written as vfprintf counts them, or 0 or a
    // negative number when nothing was written.
    virtual int vprintf(const char* format, va_list args) = 0;

    // Slot 5. The same with a wide format, counted as vfwprintf counts.
    virtual int vwprintf(const wchar_t* format, va_list args) = 0;

    // Slot 6. Moves the position; whence is SEEK_SET, SEEK_CUR or SEEK_END (kaseek never
    // passes anything else). 0 on success, -1 on failure.
    virtual int seek(long offset, int whence) = 0;

    // Slot 7. The position in bytes from the first byte; -1 on failure.
    virtual long tell() = 0;

    // Slot 8. The errno value describing the object's last operation, 0 for success. The
    // stream functions copy it into errno right after each call of slots 2 to 7, so it must
    // describe the call just made.
    virtual int getError() = 0;

    // Slot 9. The object's name, NUL-terminated, valid while the object lives. Never called
    // by the library; it is there for the host.
    virtual const wchar_t* getName() = 0;

    // Slot 10. Whether the end of the content has been reached; what "reached" means is the
    // implementation's (a disk file: the runtime's end-of-file indicator).
    virtual bool eof() = 0;

    // Writes the whole content, from the first byte, into the disk file `path`, created or
    // emptied ("wb"). Reads only through seek(0, SEEK_SET) and read(buffer, 1, 1024), and
    // keeps reading while a read gives anything, so a source that answers in short pieces is
    // copied whole. Nothing is read when `path` is null or the target cannot be opened. Write
    // errors are not reported; the source is left where the last read put it.
    void copy(const char* path);
};

#endif
