// kavo docx2html on real packages: each fixture is converted once, and the page is read back
// with libxml2's HTML parser and checked with XPath. A headless Chromium then shows that a
// browser, whose parser re-nests invalid HTML, builds the same tree.
#include <gtest/gtest.h>

#include <climits>

#include <libxml/HTMLparser.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Chromium.h"
#include "TestFiles.h"
#include "XmlChecks.h"
#include "kavo/CFileCounter.h"
#include "kavo/kavo.h"
#include "docx2html/package/CMemoryFile.h"
#include "docx2html/Docx2Html.h"

namespace {

using namespace kavotest;

const std::string kFixtures = KAVO_FIXTURE_DIR "/docx";

std::string fixture(const std::string& name)
{
    return kFixtures + "/" + name + "/" + name + ".docx";
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The names in a folder, sorted, without . and ..
std::string listing(const std::string& folder)
{
    std::string out;
    FILE* ls = popen(("ls -A '" + folder + "' 2>/dev/null").c_str(), "r");
    char line[512];
    while (ls && std::fgets(line, sizeof line, ls))
        out += line;
    if (ls)
        pclose(ls);
    return out;
}

// A page as libxml2's HTML parser reads it.
struct Html {
    xmlDocPtr doc = nullptr;
    std::string text;

    explicit Html(const std::string& html) : text(html)
    {
        doc = readPage(html);
    }
    ~Html() { xmlFreeDoc(doc); }
    Html(const Html&) = delete;
    Html& operator=(const Html&) = delete;

    std::string eval(const std::string& expression) const { return xpathValue(doc, expression); }
};

// The element tree under a node as one string: names, the attributes that carry structure,
// and children in brackets. Text is left out: browsers and libxml2 differ in white space.
void outline(xmlNodePtr node, std::string& out)
{
    static const char* const kept[] = {"colspan", "rowspan", "href", "id", "start", "type", "src", "class"};
    for (xmlNodePtr n = node->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        out += reinterpret_cast<const char*>(n->name);
        for (const char* attribute : kept) {
            if (xmlChar* value = xmlGetProp(n, BAD_CAST attribute)) {
                out += std::string(" ") + attribute + "=" + reinterpret_cast<const char*>(value);
                xmlFree(value);
            }
        }
        out += "[";
        outline(n, out);
        out += "]";
    }
}

std::string bodyOutline(xmlDocPtr doc)
{
    std::string out;
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    for (xmlNodePtr n = root ? root->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), "body") == 0)
            outline(n, out);
    return out;
}

// Every fixture, converted once into one folder for the whole suite.
class Converted : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        pages_ = new std::map<std::string, std::string>;
        for (const char* name : {"prose", "lists", "tables", "handmade"}) {
            std::string out = dir_->path(std::string(name) + ".html");
            try {
                docx2html::convert(fixture(name), out);
                (*pages_)[name] = readFile(out);
            } catch (const docx2html::Error& e) {
                (*pages_)[name] = std::string("(failed: ") + e.what() + ")";
            }
        }
    }
    static void TearDownTestSuite()
    {
        delete pages_;
        delete dir_;
        pages_ = nullptr;
        dir_ = nullptr;
    }

    static const std::string& html(const std::string& name) { return (*pages_)[name]; }
    static std::string path(const std::string& name) { return dir_->path(name); }

private:
    static TempDir* dir_;
    static std::map<std::string, std::string>* pages_;
};

TempDir* Converted::dir_ = nullptr;
std::map<std::string, std::string>* Converted::pages_ = nullptr;

TEST_F(Converted, HeadingsTitleAndLanguage)
{
    Html page(html("prose"));
    expectAll(page.doc, {
        // The title and language of the core properties win over wvhtml.xml's defaults.
        {"string(/html/head/title)", "Prose & <markup>"},
        {"string(/html/@lang)", "en-GB"},
        // The map's class, beside the class of the style's name.
        {"string(/html/body/h1[contains(concat(' ', @class, ' '), ' title ')])", "Prose & <markup>"},
        {"string(/html/body/h1[contains(concat(' ', @class, ' '), ' title ')]/@class)", "title ws-title"},
        {"string(/html/body/p[contains(concat(' ', @class, ' '), ' subtitle ')])", "Everything inline"},
        {"string(/html/body/h1[not(contains(@class, 'title'))])", "First heading"},
        {"string(//h2)", "Second heading"},
        {"string(//h3)", "Third heading"},
        {"string(//h4)", "Fourth heading"},
        {"string(//h5)", "Fifth heading"},
        {"string(//h6)", "Sixth heading"},
        {"string(//blockquote)", "A quotation, in a block of its own."},
        {"string(//pre)", "code block: if (a < b) return &c;"},
    });
    Html handmade(html("handmade"));
    expectAll(handmade.doc, {
        {"string(/html/head/title)", "Written by hand: tables & breaks"},
        {"string(/html/@lang)", "de-DE"},
    });
}

TEST_F(Converted, RunFormattingAndEscaping)
{
    Html page(html("prose"));
    expectAll(page.doc, {
        {"string(//p[starts-with(., 'Plain')]/b[1])", "bold"},
        {"string(//p[starts-with(., 'Plain')]/i[1])", "italic"},
        {"string(//p[starts-with(., 'Plain')]/b/i)", "both"},
        {"string(//p[starts-with(., 'Plain')]/s)", "struck"},
        {"string(//p[starts-with(., 'Plain')]/sub)", "2"},
        {"string(//p[starts-with(., 'Plain')]/sup)", "2"},
        {"string(//p[starts-with(., 'Plain')]/u)", "underlined"},
        {"string(//p[starts-with(., 'Plain')]//code)", "inline code"},
        {"string(//p[starts-with(., 'Special')])",
         "Special characters: 5 < 6 & 7 > 3, \xE2\x80\x9Cquoted\xE2\x80\x9D, <b>not a tag</b>, a\xC2\xA0non-breaking "
         "space and a soft\xC2\xADhyphen."},
        {"count(//p[starts-with(., 'Special')]/*)", "0"},
    });
    EXPECT_NE(page.text.find("5 &lt; 6 &amp; 7 &gt; 3"), std::string::npos);
    EXPECT_NE(page.text.find("&lt;b&gt;not a tag&lt;/b&gt;"), std::string::npos);

    Html handmade(html("handmade"));
    expectAll(handmade.doc, {
        {"string(//span[. = 'red']/@style)", "color: #FF0000;"},
        {"string(//span[. = 'marked']/@style)", "background-color: #FFFF00;"},
        {"string(//span[. = 'large']/@style)", "font-size: 16pt;"},
        {"string(//span[. = 'shaded']/@style)", "background-color: #00FFFF;"},
        {"string(//span[. = 'small caps']/@style)", "font-variant: small-caps;"},
        {"string(//s)", "double struck"},
        // An unknown highlight name and a colour of "auto" add no style.
        {"count(//b[. = 'bold only']/span | //s/span)", "0"},
        {"count(//script)", "0"},
        {"string(//p[starts-with(., 'Escaped')])", "Escaped: <script>alert(1)</script> & done"},
    });
}

TEST_F(Converted, ParagraphLayoutBreaksAndFields)
{
    Html page(html("handmade"));
    expectAll(page.doc, {
        {"string(//p[. = 'Centred']/@style)", "text-align: center;"},
        {"string(//p[. = 'Right']/@style)", "text-align: right;"},
        {"string(//p[. = 'Justified']/@style)", "text-align: justify;"},
        {"string(//p[starts-with(., 'Indented')]/@style)", "margin-left: 36pt; text-indent: 18pt;"},
        {"string(//p[. = 'Hanging indent']/@style)", "margin-left: 72pt; text-indent: -18pt;"},
        // A page break after text stays in its paragraph; one that opens a paragraph, or
        // pageBreakBefore, starts the paragraph on a new page.
        {"string(//p[br[@class='page-break']])", "Before the page breakafter it"},
        {"string(//p[. = 'Starts a new page']/@style)", "page-break-before: always;"},
        {"string(//p[. = 'Also on a new page']/@style)", "page-break-before: always;"},
        {"count(//br[@class='page-break'])", "1"},
        {"string(//p[br[@class='column-break']])", "Column onecolumn two"},
        {"string(//p[starts-with(., 'Tab')])", "Tab\xC2\xA0\xC2\xA0\xC2\xA0\xC2\xA0stop, soft\xC2\xADhyphen, non-breaking"},
        // Fields show their results, never their instructions.
        {"string(//p[starts-with(., 'Page')])", "Page 7 of 9"},
        {"contains(//body, 'MERGEFORMAT') or contains(//body, 'NUMPAGES')", "false"},
        // Unknown elements keep their text; of alternative content only the first choice shows.
        {"string(//p[starts-with(., 'Text in')])", "Text in an unknown element and in a content control"},
        {"count(//p[. = 'the choice'])", "1"},
        {"contains(//body, 'the fallback')", "false"},
        {"count(//p[. = 'Numbering switched off'])", "1"},
    });
}

// Lists nest by level, ol for numbers and ul for bullets, and each item begins with its
// number as Word shows it (the level's text in its format), counted as Word does: on across
// interruptions, from the start again for another numbering; the browser numbers nothing.
TEST_F(Converted, ListsNestAndNumber)
{
    Html lists(html("lists"));
    expectAll(lists.doc, {
        {"count(/html/body/ul)", "1"},
        {"count(/html/body/ul/li)", "3"},
        {"string(/html/body/ul/li[2]/ol/li[2]/ul/li/text())", "deep bullet"},
        {"count(/html/body/ul/li[2]/ol/li)", "3"},
        {"string(/html/body/ul/li[2]/ol/li[3]/text())", "nested three"},
        {"string(/html/body/ul/li[2]/ol/li[3]/span[@class = 'marker']/text())", "3."},
        {"string(/html/body/ol/li[starts-with(text(), 'three')]/span[@class = 'marker']/text())", "3."},
        {"string(/html/body/ol/li[starts-with(text(), 'a fresh')]/span[@class = 'marker']/text())", "1."},
        {"string(/html/body/ol/li[normalize-space(text()) = 'alpha']/span[@class = 'marker']/text())", "a."},
        {"string(/html/body/ol/li[normalize-space(text()) = 'roman one']/span[@class = 'marker']/text())", "i."},
        {"count(/html/body/ol[li[normalize-space(text()) = 'roman one']]/li)", "2"},
        {"count(//li//p)", "0"},
        {"count(//ol[@start or @type] | //ul[@start or @type])", "0"},
    });
    Html page(html("handmade"));
    expectAll(page.doc, {
        {"string(//li[normalize-space(text()) = 'Roman one']/span[@class = 'marker']/text())", "I."},
        // From level 0 to 2 and back to 1: a bullet list and a letter list in the same item.
        {"string(//li[normalize-space(text()) = 'Roman one']/ul/li/text())", "Jumps to a bullet"},
        {"string(//li[normalize-space(text()) = 'Roman one']/ul/li/span[@class = 'marker']/text())", "o"},
        {"string(//li[normalize-space(text()) = 'Roman one']/ol/li[1]/span[@class = 'marker']/text())", "a)"},
        {"count(//li[normalize-space(text()) = 'Roman one']/ol/li)", "2"},
        {"string(//li[normalize-space(text()) = 'Roman three, counted on']/span[@class = 'marker']/text())", "III."},
        {"string(//li[normalize-space(text()) = 'Letter a again']/span[@class = 'marker']/text())", "a)"},
        {"string(//li[normalize-space(text()) = 'Another numbering, restarted']/span[@class = 'marker']/text())", "I."},
        {"string(//li[normalize-space(text()) = 'From four']/span[@class = 'marker']/text())", "IV."},
    });
}

TEST_F(Converted, TablesWithHeadersSpansAndNesting)
{
    Html tables(html("tables"));
    expectAll(tables.doc, {
        {"count(//table)", "2"},
        {"count(//table[1]/thead/tr/th)", "3"},
        {"count(//table[1]/tbody/tr)", "2"},
        {"normalize-space(//table[1]/tbody/tr[2]/td[3])", "f"},
        {"string(//table[1]//td[normalize-space() = 'c']/p/@style)", "text-align: right; margin-top: 1.8pt; margin-bottom: 1.8pt;"},
        {"count(//table[2]/thead)", "0"},
        {"string(//p[contains(concat(' ', @class, ' '), ' caption ')])", "A table with a header row."},
    });
    Html page(html("handmade"));
    expectAll(page.doc, {
        {"count(/html/body/table/thead/tr/th)", "3"},
        {"string(//td[normalize-space() = 'Spans two columns']/@colspan)", "2"},
        {"string(//td[normalize-space() = 'r5 spans two']/@colspan)", "2"},
        {"string(//td[normalize-space() = 'Spans three rows']/@rowspan)", "3"},
        {"contains(//td[normalize-space() = 'Spans three rows']/@style, 'vertical-align: middle; ')", "true"},
        // The merged-away cells are gone: two cells in rows 4 and 5 of the body's 6.
        {"count(/html/body/table/tbody/tr)", "5"},
        {"count(/html/body/table/tbody/tr[3]/td)", "2"},
        {"count(/html/body/table/tbody/tr[4]/td)", "1"},
        {"count(/html/body/table/tbody/tr[5]/td)", "3"},
        {"starts-with(//td[normalize-space() = 'Shaded']/@style, 'background-color: #FFFF00; ')", "true"},
        {"normalize-space(/html/body/table/tbody/tr[2]/td[3]/table/tbody/tr/td[2])", "inner b"},
    });
}

// Every internal link has its target on the page, and notes link both ways.
TEST_F(Converted, LinksAndNotesReachTheirTargets)
{
    for (const char* name : {"prose", "lists", "tables", "handmade"}) {
        SCOPED_TRACE(name);
        Html page(html(name));
        EXPECT_EQ(page.eval("count(//a[starts-with(@href, '#')][not(//@id = substring(@href, 2))])"), "0");
    }
    Html prose(html("prose"));
    expectAll(prose.doc, {
        {"string(//a[. = 'link outside']/@href)", "https://example.org/search?q=a&b=c"},
        {"string(//a[. = 'link back']/@href)", "#first"},
        {"count(//h1/span[@id = 'first'])", "1"},
        {"count(//sup/a[starts-with(@href, '#fn')])", "2"},
        {"string(//sup/a[@id = 'fnref2']/@href)", "#fn2"},
        {"string(//div[@class='footnotes']//p[a[@id = 'fn1']])", "1 The first note, with bold in it."},
        {"string(//a[@id = 'fn1']/@href)", "#fnref1"},
        {"string(//div[@class='footnotes']//p[a[@id = 'fn1']]/b)", "bold"},
    });
    Html page(html("handmade"));
    expectAll(page.doc, {
        {"string(//a[. = 'outside link']/@href)", "https://example.org/x?a=1&b=2"},
        {"string(//a[. = 'outside link']/@title)", "Go \"out\""},
        {"string(//a[. = 'field link']/@href)", "https://example.org/field"},
        {"string(//a[. = 'field to bookmark']/@href)", "#target"},
        {"string(//a[. = 'link to bookmark']/@href)", "#target"},
        {"string(//p[span[@id = 'target']])", "Bookmarked paragraph"},
        // Endnotes count i, ii in the order of their references, whatever their ids.
        {"normalize-space(//div[@class='endnotes']/div[1])", "i The second endnote, referenced first."},
        {"string(//div[@class='endnotes']/div[2]/p[2])", "Its second paragraph."},
        {"string(//p[starts-with(., 'Endnote one')]/sup[2]/a/@href)", "#enii"},
        {"string(//td//sup/a/@href)", "#fn1"},
        {"string(//div[@class='footnotes']/div/p)", "1 A footnote in a table cell."},
        // A superscript reference run is not a superscript inside a superscript.
        {"count(//sup//sup)", "0"},
    });
}

TEST_F(Converted, ImagesAreWrittenBesideThePage)
{
    Html prose(html("prose"));
    const std::string src = prose.eval("string(//img/@src)");
    EXPECT_EQ(src.rfind("prose_files/", 0), 0u) << src;
    EXPECT_EQ(prose.eval("string(//img/@alt)"), "A red square");
    EXPECT_EQ(readFile(path(src)), readFile(kFixtures + "/prose/picture.png"));
    EXPECT_EQ(listing(path("prose_files")), src.substr(std::strlen("prose_files/")) + "\n");

    Html page(html("handmade"));
    expectAll(page.doc, {
        {"string(//img/@src)", "https://example.org/remote.png"},
        {"string(//img/@alt)", "A remote picture & more"},
        {"string(//img/@width)", "100"},
        {"string(//img/@height)", "50"},
    });
    EXPECT_FALSE(exists(path("handmade_files"))) << "no folder for a page without local images";
}

// The package need not be a disk file: the host serves the DOCX itself as the hook handle,
// and the libzip source reads it through kaopen like any other stream.
TEST(Docx2Html, ReadsThePackageThroughTheLibrary)
{
    TempDir dir;
    const std::string bytes = readFile(fixture("lists"));
    docx2html::CMemoryFile package("in-memory.docx", bytes.data(), bytes.size());
    KavoFileNameUtf8 = const_cast<char*>("in-memory.docx");
    KavoFile = reinterpret_cast<FILE*>(&package);
    EXPECT_NO_THROW(docx2html::convert("in-memory.docx", dir.path("page.html")));
    // The converter hooks the main part while it works, and puts the host's hook back.
    EXPECT_STREQ(KavoFileNameUtf8, "in-memory.docx");
    EXPECT_EQ(KavoFile, reinterpret_cast<FILE*>(&package));
    KavoFileNameUtf8 = nullptr;
    KavoFile = nullptr;
    Html page(readFile(dir.path("page.html")));
    EXPECT_EQ(page.eval("string(//li[normalize-space(text()) = 'deep bullet']/text())"), "deep bullet");
}

// The memory file behind every part refuses a seek before its start or past what a long
// holds, whatever the offset, and stays where it was.
TEST(Docx2Html, MemoryFilesRefuseSeeksOutsideWhatTheyHold)
{
    const char bytes[] = "0123456789";
    docx2html::CMemoryFile file("part.xml", bytes, 10);
    ASSERT_EQ(file.seek(4, SEEK_SET), 0);
    const struct {
        long offset;
        int whence;
    } refused[] = {{-5, SEEK_CUR}, {-11, SEEK_END}, {LONG_MIN, SEEK_SET}, {LONG_MIN, SEEK_END}, {LONG_MAX, SEEK_CUR}};
    for (const auto& r : refused) {
        SCOPED_TRACE(std::to_string(r.offset) + " from " + std::to_string(r.whence));
        EXPECT_EQ(file.seek(r.offset, r.whence), -1);
        EXPECT_EQ(file.getError(), EINVAL);
        EXPECT_EQ(file.tell(), 4);
    }
    EXPECT_EQ(file.seek(-10, SEEK_END), 0);
    EXPECT_EQ(file.tell(), 0);
}

// An OLE compound file (the container of Word 97-2003 documents and of encrypted packages)
// whose directory holds streams of these names (three at most), each empty.
std::string compoundFile(const std::vector<std::string>& streams)
{
    std::string header(512, '\0'), fat(512, '\xff'), directory(512, '\0');
    auto put = [](std::string& s, size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(header, 0, 0xE011CFD0, 4), put(header, 4, 0xE11AB1A1, 4);  // the signature
    put(header, 0x18, 0x3E, 2), put(header, 0x1A, 3, 2), put(header, 0x1C, 0xFFFE, 2);
    put(header, 0x1E, 9, 2), put(header, 0x20, 6, 2);  // sectors of 512 bytes, mini sectors of 64
    put(header, 0x2C, 1, 4), put(header, 0x30, 1, 4), put(header, 0x38, 4096, 4);
    put(header, 0x3C, 0xFFFFFFFE, 4), put(header, 0x44, 0xFFFFFFFE, 4);
    for (int i = 0; i < 109; ++i)
        put(header, 0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF, 4);  // the allocation table: sector 0
    put(fat, 0, 0xFFFFFFFD, 4), put(fat, 4, 0xFFFFFFFE, 4);    // sector 0 is it, sector 1 the directory
    std::vector<std::string> names = {"Root Entry"};
    names.insert(names.end(), streams.begin(), streams.end());
    for (size_t e = 0; e < names.size() && e < 4; ++e) {
        for (size_t i = 0; i < names[e].size(); ++i)
            directory[128 * e + 2 * i] = names[e][i];
        put(directory, 128 * e + 64, static_cast<std::uint32_t>(2 * (names[e].size() + 1)), 2);
        directory[128 * e + 66] = e == 0 ? 5 : 2;  // the root storage, then streams
    }
    return header + fat + directory;
}

// Each mistake a user meets: one line, and nothing left behind, an earlier page kept.
TEST(Docx2Html, ErrorsLeaveNothingBehind)
{
    TempDir dir, inputs;
    kavotest::writeFile(inputs.path("old.doc"), compoundFile({"WordDocument", "1Table"}));
    kavotest::writeFile(inputs.path("locked.docx"), compoundFile({"EncryptionInfo", "EncryptedPackage"}));
    kavotest::writeFile(inputs.path("book.docx"), compoundFile({"Workbook"}));
    const std::string errors = kFixtures + "/errors/";
    struct Case {
        std::string input;
        std::string output;
        std::string message;
    };
    const std::vector<Case> cases = {
        {dir.path("missing.docx"), dir.path("out.html"), "cannot open " + dir.path("missing.docx") + ": No such file or directory"},
        {errors + "not-a-zip.docx", dir.path("out.html"), "not-a-zip.docx: not a DOCX document (not a zip archive)"},
        // Compound files, told apart by their streams.
        {inputs.path("old.doc"), dir.path("out.html"), "old.doc: a Word 97-2003 document (.doc), not DOCX"},
        {inputs.path("locked.docx"), dir.path("out.html"), "locked.docx: encrypted: kavo cannot open password-protected documents"},
        {inputs.path("book.docx"), dir.path("out.html"), "book.docx: an OLE compound file that is no Word document, not DOCX"},
        {errors + "not-a-docx.docx", dir.path("out.html"), "not-a-docx.docx: not a DOCX document (a zip archive without [Content_Types].xml)"},
        {errors + "no-document.docx", dir.path("out.html"), "no-document.docx: not a DOCX document (the package has no word/document.xml)"},
        {errors + "malformed.docx", dir.path("out.html"), "malformed.docx: word/document.xml is not well-formed XML: line 5: Opening and ending tag mismatch: p line 4 and body"},
        {fixture("prose"), dir.path("no/such/folder/out.html"), "cannot write " + dir.path("no/such/folder/out.html") + ": No such file or directory"},
        // The page's name is taken by a folder.
        {fixture("prose"), dir.path("taken"), "will not write " + dir.path("taken") + ": it exists and is not a regular file"},
    };
    mkdir(dir.path("taken").c_str(), 0777);
    kavotest::writeFile(dir.path("taken/keep"), "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " -> " + c.output);
        kavotest::writeFile(dir.path("out.html"), "an earlier page");
        std::string message = "(no error)";
        try {
            docx2html::convert(c.input, c.output);
        } catch (const docx2html::Error& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(readFile(dir.path("out.html")), "an earlier page");
        EXPECT_EQ(listing(dir.path()), "out.html\ntaken\n");
        EXPECT_EQ(listing(dir.path("taken")), "keep\n");
    }
    EXPECT_EQ(KavoFile, nullptr) << "the hook is put back";
    EXPECT_EQ(KavoFileNameUtf8, nullptr);
}

// The rows of a tab-separated table (fixtures/docx/real/*.tsv), each as its fields; lines
// that are empty or start with # are left out.
std::vector<std::vector<std::string>> tableRows(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream table(path);
    EXPECT_TRUE(table) << path;
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> field;
        for (size_t start = 0;;) {
            size_t tab = line.find('\t', start);
            field.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        rows.push_back(std::move(field));
    }
    return rows;
}

// Features of real documents, one small package each (fixtures/docx/real/), and what each
// page must show: expected.tsv beside them holds one row per check (fixture, item, XPath,
// expected string value). The rows checked are those of the features the converter handles:
// what styles give (headings, run formatting, lists), text no reader sees, links from
// complex fields, content controls around rows, symbols, raised and lowered text, and the
// package forms (Strict namespaces, a main part elsewhere).
TEST(Docx2Html, RealDocumentsShowWhatStylesAndFieldsSay)
{
    const std::set<std::string> items = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    const std::set<std::string> packages = {"strict", "alt-main"};
    const std::string real = kFixtures + "/real/";
    TempDir dir;
    std::map<std::string, std::unique_ptr<Html>> pages;
    int checked = 0;
    for (auto& field : tableRows(real + "expected.tsv")) {
        ASSERT_GE(field.size(), 4u);
        const std::string& name = field[0];
        if (!items.count(field[1]) && !packages.count(name))
            continue;
        if (field[2] == "(error)") {
            std::string message = "(converted)";
            try {
                docx2html::convert(real + name + "/" + name + ".docx", dir.path(name + ".html"));
            } catch (const docx2html::Error& e) {
                message = e.what();
            }
            EXPECT_NE(message.find(field[3]), std::string::npos) << name << ": " << message;
            ++checked;
            continue;
        }
        auto& page = pages[name];
        if (!page) {
            std::string out = dir.path(name + ".html"), html;
            try {
                docx2html::convert(real + name + "/" + name + ".docx", out);
                html = readFile(out);
            } catch (const docx2html::Error& e) {
                ADD_FAILURE() << name << ": " << e.what();
            }
            page = std::make_unique<Html>(html);
        }
        EXPECT_EQ(page->eval(field[2]), field[3]) << name << " (" << (field.size() > 4 ? field[4] : "") << "): " << field[2];
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// A browser's parser moves elements that may not stand where they are (a block inside a
// paragraph, a row outside a table body). Chromium's tree of each page must be the one
// libxml2 read, so what browsers show is what the converter meant, and Chromium renders the
// page in standards mode (document.compatMode), as HTML5's doctype asks.
TEST_F(Converted, ChromiumBuildsTheSameTree)
{
    for (const char* name : {"prose", "lists", "tables", "handmade"}) {
        SCOPED_TRACE(name);
        const std::string dom = path(std::string(name) + ".dom");
        // The page with a script after it that notes the mode Chromium renders it in on the
        // root and takes itself out again: the doctype alone decides standards mode, and the
        // body's tree stays the page's own.
        const std::string shown = path(std::string(name) + ".shown.html");
        std::ofstream(shown, std::ios::binary)
            << html(name)
            << "<script>document.documentElement.setAttribute('data-mode', document.compatMode);"
               " document.currentScript.remove();</script>\n";
        CHROMIUM_DUMP(shown, dom);

        Html ours(html(name));
        Html browsers(readFile(dom));
        const std::string expected = bodyOutline(ours.doc);
        ASSERT_GT(expected.size(), 20u);
        EXPECT_EQ(bodyOutline(browsers.doc), expected);
        EXPECT_EQ(browsers.eval("string(/html/head/title)"), ours.eval("string(/html/head/title)"));
        EXPECT_EQ(browsers.eval("string(/html/@data-mode)"), "CSS1Compat") << "standards mode";
    }
}

// A fragment (--fragment) put into a page of another's looks in Chromium as it does on its
// own page: every element under the body there and under the fragment's div here has the
// same computed style, the root itself included. The other page is a bare one: what it
// styles is its own business.
TEST_F(Converted, AFragmentLooksInAnotherPageAsOnItsOwn)
{
    const char* const probe = R"(<script>
(function () {
  var root = document.body.querySelector('div[data-fragment]') || document.body, lines = [];
  var properties = ['font-family', 'font-size', 'font-weight', 'font-style', 'color', 'background-color',
    'margin-top', 'margin-bottom', 'margin-left', 'margin-right', 'padding-top', 'padding-left', 'text-align',
    'text-indent', 'line-height', 'list-style-type', 'border-top-style', 'border-top-width', 'border-bottom-color',
    'vertical-align', 'text-decoration-line', 'border-collapse', 'white-space'];
  [root].concat(Array.prototype.slice.call(root.querySelectorAll('*'))).forEach(function (e) {
    if (e.tagName === 'SCRIPT') return;
    var style = getComputedStyle(e);
    lines.push(e.tagName + ' ' + properties.map(function (p) { return style.getPropertyValue(p); }).join('|'));
  });
  var pre = document.createElement('pre');
  pre.id = 'looks';
  pre.textContent = lines.join('\n');
  document.documentElement.appendChild(pre);
  document.currentScript.remove();
})();
</script>
)";
    for (const char* name : {"prose", "lists", "tables", "handmade"}) {
        SCOPED_TRACE(name);
        docx2html::Options options;
        options.fragment = true;
        const std::string out = path(std::string(name) + ".fragment.html");
        docx2html::convert(fixture(name), out, docx2html::Limits(), nullptr, docx2html::Trees::Freed, nullptr, options);
        std::string fragment = readFile(out);
        ASSERT_EQ(fragment.compare(0, 5, "<div "), 0) << "one div, no page around it";
        EXPECT_EQ(fragment.find("<style"), std::string::npos);
        EXPECT_EQ(fragment.find("<head"), std::string::npos);
        fragment.insert(4, " data-fragment");
        std::ofstream(path(std::string(name) + ".host.html"), std::ios::binary)
            << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Another page</title></head><body>\n"
            << fragment << probe << "</body></html>\n";
        std::ofstream(path(std::string(name) + ".own.html"), std::ios::binary) << html(name) << probe;
        CHROMIUM_DUMP(path(std::string(name) + ".host.html"), path(std::string(name) + ".host.dom"));
        CHROMIUM_DUMP(path(std::string(name) + ".own.html"), path(std::string(name) + ".own.dom"));
        Html host(readFile(path(std::string(name) + ".host.dom")));
        Html own(readFile(path(std::string(name) + ".own.dom")));
        const std::string looks = own.eval("string(//pre[@id='looks'])");
        ASSERT_GT(std::count(looks.begin(), looks.end(), '\n'), 10);
        // The root is the page's body and the fragment's div.
        std::string fragmentLooks = host.eval("string(//pre[@id='looks'])");
        if (fragmentLooks.compare(0, 4, "DIV ") == 0)
            fragmentLooks.replace(0, 4, "BODY ");
        EXPECT_EQ(fragmentLooks, looks);
    }
}

// What a probe appended to a page reads in the browser, one line per query [key, property]
// (the keys and properties of fixtures/docx/real/computed.tsv), into a <pre id="probe">.
const char* const kProbe = R"(
(function () {
  function find(key) {
    var at = key.indexOf(':'), kind = key.slice(0, at), arg = key.slice(at + 1);
    if (kind === 'body') return document.body;
    if (kind === 'table') return document.querySelectorAll('table')[Number(arg)] || null;
    if (kind === 'img')
      return Array.prototype.find.call(document.images, function (i) { return i.alt === arg; }) || null;
    if (kind === 'cell')
      return Array.prototype.find.call(document.querySelectorAll('td, th'),
                                       function (c) { return c.textContent.trim() === arg; }) || null;
    if (kind === 'text') {
      var walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), n;
      while ((n = walk.nextNode()))
        if (n.nodeValue.trim() === arg) return n.parentElement;
    }
    return null;
  }
  function value(e, property) {
    if (!e) return '(no such element)';
    var box = e.getBoundingClientRect();
    if (property === '@width') return String(Math.round(box.width));
    if (property === '@height') return String(Math.round(box.height));
    if (property === '@x') return String(Math.round(box.left));
    if (property === '@text-x') {
      var texts = document.createTreeWalker(e, NodeFilter.SHOW_TEXT), t;
      while ((t = texts.nextNode()) && !t.nodeValue.trim());
      if (!t) return '(no text)';
      var range = document.createRange();
      range.selectNodeContents(t);
      return String(Math.round(range.getBoundingClientRect().left));
    }
    if (property === '@share') {
      var parent = e.parentElement, style = getComputedStyle(parent);
      var inner = parent.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      return String(Math.round(100 * box.width / inner));
    }
    if (property === '@thead') return e.closest('thead') ? '1' : '0';
    if (property.indexOf('@right-of:') === 0) {
      var other = find('cell:' + property.slice(10));
      return other ? (box.left >= other.getBoundingClientRect().right - 1 ? '1' : '0') : '(no such element)';
    }
    for (var a = e; a; a = a.parentElement) {
      var s = getComputedStyle(a);
      if (property === '@background' && s.backgroundColor !== 'rgba(0, 0, 0, 0)') return s.backgroundColor;
      if (property === '@columns' && s.columnCount !== 'auto') return s.columnCount + ' ' + s.columnGap;
      if (property.charAt(0) !== '@') return s.getPropertyValue(property);
    }
    return property === '@background' ? 'none' : 'auto';
  }
  var pre = document.createElement('pre');
  pre.id = 'probe';
  pre.textContent = QUERIES.map(function (q) { return value(find(q[0]), q[1]); }).join('\n');
  document.body.appendChild(pre);
})();
)";

// A string as a JavaScript string literal.
std::string jsString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// N±D as a number and its tolerance; false for any other text.
bool numberWithin(const std::string& expected, double& number, double& tolerance)
{
    const std::string plusMinus = "\xC2\xB1";
    size_t at = expected.find(plusMinus);
    if (at == std::string::npos)
        return false;
    number = std::atof(expected.substr(0, at).c_str());
    tolerance = std::atof(expected.substr(at + plusMinus.size()).c_str());
    return true;
}

// The look of the rule fixtures in a browser: each page of fixtures/docx/real/ that
// computed.tsv names, converted and opened in Chromium with a probe that reads the computed
// style, box or place of the element each row names.
TEST(Docx2Html, RealDocumentsLookAsWordDrawsThem)
{
    const std::string real = kFixtures + "/real/";
    std::map<std::string, std::vector<std::vector<std::string>>> rows;
    for (auto& field : tableRows(real + "computed.tsv")) {
        ASSERT_GE(field.size(), 4u);
        rows[field[0]].push_back(field);
    }
    ASSERT_FALSE(rows.empty());
    TempDir dir;
    for (const auto& [name, checks] : rows) {
        SCOPED_TRACE(name);
        const std::string page = dir.path(name + ".html");
        ASSERT_NO_THROW(docx2html::convert(real + name + "/" + name + ".docx", page));
        std::string queries = "[";
        for (const auto& check : checks)
            queries += (queries.size() > 1 ? ", [" : "[") + jsString(check[1]) + ", " + jsString(check[2]) + "]";
        queries += "]";
        std::string probe = kProbe;
        probe.replace(probe.find("QUERIES"), 7, queries);
        {
            std::ofstream out(page, std::ios::app);
            out << "<script>" << probe << "</script>\n";
        }
        const std::string dom = dir.path(name + ".dom");
        CHROMIUM_DUMP(page, dom);
        Html shown(readFile(dom));
        std::vector<std::string> values;
        std::istringstream lines(shown.eval("string(//pre[@id = 'probe'])"));
        for (std::string value; std::getline(lines, value);)
            values.push_back(value);
        ASSERT_EQ(values.size(), checks.size()) << readFile(dom);
        for (size_t i = 0; i < checks.size(); ++i) {
            const auto& check = checks[i];
            const std::string where = check[1] + " " + check[2] + (check.size() > 4 ? " (" + check[4] + ")" : "");
            double number, tolerance;
            if (numberWithin(check[3], number, tolerance))
                EXPECT_NEAR(std::atof(values[i].c_str()), number, tolerance) << where << ": " << values[i];
            else
                EXPECT_EQ(values[i], check[3]) << where;
        }
    }
}

}  // namespace
