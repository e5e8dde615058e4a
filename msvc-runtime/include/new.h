// Stands in for Microsoft's <new.h> and <vcruntime_new.h>, which Debian does not ship: what
// libc++ in its vcruntime mode expects the runtime to declare about allocation. The
// replaceable operators are defined in msvc-runtime/runtime/new_delete.cpp.
#pragma once

#include <stddef.h>

#include <vcruntime_exception.h>

namespace std {
// An empty tag: only its type matters, to select the overloads that report failure by returning
// null.
struct nothrow_t {
    // Being explicit keeps a bare {} from converting to the tag, so such an argument cannot select
    // a nothrow overload by accident.
    explicit nothrow_t() = default;
};
extern const nothrow_t nothrow;

// A distinct type, so that an alignment is not mistaken for the size in operator delete(void*,
// size_t). A number needs an explicit cast to become one.
enum class align_val_t : size_t {};

typedef void(__cdecl* new_handler)();
// Returns the handler that was installed before, so a caller can put it back later.
new_handler __cdecl set_new_handler(new_handler handler) noexcept;
new_handler __cdecl get_new_handler() noexcept;
}  // namespace std

// Failure is reported by an exception, never by null, so callers need no check.
[[nodiscard]] void* __cdecl operator new(size_t size);
// Being noexcept, this may return null, and the new-expression then skips the constructor.
[[nodiscard]] void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t size);
[[nodiscard]] void* __cdecl operator new[](size_t size, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block) noexcept;
void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* block) noexcept;
void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept;
// The size is a hint from the compiler; the runtime's definition ignores it and just frees the
// block.
void __cdecl operator delete(void* block, size_t size) noexcept;
void __cdecl operator delete[](void* block, size_t size) noexcept;
// Chosen by the compiler for types aligned more strictly than plain new guarantees. Such a block
// must go back through a delete that takes an alignment.
[[nodiscard]] void* __cdecl operator new(size_t size, std::align_val_t alignment);
[[nodiscard]] void* __cdecl operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;
[[nodiscard]] void* __cdecl operator new[](size_t size, std::align_val_t alignment);
[[nodiscard]] void* __cdecl operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block, std::align_val_t alignment) noexcept;
void __cdecl operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t alignment) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block, size_t size, std::align_val_t alignment) noexcept;
void __cdecl operator delete[](void* block, size_t size, std::align_val_t alignment) noexcept;

// Placement new allocates nothing: the caller provides storage that is large enough and suitably
// aligned, and keeps owning it.
inline void* __cdecl operator new(size_t, void* where) noexcept { return where; }
inline void* __cdecl operator new[](size_t, void* where) noexcept { return where; }
// Runs when a constructor throws during placement new; it is empty because the storage still
// belongs to the caller.
inline void __cdecl operator delete(void*, void*) noexcept {}
inline void __cdecl operator delete[](void*, void*) noexcept {}
