// A host with a file object of its own, built against the installed headers and library.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <kavo/CFileCounter.h>
#include <kavo/kavo.h>

namespace {

// Keeps its position as the count of bytes still unread, so 5 - m_left is the offset into the text
// and zero means the end.
class Greeting : public IFile {
public:
    bool isOpen() override { return true; }
    size_t read(void* buffer, size_t itemSize, size_t itemCount) override
    {
        const char text[] = "hello";
        // With 8 items of 1 byte asked and 5 left, n is 5; a later read gets 0.
        size_t n = itemSize * itemCount < m_left ? itemSize * itemCount : m_left;
        std::memcpy(buffer, text + (5 - m_left), n);
        m_left -= n;
        // A trailing partial item is copied and consumed but not counted: items of 2 bytes give 2
        // for all 5 bytes.
        return itemSize ? n / itemSize : 0;
    }
    size_t write(const void*, size_t, size_t) override { return 0; }
    int vprintf(const char*, va_list) override { return 0; }
    int vwprintf(const wchar_t*, va_list) override { return 0; }
    // Both arguments are ignored: any seek rewinds to the start.
    int seek(long, int) override { m_left = 5; return 0; }
    long tell() override { return static_cast<long>(5 - m_left); }
    int getError() override { return 0; }
    const wchar_t* getName() override { return L"greeting"; }
    bool eof() override { return m_left == 0; }

private:
    size_t m_left = 5;
};

}  // namespace

int main()
{
    // Held until main returns, so registration, close and the registry lookup all run under it.
    std::lock_guard<CLocker> guard(CFileCounter::getLock());
    auto* greeting = new Greeting;
    if (!kavolibRegisterFile(greeting))
        return 1;
    char buffer[8] = {};
    // The handle is the object's own address, not a C runtime stream, so only the library's
    // functions may take it.
    FILE* h = reinterpret_cast<FILE*>(greeting);
    if (karead(buffer, 1, sizeof buffer, h) != 5 || std::strcmp(buffer, "hello") != 0 || kaeof(h) != 1)
        return 2;
    if (kaclose(h) != 0 || CFileCounter::get().exists(h))
        return 3;
    std::puts("consumer: ok");
    return 0;
}
