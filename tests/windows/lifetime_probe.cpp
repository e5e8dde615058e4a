// The library's sources in a DLL of their own, with a probe that records the order of what
// happens at unloading: the probe's marker (built after the registry, so destroyed before
// it), the release of the registry's storage, the deletion of the lock's critical section.
// The deletion is seen by pointing this DLL's import of DeleteCriticalSection at a recorder.
#include <windows.h>

#include <cstdlib>
#include <new>

#include "kavo/CFileCounter.h"

namespace {

void (*s_record)(const char*) = nullptr;
bool s_unloading = false;

VOID(WINAPI* s_deleteCriticalSection)(LPCRITICAL_SECTION) = nullptr;

// This module's import address table entry for DeleteCriticalSection.
extern "C" VOID(WINAPI* importedDeleteCriticalSection)(LPCRITICAL_SECTION) __asm__("__imp__DeleteCriticalSection@4");

VOID WINAPI recordDeleteCriticalSection(LPCRITICAL_SECTION section)
{
    if (s_record != nullptr && section == reinterpret_cast<LPCRITICAL_SECTION>(&CFileCounter::getLock()))
        s_record("lock deleted");
    s_deleteCriticalSection(section);
}

struct UnloadMarker {
    ~UnloadMarker()
    {
        s_unloading = true;
        s_record("unloading");
    }
};

}  // namespace

// Every release of memory by the library's code in this DLL passes here.
void operator delete(void* p) noexcept
{
    if (s_unloading && p != nullptr)
        s_record("registry storage released");
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

extern "C" __declspec(dllexport) bool probeStart(void (*record)(const char*), IFile* hostObject)
{
    s_record = record;
    DWORD old = 0;
    auto* slot = &importedDeleteCriticalSection;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old))
        return false;
    s_deleteCriticalSection = *slot;
    *slot = recordDeleteCriticalSection;
    VirtualProtect(slot, sizeof *slot, old, &old);

    bool entered = kavolibRegisterFile(hostObject);  // builds the registry, which allocates
    static UnloadMarker s_marker;                      // registered for unloading after it
    return entered;
}
