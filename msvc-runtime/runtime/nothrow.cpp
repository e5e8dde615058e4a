// Stands in for std::nothrow of Microsoft's static runtime (nothrow.obj). Weak: a test
// program that links libc++'s compiled part, which defines it too, gets libc++'s.
#include <new>

__attribute__((weak)) extern const std::nothrow_t std::nothrow{};
