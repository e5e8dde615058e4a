/* Stands in for the initialiser tables of Microsoft's static runtime (crt0init): the bounds
 * of the C initialisers (.CRT$XI*) and the C++ dynamic initialisers (.CRT$XC*) that the
 * compiler places between them. The linker sorts the sections by their names, so these land
 * first and last; the entry points (dll_start.cpp, exe_start.cpp) run what lies between. */
#include <corecrt_startup.h>

#pragma section(".CRT$XIA", long, read)
#pragma section(".CRT$XIZ", long, read)
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)

__declspec(allocate(".CRT$XIA")) _PIFV __xi_a[] = {0};
__declspec(allocate(".CRT$XIZ")) _PIFV __xi_z[] = {0};
__declspec(allocate(".CRT$XCA")) _PVFV __xc_a[] = {0};
__declspec(allocate(".CRT$XCZ")) _PVFV __xc_z[] = {0};

/* The compiler names this whenever floating point is used. */
int _fltused = 0x9875;
