// Stands in for type_info's out-of-line part from Microsoft's static runtime: its destructor,
// the vftable (??_7type_info@@6B@) that every type descriptor the compiler emits points at, and the list of readable names that type_info::name() builds.
#include <typeinfo>

struct __type_info_node {
    void* _MemPtr;
    __type_info_node* _Next;
};

__type_info_node __type_info_root_node = {nullptr, nullptr};

type_info::type_info() noexcept : _Data{nullptr, {0}} {}

type_info::~type_info() noexcept {}
