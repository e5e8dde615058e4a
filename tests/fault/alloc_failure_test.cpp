// Running out of memory in every public operation. This program replaces the global
// operator new and operator delete with a countdown that throws std::bad_alloc at the n-th
// allocation, and walks n = 1, 2, ... over each operation until it completes without a fault.
// At every n the exception reaches the caller as std::bad_alloc, nothing stays allocated, the
// registry holds what it held before, and the operation then succeeds with memory back.
//
// The library's sources are compiled into this program (kavo_objects), so its allocations
// reach the replacement on every platform; a replacement in a program does not reach into a
// separately loaded library everywhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "kavo/CFileCounter.h"
#include "kavo/kavo.h"
#include "kavo_embedded_files.h"
#include "resources/CResCatalog.h"

namespace {

// The countdown and the books. Plain globals: the walk runs on one thread.
struct Injector {
    long countdown = 0;  // > 0: the allocation that brings it to 0 fails
    bool armed = false;  // allocations are counted and their addresses kept
    bool fired = false;  // the countdown made an allocation fail
    long allocations = 0;  // allocations made while armed
    long live = 0;         // allocations not yet released, armed or not
    void* addresses[4096] = {};  // the first allocations made while armed
    size_t addressCount = 0;
} injector;

bool injectFailure()
{
    if (injector.countdown > 0 && --injector.countdown == 0) {
        injector.fired = true;
        return true;
    }
    return false;
}

void* allocate(std::size_t size)
{
    if (injectFailure())
        return nullptr;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        return nullptr;
    ++injector.live;
    if (injector.armed) {
        ++injector.allocations;
        if (injector.addressCount < sizeof injector.addresses / sizeof injector.addresses[0])
            injector.addresses[injector.addressCount++] = p;
    }
    return p;
}

void release(void* p)
{
    if (p == nullptr)
        return;
    --injector.live;
    std::free(p);
}

// Over-aligned requests: the block returned by allocate is kept just before the aligned address.
void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    std::size_t align = static_cast<std::size_t>(alignment);
    void* raw = allocate(size + align + sizeof(void*));
    if (raw == nullptr)
        return nullptr;
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    std::uintptr_t aligned = (start + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return reinterpret_cast<void*>(aligned);
}

void releaseAligned(void* p)
{
    if (p != nullptr)
        release(reinterpret_cast<void**>(p)[-1]);
}

void* allocateOrThrow(std::size_t size)
{
    void* p = allocate(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    void* p = allocateAligned(size, alignment);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned(size, a); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }

namespace {

using namespace kavotest;

// One public operation under test. setup and cleanup run with memory available; run is the
// operation itself and says whether it completed as it should.
struct Operation {
    std::string name;
    std::function<bool()> run;
    std::function<void()> setup = [] {};
    std::function<void()> afterSuccess = [] {};  // undoes a completed run
    std::function<void()> afterFailure = [] {};  // undoes what setup made, when run threw
    // A first use builds what stays built, so a repeat with memory back would end the walk;
    // there the next step is the repeat, and the last step the success.
    bool buildsOnFirstUse = false;
};

enum class Outcome { completed, failedAsRequired, wrong };

struct Step {
    Outcome outcome;
    bool fired;
    std::string problem;
};

Step attempt(const Operation& op, long n)
{
    injector.addressCount = 0;
    injector.allocations = 0;
    injector.fired = false;
    injector.countdown = n;
    injector.armed = true;
    Step step{Outcome::wrong, false, ""};
    try {
        bool ok = op.run();
        step.outcome = ok ? Outcome::completed : Outcome::wrong;
        if (!ok)
            step.problem = "the operation completed but gave the wrong result";
    } catch (const std::bad_alloc&) {
        step.outcome = Outcome::failedAsRequired;
    } catch (...) {
        step.problem = "an exception other than std::bad_alloc reached the caller";
    }
    injector.armed = false;
    injector.countdown = 0;
    step.fired = injector.fired;
    if (step.outcome == Outcome::completed && step.fired)
        step.problem = "an allocation failed, yet the operation reported success: the failure was swallowed";
    if (step.outcome == Outcome::completed && step.fired)
        step.outcome = Outcome::wrong;
    return step;
}

struct Tally {
    std::string name;
    long sites = 0;
    long survived = 0;
};

class AllocationFailure : public ::testing::Test {
protected:
    // Handles entered before the walk; every step must leave them entered.
    std::vector<MemoryFile*> sentinels;

    bool sentinelsEntered() const
    {
        for (MemoryFile* s : sentinels)
            if (!CFileCounter::get().exists(handleOf(s)))
                return false;
        return true;
    }

    // Whether any address handed out during the failed step was left in the registry.
    bool newAddressEntered() const
    {
        for (size_t i = 0; i < injector.addressCount; ++i)
            if (CFileCounter::get().exists(static_cast<FILE*>(injector.addresses[i])))
                return true;
        return false;
    }

    Tally walk(const Operation& op)
    {
        Tally tally{op.name};
        for (long n = 1; n < 100000; ++n) {
            op.setup();
            long liveBefore = injector.live;
            Step step = attempt(op, n);
            if (step.outcome == Outcome::completed) {
                op.afterSuccess();
                return tally;
            }
            ++tally.sites;
            bool survived = step.outcome == Outcome::failedAsRequired;
            if (!survived)
                ADD_FAILURE() << op.name << ", allocation " << n << ": " << step.problem;
            long leftBehind = injector.live - liveBefore;  // read before a failure message allocates
            if (leftBehind != 0) {
                survived = false;
                ADD_FAILURE() << op.name << ", allocation " << n << ": " << leftBehind << " allocations left behind";
            }
            if (newAddressEntered() || !sentinelsEntered()) {
                survived = false;
                ADD_FAILURE() << op.name << ", allocation " << n << ": the registry changed";
            }
            op.afterFailure();
            if (!op.buildsOnFirstUse) {
                op.setup();
                Step again = attempt(op, 0);
                if (again.outcome == Outcome::completed) {
                    op.afterSuccess();
                } else {
                    survived = false;
                    ADD_FAILURE() << op.name << ", allocation " << n << ": did not succeed with memory back";
                    op.afterFailure();
                }
            }
            if (survived)
                ++tally.survived;
        }
        ADD_FAILURE() << op.name << ": never completed";
        return tally;
    }
};

TEST_F(AllocationFailure, EveryAllocationSiteOfEveryPublicOperation)
{
    TempDir dir;
    std::string diskName = dir.path("a disk file with a long name.txt");
    writeFile(diskName, bytes(3000));
    std::string copyTarget = dir.path("copy of it.bin");
    FILE* handle = nullptr;
    MemoryFile* hostObject = nullptr;
    MemoryFile hook("hooked");

    auto openDisk = [&] { handle = kaopen(diskName.c_str(), "rb"); };
    auto openEmbedded = [&] { handle = kaopen("fonts/n019003l.afm", "rb"); };
    auto closeHandle = [&] {
        kaclose(handle);
        handle = nullptr;
    };
    auto newHostObject = [&] { hostObject = new MemoryFile("host", nullptr); };
    auto dropHostObject = [&] {
        kavolibDeRegisterFile(hostObject);
        delete hostObject;
        hostObject = nullptr;
    };
    auto opened = [&] { return handle != nullptr && CFileCounter::get().exists(handle); };

    std::vector<Operation> operations;
    operations.push_back({"CFileCounter::get, first use", [] { return !CFileCounter::get().exists(nullptr); }});
    operations.back().buildsOnFirstUse = true;
    operations.push_back({"kavolibRegisterFile, first entry", [&] { return kavolibRegisterFile(hostObject); },
                          newHostObject, dropHostObject, dropHostObject, true});
    operations.push_back({"CResCatalog::get, first use", [] {
                              CResCatalog& catalogue = CResCatalog::get();
                              return catalogue.findResourceId(nullptr, true) == -1;  // a lookup that allocates nothing
                          }});
    operations.back().buildsOnFirstUse = true;
    operations.push_back({"kaopen of a disk name", [&] { openDisk(); return opened(); }, [] {}, closeHandle});
    operations.push_back({"kaopen of an embedded path", [&] { openEmbedded(); return opened(); }, [] {}, closeHandle});
    operations.push_back({"kaopen of an embedded base name in a folder",
                          [&] {
                              handle = kaopen("C:\\any\\folder\\WVHTML.XML", "r");
                              return opened();
                          },
                          [] {}, closeHandle});
    operations.push_back({"kaopen of the hook name",
                          [&] { return kaopen("hook name", "r") == handleOf(&hook); },
                          [&] {
                              KavoFileNameUtf8 = const_cast<char*>("hook name");
                              KavoFile = handleOf(&hook);
                          },
                          [] {
                              KavoFileNameUtf8 = nullptr;
                              KavoFile = nullptr;
                          },
                          [] {
                              KavoFileNameUtf8 = nullptr;
                              KavoFile = nullptr;
                          }});
    operations.push_back({"kavolibRegisterFile", [&] { return kavolibRegisterFile(hostObject); }, newHostObject,
                          dropHostObject, dropHostObject});
    operations.push_back({"kaclose of a disk handle", [&] { return kaclose(handle) == 0; }, openDisk,
                          [&] { handle = nullptr; }, closeHandle});
    operations.push_back({"kaclose of an embedded handle", [&] { return kaclose(handle) == 0; }, openEmbedded,
                          [&] { handle = nullptr; }, closeHandle});
    operations.push_back({"IFile::copy of a disk handle",
                          [&] {
                              fileOf(handle)->copy(copyTarget.c_str());
                              return true;
                          },
                          openDisk, closeHandle, closeHandle});
    operations.push_back({"IFile::copy of an embedded handle",
                          [&] {
                              fileOf(handle)->copy(copyTarget.c_str());
                              return true;
                          },
                          openEmbedded, closeHandle, closeHandle});

    std::vector<Tally> tallies;
    for (size_t i = 0; i < operations.size(); ++i) {
        const Operation& op = operations[i];
        if (op.name == "kaopen of a disk name") {
            // From here on, three host objects stay entered throughout.
            for (int s = 0; s < 3; ++s) {
                sentinels.push_back(new MemoryFile("sentinel"));
                ASSERT_TRUE(kavolibRegisterFile(sentinels.back()));
            }
        }
        tallies.push_back(walk(op));
        if (op.name == "CResCatalog::get, first use") {
            EXPECT_GT(tallies.back().sites, 0) << "the catalogue was built before the walk: run this "
                                                  "program on its own, with this test first";
        }
    }
    EXPECT_EQ(readFile(copyTarget).size(), kavoEmbeddedFiles[2].size) << "the last copy was of fonts/n019003l.afm";

    long sites = 0, survived = 0;
    for (const Tally& t : tallies) {
        std::printf("  %-48s %3ld allocation sites, %3ld survived\n", t.name.c_str(), t.sites, t.survived);
        sites += t.sites;
        survived += t.survived;
    }
    std::printf("allocation sites failed: %ld of %ld survived\n", survived, sites);
    EXPECT_EQ(survived, sites);

    for (MemoryFile* s : sentinels) {
        kavolibDeRegisterFile(s);
        delete s;
    }
}

}  // namespace
