// kavo: the command-line face of the library. Every file it touches goes through the
// library's stream functions, so it also shows what a host sees.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "kavo/IFile.h"
#include "kavo/kavo.h"
#include "kavo_embedded_files.h"
#ifdef KAVO_HAVE_DOCX2HTML
#include "tools/docx2html/Command.h"
#endif

namespace {

const char* const usage =
    "usage: kavo ls               list the embedded files\n"
    "       kavo cat NAME         write NAME's bytes to standard output\n"
    "       kavo copy NAME DEST   copy NAME into the disk file DEST\n"
#ifdef KAVO_HAVE_DOCX2HTML
    "%s"
#endif
    "       kavo --help           show this text\n"
    "NAME is opened through kaopen: an embedded file's name gives the embedded file,\n"
    "any other name the file on disk.\n";

void printUsage(FILE* to)
{
#ifdef KAVO_HAVE_DOCX2HTML
    std::fprintf(to, usage, docx2html::kUsage);
#else
    std::fputs(usage, to);
#endif
}

int fail(const std::string& what)
{
    std::fprintf(stderr, "kavo: %s: %s\n", what.c_str(), std::strerror(errno));
    return 1;
}

// Lists the embedded files, each opened through kaopen to show what it serves.
int ls()
{
    std::printf("%-3s %-20s %8s %8s  %s\n", "id", "name", "stored", "size", "encoding");
    unsigned long stored = 0, size = 0;
    int status = 0;
    for (int i = 0; i < kavoEmbeddedFileCount; ++i) {
        const KavoEmbeddedFile& file = kavoEmbeddedFiles[i];
        FILE* f = kaopen(file.openName, "rb");
        long served = -1;
        if (f != nullptr && kaseek(f, 0, SEEK_END) == 0)
            served = katell(f);
        if (f != nullptr)
            kaclose(f);
        if (served != static_cast<long>(file.size)) {
            std::fprintf(stderr, "kavo: %s: served %ld bytes, expected %lu\n", file.name, served, file.size);
            status = 1;
        }
        std::printf("%-3d %-20s %8lu %8lu  %s\n", i + 1, file.name, file.storedSize, file.size, file.encoding);
        stored += file.storedSize;
        size += file.size;
    }
    std::printf("%-3s %-20s %8lu %8lu\n", "", "total", stored, size);
    return status;
}

int cat(const char* name)
{
    FILE* in = kaopen(name, "rb");
    if (in == nullptr)
        return fail(std::string("cannot open ") + name);
#if defined(_WIN32)
    // The bytes as they are: a text-mode stdout would turn every LF of a font into CR LF.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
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

#if !defined(_WIN32)
// The process as whoever started it left it, made safe before anything is opened. Standard
// input, output or error that is closed is opened on /dev/null: the first file the process
// opened would take its number, and a message to standard error would land in a page, or a
// page on the terminal's descriptor. SIGXFSZ is ignored, so that a write past the file-size
// limit (ulimit -f) fails with EFBIG, which the command reports, and the files it was
// writing are taken away, instead of ending the process with them in place. False when a
// descriptor cannot be opened.
bool startSafely()
{
    std::signal(SIGXFSZ, SIG_IGN);
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number, which is fd, since those below it are open.
        const int opened = open("/dev/null", O_RDWR);
        if (opened != fd) {
            const int reason = errno;
            if (opened >= 0)
                close(opened);
            errno = opened >= 0 ? EBADF : reason;
            return false;
        }
    }
    return true;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
#if !defined(_WIN32)
    if (!startSafely())
        return fail("cannot open /dev/null for a closed standard descriptor");
#endif
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "ls" && argc == 2)
        return ls();
    if (command == "cat" && argc == 3)
        return cat(argv[2]);
    if (command == "copy" && argc == 4)
        return copy(argv[2], argv[3]);
#ifdef KAVO_HAVE_DOCX2HTML
    if (command == "docx2html")
        return docx2html::command(argc - 2, argv + 2);
#endif
    if (command == "--help" || command == "-h" || command == "help") {
        printUsage(stdout);
        return 0;
    }
    printUsage(stderr);
    return 2;
}
