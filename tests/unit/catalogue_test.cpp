// The catalogue: which names resolve to which embedded file.
#include <gtest/gtest.h>

#include "resources/CResCatalog.h"

namespace {

struct Lookup {
    const wchar_t* name;
    ResourceId normalized;  // normalize = true, as kaopen asks
    ResourceId exact;       // normalize = false
};

TEST(Catalogue, ResolvesNamesByItsFoldingRules)
{
    const Lookup cases[] = {
        // Font files: the exact relative path, any case, either separator.
        {L"fonts/n019003l.afm", 3, 3},
        {L"FONTS\\N019003L.AFM", 3, -1},
        {L"Fonts\\n019003l.PFB", 16, -1},
        {L"fonts/s050000l.pfb", 28, 28},
        {L"fonts\\s050000l.pfb", 28, -1},
        {L"C:\\data\\fonts\\n019003l.afm", -1, -1},
        {L"/fonts/n019003l.afm", -1, -1},
        {L"./fonts/n019003l.afm", -1, -1},
        {L"n019003l.afm", -1, -1},
        {L"fonts//n019003l.afm", -1, -1},
        {L"fonts/n019003l.afm ", -1, -1},
        {L"fonts/", -1, -1},
        // Base names: found in any folder.
        {L"wvhtml.xml", 1, 1},
        {L"WVHTML.XML", 1, -1},
        {L"C:\\Program Files\\data\\wvhtml.xml", 1, -1},
        {L"dir/wvhtml.xml", 1, -1},
        {L"out/Docx2Html_IE.xslt", 2, -1},
        {L"docx2html_ie.xslt", 2, 2},
        {L":wvhtml.xml", -1, -1},
        {L"c:wvhtml.xml", -1, -1},
        {L"wvhtml.xml/", -1, -1},
        // Units beyond ASCII never fold onto a key.
        {L"wvhtml.xm\u00cc", -1, -1},
        {L"wvhtml.xm\uffcc", -1, -1},  // the byte 0xCC as kaopen widens it, sign-extended
        {L"\uff80fonts/n019003l.afm", -1, -1},
        {L"\uff37vhtml.xml", -1, -1},
        {L"", -1, -1},
    };
    for (const Lookup& c : cases) {
        EXPECT_EQ(findResourceId(c.name, true), c.normalized) << "normalized: " << testing::PrintToString(c.name);
        EXPECT_EQ(findResourceId(c.name, false), c.exact) << "exact: " << testing::PrintToString(c.name);
    }
    EXPECT_EQ(findResourceId(nullptr, true), -1);
    EXPECT_EQ(findResourceId(nullptr, false), -1);
}

TEST(Catalogue, LeavesTheCallersStringAlone)
{
    wchar_t name[] = L"FONTS\\N019003L.AFM";
    EXPECT_EQ(findResourceId(name, true), 3);
    EXPECT_STREQ(name, L"FONTS\\N019003L.AFM");
    EXPECT_EQ(&CResCatalog::get(), &CResCatalog::get());
}

}  // namespace
