// Stands in front of wine's <winbase.h>: it declares FILE_DISPOSITION_INFO before the macro
// DeleteFile, so code that names the member (libc++'s filesystem support) meets DeleteFileA
// where the member is DeleteFile. The Windows SDK declares the struct after the macro, which
// renames the member along with every use of it; here it is declared so too. And one flag of
// CreateSymbolicLink that the SDK has and wine has not.
#pragma once

#define _FILE_DISPOSITION_INFO kavo_wine_FILE_DISPOSITION_INFO
#define FILE_DISPOSITION_INFO kavo_wine_FILE_DISPOSITION_INFO_t
#define PFILE_DISPOSITION_INFO kavo_wine_PFILE_DISPOSITION_INFO_t
#include_next <winbase.h>
#undef _FILE_DISPOSITION_INFO
#undef FILE_DISPOSITION_INFO
#undef PFILE_DISPOSITION_INFO

typedef struct _FILE_DISPOSITION_INFO {
    BOOLEAN DeleteFile;
} FILE_DISPOSITION_INFO, *PFILE_DISPOSITION_INFO;

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif
