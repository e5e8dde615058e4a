// Guards against the registry and the catalogue being destroyed while a host can still call the
// library. A host that uses the library from its own exit-time code: a global object, built before
// main and so destroyed after everything main built, closes a file and opens, reads and closes
// embedded and disk files in its destructor. The registry and the catalogue, built during main,
// must still be there. Exit status 0 when every check held; the failed check's number else.
//   exit_time_test DISK_FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kavo/CFileCounter.h"
#include "kavo/kavo.h"

namespace {

const char* diskFile = nullptr;

int checkAtExit(FILE* kept)
{
    std::lock_guard<CLocker> guard(CFileCounter::getLock());
    if (kaclose(kept) != 0)
        return 2;
    FILE* f = kaopen("C:\\data\\WVHTML.XML", "rb");
    char head[5] = {};
    if (f == nullptr || karead(head, 1, sizeof head, f) != sizeof head || std::memcmp(head, "<?xml", 5) != 0)
        return 3;
    if (!CFileCounter::get().exists(f) || kaclose(f) != 0)
        return 4;
    FILE* d = kaopen(diskFile, "rb");
    if (d == nullptr || kaclose(d) != 0)
        return 5;
    auto* own = new FILE*;  // any address serves as a handle for the registry
    bool entered = kavolibRegisterFile(reinterpret_cast<IFile*>(own)) && kavolibDeRegisterFile(reinterpret_cast<IFile*>(own));
    delete own;
    return entered ? 0 : 6;
}

struct UsesTheLibraryAtExit {
    FILE* kept = nullptr;
    ~UsesTheLibraryAtExit()
    {
        int failed = checkAtExit(kept);
        std::printf("exit-time use of the library: %s\n", failed == 0 ? "ok" : "FAILED");
        std::fflush(stdout);
        if (failed != 0)
            std::_Exit(failed);
    }
} atExit;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 1;
    diskFile = argv[1];
    // The first uses of the registry and of the catalogue: after atExit was built.
    atExit.kept = kaopen("fonts/n019003l.afm", "rb");
    return atExit.kept != nullptr ? 0 : 1;
}
