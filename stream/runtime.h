// The C runtime as the library's disk files see it.
//
// Every call that a disk file object (CLocalFile) and IFile::copy make into the C runtime
// goes through these functions, defined in runtime.cpp and nowhere else. A test program can
// link a double of its own in place of runtime.cpp, and so meet what no real device gives on
// demand: a read that fails with EIO, a short write, a disk that fills up, a close that fails.
//
// The stream given to them is private to one file object, and a handle is used by one thread
// at a time (see kavo/kavo.h), so where the platform has stream calls that skip the stream's
// own lock they are used. Results and errno are the runtime's, unchanged.
#ifndef KAVO_STREAM_RUNTIME_H
#define KAVO_STREAM_RUNTIME_H

// C headers only: runtime.cpp must see the runtime's own stdio declarations (see there).
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

namespace runtime {

FILE* open(const char* path, const char* mode);                              // fopen
size_t read(void* buffer, size_t itemSize, size_t itemCount, FILE* fp);         // fread
size_t write(const void* buffer, size_t itemSize, size_t itemCount, FILE* fp);  // fwrite
int print(FILE* fp, const char* format, va_list args);                         // vfprintf
int printWide(FILE* fp, const wchar_t* format, va_list args);                  // vfwprintf
int seek(FILE* fp, long offset, int whence);                                   // fseek
long tell(FILE* fp);                                                            // ftell
bool atEnd(FILE* fp);                                                           // feof
int close(FILE* fp);                                                            // fclose

// Formatted output to a stream that other code shares (the runtime's stdout and stderr):
// the runtime's own vfprintf and vfwprintf, with their lock.
int printShared(FILE* fp, const char* format, va_list args);
int printWideShared(FILE* fp, const wchar_t* format, va_list args);

}  // namespace runtime

#endif
