// Loading and unloading _kavo.dll at run time, as a host may: the lock works before the
// registry exists, and unloading with handles still entered destroys none of their objects.
// Exit status 0 on success, otherwise the number of the first failed check.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "kavo/CLocker.h"
#include "kavo/IFile.h"

#define CHECK(n, condition) \
    do { \
        if (!(condition)) { \
            std::fprintf(stderr, "lifetime_host: check %d failed: %s\n", n, #condition); \
            return n; \
        } \
    } while (0)

template <typename Function>
Function exported(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

int main(int argc, char** argv)
{
    std::string path = argc > 1 ? argv[1] : "lifetime_host.tmp";
    std::filesystem::remove(path);

    HMODULE objects = LoadLibraryA("kavo_host_objects.dll");  // brings _kavo.dll in with it
    HMODULE kavo = LoadLibraryA("_kavo.dll");
    CHECK(1, objects != nullptr && kavo != nullptr);

    // The decorated names of the build's ABI: Microsoft's, or GCC's (mingw-w64).
#ifdef _MSC_VER
    auto getLock = exported<CLocker& (*)()>(kavo, "?getLock@CFileCounter@@SAAAVCLocker@@XZ");
    auto registerFile = exported<bool (*)(IFile*)>(kavo, "?kavolibRegisterFile@@YA_NPAUIFile@@@Z");
#else
    auto getLock = exported<CLocker& (*)()>(kavo, "_ZN12CFileCounter7getLockEv");
    auto registerFile = exported<bool (*)(IFile*)>(kavo, "_Z19kavolibRegisterFileP5IFile");
#endif
    auto kaopen = exported<FILE* (*)(const char*, const char*)>(kavo, "kaopen");
    auto kawrite = exported<size_t (*)(const void*, size_t, size_t, FILE*)>(kavo, "kawrite");
    auto makeHostFile = exported<IFile* (*)(int*)>(objects, "makeHostFile");
    CHECK(2, getLock && registerFile && kaopen && kawrite && makeHostFile);

    // The lock, before anything has built the registry: taken, taken again, released twice.
    CLocker& lock = getLock();
    lock.lock();
    CHECK(3, lock.try_lock());
    lock.unlock();
    lock.unlock();

    // Handles still entered at unloading: a host object, and a disk file whose bytes are
    // still in the runtime's buffer (a close would write them).
    int destroyed = 0;
    IFile* mine = makeHostFile(&destroyed);
    CHECK(4, registerFile(mine));
    FILE* disk = kaopen(path.c_str(), "wb");
    CHECK(5, disk != nullptr && kawrite("12345", 1, 5, disk) == 5);

    FreeLibrary(kavo);
    FreeLibrary(objects);
    CHECK(6, GetModuleHandleA("_kavo.dll") == nullptr);  // really unloaded
    CHECK(7, destroyed == 0);
    CHECK(8, std::filesystem::file_size(path) == 0);  // not closed: its buffer was not written
    std::printf("lifetime_host: unloaded with two handles entered; neither object was touched\n");
    return 0;
}
