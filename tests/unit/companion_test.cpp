// The companion's one function keeps zlib's uncompress contract, whichever decompressor it
// is built on.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zlib.h>

#include "TestFiles.h"
#include "conv_uncompress.h"

namespace {

// Packs data into a zlib stream cut to its real length, so callers can pass stream.size() as the
// exact source length.
std::vector<unsigned char> zlibStream(const std::string& data, int level)
{
    // compressBound gives the worst case, so compress2 has room at any level; compress2 then
    // overwrites size with the bytes it produced, which the resize needs.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<unsigned char> out(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), level);
    out.resize(size);
    return out;
}

TEST(Companion, ExpandsAndReportsTheBytesWritten)
{
    // Level 0 stores the bytes uncompressed, 1 is the fastest and 9 the tightest, so stored and
    // compressed blocks are both expanded.
    for (int level : {0, 1, 9}) {
        std::string data = kavotest::bytes(70000) + std::string(30000, 'z');
        std::vector<unsigned char> stream = zlibStream(data, level);
        // With 1024 spare bytes of 0xEE after the 100000 of content, out[length] exists and shows
        // an overrun.
        std::vector<unsigned char> out(data.size() + 1024, 0xEE);
        uint32_t length = static_cast<uint32_t>(out.size());
        EXPECT_EQ(conv_uncompress(out.data(), &length, stream.data(), static_cast<uint32_t>(stream.size())), Z_OK);
        ASSERT_EQ(length, data.size()) << level;
        EXPECT_EQ(std::string(out.begin(), out.begin() + length), data);
        EXPECT_EQ(out[length], 0xEE) << "nothing written past the content";
    }
}

TEST(Companion, FailuresGiveNegativeZlibStatuses)
{
    std::string data = kavotest::bytes(5000);
    std::vector<unsigned char> stream = zlibStream(data, 6);
    std::vector<unsigned char> out(data.size());
    uint32_t length;

    // length is the capacity on entry and is overwritten by the call, so each case sets it again;
    // here it is 4999 for 5000 bytes.
    length = static_cast<uint32_t>(data.size() - 1);
    EXPECT_EQ(conv_uncompress(out.data(), &length, stream.data(), static_cast<uint32_t>(stream.size())), Z_BUF_ERROR)
        << "no room";

    std::vector<unsigned char> damaged = stream;
    // Flipping every bit turns zlib's usual 0x78 into 0x87, whose low four bits no longer name
    // deflate.
    damaged[0] ^= 0xFF;  // the zlib header
    length = static_cast<uint32_t>(out.size());
    EXPECT_EQ(conv_uncompress(out.data(), &length, damaged.data(), static_cast<uint32_t>(damaged.size())), Z_DATA_ERROR);

    length = static_cast<uint32_t>(out.size());
    int truncated = conv_uncompress(out.data(), &length, stream.data(), static_cast<uint32_t>(stream.size() / 2));
    EXPECT_TRUE(truncated == Z_DATA_ERROR || truncated == Z_BUF_ERROR) << truncated;

    length = static_cast<uint32_t>(out.size());
    EXPECT_LT(conv_uncompress(out.data(), &length, stream.data(), 0), 0) << "no input";
}

}  // namespace
