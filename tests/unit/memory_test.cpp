// What the embedded files cost in memory: open/read/close cycles give every byte back, and an
// open file holds its content, the expansion's slack and a small fixed overhead, no more.
// Counted with the allocator's own figures; under AddressSanitizer or valgrind, which replace the
// allocator, their own leak checks do this job instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <vector>

#include "kavo/kavo.h"
#include "kavo_embedded_files.h"

namespace {

// Bytes the process has taken from the allocator and not given back.
std::int64_t heapInUse()
{
    struct mallinfo2 m = mallinfo2();
    return static_cast<std::int64_t>(m.uordblks + m.hblkhd);
}

// Whether glibc's allocator is the one in use and reports its figures: a sanitizer or
// valgrind replaces it, and then its figures stand still.
bool allocatorCountsFor()
{
    std::int64_t before = heapInUse();
    void* volatile block = std::malloc(1 << 20);
    bool moved = heapInUse() - before >= (1 << 20);
    std::free(block);
    return moved;
}
const bool allocatorCounts = allocatorCountsFor();

std::vector<unsigned char> buffer(1u << 20);

void cycleAll()
{
    for (const KavoEmbeddedFile& file : kavoEmbeddedFiles) {
        FILE* f = kaopen(file.openName, "rb");
        ASSERT_NE(f, nullptr) << file.name;
        ASSERT_EQ(karead(buffer.data(), 1, buffer.size(), f), file.size) << file.name;
        ASSERT_EQ(kaclose(f), 0);
    }
}

TEST(EmbeddedMemory, OpenReadCloseCyclesGiveEveryByteBack)
{
    if (!allocatorCounts)
        GTEST_SKIP() << "the allocator is replaced; LeakSanitizer or valgrind checks for leaks";
    cycleAll();  // builds the catalogue and the registry
    std::int64_t before = heapInUse();
    for (int cycle = 0; cycle < 300; ++cycle)
        cycleAll();
    EXPECT_EQ(heapInUse() - before, 0) << "bytes kept after 300 cycles over the 28 files";
}

TEST(EmbeddedMemory, AnOpenFileHoldsItsContentSlackAndASmallFixedPart)
{
    if (!allocatorCounts)
        GTEST_SKIP() << "the allocator is replaced";
    cycleAll();
    for (const KavoEmbeddedFile& file : kavoEmbeddedFiles) {
        std::int64_t before = heapInUse();
        FILE* f = kaopen(file.openName, "rb");
        ASSERT_NE(f, nullptr);
        std::int64_t held = heapInUse() - before;
        kaclose(f);
        auto content = static_cast<std::int64_t>(file.size);
        EXPECT_GE(held, content) << file.name;
        EXPECT_LE(held, content + 1024 + 512) << file.name << ": beyond the content and its 1 KiB of slack";
    }
}

}  // namespace
