// Expansion of the embedded files, with the companion replaced by a double that records
// what it is handed and fails or comes up short on request. The library's code is linked
// into this program directly, so the double stands in for _zlib everywhere, kaopen included.
#include <gtest/gtest.h>

#include <cerrno>
#include <zlib.h>

#include "TestFiles.h"
#include "companion/conv_uncompress.h"
#include "kavo/CFileCounter.h"
#include "kavo/kavo.h"
#include "kavo_embedded_files.h"
#include "resources/CResCatalog.h"
#include "resources/CResFile.h"
#include "resources/OpenResource.h"

namespace {

struct CompanionDouble {
    int status = 0;            // returned instead of expanding, when not 0
    long cut = -1;             // when >= 0: report this many bytes written
    std::uint32_t offered = 0;  // *destLen on entry of the last call
    std::uint32_t sourceLength = 0;
    int calls = 0;
} companion;

}  // namespace

extern "C" int conv_uncompress(unsigned char* dest, uint32_t* destLen, const unsigned char* source, uint32_t sourceLen)
{
    ++companion.calls;
    companion.offered = *destLen;
    companion.sourceLength = sourceLen;
    if (companion.status != 0) {
        *destLen = 7;  // a failing decompressor may still claim bytes; they must not be served
        return companion.status;
    }
    uLongf out = *destLen;
    int status = uncompress(dest, &out, source, sourceLen);
    *destLen = static_cast<uint32_t>(out);
    if (companion.cut >= 0)
        *destLen = static_cast<uint32_t>(companion.cut);
    return status;
}

namespace {

using namespace kavotest;

class Extraction : public ::testing::Test {
protected:
    void SetUp() override { companion = CompanionDouble(); }
    void TearDown() override { companion = CompanionDouble(); }
};

TEST_F(Extraction, EveryIdExpandsToItsFileWithItsName)
{
    for (ResourceId id = 1; id <= kavoEmbeddedFileCount; ++id) {
        const KavoEmbeddedFile& file = kavoEmbeddedFiles[id - 1];
        std::vector<unsigned char> data(10, 'x');
        std::wstring name = L"old";
        ASSERT_TRUE(loadResource(id, data, name)) << file.name;
        EXPECT_EQ(name, std::wstring(file.name, file.name + std::strlen(file.name)));
        EXPECT_EQ(companion.offered, file.size + 1024) << "the expansion gets 1024 bytes of slack";
        EXPECT_EQ(companion.sourceLength, file.storedSize);
        ASSERT_EQ(data.size(), file.size) << "cut to the count written, no slack left";
        EXPECT_EQ(crc32(0, data.data(), static_cast<uInt>(data.size())), file.crc32) << file.name;
    }
}

TEST_F(Extraction, IdsOutsideTheTableGiveEmptyOutputs)
{
    for (ResourceId id : {0, -1, kavoEmbeddedFileCount + 1, INT32_MIN}) {
        std::vector<unsigned char> data(5, 1);
        std::wstring name = L"previous";
        EXPECT_FALSE(loadResource(id, data, name)) << id;
        EXPECT_TRUE(data.empty());
        EXPECT_TRUE(name.empty());
    }
    EXPECT_EQ(companion.calls, 0);
}

TEST_F(Extraction, AShortExpansionGivesTheShorterContent)
{
    companion.cut = 100;
    std::vector<unsigned char> data;
    std::wstring name;
    ASSERT_TRUE(loadResource(1, data, name));
    EXPECT_EQ(data.size(), 100u);

    companion.cut = 0;
    ASSERT_TRUE(loadResource(1, data, name));
    EXPECT_TRUE(data.empty());

    // Served as an open, empty file.
    FILE* f = kaopen("wvhtml.xml", "r");
    ASSERT_NE(f, nullptr);
    char c;
    EXPECT_EQ(karead(&c, 1, 1, f), 0u);
    EXPECT_EQ(kaeof(f), 1);
    kaclose(f);
}

// Every status a failing companion can give: zlib's failures, the codes a newer zlib or a
// stand-in might add, and positive values, whatever count it claims. The load fails and leaves
// nothing behind; kaopen serves the disk file in the caller's mode, or reports ENOENT when there
// is none, and the registry holds only what was opened.
struct FailingStatus {
    const char* name;
    int status;
};

void PrintTo(const FailingStatus& failing, std::ostream* out)
{
    *out << failing.name << " (" << failing.status << ")";
}

class FailedExpansion : public Extraction, public ::testing::WithParamInterface<FailingStatus> {};

const FailingStatus kFailingStatuses[] = {
    {"Z_DATA_ERROR", Z_DATA_ERROR}, {"Z_MEM_ERROR", Z_MEM_ERROR},   {"Z_BUF_ERROR", Z_BUF_ERROR},
    {"Z_STREAM_ERROR", Z_STREAM_ERROR}, {"Z_NEED_DICT", Z_NEED_DICT}, {"Z_ERRNO", Z_ERRNO},
    {"Z_VERSION_ERROR", Z_VERSION_ERROR}, {"one", 1},                {"two", 2},
};

INSTANTIATE_TEST_SUITE_P(Statuses, FailedExpansion, ::testing::ValuesIn(kFailingStatuses),
                         [](const ::testing::TestParamInfo<FailingStatus>& info) { return std::string(info.param.name); });

TEST_P(FailedExpansion, IsAFailedLoadAndFallsThroughToTheDisk)
{
    companion.status = GetParam().status;
    std::vector<unsigned char> data(3, 1);
    std::wstring name = L"previous";
    EXPECT_FALSE(loadResource(3, data, name));
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(openResource("fonts/n019003l.afm"), nullptr);

    TempDir dir;
    ASSERT_TRUE(makeDir(dir.path("fonts")));
    writeFile(dir.path("fonts/n019003l.afm"), "disk copy");
    ASSERT_EQ(chdir(dir.path().c_str()), 0);

    FILE* f = kaopen("fonts/n019003l.afm", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(errno, 0);
    char buffer[16] = {};
    EXPECT_EQ(karead(buffer, 1, sizeof buffer, f), 9u);
    EXPECT_STREQ(buffer, "disk copy");
    kaclose(f);

    writeFile("fonts/n021004l.pfb", "disk");
    f = kaopen("fonts/n021004l.pfb", "r+b");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(CFileCounter::get().exists(f));
    EXPECT_EQ(kawrite("DISK", 1, 4, f), 4u) << "the disk file, opened in the caller's mode";
    EXPECT_EQ(kaclose(f), 0);
    EXPECT_EQ(readFile("fonts/n021004l.pfb"), "DISK");

    errno = 0;
    EXPECT_EQ(kaopen("FONTS/N021003L.PFB", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    f = kaopen("wvhtml.xml", "r");
    EXPECT_EQ(f, nullptr) << "no disk file of that name either";
    EXPECT_EQ(errno, ENOENT);
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(Extraction, AnObjectWhoseExpansionFailedIsNotOpen)
{
    companion.status = Z_DATA_ERROR;
    CResFile file(3);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.getError(), ENOENT);
    char c;
    EXPECT_EQ(file.read(&c, 1, 1), 0u);
    EXPECT_EQ(file.getError(), EINVAL);
    EXPECT_EQ(file.seek(0, SEEK_SET), 0);
    EXPECT_EQ(file.tell(), 0);
    EXPECT_EQ(file.write(&c, 1, 1), 0u);
    EXPECT_EQ(file.getError(), EINVAL);
}

}  // namespace
