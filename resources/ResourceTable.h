// The constant table of embedded files, generated at build time from data/manifest.txt by
// the packer (tools/pack/kavo_pack.cpp). Entry i-1 is the file with ResourceId i.
#ifndef KAVO_RESOURCES_RESOURCETABLE_H
#define KAVO_RESOURCES_RESOURCETABLE_H

#include <cstdint>

namespace kavo {

struct ResourceEntry {
    const wchar_t* name;         // as the catalogue lists it; base names keep their leading ':'
    const unsigned char* blob;   // the zlib stream, every byte XORed with resourceScrambleKey
    std::uint32_t storedSize;    // bytes in blob
    std::uint32_t expandedSize;  // bytes of the file itself
};

extern const ResourceEntry resourceTable[];
extern const int resourceCount;
extern const unsigned char resourceScrambleKey;

}  // namespace kavo

#endif
