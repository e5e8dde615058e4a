// Shared test helpers: a temporary folder, small file helpers, and file objects of a
// host's own making, each derived from IFile and behaving in one chosen way.
#ifndef KAVO_TESTS_TESTFILES_H
#define KAVO_TESTS_TESTFILES_H

#include <algorithm>
#include <cstdarg>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "kavo/IFile.h"
#include "kavo/kavo.h"

namespace kavotest {

// A fresh folder under the system's temp folder, removed with everything in it at the end.
// Paths inside it are built with '/', which both platforms' runtimes accept.
class TempDir {
public:
    TempDir()
    {
        namespace fs = std::filesystem;
        static std::atomic<unsigned> s_count{0};
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            fs::path candidate = base / ("kavo-test-" + std::to_string(stamp % 1000000007ULL) + "-" +
                                         std::to_string(s_count++));
            if (fs::create_directory(candidate, ec))
                m_path = candidate.generic_string();
        }
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name = "") const { return name.empty() ? m_path : m_path + "/" + name; }

private:
    std::string m_path;
};

inline bool makeDir(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::create_directory(path, ec);
}

inline std::string bytes(size_t n, unsigned seed = 1)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return s;
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool fileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// What the runtime writes for `text` on a stream in text mode: Windows ends lines with CR LF.
inline std::string textMode(std::string text)
{
#if defined(_WIN32)
    for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 2))
        text.insert(i, 1, '\r');
#endif
    return text;
}

// What the runtime's own printf family writes for `format`, as a host's fprintf on the same
// runtime would. mingw-w64's C++ headers put a printf of mingw's own in place of the
// runtime's snprintf; its _vsnprintf stays the runtime's.
inline std::string runtimeFormatted(const char* format, ...)
{
    char buffer[256] = {};
    va_list args;
    va_start(args, format);
#if defined(_WIN32)
    int n = _vsnprintf(buffer, sizeof buffer - 1, format, args);
#else
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
#endif
    va_end(args);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

// A host's in-memory file object: read, seek and tell over a string; counts its
// destructions through a pointer the test owns. `maxItems` caps what one read gives, to play
// a pipe-like source that answers in short pieces.
class MemoryFile : public IFile {
public:
    explicit MemoryFile(std::string content, int* destroyed = nullptr, size_t maxItems = SIZE_MAX)
        : m_content(std::move(content)), m_destroyed(destroyed), m_maxItems(maxItems)
    {
    }
    ~MemoryFile() override
    {
        if (m_destroyed != nullptr)
            ++*m_destroyed;
    }

    bool isOpen() override { return true; }
    size_t read(void* buffer, size_t itemSize, size_t itemCount) override
    {
        ++reads;
        m_error = 0;
        if (itemSize == 0 || m_pos >= m_content.size())
            return 0;
        size_t items = std::min({itemCount, (m_content.size() - m_pos) / itemSize, m_maxItems});
        std::memcpy(buffer, m_content.data() + m_pos, items * itemSize);
        m_pos += items * itemSize;
        return items;
    }
    size_t write(const void*, size_t, size_t) override
    {
        m_error = EACCES;
        return 0;
    }
    int vprintf(const char*, va_list) override { return write(nullptr, 0, 0); }
    int vwprintf(const wchar_t*, va_list) override { return write(nullptr, 0, 0); }
    int seek(long offset, int whence) override
    {
        m_error = 0;
        long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<long>(m_pos)
                                                                : static_cast<long>(m_content.size());
        m_pos = static_cast<size_t>(std::max(0L, base + offset));
        return 0;
    }
    long tell() override
    {
        m_error = 0;
        return static_cast<long>(m_pos);
    }
    int getError() override { return m_error; }
    const wchar_t* getName() override { return L"memory"; }
    bool eof() override { return m_pos >= m_content.size(); }

    int reads = 0;

private:
    std::string m_content;
    size_t m_pos = 0;
    int m_error = 0;
    int* m_destroyed;
    size_t m_maxItems;
};

// A host object that reports itself not open, with a reason of its choosing.
class ClosedFile : public MemoryFile {
public:
    explicit ClosedFile(int* destroyed = nullptr) : MemoryFile("", destroyed) {}
    bool isOpen() override { return false; }
    size_t read(void*, size_t, size_t) override { return 0; }
};

// Ends a forked child with `status`, skipping the exit handlers the parent's state would run
// twice. A coverage build runs them all the same: among them are the ones that write each
// instrumented module's profile, the library's included.
#if defined(__clang__) && !defined(_WIN32)
extern "C" int __llvm_profile_write_file(void) __attribute__((weak));
#endif
[[noreturn]] inline void endChild(int status)
{
#if defined(__clang__) && !defined(_WIN32)
    if (__llvm_profile_write_file != nullptr)
        std::exit(status);
#endif
    _exit(status);
}

// kavprintf and kavwprintf called as a host calls them, from a function of its own that
// takes "...".
inline int vprintfOf(FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = kavprintf(stream, format, args);
    va_end(args);
    return result;
}

inline int vwprintfOf(FILE* stream, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = kavwprintf(stream, format, args);
    va_end(args);
    return result;
}

inline IFile* fileOf(FILE* handle)
{
    return reinterpret_cast<IFile*>(handle);
}

inline FILE* handleOf(IFile* file)
{
    return reinterpret_cast<FILE*>(file);
}

}  // namespace kavotest

#endif
