// Embedded files served through the stream functions, as a host sees them.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <vector>
#include <zlib.h>

#include "TestFiles.h"
#include "kavo/CFileCounter.h"
#include "kavo/kavo.h"
#include "kavo_embedded_files.h"

using namespace kavotest;

namespace {

// Opens embedded files through kaopen and checks what a caller gets back: bytes, names, positions,
// errno and error codes. Expected sizes and checksums come from the table kavoEmbeddedFiles, so
// the tests compare the stream functions with the same data the library is built from. Tests that
// need only one open handle share a fixture, which opens it before the body and closes it
// afterwards. The hook variables and the current folder belong to the whole process, so the test
// that changes them puts them back before it ends. The helper here reads from the current position
// until karead gives 0.
std::string readAll(FILE* f)
{
    std::string content;
    char buffer[4096];
    size_t n;
    while ((n = karead(buffer, 1, sizeof buffer, f)) > 0)
        content.append(buffer, n);
    return content;
}

// Searches by exact name, unlike kaopen, and returns a reference into the table. A missing name
// throws, so the test fails there and never compares against a wrong entry.
const KavoEmbeddedFile& embedded(const char* name)
{
    for (const KavoEmbeddedFile& file : kavoEmbeddedFiles)
        if (std::strcmp(file.name, name) == 0)
            return file;
    throw std::runtime_error(name);
}

TEST(ResourceFiles, EveryEmbeddedFileServesItsBytesAndName)
{
    ASSERT_EQ(kavoEmbeddedFileCount, 28);
    for (const KavoEmbeddedFile& file : kavoEmbeddedFiles) {
        FILE* f = kaopen(file.openName, "rb");
        ASSERT_NE(f, nullptr) << file.name;
        // openName is what the caller passes, name is what the object reports. The expected wide
        // string is built by widening one char at a time, which is right for plain ASCII names.
        std::wstring name = fileOf(f)->getName();
        EXPECT_EQ(name, std::wstring(file.name, file.name + std::strlen(file.name)));
        std::string content = readAll(f);
        EXPECT_EQ(content.size(), file.size) << file.name;
        EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())), file.crc32)
            << file.name;
        EXPECT_EQ(kaclose(f), 0);
    }
}

// One request from the host's side, step by step.
TEST(ResourceFiles, TheRoadOfOneRequest)
{
    const KavoEmbeddedFile& afm = embedded("fonts/n019003l.afm");
    // A stale error is planted so that the zero checked below proves that kaopen clears errno
    // itself.
    errno = EBADF;
    FILE* f = kaopen("fonts/n019003l.afm", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(errno, 0);
    EXPECT_TRUE(CFileCounter::get().exists(f));
    EXPECT_STREQ(fileOf(f)->getName(), L"fonts/n019003l.afm");
    EXPECT_EQ(katell(f), 0);

    std::vector<char> buffer(4096);
    EXPECT_EQ(karead(buffer.data(), 1, 4096, f), 4096u);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(std::string(buffer.data(), 16), "StartFontMetrics");
    EXPECT_EQ(kaseek(f, 0, SEEK_END), 0);
    EXPECT_EQ(katell(f), static_cast<long>(afm.size));

    EXPECT_EQ(kaclose(f), 0);
    EXPECT_EQ(errno, 0);
    // The handle serves only as a key here; kaclose has already taken it out of the counter.
    EXPECT_FALSE(CFileCounter::get().exists(f));
}

TEST(ResourceFiles, AnyCaseAndSeparatorAndBaseNamesFromAnyFolder)
{
    for (const char* name : {"FONTS\\N019003L.AFM", "Fonts/n019003l.afm", "C:\\any\\dir\\WVHTML.XML",
                             "/no/such/folder/wvhtml.xml", "out/Docx2Html_IE.xslt",
                             // A byte above 0x7F in a folder does not hide the base name.
                             "C:\\Users\\Jos\xe9\\wvhtml.xml"}) {
        // A failed name is recorded without ending the loop, so the handle has to be checked
        // before it is closed.
        FILE* f = kaopen(name, "r");
        EXPECT_NE(f, nullptr) << name;
        if (f != nullptr)
            kaclose(f);
    }
}

TEST(ResourceFiles, NamesThatAreNotEmbeddedOpenOnDisk)
{
    TempDir dir;
    std::string name(1023, 'a');  // looked up, not found, then opened on disk
    // The fonts file is embedded under a name with a folder, so another folder in front of it
    // prevents the match, while wvhtml.xml is found by its base name alone. The byte 0xCC is 'L'
    // (0x4C) with the top bit set, so a comparison that dropped that bit would wrongly match.
    for (std::string path : {dir.path("fonts/n019003l.afm"), dir.path("wvhtml.xm\xcc"),
                             std::string("wvhtml.xm\xcc"), name, name + "b"}) {
        errno = 0;
        EXPECT_EQ(kaopen(path.c_str(), "rb"), nullptr) << path.substr(0, 60);
        EXPECT_TRUE(errno == ENOENT || errno == ENAMETOOLONG) << errno;
    }
#if defined(_WIN32)
    // The same with a Windows path: 1023 bytes find the embedded file, 1024 go to the disk.
    std::string windowsName = "C:\\Windows\\" + std::string(1001, 'x') + "\\wvhtml.xml";
    // 11 bytes of folder, 1001 of filler and 11 for the separator and base name make 1023. Below,
    // the added y makes it 1024.
    ASSERT_EQ(windowsName.size(), 1023u);
    FILE* embedded = kaopen(windowsName.c_str(), "rb");
    EXPECT_NE(embedded, nullptr);
    kaclose(embedded);
    EXPECT_EQ(kaopen(("C:\\Windows\\y" + windowsName.substr(11)).c_str(), "rb"), nullptr);
#endif
    // A name of 1024 bytes or more is never looked up, whatever it holds.
    std::string longName = std::string(1024 - 10, '/') + "wvhtml.xml";
    ASSERT_EQ(longName.size(), 1024u);
    EXPECT_EQ(kaopen(longName.c_str(), "rb"), nullptr);
    // Dropping one slash leaves 1023 bytes with the same base name, so only the length decides
    // between this call and the one before.
    FILE* f = kaopen(longName.substr(1).c_str(), "rb");
    EXPECT_NE(f, nullptr) << "1023 bytes are looked up";
    kaclose(f);
}

TEST(ResourceFiles, WinOverDiskFilesAndLoseToTheHook)
{
    TempDir dir;
    ASSERT_TRUE(makeDir(dir.path("fonts")));
    writeFile(dir.path("fonts/n019003l.afm"), "disk metrics");
    writeFile(dir.path("wvhtml.xml"), "disk settings");
    // With this folder current, the relative name below would also reach the disk file, so reading
    // the font header proves that the embedded file comes first.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);

    FILE* f = kaopen("fonts/n019003l.afm", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f).substr(0, 16), "StartFontMetrics");
    kaclose(f);
    f = kaopen(dir.path("wvhtml.xml").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_NE(readAll(f), "disk settings");
    kaclose(f);

    MemoryFile hook("hooked");
    // The hook variable takes a pointer to writable characters, hence an array and not a literal.
    // The array and the hook object must outlive the time the two variables point at them.
    char hookName[] = "fonts/n019003l.afm";
    KavoFileNameUtf8 = hookName;
    KavoFile = handleOf(&hook);
    EXPECT_EQ(kaopen("fonts/n019003l.afm", "rb"), KavoFile);
    f = kaopen("FONTS/n019003l.afm", "rb");
    EXPECT_NE(f, KavoFile) << "the hook is matched exactly; this is the embedded file";
    EXPECT_STREQ(fileOf(f)->getName(), L"fonts/n019003l.afm");
    kaclose(f);
    // Both variables point at locals of this test, so they are cleared before it returns;
    // otherwise later kaopen calls would compare against a dead name.
    KavoFileNameUtf8 = nullptr;
    KavoFile = nullptr;
    ASSERT_EQ(chdir("/"), 0);
}

class OpenResource : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_file = kaopen("fonts/s050000l.afm", "rb");
        ASSERT_NE(m_file, nullptr);
        m_size = static_cast<long>(embedded("fonts/s050000l.afm").size);
    }
    // Also runs when SetUp fails; kaclose then gets a null handle and merely returns -1.
    void TearDown() override { kaclose(m_file); }

    FILE* m_file = nullptr;
    long m_size = 0;
};

TEST_F(OpenResource, APartialLastItemIsConsumedButNotCounted)
{
    char buffer[8];
    ASSERT_EQ(kaseek(m_file, -5, SEEK_END), 0);
    // Six bytes are asked for and five are left: two whole items are counted, and the fifth byte
    // is still consumed, which puts the position at the end.
    EXPECT_EQ(karead(buffer, 2, 3, m_file), 2u);
    EXPECT_EQ(katell(m_file), m_size);
    // End of file follows from the position alone, whereas feof needs a read that has run into the
    // end.
    EXPECT_EQ(kaeof(m_file), 1) << "at the end before any further read";
    EXPECT_EQ(karead(buffer, 1, 1, m_file), 0u);
    EXPECT_EQ(errno, 0) << "reaching the end is no error";
}

TEST_F(OpenResource, ZeroSizedItemsReadNothing)
{
    char buffer[8];
    // Starting at 3 and not 0 makes an unwanted move or rewind visible.
    kaseek(m_file, 3, SEEK_SET);
    EXPECT_EQ(karead(buffer, 0, 5, m_file), 0u);
    EXPECT_EQ(karead(buffer, 5, 0, m_file), 0u);
    EXPECT_EQ(katell(m_file), 3);
    EXPECT_EQ(kaferror(m_file), 0);
}

TEST_F(OpenResource, SeeksClampAtTheStartAndMayPassTheEnd)
{
    kaseek(m_file, 100, SEEK_SET);
    EXPECT_EQ(kaseek(m_file, -5, SEEK_SET), 0);
    EXPECT_EQ(katell(m_file), 0);
    // The target is size - size - 5 = -5, which is clamped to 0 and still counts as success.
    EXPECT_EQ(kaseek(m_file, -m_size - 5, SEEK_END), 0);
    EXPECT_EQ(katell(m_file), 0);
    EXPECT_EQ(kaseek(m_file, 10, SEEK_END), 0);
    EXPECT_EQ(katell(m_file), m_size + 10);
    char c;
    EXPECT_EQ(karead(&c, 1, 1, m_file), 0u);
    EXPECT_EQ(kaeof(m_file), 1);
    // From size + 10, going back 11 lands on size - 1, so exactly one byte is left to read.
    EXPECT_EQ(kaseek(m_file, -11, SEEK_CUR), 0);
    EXPECT_EQ(kaeof(m_file), 0) << "not sticky: false again after a seek back";
    EXPECT_EQ(karead(&c, 1, 1, m_file), 1u);

    // Targets beyond the range of a long stay past the end and copy nothing.
    EXPECT_EQ(kaseek(m_file, LONG_MAX, SEEK_SET), 0);
    EXPECT_EQ(kaseek(m_file, LONG_MAX, SEEK_CUR), 0);
    EXPECT_EQ(karead(&c, 1, 1, m_file), 0u);
    // No exact position is required here, only that it does not come out negative.
    EXPECT_EQ(kaseek(m_file, LONG_MIN, SEEK_CUR), 0);
    EXPECT_GE(katell(m_file), 0);
}

TEST_F(OpenResource, AnUnknownWhenceIsRefusedAndTheObjectSaysSoToo)
{
    kaseek(m_file, 7, SEEK_SET);
    EXPECT_EQ(kaseek(m_file, 0, 3), -1);
    EXPECT_EQ(errno, EINVAL);
    // Calling the object directly shows that it checks whence itself and does not depend on the
    // exported function to do so.
    EXPECT_EQ(fileOf(m_file)->seek(0, 3), -1);
    EXPECT_EQ(fileOf(m_file)->getError(), EINVAL);
    EXPECT_EQ(katell(m_file), 7);
}

TEST_F(OpenResource, WritesAreRefusedWithEACCESUntilTheNextCall)
{
    EXPECT_EQ(kawrite("x", 1, 1, m_file), 0u);
    EXPECT_EQ(errno, EACCES);
    // The error code itself is returned, not just a nonzero flag.
    EXPECT_EQ(kaferror(m_file), EACCES);
    EXPECT_EQ(kaprintf(m_file, "%d", 1), 0);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(kawprintf(m_file, L"%d", 1), 0);
    EXPECT_EQ(errno, EACCES);
    // This successful call is what resets the object's error, so it has to stand between the
    // failed writes and the last check.
    EXPECT_EQ(katell(m_file), 0);
    EXPECT_EQ(kaferror(m_file), 0) << "the last call's outcome, not the first failure";
}

TEST_F(OpenResource, HugeRequestsCopyOnlyTheContent)
{
    // The 16 extra bytes hold a marker, so a copy that runs past the content shows up in the first
    // of them.
    std::vector<char> buffer(static_cast<size_t>(m_size) + 16, '\x5a');
    EXPECT_EQ(karead(buffer.data(), 1, SIZE_MAX, m_file), static_cast<size_t>(m_size));
    EXPECT_EQ(buffer[m_size], '\x5a');
    kaseek(m_file, 0, SEEK_SET);
    EXPECT_EQ(karead(buffer.data(), SIZE_MAX / 2, 3, m_file), 0u) << "the byte total overflows; no whole item";
    // Although no item was counted, the content was consumed as a partial item.
    EXPECT_EQ(katell(m_file), m_size);
}

TEST(ResourceFiles, AWritingModeStillGivesTheReadOnlyFile)
{
    FILE* f = kaopen("fonts/n019003l.afm", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(kawrite("x", 1, 1, f), 0u);
    EXPECT_EQ(errno, EACCES);
    kaclose(f);
    f = kaopen("fonts/n019003l.afm", "r");
    EXPECT_EQ(readAll(f).substr(0, 16), "StartFontMetrics") << "nothing was written or truncated";
    kaclose(f);
}

TEST(ResourceFiles, TwoHandlesOnOneFileMoveIndependently)
{
    FILE* a = kaopen("wvhtml.xml", "r");
    // A different spelling reaches the same embedded file but gives a handle with its own
    // position.
    FILE* b = kaopen("WVHTML.XML", "r");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    char x[10], y[10];
    EXPECT_EQ(karead(x, 1, 10, a), 10u);
    EXPECT_EQ(katell(b), 0);
    EXPECT_EQ(karead(y, 1, 10, b), 10u);
    EXPECT_EQ(std::string(x, 10), std::string(y, 10));
    kaclose(a);
    EXPECT_EQ(karead(y, 1, 10, b), 10u) << "closing one leaves the other";
    kaclose(b);
}

TEST(ResourceFiles, CopyWritesTheEmbeddedFileToDisk)
{
    TempDir dir;
    const KavoEmbeddedFile& pfb = embedded("fonts/n021003l.pfb");
    FILE* f = kaopen("fonts/n021003l.pfb", "rb");
    ASSERT_NE(f, nullptr);
    fileOf(f)->copy(dir.path("x.pfb").c_str());
    // The copy leaves the handle at the end, so a later read would need a seek first.
    EXPECT_EQ(katell(f), static_cast<long>(pfb.size));
    kaclose(f);
    std::string copy = readFile(dir.path("x.pfb"));
    EXPECT_EQ(copy.size(), pfb.size);
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(copy.data()), static_cast<uInt>(copy.size())), pfb.crc32);
}

}  // namespace
