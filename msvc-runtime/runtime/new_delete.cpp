// Stands in for the replaceable allocation functions of Microsoft's static runtime: operator
// new and delete over the UCRT's malloc and free, std::bad_alloc when memory is gone (after
// the UCRT's new handler, _callnewh, had its say). Each is weak, so that a module that defines
// some of them itself (replaces them, as the language allows) links with its own and these for
// the rest. std::nothrow is in nothrow.cpp.
#include <malloc.h>

#include <new>

extern "C" __declspec(dllimport) int __cdecl _callnewh(size_t size);

#define KAVO_REPLACEABLE __attribute__((weak))

KAVO_REPLACEABLE void* __cdecl operator new(size_t size)
{
    for (;;) {
        if (void* block = malloc(size != 0 ? size : 1))
            return block;
        if (_callnewh(size) == 0)
            throw std::bad_alloc();
    }
}

KAVO_REPLACEABLE void* __cdecl operator new[](size_t size)
{
    return ::operator new(size);
}

KAVO_REPLACEABLE void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

KAVO_REPLACEABLE void* __cdecl operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new(size, std::nothrow);
}

KAVO_REPLACEABLE void __cdecl operator delete(void* block) noexcept
{
    free(block);
}

KAVO_REPLACEABLE void __cdecl operator delete[](void* block) noexcept
{
    free(block);
}

KAVO_REPLACEABLE void __cdecl operator delete(void* block, size_t) noexcept
{
    free(block);
}

KAVO_REPLACEABLE void __cdecl operator delete[](void* block, size_t) noexcept
{
    free(block);
}

KAVO_REPLACEABLE void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept
{
    free(block);
}

KAVO_REPLACEABLE void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept
{
    free(block);
}
