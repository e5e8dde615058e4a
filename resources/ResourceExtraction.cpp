// Expansion of one embedded file: copy the stored blob, unscramble the copy, and have the
// companion library expand it straight into the caller's buffer.
#include <cstring>

#include "companion/conv_uncompress.h"
#include "resources/CResCatalog.h"
#include "resources/ResourceTable.h"

namespace {

// The expansion gets this much room beyond the file's recorded length.
constexpr std::uint32_t expansionSlack = 1024;

}  // namespace

bool CResCatalog::loadResource(const ResourceId& id, std::vector<unsigned char>& data, std::wstring& name) const
{
    ResourceId which = id;
    if (which < 1 || which > kavo::resourceCount) {
        data.clear();
        name.clear();
        return false;
    }
    const kavo::ResourceEntry& entry = kavo::resourceTable[which - 1];

    std::vector<unsigned char> copy(entry.blob, entry.blob + entry.storedSize);
    name = entry.name;
    for (unsigned char& byte : copy)
        byte ^= kavo::resourceScrambleKey;

    data.clear();
    data.resize(entry.expandedSize + expansionSlack);
    std::uint32_t length = static_cast<std::uint32_t>(data.size());
    int status = conv_uncompress(data.data(), &length, copy.data(), static_cast<std::uint32_t>(copy.size()));
    if (status != 0) {
        // A damaged blob or a decompressor out of memory: the file cannot be served, and
        // whatever was half written is not handed out as its content.
        data.clear();
        name.clear();
        return false;
    }
    data.resize(length);
    return true;
}

bool loadResource(const ResourceId& id, std::vector<unsigned char>& data, std::wstring& name)
{
    return CResCatalog::get().loadResource(id, data, name);
}
