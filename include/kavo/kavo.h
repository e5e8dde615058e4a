/* kavo: stdio-shaped stream functions over disk files, embedded files and the host's own
 * file objects. This header is plain C and may be included from C and C++.
 *
 * A handle is a FILE* that is really the address of a file object (IFile, see kavo/IFile.h).
 * Only handles given out by kaopen, file objects of the host's own making, and the hook
 * handle KavoFile may be passed in. The runtime's stdin, stdout and stderr are accepted too:
 * the formatted-output functions, karead, kawrite, kaseek, katell, kaeof and kaferror hand
 * them to the runtime, and kaclose leaves them open.
 *
 * The errno discipline: every function except kaeof, kaferror, kascanf and kastat sets
 * errno to 0 on entry, sets EINVAL for the bad arguments named below, and otherwise leaves
 * in errno what the file object reports for the call just made (getError()). There are no
 * error codes of the library's own.
 *
 * Running out of memory in kaopen is not caught: from C++ it arrives as std::bad_alloc.
 * Several threads may use the library at once if they hold CFileCounter::getLock() around
 * kaopen and kaclose; one handle is used by one thread at a time. */
#ifndef KAVO_KAVO_H
#define KAVO_KAVO_H

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/stat.h>
#include <wchar.h>

#include "kavo/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
typedef struct _stat64i32 kavo_stat;  /* the runtime's stat with 64-bit time fields */
#else
typedef struct stat kavo_stat;
#endif

/* kaopen: opens `name`. The hook name (KavoFileNameUtf8, compared byte for byte) gives
 * KavoFile, unchanged and with errno 0; an embedded file's name gives a read-only stream
 * over it whatever the mode; any other name is passed to fopen(name, mode) unchanged.
 * Returns null with EINVAL for a null or empty name or mode, null with the runtime's errno
 * when the disk file cannot be opened. */
KAVO_API FILE* kaopen(const char* name, const char* mode);

/* karead, kawrite: the object's read or write; the number of whole items moved.
 * 0 with EINVAL for a null buffer or stream. itemSize and itemCount are not tested. */
KAVO_API size_t karead(void* buffer, size_t itemSize, size_t itemCount, FILE* stream);
KAVO_API size_t kawrite(const void* buffer, size_t itemSize, size_t itemCount, FILE* stream);

/* Formatted output, counted as vfprintf / vfwprintf count. 0 (not a negative number) with
 * EINVAL for a null stream or format; an embedded file refuses with 0 and EACCES. */
KAVO_API int kaprintf(FILE* stream, const char* format, ...);
KAVO_API int kavprintf(FILE* stream, const char* format, va_list args);
KAVO_API int kawprintf(FILE* stream, const wchar_t* format, ...);
KAVO_API int kavwprintf(FILE* stream, const wchar_t* format, va_list args);

/* kaseek: 0 on success, -1 on failure; -1 with EINVAL for a null stream or a whence other
 * than SEEK_SET, SEEK_CUR and SEEK_END (the object is not called then). */
KAVO_API int kaseek(FILE* stream, long offset, int whence);

/* katell: the position in bytes, or -1; -1 with EINVAL for a null stream. */
KAVO_API long katell(FILE* stream);

/* kaclose: destroys the object behind the handle and takes it out of the registry.
 * 0 on success; -1 with EINVAL for a null stream; -1 with the runtime's errno when closing
 * a disk file fails (the handle is gone all the same). KavoFile and the standard streams
 * are left alone, with result 0. */
KAVO_API int kaclose(FILE* stream);

/* kaeof: 1 when the object says its end is reached, else 0; 1 for a null stream.
 * kaferror: the object's error code of its last operation (for a disk file the calling
 * thread's errno); 22 (EINVAL) for a null stream. Neither touches errno. */
KAVO_API int kaeof(FILE* stream);
KAVO_API int kaferror(FILE* stream);

/* kascanf: reads nothing, looks at none of its arguments, leaves errno alone; always 0. */
KAVO_API int kascanf(FILE* stream, const char* format, ...);

/* kastat: reports every path as an existing empty directory (mode 0x41FF, one link, size 0,
 * fixed time stamps) without looking at the file system. Always 0; a null buf is not
 * written. errno is left alone. */
KAVO_API int kastat(const char* path, kavo_stat* buf);

/* The hook: while KavoFileNameUtf8 points at a string, kaopen of exactly that name gives
 * KavoFile, and kaclose(KavoFile) leaves it open. Both are null at load; only the host sets
 * them, and the library reads them without synchronisation. */
KAVO_API extern char* KavoFileNameUtf8;
KAVO_API extern FILE* KavoFile;

#ifdef __cplusplus
}
#endif

#endif
