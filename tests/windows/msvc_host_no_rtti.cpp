// Host code built without type information (/GR-, here -fno-rtti), as many Windows programs
// are: the library's kaclose must destroy its objects without asking their type, which would
// throw std::__non_rtti_object.
#include "msvc_host_no_rtti.h"

#include <cerrno>

namespace {
class PlainFile final : public IFile {
public:
    explicit PlainFile(int* destroyed) : m_destroyed(destroyed) {}
    ~PlainFile() override { ++*m_destroyed; }
    bool isOpen() override { return true; }
    size_t read(void*, size_t, size_t) override { return 0; }
    size_t write(const void*, size_t, size_t) override { return 0; }
    int vprintf(const char*, va_list) override { return 0; }
    int vwprintf(const wchar_t*, va_list) override { return 0; }
    int seek(long, int) override { return 0; }
    long tell() override { return 0; }
    int getError() override { return 0; }
    const wchar_t* getName() override { return L"plain"; }
    bool eof() override { return true; }

private:
    int* m_destroyed;
};
}  // namespace

IFile* makeObjectWithoutTypeInformation(int* destroyed)
{
    return new PlainFile(destroyed);
}
