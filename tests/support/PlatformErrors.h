// What the runtime reports where the two platforms differ: the one table the tests take
// their platform-dependent expectations from. Everything not listed here is the same on both
// (ENOENT for a missing file or folder, ENOSPC for a full disk, EINVAL for a bad seek).
#ifndef KAVO_TESTS_PLATFORMERRORS_H
#define KAVO_TESTS_PLATFORMERRORS_H

#include <cerrno>

namespace kavotest {

struct PlatformErrors {
    int openFolderForWriting;     // fopen(folder, "w")
    int openThroughRegularFile;   // fopen("file/name", ...): a path whose folder part is a file
    int openFolderForReading;     // fopen(folder, "r"); 0 when it opens and reads then fail
    int readFromFolder;           // fread on a folder opened for reading
    bool removeWhileOpen;         // remove() of a file that a stream holds open succeeds
    bool readOnlyFolders;         // a folder without write permission refuses new files
    bool unreadableFiles;         // a file can be made unreadable to its owner
    const char* fullDevice;       // a file whose every write fails with ENOSPC; null where there is none
};

#ifdef _WIN32
// What the Windows runtime reports, as seen under wine.
constexpr PlatformErrors platformErrors = {
    EACCES,             // openFolderForWriting
    ENOENT,             // openThroughRegularFile
    EACCES,             // openFolderForReading
    0,                  // readFromFolder (never reached)
    false,              // removeWhileOpen: the open stream holds the file
    false,              // readOnlyFolders: the read-only attribute of a folder is ignored
    false,              // unreadableFiles
    nullptr,            // fullDevice: wine's Z:\dev\full takes every write, and Windows has none
};
#else
constexpr PlatformErrors platformErrors = {
    EISDIR,       // openFolderForWriting
    ENOTDIR,      // openThroughRegularFile
    0,            // openFolderForReading: it opens
    EISDIR,       // readFromFolder
    true,         // removeWhileOpen: the name goes, the open file stays readable
    true,         // readOnlyFolders (not for the super-user, who is never refused)
    true,         // unreadableFiles (the same)
    "/dev/full",  // fullDevice
};
#endif

}  // namespace kavotest

#endif
