// A host built with the same toolchain catches the std::bad_alloc that kaopen lets out when
// memory runs out inside _kavo.dll, and kaopen works again once memory is back.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "kavo/kavo.h"
#include "memory_famine.h"

int main()
{
    MemoryFamine famine;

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
    famine.end();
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
