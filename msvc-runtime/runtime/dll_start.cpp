// Stands in for a DLL's start-up code from Microsoft's static runtime (dllcrt0, and the
// module's own atexit table): when the DLL is loaded its C and C++ initialisers run; what they
// register with atexit (the destructors of the DLL's static objects) goes into a table of this
// DLL's own, run latest first when the DLL is unloaded, not when the process ends. The DLLs of
// this project have no DllMain.
#include <windows.h>

#include <corecrt_startup.h>

#include "initializers.h"

namespace {
_onexit_table_t s_atexit;
}  // namespace

// atexit under its linker name: wine's header declares it dllimport, and a definition of that
// declaration would become an export of the DLL.
extern "C" int __cdecl moduleAtexit(_PVFV function) __asm__("_atexit");
extern "C" int __cdecl moduleAtexit(_PVFV function)
{
    return _register_onexit_function(&s_atexit, reinterpret_cast<_onexit_t>(function));
}

extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        if (_initialize_onexit_table(&s_atexit) != 0 || _initterm_e(__xi_a, __xi_z) != 0)
            return FALSE;
        _initterm(__xc_a, __xc_z);
    } else if (reason == DLL_PROCESS_DETACH) {
        _execute_onexit_table(&s_atexit);
    }
    return TRUE;
}
