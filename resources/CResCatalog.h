// CResCatalog: which file names the library serves from its embedded files.
//
// A name resolves to the ResourceId (1 to resourceCount) of one embedded file, or to -1.
// Path entries ("fonts/n019003l.afm") match the whole name; base-name entries (":wvhtml.xml"
// in the table) match the part after the last separator, so they are found in any folder.
// With normalisation on, the name is folded first: "\" becomes "/" and "A" to "Z" become
// lower case. Built once, on first use, and only read afterwards, so lookups may run on
// several threads at once; the first use must not.
#ifndef KAVO_RESOURCES_CRESCATALOG_H
#define KAVO_RESOURCES_CRESCATALOG_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef std::int32_t ResourceId;

class CResCatalog {
public:
    // The one catalogue, built on the first call and never destroyed. A build that runs out of
    // memory leaves nothing behind and the next call tries again.
    static CResCatalog& get();

    // The ResourceId that `name` denotes, or -1 (also for null and the empty string).
    ResourceId findResourceId(const wchar_t* name, bool normalize) const;

    // Expands embedded file `id` into `data` and gives its name; see ResourceExtraction.cpp.
    bool loadResource(const ResourceId& id, std::vector<unsigned char>& data, std::wstring& name) const;

    CResCatalog(const CResCatalog&) = delete;
    CResCatalog& operator=(const CResCatalog&) = delete;

private:
    CResCatalog();

    std::map<std::wstring, ResourceId> m_baseNameMap;  // base names without their ':'
    std::map<std::wstring, ResourceId> m_pathMap;      // whole relative paths
};

// CResCatalog::get().findResourceId(name, normalize).
ResourceId findResourceId(const wchar_t* name, bool normalize);

// CResCatalog::get().loadResource(id, data, name): the catalogue is built before any file is
// expanded.
bool loadResource(const ResourceId& id, std::vector<unsigned char>& data, std::wstring& name);

#endif
