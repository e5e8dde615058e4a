// Eight threads at once. The first uses of the registry and of the catalogue, which C++'s
// initialisation of function-local statics makes safe; then opens, reads, seeks and closes of
// embedded and disk files and registrations of host objects, each thread holding the
// library's lock around the calls that change the registry. Built with ThreadSanitizer by
// ./dev test; the counts it prints are the figures of docs/reliability.md. The library's code
// is compiled into this program, so the first-use test can reach openResource.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "kavo/CFileCounter.h"
#include "kavo/kavo.h"
#include "kavo_embedded_files.h"
#include "resources/CResFile.h"

using namespace kavotest;

namespace {

constexpr int threadCount = 8;

// Starts `body` on every thread at the same moment.
template <typename Body>
void together(Body body)
{
    std::atomic<int> waiting{threadCount};
    std::vector<std::thread> pool;
    for (int t = 0; t < threadCount; ++t) {
        pool.emplace_back([&, t] {
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            body(t);
        });
    }
    for (std::thread& thread : pool)
        thread.join();
}

// Runs first in its program (ctest gives each test a process of its own): nothing has built
// the registry or the catalogue yet. openResource is kaopen's step before the registry, which
// needs no lock: it builds the catalogue on first use.
TEST(FirstUse, OfTheRegistryAndTheCatalogueFromEightThreadsAtOnce)
{
    std::atomic<CFileCounter*> registries[threadCount];
    std::atomic<int> wrong{0};
    together([&](int t) {
        registries[t] = &CFileCounter::get();
        IFile* file = openResource(t % 2 ? "FONTS\\S050000L.AFM" : "wvhtml.xml");
        char buffer[16];
        if (file == nullptr || file->read(buffer, 1, sizeof buffer) != sizeof buffer)
            ++wrong;
        delete file;
        std::lock_guard<CLocker> guard(CFileCounter::getLock());
        FILE* f = kaopen("C:\\dir\\Docx2Html_IE.xslt", "rb");
        if (f == nullptr || kaclose(f) != 0)
            ++wrong;
    });
    EXPECT_EQ(wrong, 0);
    for (auto& r : registries)
        EXPECT_EQ(r.load(), &CFileCounter::get());
}

TEST(Stress, OpenReadSeekCloseAndRegisterFromEightThreads)
{
    constexpr int rounds = 150;
    TempDir dir;
    std::string disk = bytes(6000, 9);
    writeFile(dir.path("shared"), disk);
    const char* names[] = {"fonts/n021003l.afm", "C:\\x\\DOCX2HTML_IE.XSLT", "fonts/s050000l.pfb", "wvhtml.xml"};
    const unsigned long sizes[] = {kavoEmbeddedFiles[6].size, kavoEmbeddedFiles[1].size, kavoEmbeddedFiles[27].size,
                                   kavoEmbeddedFiles[0].size};

    std::atomic<long> operations{0};
    std::atomic<int> wrong{0};
    together([&](int t) {
        long done = 0;
        for (int i = 0; i < rounds; ++i) {
            int which = (t + i) % 4;
            FILE* embedded;
            FILE* local;
            auto* own = new MemoryFile(bytes(256, t));
            {
                std::lock_guard<CLocker> guard(CFileCounter::getLock());
                embedded = kaopen(names[which], "rb");
                local = kaopen(dir.path("shared").c_str(), "rb");
                if (!kavolibRegisterFile(own))
                    ++wrong;
                done += 3;
            }
            if (embedded == nullptr || local == nullptr) {
                ++wrong;
                break;
            }
            char buffer[512];
            long offset = (t * 131 + i * 17) % 3000;  // every file chosen holds more than 3512 bytes
            if (kaseek(embedded, offset, SEEK_SET) != 0 || katell(embedded) != offset ||
                karead(buffer, 1, sizeof buffer, embedded) != sizeof buffer)
                ++wrong;
            if (kaseek(embedded, 0, SEEK_END) != 0 || katell(embedded) != static_cast<long>(sizes[which]) ||
                kaeof(embedded) != 1 || kawrite(buffer, 1, 1, embedded) != 0)
                ++wrong;
            if (kaseek(local, offset, SEEK_SET) != 0 || karead(buffer, 1, sizeof buffer, local) != sizeof buffer ||
                std::string(buffer, sizeof buffer) != disk.substr(static_cast<size_t>(offset), sizeof buffer))
                ++wrong;
            if (karead(buffer, 1, 256, handleOf(own)) != 256)
                ++wrong;
            done += 12;
            std::lock_guard<CLocker> guard(CFileCounter::getLock());
            if (!CFileCounter::get().exists(embedded) || kaclose(embedded) != 0 || kaclose(local) != 0 ||
                kaclose(handleOf(own)) != 0)
                ++wrong;
            done += 4;
        }
        operations += done;
    });
    EXPECT_EQ(wrong, 0);
    std::printf("%d threads, %ld operations on the library\n", threadCount, operations.load());
}

}  // namespace
