// Stands in for a console program's start-up code from Microsoft's static runtime
// (exe_main): the arguments from the UCRT, the C and C++ initialisers, main, and exit, which
// runs what atexit registered (the program's static destructors) in the UCRT's own table.
#include <stdlib.h>

#include <corecrt_startup.h>

#include "initializers.h"

int __cdecl main(int argc, char** argv);

extern "C" int __cdecl programAtexit(_PVFV function) __asm__("_atexit");
extern "C" int __cdecl programAtexit(_PVFV function)
{
    return _crt_atexit(function);
}

extern "C" void __cdecl mainCRTStartup()
{
    _set_app_type(_crt_console_app);
    _configure_narrow_argv(_crt_argv_unexpanded_arguments);
    _initialize_narrow_environment();
    if (_initterm_e(__xi_a, __xi_z) != 0)
        exit(255);
    _initterm(__xc_a, __xc_z);
    exit(main(*__p___argc(), *__p___argv()));
}
