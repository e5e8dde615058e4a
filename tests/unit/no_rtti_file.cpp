// A host's file object from code built without type information (-fno-rtti, /GR-), as many
// Windows programs are: the library must close it without asking what type it is.
#include "no_rtti_file.h"

#include "TestFiles.h"

namespace {
class NoRttiFile final : public kavotest::MemoryFile {
public:
    using MemoryFile::MemoryFile;
};
}  // namespace

IFile* makeNoRttiFile(int* destroyed)
{
    return new NoRttiFile("built without type information", destroyed);
}
