// The errno values in which the two runtimes differ for the same request, in one place.
#ifndef KAVO_TESTS_PLATFORMERRORS_H
#define KAVO_TESTS_PLATFORMERRORS_H

#include <cerrno>

namespace kavotest {

struct PlatformErrors {
    int openFolderForWriting;  // fopen(folder, "w")
};

#if defined(_WIN32)
inline constexpr PlatformErrors platformErrors{EACCES};
#else
inline constexpr PlatformErrors platformErrors{EISDIR};
#endif

}  // namespace kavotest

#endif
