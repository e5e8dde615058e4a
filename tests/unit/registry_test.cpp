// The registry of open handles and the library's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "kavo/CFileCounter.h"
#include "kavo/kavo.h"

using namespace kavotest;

namespace {

// Walks one handle through absent, entered and absent again. push and remove report whether they
// changed the registry, so repeating either gives false. The object lives on the stack, so it has
// to be out of the registry by the end.
TEST(Registry, AnswersForOneHandleThroughItsLife)
{
    CFileCounter& registry = CFileCounter::get();
    MemoryFile object("");
    FILE* h = handleOf(&object);

    EXPECT_FALSE(registry.exists(h));
    EXPECT_FALSE(registry.remove(h));
    EXPECT_TRUE(registry.push(h));
    EXPECT_TRUE(registry.exists(h));
    EXPECT_FALSE(registry.push(h)) << "entered once only";
    EXPECT_TRUE(registry.remove(h));
    EXPECT_FALSE(registry.exists(h));
    EXPECT_FALSE(registry.remove(h));
}

// Both ways in, the registry's own methods and the exported functions, refuse null by returning
// false.
TEST(Registry, NullIsNeverEntered)
{
    CFileCounter& registry = CFileCounter::get();
    EXPECT_FALSE(registry.push(nullptr));
    EXPECT_FALSE(registry.remove(nullptr));
    EXPECT_FALSE(registry.exists(nullptr));
    EXPECT_FALSE(kavolibRegisterFile(nullptr));
    EXPECT_FALSE(kavolibDeRegisterFile(nullptr));
}

TEST(Registry, IsOneInstanceAndTheLockIsOneObject)
{
    CLocker* lock = &CFileCounter::getLock();
    EXPECT_EQ(&CFileCounter::get(), &CFileCounter::get());
    EXPECT_EQ(&CFileCounter::getLock(), lock);
    // Recursive: the holder may take it again.
    std::lock_guard<CLocker> outer(*lock);
    // The same thread already holds the lock through outer, so try_lock succeeds only if the lock
    // is recursive. The unlock below balances this second hold; outer releases the first.
    EXPECT_TRUE(lock->try_lock());
    lock->unlock();
}

TEST(Registry, HandlesFromKaopenAreEnteredAndKacloseTakesThemOut)
{
    TempDir dir;
    writeFile(dir.path("f"), "0123456789");
    FILE* f = kaopen(dir.path("f").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(CFileCounter::get().exists(f));
    // Registering the object behind f finds the handle already there, so the object and its handle
    // count as one entry.
    EXPECT_FALSE(kavolibRegisterFile(fileOf(f))) << "already entered by kaopen";

    // Taken out, the object is still served, and kaclose still destroys it.
    EXPECT_TRUE(kavolibDeRegisterFile(fileOf(f)));
    EXPECT_FALSE(CFileCounter::get().exists(f));
    char buffer[4];
    EXPECT_EQ(karead(buffer, 1, 4, f), 4u);
    // kaclose reports success for a handle that is no longer in the registry, so being entered is
    // not a condition for closing.
    EXPECT_EQ(kaclose(f), 0);
    EXPECT_EQ(errno, 0);
}

TEST(Registry, HostObjectsAreRegisteredServedAndDestroyedByKaclose)
{
    // The counter lives outside the object because the object is gone by the time it is checked.
    // The object must come from new, since kaclose destroys it.
    int destroyed = 0;
    auto* object = new MemoryFile("host bytes", &destroyed);
    FILE* h = handleOf(object);
    EXPECT_TRUE(kavolibRegisterFile(object));
    EXPECT_TRUE(CFileCounter::get().exists(h));

    // Zeroed and longer than the 10 bytes read, so the text is terminated for the string
    // comparison.
    char buffer[16] = {};
    EXPECT_EQ(karead(buffer, 1, sizeof buffer, h), 10u);
    EXPECT_STREQ(buffer, "host bytes");
    EXPECT_EQ(kawrite("x", 1, 1, h), 0u);
    EXPECT_EQ(errno, EACCES) << "the host object's own report";

    EXPECT_EQ(kaclose(h), 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(CFileCounter::get().exists(h));
}

// While KavoFile holds a handle, kaclose answers 0 for it but leaves it entered and its object
// alive. That matters here, as the hook is a stack object that must not be deleted.
TEST(Registry, HookHandleStaysEnteredAfterKaclose)
{
    MemoryFile hook("hooked");
    FILE* h = handleOf(&hook);
    KavoFile = h;
    EXPECT_TRUE(kavolibRegisterFile(&hook));
    EXPECT_EQ(kaclose(h), 0);
    EXPECT_TRUE(CFileCounter::get().exists(h));
    // The test has to take the handle out itself before hook goes out of scope, and reset KavoFile
    // so that later tests do not run with a dangling hook.
    EXPECT_TRUE(kavolibDeRegisterFile(&hook));
    KavoFile = nullptr;
}

// Several threads opening, registering and closing, each holding the library's lock around
// the calls that change the registry, as hosts are asked to.
TEST(Registry, LockSerialisesOpenAndCloseFromManyThreads)
{
    TempDir dir;
    writeFile(dir.path("shared"), bytes(4096));
    constexpr int threads = 8, rounds = 300;
    // Workers count failures here instead of asserting, and the main thread checks the sum after
    // joining them; it is atomic because all eight may add to it at once.
    std::atomic<int> failures{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it while earlier threads are running;
        // the rest is shared by reference and outlives the threads, which are joined below.
        pool.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                FILE* f;
                {
                    // The inner block ends the hold as soon as kaopen returns, so the reads
                    // further down run in parallel between threads.
                    std::lock_guard<CLocker> guard(CFileCounter::getLock());
                    f = kaopen(dir.path("shared").c_str(), "rb");
                }
                auto* own = new MemoryFile(bytes(64, t));
                {
                    std::lock_guard<CLocker> guard(CFileCounter::getLock());
                    if (!kavolibRegisterFile(own))
                        ++failures;
                }
                char buffer[64];
                // The null test comes first, so karead is not called on a failed open.
                if (f == nullptr || karead(buffer, 1, sizeof buffer, f) != sizeof buffer)
                    ++failures;
                // Held to the end of the round, so the lookup and both closes happen as one step
                // for the other threads. The second kaclose also destroys own, which each round
                // creates anew.
                std::lock_guard<CLocker> guard(CFileCounter::getLock());
                if (!CFileCounter::get().exists(f) || kaclose(f) != 0 || kaclose(handleOf(own)) != 0)
                    ++failures;
            }
        });
    }
    for (auto& thread : pool)
        thread.join();
    EXPECT_EQ(failures, 0);
}

}  // namespace
