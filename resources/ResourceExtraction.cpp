// Expansion of one embedded file: copy the stored blob, unscramble the copy, and have the
// companion library expand it straight into the caller's buffer.
#include <cstring>
#include <memory>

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

    // The blob is constant, so it is unscrambled into a heap copy, in one pass. Key, blob and
    // size are read into locals first: a store through unsigned char may alias any object, so
    // the compiler would otherwise reload them for every byte and not vectorise the loop.
    const unsigned char* const blob = entry.blob;
    const std::uint32_t storedSize = entry.storedSize;
    const unsigned char key = kavo::resourceScrambleKey;
    std::unique_ptr<unsigned char[]> copy(new unsigned char[storedSize]);
    unsigned char* const out = copy.get();
    for (std::uint32_t i = 0; i < storedSize; ++i)
        out[i] = static_cast<unsigned char>(blob[i] ^ key);
    name = entry.name;

    data.clear();
    data.resize(entry.expandedSize + expansionSlack);
    std::uint32_t length = static_cast<std::uint32_t>(data.size());
    int status = conv_uncompress(data.data(), &length, copy.get(), storedSize);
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
