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

// One unit folded as findResourceId folds a name: "\" to "/", ASCII upper case to lower.
wchar_t folded(wchar_t unit, bool normalize)
{
    if (!normalize)
        return unit;
    if (unit == L'\\')
        return L'/';
    if (unit >= L'A' && unit <= L'Z')
        // ASCII only: the keys are ASCII, and the runtime's tolower is undefined for values
        // beyond a byte, which a wide unit may hold.
        return static_cast<wchar_t>(unit - L'A' + L'a');
    return unit;
}

void noteFirst(std::uint64_t (&bits)[2], wchar_t unit)
{
    if (static_cast<std::uint32_t>(unit) < 128)
        bits[unit >> 6] |= std::uint64_t(1) << (unit & 63);
}

bool hasFirst(const std::uint64_t (&bits)[2], wchar_t unit)
{
    return static_cast<std::uint32_t>(unit) < 128 && (bits[unit >> 6] >> (unit & 63) & 1) != 0;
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
            noteFirst(m_baseNameFirst, name[1]);
        } else {
            auto entry = m_pathMap.emplace(name, id).first;
            noteLength(m_pathLengths, entry->first.size());
            noteFirst(m_pathFirst, name[0]);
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
    // Likewise a name whose folded first unit, or its base name's, no key of that length has.
    bool maybePath = hasLength(m_pathLengths, length) && hasFirst(m_pathFirst, folded(name[0], normalize));
    bool maybeBase = hasLength(m_baseNameLengths, length - baseStart) &&
                     hasFirst(m_baseNameFirst, folded(name[baseStart], normalize));
    if (!maybePath && !maybeBase)
        return -1;

    // The folded copy lives on the stack unless the name is long.
    wchar_t local[256];
    std::wstring heap;
    wchar_t* copy = local;
    if (length > sizeof local / sizeof local[0]) {
        heap.resize(length);
        copy = &heap[0];
    }
    for (std::size_t i = 0; i < length; ++i)
        copy[i] = folded(name[i], normalize);
    std::wstring_view s(copy, length);
    if (maybePath) {
        auto path = m_pathMap.find(s);
        if (path != m_pathMap.end())
            return path->second;
    }
    if (!maybeBase)
        return -1;
    auto base = m_baseNameMap.find(s.substr(baseStart));
    return base != m_baseNameMap.end() ? base->second : -1;
}

bool CResCatalog::mayMatch(const char* name, std::size_t length) const
{
    std::size_t baseStart = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (name[i] == '/' || name[i] == '\\')
            baseStart = i + 1;
    // A byte of 0x80 or above widens to a unit beyond ASCII, which no key begins with.
    auto first = [&](std::size_t at) { return folded(static_cast<wchar_t>(static_cast<signed char>(name[at])), true); };
    return (hasLength(m_pathLengths, length) && hasFirst(m_pathFirst, first(0))) ||
           (hasLength(m_baseNameLengths, length - baseStart) && hasFirst(m_baseNameFirst, first(baseStart)));
}

ResourceId findResourceId(const wchar_t* name, bool normalize)
{
    return CResCatalog::get().findResourceId(name, normalize);
}
