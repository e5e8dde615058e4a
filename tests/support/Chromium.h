// Headless Chromium for the converter's tests: a page as the browser has it once its scripts
// ran. Needs KAVO_BUILD_DIR (a folder for Chromium's profile) and TestFiles.h's readFile.
#ifndef KAVO_TESTS_CHROMIUM_H
#define KAVO_TESTS_CHROMIUM_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "TestFiles.h"

namespace kavotest {

// Headless Chromium on a page: `page` loaded from disk in a window 1000 px wide, the DOM as
// the browser has it after the page's scripts ran written to `dom` (a log beside it).
// Returns an empty string, or what went wrong; skips the test where Chromium is missing.
inline std::string chromiumDump(const std::string& page, const std::string& dom)
{
    const char* chromium = nullptr;
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(candidate, X_OK) == 0)
            chromium = candidate;
    if (chromium == nullptr)
        return "chromium is not installed (Debian: chromium; ./dev test installs it)";
    // A fresh profile under the build tree for every run, removed afterwards.
    std::string profile = KAVO_BUILD_DIR "/chromium-profile-XXXXXX";
    if (mkdtemp(&profile[0]) == nullptr)
        return "mkdtemp failed";
    std::string command = std::string("timeout 60 ") + chromium +
                          " --headless --dump-dom --disable-gpu --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --window-size=1000,800 --user-data-dir='" +
                          profile + "'" + (geteuid() == 0 ? " --no-sandbox" : "") + " 'file://" + page + "' > '" +
                          dom + "' 2> '" + dom + ".log'";
    int status = std::system(command.c_str());
    std::system(("rm -rf '" + profile + "'").c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return command + "\n" + readFile(dom + ".log");
    return "";
}

#define CHROMIUM_DUMP(page, dom)                                                 \
    do {                                                                         \
        std::string failure = chromiumDump(page, dom);                           \
        if (failure.find("not installed") != std::string::npos)                  \
            GTEST_SKIP() << failure;                                             \
        ASSERT_EQ(failure, "");                                                  \
    } while (0)

}  // namespace kavotest

#endif
