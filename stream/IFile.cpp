#include "kavo/IFile.h"

#include <cstdio>

#include "stream/runtime.h"

IFile::IFile() = default;
IFile::IFile(const IFile&) = default;
IFile& IFile::operator=(const IFile&) = default;
IFile::~IFile() = default;

void IFile::copy(const char* path)
{
    // The target is opened first: when it cannot be opened the source is left untouched. A
    // null path is such a target; the runtime's fopen must not be handed one.
    if (path == nullptr)
        return;
    FILE* target = runtime::open(path, "wb");
    if (target == nullptr)
        return;

    seek(0, SEEK_SET);
    unsigned char buffer[1024] = {};  // zeroed: an overclaiming source never leaks stack bytes
    for (;;) {
        size_t n = read(buffer, 1, sizeof buffer);
        if (n == 0)
            break;
        // A host object may claim more than it was asked for; never write past the buffer.
        if (n > sizeof buffer)
            n = sizeof buffer;
        runtime::write(buffer, 1, n, target);
    }
    runtime::close(target);
}
