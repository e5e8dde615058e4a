// What the converter needs of the file system that POSIX and Windows spell differently: the
// file-type tests of a stat()'s st_mode, and a stat() that reports a link as a link. On
// Windows a symbolic link or a junction (a reparse point) is reported as S_IFLNK, the C
// runtimes have no FIFOs, sockets or block devices to report, and a console or NUL is a
// character device.
#ifndef KAVO_DOCX2HTML_PLATFORM_H
#define KAVO_DOCX2HTML_PLATFORM_H

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#  ifndef S_IFMT
#    define S_IFMT _S_IFMT
#  endif
#  ifndef S_ISREG
#    define S_ISREG(m) (((m) & _S_IFMT) == _S_IFREG)
#  endif
#  ifndef S_ISDIR
#    define S_ISDIR(m) (((m) & _S_IFMT) == _S_IFDIR)
#  endif
#  ifndef S_ISCHR
#    define S_ISCHR(m) (((m) & _S_IFMT) == _S_IFCHR)
#  endif
#  ifndef S_ISFIFO
#    define S_ISFIFO(m) (((m) & _S_IFMT) == _S_IFIFO)
#  endif
#  ifndef S_ISBLK
#    define S_ISBLK(m) 0
#  endif
#  ifndef S_ISSOCK
#    define S_ISSOCK(m) 0
#  endif
// POSIX's value for a link; no C runtime of Windows uses it.
#  define KAVO_S_IFLNK 0xA000
#  undef S_ISLNK
#  define S_ISLNK(m) (((m) & _S_IFMT) == KAVO_S_IFLNK)
#endif

namespace docx2html {

// lstat(): the link itself, not what it leads to.
int linkStat(const char* path, struct stat* st);

}  // namespace docx2html

#endif
