#include "resources/CResCatalog.h"

#include "resources/ResourceTable.h"

CResCatalog& CResCatalog::get()
{
    // Never destroyed, like the registry: kaopen may run in the host's exit-time code.
    static CResCatalog& s_catalog = *new CResCatalog;
    return s_catalog;
}

CResCatalog::CResCatalog()
{
    for (int i = 0; i < kavo::resourceCount; ++i) {
        const wchar_t* name = kavo::resourceTable[i].name;
        ResourceId id = i + 1;
        if (name[0] == L':')
            m_baseNameMap.emplace(name + 1, id);
        else
            m_pathMap.emplace(name, id);
    }
}

ResourceId CResCatalog::findResourceId(const wchar_t* name, bool normalize) const
{
    if (name == nullptr)
        return -1;
    std::wstring s(name);
    std::wstring::size_type lastSep = std::wstring::npos;
    if (normalize) {
        for (std::wstring::size_type i = 0; i < s.size(); ++i) {
            wchar_t& unit = s[i];
            if (unit == L'\\')
                unit = L'/';
            if (unit == L'/')
                lastSep = i;
            else if (unit >= L'A' && unit <= L'Z')
                // ASCII only: the keys are ASCII, and the runtime's tolower is undefined for
                // values beyond a byte, which a wide unit may hold.
                unit = static_cast<wchar_t>(unit - L'A' + L'a');
        }
    }
    auto path = m_pathMap.find(s);
    if (path != m_pathMap.end())
        return path->second;
    auto base = m_baseNameMap.find(lastSep == std::wstring::npos ? s : s.substr(lastSep + 1));
    return base != m_baseNameMap.end() ? base->second : -1;
}

ResourceId findResourceId(const wchar_t* name, bool normalize)
{
    return CResCatalog::get().findResourceId(name, normalize);
}
