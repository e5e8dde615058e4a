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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

typedef std::int32_t ResourceId;

class CResCatalog {
public:
    // The one catalogue, built on the first call. A build that runs out of memory leaves
    // nothing behind and the next call tries again.
    static CResCatalog& get();

    // The ResourceId that `name` denotes, or -1 (also for null and the empty string).
    ResourceId findResourceId(const wchar_t* name, bool normalize) const;

    // False when no key can match the narrow name `name` of `length` bytes, folded as
    // findResourceId folds: the quick answer for the disk names that most opens are, before
    // the name is widened. True says only that findResourceId has to look.
    bool mayMatch(const char* name, std::size_t length) const;

    // Expands embedded file `id` into `data` and gives its name; see ResourceExtraction.cpp.
    bool loadResource(const ResourceId& id, std::vector<unsigned char>& data, std::wstring& name) const;

    CResCatalog(const CResCatalog&) = delete;
    CResCatalog& operator=(const CResCatalog&) = delete;

private:
    CResCatalog();

    std::map<std::wstring, ResourceId, std::less<>> m_baseNameMap;  // base names without their ':'
    std::map<std::wstring, ResourceId, std::less<>> m_pathMap;      // whole relative paths
    std::vector<std::size_t> m_baseNameLengths;  // the distinct lengths of the base-name keys
    std::vector<std::size_t> m_pathLengths;      // the distinct lengths of the path keys
    // The first units of the keys (all ASCII), one bit each: a name whose folded first unit
    // no key has matches nothing and is turned away without a copy or a search.
    std::uint64_t m_baseNameFirst[2] = {0, 0};
    std::uint64_t m_pathFirst[2] = {0, 0};
};

// CResCatalog::get().findResourceId(name, normalize).
ResourceId findResourceId(const wchar_t* name, bool normalize);

// CResCatalog::get().loadResource(id, data, name): the catalogue is built before any file is
// expanded.
bool loadResource(const ResourceId& id, std::vector<unsigned char>& data, std::wstring& name);

#endif
