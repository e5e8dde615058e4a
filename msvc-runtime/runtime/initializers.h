// The initialiser tables of initializers.c, for the entry points.
#pragma once

#include <corecrt_startup.h>

extern "C" {
extern _PIFV __xi_a[], __xi_z[];
extern _PVFV __xc_a[], __xc_z[];

// Run the functions between the two bounds, skipping nulls; ucrtbase.dll exports them, wine's
// headers do not declare them.
__declspec(dllimport) void __cdecl _initterm(_PVFV* first, _PVFV* last);
__declspec(dllimport) int __cdecl _initterm_e(_PIFV* first, _PIFV* last);
}
