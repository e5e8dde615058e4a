// Unloads a DLL built from the library's sources and checks the recorded order: everything
// built on first use goes before the lock, and the host's object is never touched.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace {
std::vector<std::string> s_events;
void record(const char* event)
{
    if (s_events.empty() || s_events.back() != event)
        s_events.push_back(event);
}
}  // namespace

int main()
{
    HMODULE probe = LoadLibraryA("kavo_lifetime_probe.dll");
    auto start = reinterpret_cast<bool (*)(void (*)(const char*), IFile*)>(
        reinterpret_cast<void*>(GetProcAddress(probe, "probeStart")));
    if (probe == nullptr || start == nullptr) {
        std::fprintf(stderr, "lifetime_order_host: cannot load the probe\n");
        return 1;
    }
    int destroyed = 0;
    kavotest::MemoryFile mine("the host's", &destroyed);
    if (!start(record, &mine)) {
        std::fprintf(stderr, "lifetime_order_host: the probe did not start\n");
        return 2;
    }
    FreeLibrary(probe);

    std::string order;
    for (const std::string& event : s_events)
        order += (order.empty() ? "" : ", ") + event;
    std::printf("lifetime_order_host: %s\n", order.c_str());
    const std::vector<std::string> expected{"unloading", "registry storage released", "lock deleted"};
    if (s_events != expected || destroyed != 0) {
        std::fprintf(stderr, "lifetime_order_host: expected: unloading, registry storage released, lock deleted\n");
        return 3;
    }
    return 0;
}
