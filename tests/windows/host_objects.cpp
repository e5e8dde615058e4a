// A host's own file object, in a DLL of the host's that links _kavo.dll: the lifetime test
// loads this DLL (and with it _kavo.dll) at run time, so that it can unload both again.
#include <cstdint>

#include "TestFiles.h"

extern "C" __declspec(dllexport) IFile* makeHostFile(int* destroyed)
{
    return new kavotest::MemoryFile("the host's", destroyed);
}
