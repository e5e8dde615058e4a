/*
 * Helpers without state of their own: they make names printable, split and derive paths, classify
 * files, encode UTF-8 and read streams to their end. The path functions work on the text alone,
 * splitting at '/', and both derived names go through withEnding. File types come from stat(),
 * except that linkStat adds the link type on Windows.
 */
#include "docx2html/Common.h"

#include <cerrno>
#include <cstdio>

#include "kavo/kavo.h"
#include "docx2html/Platform.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace docx2html {

std::string shown(const std::string& name, size_t width)
{
    std::string s;
    // Unsigned, so a byte from 0x80 up fails the printable test and prints as two hex digits: 0xc3
    // gives \xc3.
    for (unsigned char c : name) {
        if (c == '\\') {
            s += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            s += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        }
    }
    // The width counts escaped characters. At 120, keep is 58 and the tail 59, which with the dots
    // makes 120. A width below 8 cuts nothing.
    if (width >= 8 && s.size() > width) {
        size_t keep = (width - 3) / 2;
        s = s.substr(0, keep) + "..." + s.substr(s.size() - (width - 3 - keep));
    }
    return s;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// An empty result means the path ends in a slash; folderOf(path) + baseName(path) is the path
// again.
std::string baseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// `path` with its extension (a last dot after the last slash, not leading the name) replaced
// by `ending`, or with `ending` added when it has none.
std::string withEnding(const std::string& path, const char* ending)
{
    size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "a.b/report" gets the ending added.
    size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        return path.substr(0, dot) + ending;
    return path + ending;
}

}  // namespace

std::string defaultOutput(const std::string& input)
{
    return withEnding(input, ".html");
}

std::string imageFolder(const std::string& output)
{
    return withEnding(output, "_files");
}

const char* specialKind(unsigned mode)
{
    return S_ISFIFO(mode) ? "a FIFO" : S_ISCHR(mode) || S_ISBLK(mode) ? "a device" : S_ISSOCK(mode) ? "a socket" : "";
}

const char* specialFile(const std::string& path)
{
    struct stat st;
    // stat() follows links, so a link to a FIFO counts as a FIFO.
    return ::stat(path.c_str(), &st) == 0 ? specialKind(st.st_mode) : "";
}

int linkStat(const char* path, struct stat* st)
{
#if defined(_WIN32)
    if (::stat(path, st) != 0) {
        // A link whose target is gone: the link itself is there.
        const DWORD attributes = GetFileAttributesA(path);
        // INVALID_FILE_ATTRIBUTES has every bit set, the reparse bit too, so it is ruled out
        // first.
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return -1;
        *st = {};
    }
    const DWORD attributes = GetFileAttributesA(path);
    // Only the type bits change; the permission bits stay.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        st->st_mode = static_cast<decltype(st->st_mode)>((st->st_mode & ~_S_IFMT) | KAVO_S_IFLNK);
    return 0;
#else
    return ::lstat(path, st);
#endif
}

void appendUtf8(std::string& out, unsigned long c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // 0x20AC gives E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

ReadWhole readWhole(FILE* stream, std::uint64_t cap, std::string& bytes)
{
    char buffer[1 << 16];
    for (;;) {
        const size_t n = karead(buffer, 1, sizeof buffer, stream);
        // The chunk that would pass the cap is not appended, but earlier ones stay in `bytes`,
        // whose content on entry counts too.
        if (n > 0 && bytes.size() + n > cap)
            return ReadWhole::PastCap;
        bytes.append(buffer, n);
        // A short read means end or error; a stream of exactly 65536 bytes takes a second, empty
        // read.
        if (n < sizeof buffer) {
            if (kaferror(stream) == 0)
                return ReadWhole::Read;
            if (errno == 0)
                errno = EIO;
            return ReadWhole::Failed;
        }
    }
}

}  // namespace docx2html
