// Stands in for the replaceable allocation functions of Microsoft's static runtime: operator
// new and delete over the UCRT's malloc and free, std::bad_alloc when memory is gone (after
// the UCRT's new handler, _callnewh, had its say), std::nothrow. They are alone in their
// archive member, so a program that defines its own operator new and delete gets its own.
#include <malloc.h>

#include <new>

extern "C" __declspec(dllimport) int __cdecl _callnewh(size_t size);

const std::nothrow_t std::nothrow{};

void* __cdecl operator new(size_t size)
{
    for (;;) {
        if (void* block = malloc(size != 0 ? size : 1))
            return block;
        if (_callnewh(size) == 0)
            throw std::bad_alloc();
    }
}

void* __cdecl operator new[](size_t size)
{
    return ::operator new(size);
}

void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* __cdecl operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new(size, std::nothrow);
}

void __cdecl operator delete(void* block) noexcept
{
    free(block);
}

void __cdecl operator delete[](void* block) noexcept
{
    free(block);
}

void __cdecl operator delete(void* block, size_t) noexcept
{
    free(block);
}

void __cdecl operator delete[](void* block, size_t) noexcept
{
    free(block);
}

void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept
{
    free(block);
}

void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept
{
    free(block);
}
