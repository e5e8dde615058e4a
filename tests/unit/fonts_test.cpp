// The embedded fonts are real fonts: FreeType loads every outline from the bytes kaopen
// serves, and attaches the matching metrics.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <string>
#include <vector>

#include "kavo/kavo.h"
#include "kavo_embedded_files.h"

namespace {

// Reads a whole file through kaopen in pieces of 8192 bytes until a read gives 0. A name that does
// not open gives an empty vector, which the caller asserts against.
std::vector<unsigned char> served(const std::string& name)
{
    std::vector<unsigned char> content;
    FILE* f = kaopen(name.c_str(), "rb");
    if (f == nullptr)
        return content;
    unsigned char buffer[8192];
    size_t n;
    while ((n = karead(buffer, 1, sizeof buffer, f)) > 0)
        content.insert(content.end(), buffer, buffer + n);
    kaclose(f);
    return content;
}

TEST(EmbeddedFonts, FreeTypeLoadsEveryOutlineWithItsMetrics)
{
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    int outlines = 0;
    for (const KavoEmbeddedFile& file : kavoEmbeddedFiles) {
        std::string name = file.name;
        // The length test comes first because size() - 4 would wrap around for a shorter name.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".pfb") != 0)
            continue;
        std::vector<unsigned char> pfb = served(name);
        // The metrics share the outline's path up to the extension: fonts/n019003l.pfb goes with
        // fonts/n019003l.afm.
        std::vector<unsigned char> afm = served(name.substr(0, name.size() - 4) + ".afm");
        ASSERT_FALSE(pfb.empty()) << name;
        ASSERT_FALSE(afm.empty()) << name;

        FT_Face face;
        // FreeType reads from pfb's memory without copying it, so the vector must outlive the
        // face; it does, as FT_Done_Face runs before the loop body ends.
        ASSERT_EQ(FT_New_Memory_Face(library, pfb.data(), static_cast<FT_Long>(pfb.size()), 0, &face), 0) << name;
        EXPECT_STREQ(FT_Get_Font_Format(face), "Type 1") << name;
        EXPECT_GT(face->num_glyphs, 100) << name;
        FT_Open_Args metrics = {};
        metrics.flags = FT_OPEN_MEMORY;
        metrics.memory_base = afm.data();
        metrics.memory_size = static_cast<FT_Long>(afm.size());
        EXPECT_EQ(FT_Attach_Stream(face, &metrics), 0) << name;
        // Sizes are in 64ths of a point: 12 * 64 is 12 points, which at 72 dpi is 12 pixels. A
        // size has to be set before a glyph is loaded with scaling.
        EXPECT_EQ(FT_Set_Char_Size(face, 0, 12 * 64, 72, 72), 0);
        EXPECT_EQ(FT_Load_Char(face, 'A', FT_LOAD_DEFAULT), 0) << name;
        FT_Done_Face(face);
        ++outlines;
    }
    // Catches a loop that skipped fonts, which would otherwise pass without checking them.
    EXPECT_EQ(outlines, 13);
    FT_Done_FreeType(library);
}

}  // namespace
