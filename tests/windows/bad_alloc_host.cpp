// A host built with the same toolchain catches the std::bad_alloc that kaopen lets out when
// memory runs out inside _kavo.dll, and kaopen works again once memory is back.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "kavo/kavo.h"

namespace {
// Not vectors: they must not need memory while memory is gone.
void* s_taken[1 << 16];
size_t s_size[1 << 16];
size_t s_count = 0;
}  // namespace

int main()
{
    // Take the 32-bit address space, largest pieces first, until nothing more is given; then
    // give back the smallest pieces, some 64 KiB, so that the runtime and wine can still work
    // while no block of the font's size can be had.
    for (size_t size = size_t(1) << 30; size >= 16; size /= 2)
        while (s_count < sizeof s_taken / sizeof *s_taken) {
            void* p = std::malloc(size);
            if (p == nullptr)
                break;
            s_taken[s_count] = p;
            s_size[s_count++] = size;
        }
    for (size_t given = 0; given < 64 * 1024 && s_count > 0;) {
        given += s_size[--s_count];
        std::free(s_taken[s_count]);
    }

    int status = 1;
    try {
        FILE* f = kaopen("fonts/n021003l.pfb", "rb");  // expands some 113 KiB
        std::fprintf(stderr, "bad_alloc_host: kaopen gave %p without memory\n", static_cast<void*>(f));
    } catch (const std::bad_alloc&) {
        status = 0;
    } catch (...) {
        std::fprintf(stderr, "bad_alloc_host: kaopen threw something else\n");
        status = 2;
    }
    while (s_count > 0)
        std::free(s_taken[--s_count]);
    if (status != 0)
        return status;

    FILE* f = kaopen("fonts/n021003l.pfb", "rb");
    if (f == nullptr || kaclose(f) != 0) {
        std::fprintf(stderr, "bad_alloc_host: kaopen failed after memory came back\n");
        return 3;
    }
    std::printf("bad_alloc_host: caught std::bad_alloc from kaopen, then opened the file\n");
    return 0;
}
