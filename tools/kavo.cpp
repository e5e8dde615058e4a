// kavo: the command-line face of the library. Every file it touches goes through the
// library's stream functions, so it also shows what a host sees.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kavo/IFile.h"
#include "kavo/kavo.h"

namespace {

const char* const usage =
    "usage: kavo cat NAME         write NAME's bytes to standard output\n"
    "       kavo copy NAME DEST   copy NAME into the disk file DEST\n"
    "       kavo --help           show this text\n"
    "NAME is opened through kaopen.\n";

int fail(const std::string& what)
{
    std::fprintf(stderr, "kavo: %s: %s\n", what.c_str(), std::strerror(errno));
    return 1;
}

int cat(const char* name)
{
    FILE* in = kaopen(name, "rb");
    if (in == nullptr)
        return fail(std::string("cannot open ") + name);
    char buffer[1 << 16];
    int status = 0;
    for (;;) {
        size_t n = karead(buffer, 1, sizeof buffer, in);
        if (n == 0) {
            if (errno != 0)
                status = fail(std::string("cannot read ") + name);
            break;
        }
        if (std::fwrite(buffer, 1, n, stdout) != n) {
            status = fail("cannot write standard output");
            break;
        }
    }
    kaclose(in);
    if (std::fflush(stdout) != 0 && status == 0)
        status = fail("cannot write standard output");
    return status;
}

int copy(const char* name, const char* dest)
{
    FILE* in = kaopen(name, "rb");
    if (in == nullptr)
        return fail(std::string("cannot open ") + name);
    // copy() reports nothing, so the target is tried first: opening it for appending
    // creates it but keeps what it holds should the copy not start.
    FILE* probe = std::fopen(dest, "ab");
    if (probe == nullptr) {
        int reason = errno;
        kaclose(in);
        errno = reason;
        return fail(std::string("cannot write ") + dest);
    }
    std::fclose(probe);
    reinterpret_cast<IFile*>(in)->copy(dest);
    kaclose(in);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "cat" && argc == 3)
        return cat(argv[2]);
    if (command == "copy" && argc == 4)
        return copy(argv[2], argv[3]);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usage, stdout);
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}
