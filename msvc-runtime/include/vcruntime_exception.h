// Stands in for the header of the same name from Microsoft's Visual C++ runtime, which Debian
// does not ship. libc++ in its vcruntime mode (the mode that shares exceptions with programs
// built by Microsoft's compiler) takes std::exception, std::bad_exception, std::bad_alloc and
// std::bad_array_new_length from here. They have Microsoft's layout (a vftable pointer, the
// message, whether it is owned), and copying and destroying go through vcruntime140.dll's
// __std_exception_copy and __std_exception_destroy, so a host built with Visual Studio can
// catch them by value and call what().
#pragma once

#include <stddef.h>

#pragma pack(push, 8)

namespace std {
struct __std_exception_data {
    const char* _What;
    bool _DoFree;
};
}  // namespace std

extern "C" __declspec(dllimport) void __cdecl __std_exception_copy(const std::__std_exception_data* from,
                                                                   std::__std_exception_data* to);
extern "C" __declspec(dllimport) void __cdecl __std_exception_destroy(std::__std_exception_data* data);

namespace std {

class exception {
public:
    exception() noexcept : _Data() {}
    explicit exception(const char* const message) noexcept : _Data()
    {
        __std_exception_data owned = {message, true};
        __std_exception_copy(&owned, &_Data);
    }
    // A message that lives for the whole program: not copied.
    exception(const char* const message, int) noexcept : _Data() { _Data._What = message; }
    exception(const exception& other) noexcept : _Data() { __std_exception_copy(&other._Data, &_Data); }
    exception& operator=(const exception& other) noexcept
    {
        if (this != &other) {
            __std_exception_destroy(&_Data);
            __std_exception_copy(&other._Data, &_Data);
        }
        return *this;
    }
    virtual ~exception() noexcept { __std_exception_destroy(&_Data); }
    virtual const char* what() const { return _Data._What != nullptr ? _Data._What : "Unknown exception"; }

private:
    __std_exception_data _Data;
};

class bad_exception : public exception {
public:
    bad_exception() noexcept : exception("bad exception", 1) {}
};

class bad_alloc : public exception {
public:
    bad_alloc() noexcept : exception("bad allocation", 1) {}

private:
    friend class bad_array_new_length;
    explicit bad_alloc(const char* const message) noexcept : exception(message, 1) {}
};

class bad_array_new_length : public bad_alloc {
public:
    bad_array_new_length() noexcept : bad_alloc("bad array new length") {}
};

}  // namespace std

#pragma pack(pop)
