#include "resources/CResCatalog.h"

#include <algorithm>
#include <string_view>

#include "resources/ResourceTable.h"

namespace {

void noteLength(std::vector<std::size_t>& lengths, std::size_t length)
{
    if (std::find(lengths.begin(), lengths.end(), length) == lengths.end())
        lengths.push_back(length);
}

bool hasLength(const std::vector<std::size_t>& lengths, std::size_t length)
{
    return std::find(lengths.begin(), lengths.end(), length) != lengths.end();
}

}  // namespace

CResCatalog& CResCatalog::get()
{
    static CResCatalog s_catalog;
    return s_catalog;
}

CResCatalog::CResCatalog()
{
    for (int i = 0; i < kavo::resourceCount; ++i) {
        const wchar_t* name = kavo::resourceTable[i].name;
        ResourceId id = i + 1;
        if (name[0] == L':') {
            auto entry = m_baseNameMap.emplace(name + 1, id).first;
            noteLength(m_baseNameLengths, entry->first.size());
        } else {
            auto entry = m_pathMap.emplace(name, id).first;
            noteLength(m_pathLengths, entry->first.size());
        }
    }
}

ResourceId CResCatalog::findResourceId(const wchar_t* name, bool normalize) const
{
    if (name == nullptr)
        return -1;
    // Folding changes neither length, so a name whose length no path key has, and whose base
    // name's length no base-name key has, matches nothing. Most names a host opens are disk
    // files, and they are turned away here before anything is copied.
    std::size_t length = 0;
    std::size_t baseStart = 0;  // where the part after the last separator begins
    for (; name[length] != L'\0'; ++length)
        if (normalize && (name[length] == L'/' || name[length] == L'\\'))
            baseStart = length + 1;
    if (!hasLength(m_pathLengths, length) && !hasLength(m_baseNameLengths, length - baseStart))
        return -1;

    // The folded copy lives on the stack unless the name is long.
    wchar_t local[256];
    std::wstring heap;
    wchar_t* folded = local;
    if (length > sizeof local / sizeof local[0]) {
        heap.resize(length);
        folded = &heap[0];
    }
    for (std::size_t i = 0; i < length; ++i) {
        wchar_t unit = name[i];
        if (normalize) {
            if (unit == L'\\')
                unit = L'/';
            else if (unit >= L'A' && unit <= L'Z')
                // ASCII only: the keys are ASCII, and the runtime's tolower is undefined for
                // values beyond a byte, which a wide unit may hold.
                unit = static_cast<wchar_t>(unit - L'A' + L'a');
        }
        folded[i] = unit;
    }
    std::wstring_view s(folded, length);
    auto path = m_pathMap.find(s);
    if (path != m_pathMap.end())
        return path->second;
    auto base = m_baseNameMap.find(s.substr(baseStart));
    return base != m_baseNameMap.end() ? base->second : -1;
}

ResourceId findResourceId(const wchar_t* name, bool normalize)
{
    return CResCatalog::get().findResourceId(name, normalize);
}
