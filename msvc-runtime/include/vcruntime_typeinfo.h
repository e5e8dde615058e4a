// Stands in for the header of the same name from Microsoft's Visual C++ runtime, which Debian
// does not ship. type_info in Microsoft's layout (a vftable pointer, the cached readable name,
// the decorated name), compared, hashed and named by vcruntime140.dll's __std_type_info_*
// functions; std::bad_cast and std::bad_typeid as Microsoft's runtime throws them.
#pragma once

#include <stddef.h>

#include <vcruntime_exception.h>

#pragma pack(push, 8)

struct __std_type_info_data {
    const char* _UndecoratedName;
    const char _DecoratedName[1];
};

struct __type_info_node;
extern __type_info_node __type_info_root_node;  // msvc-runtime/runtime/type_info.cpp

extern "C" __declspec(dllimport) int __cdecl __std_type_info_compare(const __std_type_info_data* a,
                                                                     const __std_type_info_data* b);
extern "C" __declspec(dllimport) size_t __cdecl __std_type_info_hash(const __std_type_info_data* data);
extern "C" __declspec(dllimport) const char* __cdecl __std_type_info_name(__std_type_info_data* data,
                                                                          __type_info_node* root);

class type_info {
public:
    type_info(const type_info&) = delete;
    type_info& operator=(const type_info&) = delete;

    size_t hash_code() const noexcept { return __std_type_info_hash(&_Data); }
    bool operator==(const type_info& other) const noexcept { return __std_type_info_compare(&_Data, &other._Data) == 0; }
    bool operator!=(const type_info& other) const noexcept { return !(*this == other); }
    bool before(const type_info& other) const noexcept { return __std_type_info_compare(&_Data, &other._Data) < 0; }
    const char* name() const noexcept { return __std_type_info_name(&_Data, &__type_info_root_node); }
    const char* raw_name() const noexcept { return _Data._DecoratedName; }

    virtual ~type_info() noexcept;

private:
    // Never called: defined in msvc-runtime/runtime/type_info.cpp, where making it makes the
    // compiler emit the vftable.
    type_info() noexcept;

    mutable __std_type_info_data _Data;
};

namespace std {

using ::type_info;

class bad_cast : public exception {
public:
    bad_cast() noexcept : exception("bad cast", 1) {}
    static bad_cast __construct_from_string_literal(const char* const message) noexcept { return bad_cast(message, 1); }

private:
    bad_cast(const char* const message, int) noexcept : exception(message, 1) {}
};

class bad_typeid : public exception {
public:
    bad_typeid() noexcept : exception("bad typeid", 1) {}
    static bad_typeid __construct_from_string_literal(const char* const message) noexcept { return bad_typeid(message, 1); }

private:
    friend class __non_rtti_object;
    bad_typeid(const char* const message, int) noexcept : exception(message, 1) {}
};

class __non_rtti_object : public bad_typeid {
public:
    static __non_rtti_object __construct_from_string_literal(const char* const message) noexcept
    {
        return __non_rtti_object(message, 1);
    }

private:
    __non_rtti_object(const char* const message, int) noexcept : bad_typeid(message, 1) {}
};

}  // namespace std

#pragma pack(pop)
