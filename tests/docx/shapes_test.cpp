// kavo docx2html on the shapes a long document takes: lists back to back, long lists and
// tables, rows of bookmarks, deep nesting, vertical merges down to a table's last row. Each
// package is generated here, a little past the size where a style sheet that walks its
// siblings by recursion gives up, and converted by the tool; the page must show the shape.
//
// Every part the page shows text from (the body, notes, comments, headers, footers) goes
// through the same passes and the same templates: the same content draws alike in each.
#include <gtest/gtest.h>

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Chromium.h"
#include "TestFiles.h"
#include "XmlChecks.h"
#include "docx2html/Docx2Html.h"

namespace {

using namespace kavotest;


// The builders below paste this into the xmlns:w declaration of the roots they write, so that the
// w: prefix in their markup is bound. It is a char pointer, so an expression that joins it to a
// literal has to start from a std::string: two pointers cannot be added.
const char* const kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Types go by file extension except for the main document, which has an override of its own. Parts
// such as numbering.xml or styles.xml therefore go in under the plain xml default, and a package
// that adds an .emf or .svg file has no entry for it here.
const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Default Extension=\"png\" ContentType=\"image/png\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
// Every package in these tests starts from this part, which leads to the main document by its
// path. An entry list that uses it must hold the body as word/document.xml, or the relationship
// has no target.
const char* const kPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";
// The relationships of the packages packageOf makes. rId1 leads to the part numberingXml writes,
// and rId2 to the one-pixel picture, which a body shows by embedding rId2. Packages with more
// parts write their own relationships instead of this constant.
const char* const kDocumentRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
    "Target=\"numbering.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
    "Target=\"media/image1.png\"/></Relationships>";

// A picture of one white pixel.
const char kPng[] =
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9c"
    "c\xf8\xff\xff?\0\x05\xfe\x02\xfe\xa7\x35\x81\x84\0\0\0\0IEND\xae"
    "B`\x82";

// Numbering 1 counts 1, 2, 3 and numbering 2 is bulleted, both on all of Word's nine levels
// and with no level text (their items show no marker); numbering 3 shows its numbers as
// Word does: "1." on level 0 in 14 points, "1.a)" and a space on level 1, a bullet of the
// Symbol font on level 2.
std::string numberingXml()
{
    // Both strings gather nine w:lvl elements, one for each value of w:ilvl from 0 to 8, and then
    // go whole into the first two abstract numberings. They differ in their number format alone.
    std::string decimal, bullet;
    for (int level = 0; level < 9; ++level) {
        // The prefix stops inside the quotes of w:numFmt's value, and the two appends below finish
        // it. Level 0 becomes a w:lvl of w:ilvl 0 that starts at 1 with the format decimal in one
        // string, and the same with bullet in the other.
        std::string lvl = "<w:lvl w:ilvl=\"" + std::to_string(level) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"";
        decimal += lvl + "decimal\"/></w:lvl>";
        bullet += lvl + "bullet\"/></w:lvl>";
    }
    // Paragraphs name a w:num, and the w:num names the abstract numbering, whose id is one less:
    // numId 1 leads to abstract 0, 2 to 1 and 3 to 2. Abstract 2 defines levels 0 to 2 alone, so a
    // paragraph of numbering 3 should not go deeper. Its w:sz of 28 counts half points, hence the
    // 14 points of its level 0 marker.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering xmlns:w=\"") + kWordNs + "\">" +
           "<w:abstractNum w:abstractNumId=\"0\">" + decimal + "</w:abstractNum>" +
           "<w:abstractNum w:abstractNumId=\"1\">" + bullet + "</w:abstractNum>" +
           "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
           "<w:lvlText w:val=\"%1.\"/><w:rPr><w:sz w:val=\"28\"/></w:rPr></w:lvl>"
           "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerLetter\"/><w:suff w:val=\"space\"/><w:lvlText w:val=\"%1.%2)\"/></w:lvl>"
           "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xEF\x82\xB7\"/>"
           "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/></w:rPr></w:lvl></w:abstractNum>"
           "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>" +
           "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
           "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"2\"/></w:num></w:numbering>";
}

// A paragraph as Word writes it, numbered when numId is not 0; xml:space and a revision id
// as Word puts them on every run, which the tool leaves out of its tree.
std::string p(const std::string& text, int numId = 0, int level = 0)
{
    // With numId 0 this stays empty and `level` is ignored, which gives a plain paragraph. The
    // level is not checked against the nine that the numbering defines: one test passes levels up
    // to 999 on purpose.
    std::string properties;
    if (numId != 0)
        properties = "<w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" +
                     std::to_string(numId) + "\"/></w:numPr></w:pPr>";
    // `text` goes into the markup as it stands, so a caller has to escape an ampersand or an angle
    // bracket itself. xml:space="preserve" matters for texts that begin or end with a blank, which
    // would otherwise be open to trimming. The w:proofErr after the run is an element without
    // content that must leave no trace on the page.
    return "<w:p w:rsidR=\"00A1B2C3\">" + properties + "<w:r w:rsidRPr=\"00D4E5F6\"><w:rPr><w:bCs/><w:lang w:val=\"en-GB\"/>" +
           "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r><w:proofErr w:type=\"spellStart\"/></w:p>";
}

// A table cell; merge is "restart" or "continue" for a vertical merge.
std::string tc(const std::string& text, const std::string& merge = "")
{
    // "restart" writes the value out, while "continue" writes w:vMerge without one, which
    // WordprocessingML reads as continuing the cell above. Another string, the empty default among
    // them, gives a cell with no properties at all. A continued cell still gets its paragraph,
    // since a w:tc has to hold one.
    std::string properties;
    if (merge == "restart")
        properties = "<w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr>";
    else if (merge == "continue")
        properties = "<w:tcPr><w:vMerge/></w:tcPr>";
    return "<w:tc>" + properties + p(text) + "</w:tc>";
}

// `cells` is the markup of whole w:tc elements set one after the other. There is no room for row
// properties, which have to come before the cells, so tests that need a w:trPr or a w:tblPrEx
// write their w:tr by hand.
std::string tr(const std::string& cells)
{
    return "<w:tr>" + cells + "</w:tr>";
}

// Only the w: prefix is bound on the root. Content that uses other prefixes, such as mc:, wp:, a:,
// r: or m:, has to declare them on its own elements, as the alternative-content picture and the
// equations do. The body goes in unescaped and unchecked.
std::string documentXml(const std::string& body)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"") + kWordNs +
           "\"><w:body>" + body + "</w:body></w:document>";
}

// One file of the package: its path inside the zip and its content. A std::string carries its
// length, so pictures with zero bytes in them fit beside the XML parts.
struct Entry {
    std::string name;
    std::string bytes;
};

// A package with a body, its numbering and one picture. The order is part of the contract: the
// page test replaces package[2].bytes, so word/document.xml must stay the third entry. The
// picture's string is made with an explicit length, because building it from the bare pointer
// would stop at the first zero byte; the minus one drops the literal's own terminator.
std::vector<Entry> packageOf(const std::string& body)
{
    return {{"[Content_Types].xml", kContentTypes},
            {"_rels/.rels", kPackageRels},
            {"word/document.xml", documentXml(body)},
            {"word/_rels/document.xml.rels", kDocumentRels},
            {"word/numbering.xml", numberingXml()},
            {"word/media/image1.png", std::string(kPng, sizeof kPng - 1)}};
}

// Writes the entries as a zip archive and reports success as a bool instead of asserting, because
// gtest's ASSERT macros return without a value and cannot stand in helpers that return one. The
// caller chooses between ASSERT_TRUE and a failure of its own.
bool writeZip(const std::string& path, const std::vector<Entry>& entries)
{
    int error = 0;
    // ZIP_CREATE makes the file when there is none and ZIP_TRUNCATE empties one that is there, so
    // the archive holds just these entries. A null handle leaves nothing to release, and the
    // function can return at once.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr)
        return false;
    for (const Entry& e : entries) {
        // The last argument, 0, tells libzip not to take over the buffer. libzip reads it only
        // when the archive is closed, so `entries` has to stay alive and unchanged until zip_close
        // below has returned; the reference to the caller's vector gives that.
        zip_source_t* source = zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0);
        // A successful zip_file_add takes ownership of the source, so it must not be freed
        // afterwards. When the add fails the source still belongs to this function, and when none
        // was made zip_source_free gets a null pointer, which it ignores.
        if (source == nullptr || zip_file_add(zip, e.name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            // Discarding closes the handle without writing, so a package that could not be put
            // together leaves no partial archive for a test to convert.
            zip_discard(zip);
            return false;
        }
    }
    // libzip collects the entries and writes the archive on closing, so a full disk or an
    // unwritable path shows up here and not in the loop. That is why the result of the close
    // decides the result of the function.
    return zip_close(zip) == 0;
}

// libxml2 documents have to go back through xmlFreeDoc, which frees the whole tree with them;
// plain delete would be wrong for them. unique_ptr does not call the deleter on a null pointer, so
// a DocPtr for a page that failed needs no special case.
struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// One row of the shape test. `name` is both the trace shown with a failure and, through keepPage,
// part of a file name; `body` is the markup that goes inside w:body, without a section of its own
// unless the row writes one.
struct Shape {
    const char* name;
    std::string body;
    std::vector<Expectation> page;  // XPath on the page and its value
};

// With KAVO_SHAPE_PAGES naming a folder, each page these tests make is kept there as
// TEST-CASE.html, for the HTML5 check (tests/html/validate_pages.sh) to read.
void keepPage(const std::string& test, const std::string& name, const std::string& html)
{
    // An ordinary test run has the variable unset, and the function does nothing. An empty value
    // counts as unset, since it would otherwise put the pages at the root of the file system.
    const char* folder = std::getenv("KAVO_SHAPE_PAGES");
    if (folder == nullptr || *folder == '\0')
        return;
    // Characters other than letters, digits and hyphens become underscores, so a free-text name
    // makes one plain file name: test "shape" with "1500 lists back to back" gives
    // shape-1500_lists_back_to_back.html. Names in one test must therefore differ in more than
    // punctuation, or the later page takes the place of the earlier one. The cast to unsigned char
    // is needed because isalnum is undefined for negative values, which bytes past ASCII can have
    // as plain char.
    std::string file = test + "-" + name;
    for (char& c : file)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            c = '_';
    // The stream is opened in binary mode, so the kept page has the bytes the converter wrote. The
    // folder has to exist beforehand, as an ofstream creates none.
    std::ofstream(std::string(folder) + "/" + file + ".html", std::ios::binary) << html;
}

// A page of `entries`, converted and parsed; null, with a failure, when it does not convert.
// With `test`, the page is kept for the HTML5 check (keepPage) under `name`; `html`, when
// given, gets the page's text.
DocPtr convertedPage(const std::vector<Entry>& entries, const std::string& test = "", const std::string& name = "",
                     std::string* html = nullptr, const docx2html::Options& options = docx2html::Options())
{
    // The names page.docx and page.html are part of what callers check: the picture folder of the
    // page is page_files, and expectations on an image's source spell that out.
    TempDir dir;
    const std::string input = dir.path("page.docx");
    if (!writeZip(input, entries)) {
        // ADD_FAILURE records the failure and lets the function go on to return null, where an
        // ASSERT would not compile in a function that returns a value. Callers test the pointer
        // and go to their next case without reporting again.
        ADD_FAILURE() << "no package";
        return nullptr;
    }
    std::string text;
    try {
        // The options are the last parameter, so the ones before them have to be written out even
        // though this helper has no wish of its own for them. The page is read back inside the
        // same try block, after the conversion has returned.
        docx2html::convert(input, dir.path("page.html"), docx2html::Limits(), nullptr, docx2html::Trees::Freed, nullptr,
                           options);
        text = readFile(dir.path("page.html"));
    } catch (const docx2html::Error& e) {
        ADD_FAILURE() << e.what();
        return nullptr;
    }
    if (!test.empty())
        keepPage(test, name, text);
    // The tree is made from `text` before the text is moved out to the caller. The other way round
    // the parser would get a moved-from string. keepPage needs the text too and therefore also
    // comes before the move.
    DocPtr page(readPage(text));
    if (html != nullptr)
        *html = std::move(text);
    return page;
}

// Joins each(0) to each(n - 1) in that order. The index starts at 0, so with 3000 items the last
// is called "item 2999" while XPath counts it as li[3000]. An n of 0 gives an empty string.
std::string repeat(int n, const std::function<std::string(int)>& each)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += each(i);
    return s;
}

// Builds the rows for the first test: a body and what its page must show. The large bodies are
// generated with repeat, so the counts expected on the page follow from the n given there and have
// to change with it.
std::vector<Shape> shapes()
{
    // In the first row even i take numbering 3 and odd i numbering 2, so 1500 paragraphs make 750
    // numbered and 750 bulleted lists of one item. The last, "item 1499", is odd and stands in the
    // 750th ul. The marker of the first numbered item is "1." followed by four no-break spaces,
    // each the two bytes C2 A0 in UTF-8.
    std::vector<Shape> table;

    // Two numberings taking turns: every paragraph a list of its own; each numbered list
    // goes on counting from the one before it, its number the item's own marker.
    table.push_back({"1500 lists back to back",
                     repeat(1500, [](int i) { return p("item " + std::to_string(i), i % 2 ? 2 : 3); }),
                     {{"count(/html/body/ol)", "750"},
                      {"count(/html/body/ul)", "750"},
                      {"count(/html/body/*/li)", "1500"},
                      {"count(/html/body/ol[1]/@start)", "0"},
                      {"string(/html/body/ol[1]/li/span[@class = 'marker'])", "1.\xC2\xA0\xC2\xA0\xC2\xA0\xC2\xA0"},
                      {"string(/html/body/ol[2]/li/span[@class = 'marker']/span/text())", "2."},
                      {"string(/html/body/ol[750]/li/span[@class = 'marker']/span/text())", "750."},
                      {"string(/html/body/ul[750]/li)", "item 1499"}}});

    // The paragraphs before and after the list mark its ends: that p[2] of the body is "after"
    // shows that neither of them was drawn into the list and that the list is one element, with no
    // paragraph between its items.
    table.push_back({"a list of 3000 items",
                     p("before") + repeat(3000, [](int i) { return p("item " + std::to_string(i), 1); }) + p("after"),
                     {{"count(/html/body/ol)", "1"},
                      {"count(/html/body/ol/li)", "3000"},
                      {"string(/html/body/ol/li[3000])", "item 2999"},
                      {"string(/html/body/p[2])", "after"}}});

    // Bookmarks between paragraphs belong to the paragraph after them.
    table.push_back({"1600 bookmarks in a row",
                     p("before") + repeat(1600,
                                          [](int i) {
                                              // The same number serves as the bookmark's id and in
                                              // its name. Start and end follow each other at once,
                                              // so the bookmark covers nothing. With i from 0 to
                                              // 1599 the last name is mark1599, and the 1600th
                                              // span must carry it, which checks the order as well
                                              // as the count.
                                              std::string id = std::to_string(i);
                                              return "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"mark" + id +
                                                     "\"/><w:bookmarkEnd w:id=\"" + id + "\"/>";
                                          }) +
                         p("after"),
                     {{"count(/html/body/p[. = 'after']/span[@id])", "1600"},
                      {"string(/html/body/p[. = 'after']/span[1600]/@id)", "mark1599"},
                      {"count(/html/body/span)", "0"}}});

    // Two cells in a row make 6000 cells for 3000 rows. normalize-space is used on the cell
    // because its text may stand inside further elements with white space around them, which the
    // case does not care about.
    table.push_back({"a table of 3000 rows",
                     "<w:tbl>" +
                         repeat(3000, [](int i) { return tr(tc("row " + std::to_string(i)) + tc("second")); }) +
                         "</w:tbl>",
                     {{"count(//tr)", "3000"}, {"count(//td)", "6000"}, {"normalize-space(//tr[3000]/td[1])", "row 2999"}}});

    // Word's nine list levels, twice: each level nested in the item above it, counted again
    // from 1 under each new item of the level above.
    table.push_back({"nine list levels",
                     repeat(18, [](int i) { return p("level " + std::to_string(i % 9), 1, i % 9); }),
                     {{"count(/html/body/ol)", "1"},
                      {"count(/html/body/ol/li)", "2"},
                      {"count(//ol[count(ancestor::ol) = 8]/li)", "2"},
                      {"string(//ol[count(ancestor::ol) = 8]/li)", "level 8"},
                      {"count(//li)", "18"},
                      {"count(//ol[@start])", "0"}}});

    // The nesting is built from the inside out: the loop wraps what it has so far in a new table,
    // first at depth 9 and last at depth 0, which ends up outermost. Ten rounds give ten tables,
    // and the one with nine table ancestors is "depth 9", whose second cell holds the innermost
    // paragraph.
    std::string nested = p("innermost");
    for (int depth = 9; depth >= 0; --depth)
        nested = "<w:tbl>" + tr(tc("depth " + std::to_string(depth)) + "<w:tc>" + nested + "</w:tc>") + "</w:tbl>";
    // Counting ancestors is what picks the innermost table: a plain //table[10] would ask for a
    // tenth table among siblings. The string value of a path is that of its first node, here the
    // cell of the deepest table.
    table.push_back({"tables nested ten deep",
                     nested,
                     {{"count(//table)", "10"},
                      {"normalize-space(//table[count(ancestor::table) = 9]//td[1])", "depth 9"},
                      {"normalize-space(//table[count(ancestor::table) = 9]//td[2])", "innermost"}}});

    // Merges that run down to the last row without starting in the first.
    table.push_back({"3 rows, merged in rows 2 and 3",
                     "<w:tbl>" + tr(tc("a") + tc("b")) + tr(tc("merged", "restart") + tc("c")) +
                         tr(tc("", "continue") + tc("d")) + "</w:tbl>",
                     {{"string(//tr[2]/td[1]/@rowspan)", "2"},
                      {"count(//tr[1]/td[@rowspan])", "0"},
                      {"count(//tr[3]/td)", "1"},
                      {"normalize-space(//tr[3]/td)", "d"}}});

    // Rows 4 to 10 come from i of 0 to 6, each with a continued first cell and its own second one.
    // The merge thus covers row 3 and seven more, a rowspan of 8, and the seven rows below it must
    // write one cell each, the last of them "r10".
    table.push_back({"10 rows, merged from row 3 to the end",
                     "<w:tbl>" + tr(tc("a") + tc("b")) + tr(tc("c") + tc("d")) + tr(tc("merged", "restart") + tc("r3")) +
                         repeat(7, [](int i) { return tr(tc("", "continue") + tc("r" + std::to_string(i + 4))); }) +
                         "</w:tbl>",
                     {{"string(//tr[3]/td[1]/@rowspan)", "8"},
                      {"count(//td[@rowspan])", "1"},
                      {"count(//tr[position() > 3]/td)", "7"},
                      {"normalize-space(//tr[10]/td)", "r10"}}});

    // A merge in the second column stops where a row's cell in that column does not continue it.
    table.push_back({"a merge in the second column, ended by a row",
                     "<w:tbl>" + tr(tc("a") + tc("merged", "restart")) + tr(tc("b") + tc("", "continue")) +
                         tr(tc("c") + tc("own")) + tr(tc("d") + tc("", "restart")) + tr(tc("e") + tc("", "continue")) +
                         "</w:tbl>",
                     {{"string(//tr[1]/td[2]/@rowspan)", "2"},
                      {"count(//tr[2]/td)", "1"},
                      {"normalize-space(//tr[3]/td[2])", "own"},
                      {"count(//tr[3]/td[@rowspan])", "0"},
                      {"string(//tr[4]/td[2]/@rowspan)", "2"},
                      {"count(//tr[5]/td)", "1"}}});
    // A picture that Word also writes as a fallback shape: only the first choice shows, in
    // a run with properties as in one without.
    const std::string picture =
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><mc:Choice "
        "Requires=\"wps\"><w:drawing><wp:inline "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><wp:extent cx=\"95250\" "
        "cy=\"95250\"/><wp:docPr id=\"1\" name=\"Picture\" descr=\"a dot\"/><a:graphic "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData><a:blip "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "r:embed=\"rId2\"/></a:graphicData></a:graphic></wp:inline></w:drawing></mc:Choice><mc:Fallback><w:pict/>"
        "</mc:Fallback></mc:AlternateContent>";
    // The same picture stands in a plain run and in a bold one. Two images and not four show that
    // the fallback was left out both times, and the path p/b/img that the second one kept its
    // run's formatting. The embedded rId2 is resolved by kDocumentRels, and the page_files folder
    // follows from the output name in convertedPage.
    table.push_back({"pictures inside alternative content",
                     "<w:p><w:r>" + picture + "</w:r><w:r><w:rPr><w:b/></w:rPr>" + picture + "</w:r></w:p>",
                     {{"count(//img)", "2"},
                      {"string(//p/img/@src)", "page_files/image1.png"},
                      {"string(//p/b/img/@alt)", "a dot"}}});

    // Markup written by hand: indented, with comments between elements. The tool takes the
    // white space out as it parses, as the style sheet's xsl:strip-space asks; a w:t of white
    // space alone keeps it, and the runs of blanks around a comment go too.
    table.push_back({"indented markup with comments",
                     "\n  <!-- one -->\n  <w:p>\n    <w:r>\n      <w:t> </w:t>\n    </w:r>\n    <!-- two -->\n"
                     "    <w:r><w:t>a</w:t></w:r>\n  </w:p>\n  <w:p/>\n  <!-- three -->\n  <w:tbl>\n    <w:tr>\n"
                     "      <w:tc> <w:p><w:r><w:t>b</w:t></w:r></w:p> </w:tc>\n    </w:tr>\n  </w:tbl>\n",
                     {{"string(/html/body/p[1])", " a"},
                      {"count(/html/body/table//td)", "1"},
                      {"normalize-space(//td)", "b"}}});
    // A document's own xml:id values are not the converter's ids, even where they are the
    // names the converter gives its own (a list's items, the first section).
    table.push_back({"xml:id values of the document's own",
                     "<w:p xml:id=\"i1.1\"><w:r><w:t>stray</w:t></w:r></w:p>" + p("one", 1) + p("two", 1) +
                         "<w:p xml:id=\"section\"><w:r><w:t>plain</w:t></w:r></w:p>" +
                         "<w:p xml:id=\"notes\"><w:pPr><w:sectPr/></w:pPr></w:p>",
                     {{"count(/html/body/ol/li)", "2"},
                      {"string(/html/body/ol/li[1])", "one"},
                      {"string(/html/body/ol/li[2])", "two"},
                      {"count(/html/body/p)", "3"}}});
    // Anchors are ids: a bookmark an empty span where it stands, inside a link too (an <a>
    // may not stand there); a name with white space, which no id may have, marks nothing.
    table.push_back({"bookmarks as ids",
                     "<w:p><w:hyperlink w:anchor=\"inner\"><w:bookmarkStart w:id=\"1\" w:name=\"inner\"/><w:r><w:t>link"
                     "</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:hyperlink><w:bookmarkStart w:id=\"2\" w:name=\"a b\"/>"
                     "<w:bookmarkEnd w:id=\"2\"/></w:p>",
                     {{"string(/html/body/p/a[@href = '#inner']/span/@id)", "inner"},
                      {"count(//span/node())", "0"},
                      {"count(//@id)", "1"},
                      {"count(//@name)", "0"}}});
    // A link nested in another, as Word lets them nest: the inner one's text stays in the
    // outer link, as HTML has no link inside a link.
    table.push_back({"links inside links",
                     "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>outer </w:t></w:r><w:hyperlink w:anchor=\"y\"><w:r>"
                     "<w:t>inner</w:t></w:r></w:hyperlink></w:hyperlink><w:fldSimple w:instr=\"HYPERLINK \\l &quot;x&quot;\">"
                     "<w:hyperlink w:anchor=\"y\"><w:r><w:t>field</w:t></w:r></w:hyperlink></w:fldSimple>"
                     "<w:bookmarkStart w:id=\"1\" w:name=\"x\"/><w:bookmarkEnd w:id=\"1\"/></w:p>",
                     {{"count(//a)", "2"},
                      {"count(//a//a)", "0"},
                      {"string(//a[1])", "outer inner"},
                      {"string(//a[1]/@href)", "#x"},
                      {"string(//a[2])", "field"},
                      {"string(//a[2]/@href)", "#x"}}});
    // Math text keeps its white space as w:t does (in the linear text); the indentation
    // around it goes.
    table.push_back({"white space in math text",
                     "<w:p>\n  <m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">\n"
                     "    <m:r><m:t>x</m:t></m:r>\n    <m:r><m:t> </m:t></m:r>\n    <m:r><m:t>y</m:t></m:r>\n"
                     "  </m:oMath>\n</w:p>\n",
                     {{"string(//math/@alttext)", "x y"}, {"count(//math/mrow/*)", "2"}}});
    return table;
}

// Each shape goes through a package and a conversion of its own, so one that fails does not hide
// the others. convertedPage has then already recorded the failure, and the loop just moves on; the
// trace puts the shape's name on every message raised in the round.
TEST(DocumentShapes, ConvertAndShowTheirShape)
{
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        DocPtr page = convertedPage(packageOf(shape.body), "shape", shape.name);
        if (!page)
            continue;
        expectAll(page.get(), shape.page);
    }
}

// Pictures as a browser can show them: of the alternatives a document offers, a picture in a
// format browsers show (the PNG beside an EMF); a Windows metafile alone by its alt text, with
// one warning line and no file written; a chart's cached values as a table after its
// paragraph, under its title; SmartArt by its fallback picture; an embedded object by its
// preview; every picture at its size and floated to the side its wrapping gives. Values past
// every bound (an extent of 10^12 EMU, a chart of 72,000 points, an SVG with a script) stay
// within them.
namespace pictures {

// The string begins with a blank because it is pasted straight after an element's name. It serves
// two roots, w:document in the test below and c:chartSpace in chartXml, so the pieces of drawing
// markup need no declarations of their own.
const char* const kNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\""
    " xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"";

// The relationships the picture cases share. The ids say which kind of target they lead to, and
// the case bodies use them by name. Ids that some bodies mention for embedded objects and diagram
// data have no entry here, so nothing can be loaded through them.
const char* const kRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rIdPng\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
    "Target=\"media/image1.png\"/>"
    "<Relationship Id=\"rIdEmf\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
    "Target=\"media/image2.emf\"/>"
    "<Relationship Id=\"rIdSvg\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
    "Target=\"media/image3.svg\"/>"
    "<Relationship Id=\"rIdChart\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart\" "
    "Target=\"charts/chart1.xml\"/></Relationships>";

// Word's Caption style, for the captions' case.
const char* const kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:style w:type=\"paragraph\" w:styleId=\"Caption\"><w:name w:val=\"caption\"/><w:rPr><w:i/></w:rPr></w:style>"
    "</w:styles>";

// An enhanced metafile's header record: type 1, " EMF" at byte 40.
std::string emf()
{
    // The first eight bytes contain zeros, so the string is made with its length given; from the
    // pointer alone it would end after one byte. Eight bytes and 32 zeros put " EMF" at offset 40.
    // The whole is 8 + 32 + 4 + 64 = 108 bytes, which is the 0x6c in the header.
    std::string bytes("\x01\0\0\0\x6c\0\0\0", 8);
    bytes += std::string(32, '\0') + " EMF" + std::string(64, '\0');
    return bytes;
}

// A picture of relationship `id`, inline, or anchored with `anchor` (its position and wrapping).
std::string picture(const std::string& id, const std::string& descr, const std::string& cx = "914400",
                    const std::string& cy = "457200", const std::string& anchor = "")
{
    // Whether `anchor` is empty decides between an inline and an anchored frame, and the chosen
    // name is used for the opening and the closing tag, so the two cannot disagree.
    const std::string frame = anchor.empty() ? "wp:inline" : "wp:anchor";
    // An anchored frame gets different distances on its two sides, so an expectation can tell
    // which one was used: at 12700 EMU a point, distL of 114300 is 9pt and distR of 228600 is
    // 18pt. The default extent of 914400 by 457200 EMU is one inch by half an inch, 96 by 48 CSS
    // pixels.
    return "<w:drawing><" + frame + (anchor.empty() ? "" : " distL=\"114300\" distR=\"228600\" behindDoc=\"0\"") +
           ">" + anchor + "<wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/><wp:docPr id=\"1\" name=\"Picture\" descr=\"" +
           descr + "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<a:blip r:embed=\"" + id + "\"/></a:graphicData></a:graphic></" + frame + "></w:drawing>";
}

// The run has no properties, so what a case shows comes from the content alone. `content` can be a
// drawing, alternative content or other run content, and is pasted unescaped.
std::string run(const std::string& content)
{
    return "<w:r>" + content + "</w:r>";
}

// The default sizes repeat those of picture(). They have to be changed in both places, because
// this function always passes its own values on and the defaults of picture() then play no part.
std::string inRun(const std::string& id, const std::string& descr, const std::string& cx = "914400",
                  const std::string& cy = "457200", const std::string& anchor = "")
{
    return run(picture(id, descr, cx, cy, anchor));
}

// The frame shared by charts and SmartArt. `uri` says which kind of graphic data it is and
// `inside` holds the element that refers to it; `descr` becomes the alternative text, which is
// what the page falls back on when there is nothing to draw. The extent is 6 by 3.5 inches.
std::string chartDrawing(const std::string& uri, const std::string& inside, const std::string& descr)
{
    return "<w:drawing><wp:inline><wp:extent cx=\"5486400\" cy=\"3200400\"/><wp:docPr id=\"2\" name=\"Chart\" "
           "descr=\"" + descr + "\"/><a:graphic><a:graphicData uri=\"" + uri + "\">" + inside +
           "</a:graphicData></a:graphic></wp:inline></w:drawing>";
}

// A bar chart of `series` series over `points` categories, each value its series and point.
std::string chartXml(int series, int points, const std::string& title)
{
    // Builds the chart with its values cached in it, the way Word stores a chart beside its
    // workbook. An empty title leaves the c:title element out altogether, and with `series` at 0
    // the plot holds no series at all, which is how a case gets a chart without values.
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><c:chartSpace") + kNamespaces + "><c:chart>";
    if (!title.empty())
        xml += "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>" + title + "</a:t></a:r></a:p></c:rich></c:tx></c:title>";
    xml += "<c:plotArea><c:barChart>";
    for (int s = 0; s < series; ++s) {
        // Each series repeats the whole list of categories. Indexes count from 0 and the visible
        // names from 1: series 0 is "Series 1" and point 0 is "Q1". The c:ptCount states how many
        // points follow, so it must be the same `points` the loops run to.
        xml += "<c:ser><c:idx val=\"" + std::to_string(s) + "\"/><c:tx><c:strRef><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\">"
               "<c:v>Series " + std::to_string(s + 1) + "</c:v></c:pt></c:strCache></c:strRef></c:tx><c:cat><c:strRef><c:strCache>"
               "<c:ptCount val=\"" + std::to_string(points) + "\"/>";
        for (int i = 0; i < points; ++i)
            xml += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>Q" + std::to_string(i + 1) + "</c:v></c:pt>";
        xml += "</c:strCache></c:strRef></c:cat><c:val><c:numRef><c:numCache><c:ptCount val=\"" + std::to_string(points) + "\"/>";
        // A value is ten times its series plus its point, so a cell that lands in the wrong row or
        // column is recognised. One value is different: series 0 at point 1 is the long form that
        // a double of 4.4 can take, and the page must show 4.4. Its row in a chart of two series
        // reads "Q2 4.4 11".
        for (int i = 0; i < points; ++i)
            xml += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + (s == 0 && i == 1 ? "4.4000000000000004" : std::to_string(s * 10 + i)) +
                   "</c:v></c:pt>";
        xml += "</c:numCache></c:numRef></c:val></c:ser>";
    }
    return xml + "</c:barChart></c:plotArea></c:chart></c:chartSpace>";
}

// One row of the picture test. It is filled as an aggregate, so the order of the members is the
// order of the braces in cases(), and the chart comes last because it alone has a default: cases
// that do not name one get two series of three points titled Sales, whether or not their body
// shows the chart.
struct Case {
    const char* name;
    std::string body;
    std::vector<Expectation> page;
    std::string warning;  // a line standard error holds, "" for none at all
    std::string files;    // the picture folder's names, one a line
    std::string chart = chartXml(2, 3, "Sales");
};

// The rows for the picture test. The lambdas and strings at the start and in the middle build
// markup that several rows share; a row's body goes into a document whose root already binds the
// prefixes of kNamespaces.
std::vector<Case> cases()
{
    // The choice offers the metafile and the fallback a PNG in the older VML form, whose size is a
    // CSS-like style with two different units. 72pt and 0.5in are 96 and 48 pixels at 96 to the
    // inch, the width and height the first row expects.
    const std::string emfFirst =
        "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">" + picture("rIdEmf", "the metafile") +
        "</mc:Choice><mc:Fallback><w:pict><v:shape style=\"width:72pt;height:0.5in\" alt=\"the fallback\">"
        "<v:imagedata r:id=\"rIdPng\"/></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>";
    // Makes the `anchor` argument of picture(): a horizontal position, which is either an offset
    // in EMU or an alignment, measured from `relativeFrom`, and then the wrapping. The vertical
    // position is fixed at 0, as no case depends on it.
    auto at = [](const std::string& relativeFrom, const std::string& position, const std::string& wrap) {
        return "<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"" + relativeFrom + "\">" + position +
               "</wp:positionH><wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>" + wrap;
    };
    // Text on both sides does not say where the picture stands, so in the rows that use this the
    // alignment or the offset has to decide the side of the float.
    const std::string bothSides = "<wp:wrapSquare wrapText=\"bothSides\"/>";
    std::vector<Case> table;
    // The metafile comes first in the document and the picture shown is still the PNG. The
    // alternative text must be the fallback's own, and the metafile's must not appear beside it.
    // The empty warning means that standard error stays empty: a picture with a usable alternative
    // is nothing to report.
    table.push_back({"an EMF with a PNG fallback", emfFirst,
                     {{"count(//img)", "1"},
                      {"string(//img/@src)", "shape_files/image1.png"},
                      {"string(//img/@alt)", "the fallback"},
                      {"string(//img/@width)", "96"},
                      {"string(//img/@height)", "48"},
                      {"contains(//body, 'the metafile')", "false"}},
                     "",
                     "image1.png\n"});
    // The warning starts with the input's file name, shape.docx, which the test below gives it.
    // The expected folder listing names image1.png although this body refers to the metafile
    // alone, and it would differ if the metafile were written there too.
    table.push_back({"an EMF alone", "<w:p>" + run(picture("rIdEmf", "the metafile")) + "</w:p>",
                     {{"count(//img)", "0"}, {"normalize-space(//p)", "the metafile"}},
                     "shape.docx: word/media/image2.emf is a Windows metafile (EMF), which browsers do not show; the picture "
                     "shows its alt text\n",
                     "image1.png\n"});
    // The first paragraph keeps the alternative text, the table comes straight after it, and the
    // paragraph that followed in the document comes after the table. The head has three cells, one
    // over the categories and one for each series; the body has three rows, one for each point.
    table.push_back({"a chart with cached values",
                     "<w:p>" + run(chartDrawing("http://schemas.openxmlformats.org/drawingml/2006/chart", "<c:chart r:id=\"rIdChart\"/>",
                                                "Sales by quarter")) +
                         "</w:p><w:p><w:r><w:t>after</w:t></w:r></w:p>",
                     {{"normalize-space(/html/body/p[1])", "Sales by quarter"},
                      {"string(/html/body/p[1]/following-sibling::*[1]/caption)", "Sales"},
                      {"count(//table)", "1"},
                      {"normalize-space(//table/thead//th[2])", "Series 1"},
                      {"normalize-space(//table/thead//th[3])", "Series 2"},
                      {"count(//table/thead//th)", "3"},
                      {"count(//table/tbody/tr)", "3"},
                      {"normalize-space(//table/tbody/tr[2])", "Q2 4.4 11"},
                      {"string(/html/body/table/following-sibling::p[1])", "after"}},
                     "",
                     "image1.png\n"});
    // The first diagram has a fallback picture and the second has none, so the page holds one
    // image and one paragraph of alternative text. The warning counts the second alone, which is
    // why it says 1 with two diagrams in the document.
    table.push_back({"SmartArt with a fallback picture and without",
                     "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"dgm\">" +
                         chartDrawing("http://schemas.openxmlformats.org/drawingml/2006/diagram",
                                      "<dgm:relIds r:dm=\"rIdData\" r:lo=\"rIdLayout\" r:qs=\"rIdStyle\" r:cs=\"rIdColours\"/>",
                                      "the diagram") +
                         "</mc:Choice><mc:Fallback>" + picture("rIdPng", "the diagram's picture") +
                         "</mc:Fallback></mc:AlternateContent></w:r></w:p><w:p>" +
                         run(chartDrawing("http://schemas.openxmlformats.org/drawingml/2006/diagram", "<dgm:relIds r:dm=\"rIdData\"/>",
                                          "a diagram alone")) +
                         "</w:p>",
                     {{"count(//img)", "1"},
                      {"string(/html/body/p[1]/img/@alt)", "the diagram's picture"},
                      {"normalize-space(/html/body/p[2])", "a diagram alone"}},
                     "shape.docx: 1 SmartArt diagram offers no picture; shown by alt text\n",
                     "image1.png\n"});
    // What the page shows by alt text alone, or leaves out, is said in a line of each kind.
    table.push_back({"a chart without values and an object without a preview",
                     "<w:p>" + run(chartDrawing("http://schemas.openxmlformats.org/drawingml/2006/chart", "<c:chart r:id=\"rIdChart\"/>",
                                                "an empty chart")) +
                         "</w:p><w:p><w:r><w:object><o:OLEObject Type=\"Embed\" ProgID=\"Word.Document.12\" "
                         "r:id=\"rIdOle\"/></w:object></w:r><w:r><w:t>after</w:t></w:r></w:p>",
                     {{"normalize-space(/html/body/p[1])", "an empty chart"}, {"count(//table)", "0"}},
                     "shape.docx: 1 chart caches no values and offers no picture; shown by alt text\n"
                     "kavo: /",
                     "image1.png\n",
                     chartXml(0, 0, "")});
    // Case::warning is one stretch of text to look for, so the row before can pin the chart's line
    // and no more than the start of the line after it. This row has the object alone and pins the
    // wording of its line.
    table.push_back({"an object without a preview",
                     "<w:p><w:r><w:object><o:OLEObject Type=\"Embed\" ProgID=\"Word.Document.12\" r:id=\"rIdOle\"/>"
                     "</w:object></w:r><w:r><w:t>after</w:t></w:r></w:p>",
                     {{"normalize-space(/html/body/p[1])", "after"}},
                     "shape.docx: 1 embedded object has no preview picture; left out\n",
                     "image1.png\n"});
    // The size comes from the VML shape's style: 144pt by 72pt is 192 by 96 pixels. The object's
    // own relationship, rIdOle, leads nowhere in this package, so the row also shows that a
    // preview does not need it.
    table.push_back({"an embedded object's preview",
                     "<w:p><w:r><w:object><v:shape style=\"width:144pt;height:72pt\" alt=\"a workbook\"><v:imagedata "
                     "r:id=\"rIdPng\" o:title=\"\"/></v:shape><o:OLEObject Type=\"Embed\" ProgID=\"Excel.Sheet.12\" "
                     "r:id=\"rIdOle\"/></w:object></w:r></w:p>",
                     {{"string(//img/@alt)", "a workbook"}, {"string(//img/@width)", "192"}, {"string(//img/@height)", "96"}},
                     "",
                     "image1.png\n"});
    // Text to the left puts the picture on the right, with distL as its 9pt margin; text to the
    // right does the reverse with distR, 18pt, even though that picture is aligned right. With
    // text on both sides the position decides: 4000000 EMU is about 315pt and floats right,
    // 1000000 about 79pt and floats left. Centred, top-and-bottom, in-front and inline pictures do
    // not float, which leaves five of nine. The aspect ratio is the extent's, 914400 over 457200
    // being 2.
    table.push_back({"pictures floated as their wrapping puts them",
                     "<w:p>" + inRun("rIdPng", "text left", "914400", "914400", at("column", "<wp:posOffset>0</wp:posOffset>", "<wp:wrapSquare wrapText=\"left\"/>")) +
                         inRun("rIdPng", "text right", "914400", "914400", at("column", "<wp:align>right</wp:align>", "<wp:wrapTight wrapText=\"right\"/>")) +
                         inRun("rIdPng", "aligned right", "914400", "914400", at("margin", "<wp:align>right</wp:align>", bothSides)) +
                         inRun("rIdPng", "past the middle", "914400", "914400", at("column", "<wp:posOffset>4000000</wp:posOffset>", bothSides)) +
                         inRun("rIdPng", "before the middle", "914400", "914400", at("column", "<wp:posOffset>1000000</wp:posOffset>", bothSides)) +
                         inRun("rIdPng", "centred", "914400", "914400", at("column", "<wp:align>center</wp:align>", bothSides)) +
                         inRun("rIdPng", "top and bottom", "914400", "914400", at("column", "<wp:align>right</wp:align>", "<wp:wrapTopAndBottom/>")) +
                         inRun("rIdPng", "in front", "914400", "914400", at("column", "<wp:align>right</wp:align>", "<wp:wrapNone/>")) +
                         inRun("rIdPng", "inline") + "</w:p>",
                     {{"string(//img[@alt = 'text left']/@style)", "float: right; margin-left: 9pt; aspect-ratio: 1"},
                      {"string(//img[@alt = 'text right']/@style)", "float: left; margin-right: 18pt; aspect-ratio: 1"},
                      {"string(//img[@alt = 'aligned right']/@style)", "float: right; margin-left: 9pt; aspect-ratio: 1"},
                      {"string(//img[@alt = 'past the middle']/@style)", "float: right; margin-left: 9pt; aspect-ratio: 1"},
                      {"string(//img[@alt = 'before the middle']/@style)", "float: left; margin-right: 18pt; aspect-ratio: 1"},
                      {"count(//img[contains(@style, 'float')])", "5"},
                      // The extent's shape, not the picture's (1 x 1 pixels): a stretched picture stays stretched.
                      {"string(//img[@alt = 'inline']/@style)", "aspect-ratio: 2"},
                      {"string(//img[@alt = 'text left']/@width)", "96"},
                      {"string(//img[@alt = 'inline']/@height)", "48"},
                      {"contains(//body, '4000000') or contains(//body, 'right')", "false"}},
                     "",
                     "image1.png\n"});
    // Captions bound to what they caption: below a picture (Word's Caption style), above one
    // (a SEQ field, in a cell beside it), above a table and below another; a caption beside
    // neither, and a second one for a picture that has its own, stay paragraphs.
    auto styled = [](const std::string& style, const std::string& text) {
        // A paragraph of one run in the named style. The style id must exist in kStyles to mean
        // anything, and the text goes in unescaped.
        return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" + text +
               "</w:t></w:r></w:p>";
    };
    // This caption has no paragraph style; the SEQ field is what marks it as one. The number on
    // the page is the field's saved result, the run between the separate and end marks, so the
    // text reads "Figure 2: in a cell" and the instruction itself does not show.
    const std::string sequence =
        "<w:p><w:r><w:t xml:space=\"preserve\">Figure </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>"
        "<w:instrText xml:space=\"preserve\"> SEQ Figure \\* ARABIC </w:instrText></w:r><w:r><w:fldChar "
        "w:fldCharType=\"separate\"/></w:r><w:r><w:t>2</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
        "<w:r><w:t xml:space=\"preserve\">: in a cell</w:t></w:r></w:p>";
    // A table of one column and one cell. The cell's content is passed as whole paragraphs, so a
    // caption and its picture can stand together inside it.
    auto grid = [](const std::string& cell) {
        return "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc>" + cell + "</w:tc></w:tr></w:tbl>";
    };
    // The order of the blocks is the test. Two tables stand back to back between two captions, so
    // the first takes the caption before it and the second the one after it. HTML wants a caption
    // as the table's first child wherever it shows, hence caption-side: bottom for the second. A
    // paragraph stands before the last caption and keeps it away from the tables, so it has
    // nothing to belong to.
    table.push_back({"captions bound to their pictures and tables",
                     "<w:p>" + inRun("rIdPng", "first") + "</w:p>" + styled("Caption", "Figure 1: below") +
                         styled("Caption", "a second caption") + "<w:p><w:r><w:t>between</w:t></w:r></w:p>" + grid(sequence + "<w:p>" + inRun("rIdPng", "second") + "</w:p>") +
                         styled("Caption", "Table 1: above") + grid("<w:p><w:r><w:t>cell</w:t></w:r></w:p>") +
                         grid("<w:p><w:r><w:t>other</w:t></w:r></w:p>") + styled("Caption", "Table 2: below") +
                         "<w:p><w:r><w:t>text</w:t></w:r></w:p>" + styled("Caption", "Figure 9: beside nothing"),
                     {{"count(//figure)", "2"},
                      {"count(/html/body/figure[p/img[@alt = 'first']]/figcaption[normalize-space() = 'Figure 1: below'])", "1"},
                      {"name(/html/body/figure[1]/*[2])", "figcaption"},
                      {"count(//td/figure[figcaption[normalize-space() = 'Figure 2: in a cell']][p/img[@alt = 'second']])", "1"},
                      {"name(//td/figure/*[1])", "figcaption"},
                      {"count(//table/caption[normalize-space() = 'Table 1: above'][not(@style)])", "1"},
                      {"count(//table/caption[normalize-space() = 'Table 2: below'][@style = 'caption-side: bottom'])", "1"},
                      {"count(//table[caption]/*[1][self::caption])", "2"},
                      {"count(/html/body/p[normalize-space() = 'a second caption'])", "1"},
                      {"count(/html/body/p[normalize-space() = 'Figure 9: beside nothing'])", "1"}},
                     "",
                     "image1.png\n"});
    // Past every bound: no size for an extent of 10^12 EMU (the page's CSS keeps the picture
    // within its width), an SVG (which may hold a script) never written nor linked, the
    // first 50 series of a chart of 60, and (below) the first 1000 points of one of 1200.
    // Each bound has its own chart: a table of 50 x 1000 cells would take minutes under
    // valgrind.
    table.push_back({"values past every bound",
                     "<w:p>" + inRun("rIdPng", "vast", "1000000000000", "1000000000000") + inRun("rIdSvg", "a script") +
                         run(chartDrawing("http://schemas.openxmlformats.org/drawingml/2006/chart", "<c:chart r:id=\"rIdChart\"/>", "")) +
                         "</w:p>",
                     {{"count(//img)", "1"},
                      {"count(//img/@width | //img/@height | //img/@style)", "0"},
                      {"count(//*[contains(@src, 'svg') or contains(@href, 'svg')])", "0"},
                      {"contains(//body, 'a script')", "true"},
                      {"count(//script | //svg)", "0"},
                      {"count(//table//tr)", "4"},
                      {"count(//table/thead//th)", "51"},
                      {"count(//caption)", "0"}},
                     "",
                     "image1.png\n",
                     chartXml(60, 3, "")});
    // Of 1200 points the first 1000 are kept: with the header row that is 1001 rows, and the last
    // body row is Q1000. The head has three cells, the category column and two series. An empty
    // title keeps a caption from being written.
    table.push_back({"points past the bound",
                     "<w:p>" + run(chartDrawing("http://schemas.openxmlformats.org/drawingml/2006/chart", "<c:chart r:id=\"rIdChart\"/>", "")) +
                         "</w:p>",
                     {{"count(//table//tr)", "1001"},
                      {"count(//table/thead//th)", "3"},
                      {"normalize-space(//table/tbody/tr[1000]/td[1])", "Q1000"}},
                     "",
                     "image1.png\n",
                     chartXml(2, 1200, "")});
    return table;
}

}  // namespace pictures

// Runs each picture case in a fresh directory and checks three results: what the converter said on
// standard error, which files it put in the picture folder, and what the page shows. The other
// parts of the package are alike in all cases; the body and the chart vary.
TEST(DocumentShapes, PicturesAsABrowserCanShowThemAtTheirSizeAndPlace)
{
    // The SVG is packed into each case's package, and its script gives it something that must not
    // reach the page. The check of the folder's names therefore covers the SVG in every round and
    // not just in the one whose body refers to it.
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>";
    for (const pictures::Case& c : pictures::cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string input = dir.path("shape.docx");
        // A package that cannot be written ends the whole test, since the cases differ little and
        // the next would most likely fail too. The document part is put together here because
        // documentXml binds the w: prefix alone, while these bodies need all of kNamespaces.
        ASSERT_TRUE(writeZip(input, {{"[Content_Types].xml", kContentTypes},
                                     {"_rels/.rels", kPackageRels},
                                     {"word/document.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document") +
                                                               pictures::kNamespaces + "><w:body>" + c.body + "</w:body></w:document>"},
                                     {"word/_rels/document.xml.rels", pictures::kRels},
                                     {"word/media/image1.png", std::string(kPng, sizeof kPng - 1)},
                                     {"word/media/image2.emf", pictures::emf()},
                                     {"word/media/image3.svg", svg},
                                     {"word/charts/chart1.xml", c.chart},
                                     {"word/styles.xml", pictures::kStyles}}));
        std::string html, warnings;
        // gtest allows one capture of standard error at a time, so this has to be matched by
        // GetCapturedStderr before the next round. The converter's exception is caught in between,
        // which keeps the pair complete when a conversion fails.
        testing::internal::CaptureStderr();
        try {
            docx2html::convert(input, dir.path("shape.html"));
            html = readFile(dir.path("shape.html"));
            keepPage("pictures", c.name, html);
        } catch (const docx2html::Error& e) {
            ADD_FAILURE() << e.what();
        }
        warnings = testing::internal::GetCapturedStderr();
        // An empty expectation is compared exactly, so a single unexpected line fails the case. A
        // given one is searched for, and further lines around it are allowed; the captured text is
        // printed when it is not found.
        if (c.warning.empty())
            EXPECT_EQ(warnings, "");
        else
            EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
        std::string files;
        std::vector<std::string> names;
        // The order in which a directory is listed is not defined, so the names are gathered and
        // sorted before they are joined one to a line for the comparison with Case::files. The
        // folder has to exist, as the iterator throws on a missing one; even the cases without an
        // image on the page expect it.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path("shape_files")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            files += name + "\n";
        EXPECT_EQ(files, c.files);
        DocPtr page(readPage(html));
        expectAll(page.get(), c.page);
    }
}

// The page is as wide as the first section's text (its page width less its left and right
// margins), on the document's page colour, and every section shows its text columns; values that are not a number or a colour, or lie past Word's own bounds, add no
// CSS. `before` goes before w:body (w:background).
TEST(DocumentShapes, PageTakesTheSectionsWidthColourAndColumns)
{
    // `before` exists because the page colour, w:background, stands beside w:body and not in it.
    // `body` includes its own w:sectPr where the case has one, as the last element of the body.
    struct PageCase {
        const char* name;
        std::string before;
        std::string body;
        std::vector<Expectation> page;
    };
    // Sizes are in twips, twenty to a point: 12240 less two margins of 1440 leaves 9360, or 468pt.
    // The cases that use it expect that number.
    const std::string letter = "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:left=\"1440\" w:right=\"1440\"/>";
    auto section = [](const std::string& properties) { return "<w:sectPr>" + properties + "</w:sectPr>"; };
    // An item of numbering 1, its w:pPr holding `more` too.
    auto item = [](const std::string& text, const std::string& more) {
        // `more` goes inside the same w:pPr as the numbering, after it. That lets a list item also
        // end a section, which needs its w:sectPr in the paragraph's properties.
        return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>" + more +
               "</w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
    };
    // A paragraph of `text` that ends a section of these properties.
    auto ends = [&](const std::string& text, const std::string& properties) {
        // In WordprocessingML a w:sectPr in a paragraph's properties closes the section that the
        // paragraph belongs to, so `properties` describe the text up to and including this
        // paragraph and not what follows.
        return "<w:p><w:pPr>" + section(properties) + "</w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
    };
    // The document's default text, Word's own where nothing sets it, always follows.
    const std::string defaultText = "font-family: 'Times New Roman', 'Liberation Serif', serif; font-size: 10pt;";
    // Whole style strings are compared, so a case that expects defaultText alone also says that no
    // width or colour was added. In numbers: 11906 - 2 x 1418 = 9070 twips is 453.5pt; 8000 - 2000
    // is 300pt; 15840 - 2880 is 648pt, wider than the page's 468pt and thus a width instead of a
    // max-width. Gaps of 720 and 360 twips are 36pt and 18pt, and 33120 twips are 23 inches, past
    // the 22 that Word allows.
    const std::vector<PageCase> cases = {
        {"Letter, one-inch margins", "", p("text") + section(letter),
         {{"string(/html/body/@style)", "max-width: 468pt; " + defaultText}, {"count(//div[@class = 'section'])", "0"}}},
        {"A4 with Word's 2.5 cm margins, to a tenth of a point", "",
         p("text") + section("<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:left=\"1418\" w:right=\"1418\"/>"),
         {{"string(/html/body/@style)", "max-width: 453.5pt; " + defaultText}}},
        {"the first section's width, where a paragraph ends it", "",
         "<w:p><w:pPr>" + section("<w:pgSz w:w=\"8000\"/><w:pgMar w:left=\"1000\" w:right=\"1000\"/>") +
             "</w:pPr><w:r><w:t>first</w:t></w:r></w:p>" + p("second") + section(letter),
         {{"string(/html/body/@style)", "max-width: 300pt; " + defaultText}}},
        // Each section its own width, where it differs from the page's: a narrower one its
        // max-width, a wider one (landscape among portrait) its width, past the page's.
        {"sections of their own widths", "",
         ends("portrait", letter) + ends("narrow", "<w:pgSz w:w=\"8000\"/><w:pgMar w:left=\"1000\" w:right=\"1000\"/>") +
             p("landscape") + section("<w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>"
                                      "<w:pgMar w:left=\"1440\" w:right=\"1440\"/>"),
         {{"string(/html/body/@style)", "max-width: 468pt; " + defaultText},
          {"string(/html/body/p)", "portrait"},
          {"string(/html/body/div[1]/@style)", "max-width: 300pt;"},
          {"normalize-space(/html/body/div[1])", "narrow"},
          {"string(/html/body/div[2]/@style)", "width: 648pt; max-width: none;"},
          {"normalize-space(/html/body/div[2])", "landscape"}}},
        {"widths that are not numbers, past Word's largest page, or leave no text", "",
         p("text") + section("<w:pgSz w:w=\"12240;background:url(http://beacon/)\"/>"),
         {{"string(/html/body/@style)", defaultText}}},
        {"an exponent", "", p("text") + section("<w:pgSz w:w=\"1e999\"/>"), {{"string(/html/body/@style)", defaultText}}},
        {"a page 23 inches wide", "", p("text") + section("<w:pgSz w:w=\"33120\"/>"), {{"string(/html/body/@style)", defaultText}}},
        {"margins wider than the page", "",
         p("text") + section("<w:pgSz w:w=\"2000\"/><w:pgMar w:left=\"1000\" w:right=\"1000\"/>"),
         {{"string(/html/body/@style)", defaultText}}},
        {"a margin that is not a number", "",
         p("text") + section("<w:pgSz w:w=\"12240\"/><w:pgMar w:left=\"1440;x:y\" w:right=\"1440\"/>"),
         {{"string(/html/body/@style)", defaultText}}},
        {"the page colour", "<w:background w:color=\"FFF2CC\"/>", p("text") + section(letter),
         {{"string(/html/body/@style)", "max-width: 468pt; background-color: #FFF2CC; " + defaultText}}},
        {"page colours that are none or not colours", "<w:background w:color=\"auto\"/>", p("text"),
         {{"string(/html/body/@style)", defaultText}}},
        {"a colour carrying CSS of its own", "<w:background w:color=\"red;background-image:url(http://beacon/)\"/>",
         p("text"), {{"string(/html/body/@style)", defaultText}}},
        {"a theme colour alone, for the host to make explicit", "<w:background w:themeColor=\"accent1\"/>", p("text"),
         {{"string(/html/body/@style)", defaultText}}},
        {"two columns half an inch apart", "", p("one") + p("two") + section("<w:cols w:num=\"2\" w:space=\"720\"/>"),
         {{"string(/html/body/div[@class = 'section']/@style)", "column-count: 2; column-gap: 36pt;"},
          {"count(/html/body/div[@class = 'section']/p)", "2"},
          {"count(/html/body/p)", "0"}}},
        {"three columns, Word's gap when it names none", "", p("one") + section("<w:cols w:num=\"3\"/>"),
         {{"string(//div[@class = 'section']/@style)", "column-count: 3; column-gap: 36pt;"}}},
        {"one column, a count past Word's 45 and counts that are not whole numbers", "",
         p("one") + section("<w:cols w:num=\"1\"/>"), {{"count(//div)", "0"}}},
        {"46 columns", "", p("one") + section("<w:cols w:num=\"46\"/>"), {{"count(//div)", "0"}}},
        {"a count with CSS", "", p("one") + section("<w:cols w:num=\"2;x:y\" w:space=\"720\"/>"), {{"count(//div)", "0"}}},
        {"a gap that is not a number", "", p("one") + section("<w:cols w:num=\"2\" w:space=\"1e999\"/>"),
         {{"string(//div[@class = 'section']/@style)", "column-count: 2;"}}},
        // Every section has its own columns: a paragraph's w:sectPr ends its section, the body's
        // own is the last's; a section of one column writes no div, whatever its break's type.
        {"two sections with different columns", "",
         ends("first", "<w:cols w:num=\"2\" w:space=\"360\"/>") + p("second") +
             section("<w:cols w:num=\"3\" w:sep=\"1\"/>"),
         {{"string(/html/body/div[1]/@style)", "column-count: 2; column-gap: 18pt;"},
          {"normalize-space(/html/body/div[1])", "first"},
          {"string(/html/body/div[2]/@style)", "column-count: 3; column-gap: 36pt; column-rule: 1px solid;"},
          {"normalize-space(/html/body/div[2])", "second"},
          {"count(/html/body/div)", "2"}, {"count(/html/body/p)", "0"}}},
        {"a continuous section of one column between two of two", "",
         ends("a", "<w:cols w:num=\"2\"/>") + ends("b", "<w:type w:val=\"continuous\"/>") + p("c") + p("d") +
             section("<w:type w:val=\"continuous\"/><w:cols w:num=\"2\" w:sep=\"off\"/>"),
         {{"count(/html/body/div[@class = 'section'])", "2"},
          {"normalize-space(/html/body/div[1])", "a"},
          {"name(/html/body/*[2])", "p"}, {"string(/html/body/*[2])", "b"},
          {"count(/html/body/div[2]/p)", "2"},
          {"string(/html/body/div[2]/@style)", "column-count: 2; column-gap: 36pt;"}}},
        {"the last section's columns from the body's own properties", "",
         ends("first", letter) + p("second") + p("third") + section(letter + "<w:cols w:num=\"2\"/>"),
         {{"string(/html/body/p)", "first"}, {"count(/html/body/div/p)", "2"},
          {"string(/html/body/@style)", "max-width: 468pt; " + defaultText}}},
        {"a section ending in a content control, and a body without properties of its own", "",
         "<w:sdt><w:sdtContent>" + ends("cover", "<w:cols w:num=\"2\"/>") + "</w:sdtContent></w:sdt>" + p("after"),
         {{"string(/html/body/div/@style)", "column-count: 2; column-gap: 36pt;"},
          {"normalize-space(/html/body/div)", "cover"}, {"string(/html/body/p)", "after"}}},
        {"columns of their own widths come out equal, the gap the first one's", "",
         p("one") + section("<w:cols w:equalWidth=\"false\" w:sep=\"0\"><w:col w:w=\"2000\" w:space=\"360\"/>"
                            "<w:col w:w=\"6000\"/></w:cols>"),
         {{"string(//div[@class = 'section']/@style)", "column-count: 2; column-gap: 18pt;"}}},
        // A list is written whole where its first item is: an item past a section break is
        // in the list, once.
        {"a list going on past a section break", "",
         item("a", "") + item("b", section("<w:cols w:num=\"2\"/>")) + item("c", "") + section(""),
         {{"count(//li)", "3"}, {"normalize-space(/html/body/div/ol)", "a b c"}}},
        {"counts and gaps of later sections that are none, past Word's or CSS add nothing", "",
         ends("n0", "<w:cols w:num=\"0\"/>") + ends("n1", "<w:cols w:num=\"1\"/>") +
             ends("n46", "<w:cols w:num=\"46\"/>") + ends("big", "<w:cols w:num=\"1000000000\"/>") +
             ends("css", "<w:cols w:num=\"2;x:y\" w:space=\"720\"/>") + p("last") +
             section("<w:cols w:num=\"2\" w:space=\"720;background:url(http://beacon/)\"/>"),
         {{"count(//div)", "1"}, {"count(/html/body/p)", "5"},
          {"string(/html/body/div/@style)", "column-count: 2;"}, {"normalize-space(/html/body/div)", "last"}}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string input = dir.path("page.docx");
        // packageOf wraps the body in a document without room for `before`, so the third entry,
        // word/document.xml, is then written anew with it in front of w:body. The index relies on
        // the order in which packageOf lists its parts.
        std::vector<Entry> package = packageOf(c.body);
        package[2].bytes = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"") + kWordNs + "\">" +
                           c.before + "<w:body>" + c.body + "</w:body></w:document>";
        ASSERT_TRUE(writeZip(input, package));
        std::string html;
        try {
            docx2html::convert(input, dir.path("page.html"));
            html = readFile(dir.path("page.html"));
            keepPage("page", c.name, html);
        } catch (const docx2html::Error& e) {
            // Without a page there is nothing to check, so the case is reported and the loop goes
            // on. The checks below would add further messages about an empty page.
            ADD_FAILURE() << e.what();
            continue;
        }
        DocPtr page(readPage(html));
        expectAll(page.get(), c.page);
        // Some cases hide a URL of this host in a number or a colour. The search runs over the
        // whole text of the page, so it also covers places that the XPath expectations do not look
        // at, such as the style sheet in the head.
        EXPECT_EQ(html.find("beacon"), std::string::npos) << html;
    }
}

// A document the converter would have to recurse too deep for fails with one line and
// leaves nothing behind.
TEST(DocumentShapes, ListsNestedPastTheLimitFailWithOneLine)
{
    // The levels run from 0 to 999, far past the nine that the numbering defines, with each
    // paragraph one level deeper than the one before. That asks for lists nested a thousand deep,
    // which the converter has to refuse before it starts to recurse.
    TempDir dir;
    const std::string input = dir.path("deep.docx");
    ASSERT_TRUE(writeZip(input, packageOf(repeat(1000, [](int i) { return p("level", 1, i); }))));
    try {
        docx2html::convert(input, dir.path("deep.html"));
        // Reaching this line means that no exception came, which is the failure here: the test
        // expects convert to throw, and all checks on the message are in the handler.
        ADD_FAILURE() << "converted";
    } catch (const docx2html::Error& e) {
        const std::string message = e.what();
        // The message has to name the part and the depth it found, so that a user can tell what is
        // wrong with the document, and hold no line break, since it is shown as one line.
        EXPECT_NE(message.find("word/document.xml nests too deep to convert"), std::string::npos) << message;
        EXPECT_NE(message.find("lists 1000 deep"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    // Checked after the exception: neither the page nor the folder for its pictures may be left,
    // so a caller cannot take a partial result for a page. Both names follow from deep.html.
    EXPECT_FALSE(std::filesystem::exists(dir.path("deep.html")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("deep_files")));
}


// The parts beside the body, each holding `content` after a paragraph "lead": a footnote, an
// endnote, a comment, the header and the footer, referred to from the body's last paragraph
// and its section; styles.xml gives a paragraph style and a character style, and `moreStyles`.
std::vector<Entry> packageWithEveryPart(const std::string& content, const std::string& moreStyles = "")
{
    // Both prefixes are bound on every root made here, because the body's section refers to the
    // header and footer by r:id and the content may be pasted into any of the parts. Other
    // prefixes have to be declared by the content itself.
    const std::string ns = std::string("xmlns:w=\"") + kWordNs +
                           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string lead = p("lead");
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The same content is put into six places: the body, a footnote, an endnote, a comment, the
    // header and the footer. Tests count on this: an element that appears once in the content is
    // expected six times on the page. In the body the content stands between the lead paragraph
    // and a paragraph of references, so its position can be described without knowing it. The
    // section properties come last, as w:body requires.
    const std::string body =
        lead + content +
        "<w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:endnoteReference w:id=\"1\"/></w:r>"
        "<w:r><w:commentReference w:id=\"0\"/></w:r></w:p>"
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
        "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/></w:sectPr>";
    // Styles that several tests refer to by id. Warn and Big are paragraph styles, Loud and Narrow
    // character styles, and a test that needs more passes whole w:style or w:docDefaults elements
    // in `moreStyles`. Changing one of the four here changes the expected markup of the tests that
    // use it.
    const std::string styles =
        head + "<w:styles " + ns + ">" +
        "<w:style w:type=\"paragraph\" w:styleId=\"Warn\"><w:name w:val=\"Warn\"/><w:pPr><w:jc w:val=\"center\"/>"
        "</w:pPr><w:rPr><w:i/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Loud\"><w:name w:val=\"Loud\"/><w:rPr><w:b/><w:caps/></w:rPr>"
        "</w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:name w:val=\"Big\"/><w:rPr><w:rFonts w:ascii=\"Georgia\"/>"
        "<w:sz w:val=\"36\"/><w:color w:val=\"336699\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Narrow\"><w:name w:val=\"Narrow\"/><w:rPr>"
        "<w:rFonts w:ascii=\"Consolas\"/><w:spacing w:val=\"-10\"/><w:w w:val=\"90\"/></w:rPr></w:style>" +
        moreStyles + "</w:styles>";
    // Wraps the relationships in their root. The ids rIdH and rIdF have to match the references in
    // the section above, and a picture in `content` would find no target, as no image is related
    // here.
    auto rels = [&](const std::string& entries) {
        return head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + entries +
               "</Relationships>";
    };
    // `type` is the last step of the relationship's type URI and is joined to `rel`, so this
    // serves the types of the officeDocument family alone. The target is relative to the word
    // folder, where the main document lies.
    auto relationship = [&](const std::string& id, const std::string& type, const std::string& target) {
        return "<Relationship Id=\"" + id + "\" Type=\"" + rel + type + "\" Target=\"" + target + "\"/>";
    };
    // Each note, the comment, the header and the footer begin with the same lead paragraph as the
    // body and go on with the same content. The notes and the comment carry the ids that the
    // reference paragraph names; without a match they would have no place on the page. Tests that
    // add parts find the relationships entry by its name, so the order here is free.
    return {{"[Content_Types].xml", kContentTypes},
            {"_rels/.rels", kPackageRels},
            {"word/document.xml", head + "<w:document " + ns + "><w:body>" + body + "</w:body></w:document>"},
            {"word/_rels/document.xml.rels",
             rels(relationship("rId1", "numbering", "numbering.xml") + relationship("rId3", "styles", "styles.xml") +
                  relationship("rId4", "footnotes", "footnotes.xml") + relationship("rId5", "endnotes", "endnotes.xml") +
                  relationship("rId6", "comments", "comments.xml") + relationship("rIdH", "header", "header1.xml") +
                  relationship("rIdF", "footer", "footer1.xml"))},
            {"word/numbering.xml", numberingXml()},
            {"word/styles.xml", styles},
            {"word/footnotes.xml", head + "<w:footnotes " + ns + "><w:footnote w:id=\"1\">" + lead + content +
                                       "</w:footnote></w:footnotes>"},
            {"word/endnotes.xml", head + "<w:endnotes " + ns + "><w:endnote w:id=\"1\">" + lead + content +
                                      "</w:endnote></w:endnotes>"},
            {"word/comments.xml", head + "<w:comments " + ns + "><w:comment w:id=\"0\">" + lead + content +
                                      "</w:comment></w:comments>"},
            {"word/header1.xml", head + "<w:hdr " + ns + ">" + lead + content + "</w:hdr>"},
            {"word/footer1.xml", head + "<w:ftr " + ns + ">" + lead + content + "</w:ftr>"}};
}

// The markup of the nodes an XPath expression selects on an HTML page, one after the other.
std::string markupOf(xmlDocPtr page, const std::string& expression)
{
    // Serialises the selected nodes so that two places of a page can be compared as text. An
    // expression that selects nothing gives an empty string, as does one that cannot be evaluated,
    // so tests that compare two results also check that one of them is not empty where that could
    // be in doubt.
    std::string markup;
    xmlXPathContextPtr context = xmlXPathNewContext(page);
    xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context);
    xmlBufferPtr buffer = xmlBufferCreate();
    // Three things end the loop before it starts: no result object, a result that is not a node
    // set, and an empty set, for which libxml2 may leave nodesetval null.
    for (int i = 0; found && found->nodesetval && i < found->nodesetval->nodeNr; ++i) {
        // The buffer is used again for each node and htmlNodeDump appends to it, so without
        // emptying it the markup of earlier nodes would be repeated. The line feed after each node
        // keeps two neighbours apart in the text.
        xmlBufferEmpty(buffer);
        htmlNodeDump(buffer, page, found->nodesetval->nodeTab[i]);
        markup += reinterpret_cast<const char*>(xmlBufferContent(buffer));
        markup += '\n';
    }
    // By now the markup has been copied into the std::string, so the buffer can go. The result's
    // nodes belong to the page, which the caller keeps; freeing the XPath object releases the set
    // and not the nodes.
    xmlBufferFree(buffer);
    xmlXPathFreeObject(found);
    xmlXPathFreeContext(context);
    return markup;
}

// What the passes make of a document (lists and their numbers, formatting from styles,
// fields, symbols, bookmarks, merges) and what the style sheet then writes (the style map,
// paragraph and run CSS, tags) hold for every part the page shows, not for the body alone.
TEST(DocumentShapes, EveryPartKindDrawsAlike)
{
    // Style and direct formatting meet in one paragraph: Warn gives the centring and italics and
    // the direct indent is added to it; Loud gives bold and capitals while colour and size are set
    // on the run. The second run has neither, to show that nothing carries over.
    const std::string styled = "<w:p><w:pPr><w:pStyle w:val=\"Warn\"/><w:ind w:left=\"720\"/></w:pPr>"
                               "<w:r><w:rPr><w:rStyle w:val=\"Loud\"/><w:color w:val=\"FF0000\"/><w:sz w:val=\"28\"/>"
                               "</w:rPr><w:t>styled</w:t></w:r><w:r><w:t xml:space=\"preserve\"> plain</w:t></w:r></w:p>";
    // A complex field is spread over runs: begin, the instruction, separate, the shown result,
    // end. The passes have to put it together again to make a link in each part, and the symbol
    // after it checks that text following the field is not drawn into it.
    const std::string field =
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> HYPERLINK \"https://example.org/\" "
        "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>a link</w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:sym w:font=\"Symbol\" w:char=\"F061\"/></w:r></w:p>";
    // The bookmark stands between two paragraphs and not in one, so it has to be moved into a
    // paragraph to appear on the page, in the notes and the header as well as in the body.
    const std::string bookmarks = "<w:bookmarkStart w:id=\"7\" w:name=\"here\"/><w:bookmarkEnd w:id=\"7\"/>" +
                                  p("after a bookmark");
    // The merge in the second column covers rows 1 and 2 and is ended by row 3, whose cell there
    // has no w:vMerge. It is not followed to the table's end, so the end of the merge has to be
    // found in each part.
    const std::string merged = "<w:tbl>" + tr(tc("a") + tc("merged", "restart")) + tr(tc("b") + tc("", "continue")) +
                               tr(tc("c") + tc("own")) + "</w:tbl>";
    // Big sets Georgia, 36 half points (18pt) and a colour. The run in Narrow differs in face,
    // spacing and width and gets a span; -10 twips of spacing is -0.5pt. The third run sets
    // directly what the paragraph already has, so its text is expected without an element of its
    // own.
    const std::string faces = "<w:p><w:pPr><w:pStyle w:val=\"Big\"/></w:pPr><w:r><w:t>big</w:t></w:r>"
                              "<w:r><w:rPr><w:rStyle w:val=\"Narrow\"/><w:lang w:val=\"fr-FR\"/></w:rPr><w:t>narrow</w:t></w:r>"
                              "<w:r><w:rPr><w:rFonts w:ascii=\"Georgia\"/><w:sz w:val=\"36\"/></w:rPr><w:t>same</w:t></w:r></w:p>";
    const struct {
        const char* name;
        std::string content;
        const char* shows = "";  // what the body's markup holds
    } table[] = {
        {"a list nested in a list, counted on", p("one", 1) + p("inner", 1, 1) + p("two", 1) + p("aside") + p("three", 1)},
        {"a bulleted list and a numbered one back to back", p("dot", 2) + p("dot", 2) + p("first", 1)},
        {"markers as Word shows them, counted in each part from 1",
         p("one", 3) + p("inner", 3, 1) + p("inner two", 3, 1) + p("bullet", 3, 2) + p("two", 3)},
        {"formatting from styles beside direct formatting", styled},
        {"a HYPERLINK field and a symbol", field},
        {"a bookmark before a paragraph", bookmarks},
        {"a vertical merge", merged},
        {"faces, sizes and colours from styles", faces,
         "<p class=\"ws-big\" style=\"font-family: 'Georgia', 'Gelasio', serif; font-size: 18pt; color: #336699;\">big"
         "<span class=\"ws-narrow\" lang=\"fr-FR\">"
         "<span style=\"font-family: 'Consolas', 'Liberation Mono', monospace; letter-spacing: -0.5pt; font-stretch: 90%;\">"
         "narrow</span></span>same</p>"},
    };
    // The body's content is what comes between its lead paragraph and the paragraph of
    // references; each other part's after its lead paragraph (a note's lead has the mark).
    const struct {
        const char* part;
        // The class tests differ because headers and footers carry their section's number after
        // the kind, as in "header section-1"; the blank in 'header ' makes sure the kind is a
        // whole word. Position 1 is the lead paragraph and is left out, since in a note it also
        // holds the mark.
        std::string xpath;
    } parts[] = {
        {"footnote", "//div[@class = 'footnotes']/div[@class = 'note']/*[position() > 1]"},
        {"endnote", "//div[@class = 'endnotes']/div[@class = 'note']/*[position() > 1]"},
        {"comment", "//div[@class = 'comments']/div[@class = 'note']/*[position() > 1]"},
        {"header", "//div[starts-with(@class, 'header ')]/*[position() > 1]"},
        {"footer", "//div[starts-with(@class, 'footer ')]/*[position() > 1]"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // The whole page is kept only to be printed with a failure, where the two pieces of markup
        // alone may not show what went wrong around them. The empty test name means that keepPage
        // is not called for these pages.
        std::string html;
        DocPtr page = convertedPage(packageWithEveryPart(row.content), "", "", &html);
        if (!page)
            continue;
        // The first predicate drops the notes, the comments and the header and footer, which are
        // div elements, and the positions are counted in what is left. Without that order the
        // header would be the first element and the lead paragraph would stay in.
        const std::string body = markupOf(page.get(), "/html/body/*[not(self::div)][position() > 1 and position() < last()]");
        EXPECT_NE(body, "");
        // Rows that give no `shows` have an empty string there, which find locates at position 0,
        // so for them this check passes and the comparison between the parts does the work.
        EXPECT_NE(body.find(row.shows), std::string::npos) << body;
        for (const auto& part : parts)
            EXPECT_EQ(markupOf(page.get(), part.xpath), body) << "in the " << part.part << "\n" << html;
    }
}

// An attribute outside the Word namespace (val="Loud" where w:val="Loud" is meant) is not
// there for the host's passes any more than for the style sheet's paths: each such document
// draws as the one without the attribute. The fault it guards is a host that reads the
// bare name and writes, as explicit WordprocessingML, what the sheet never sees in the
// document (a style's formatting, a symbol's character, a link, a joined drop cap).
TEST(DocumentShapes, AnAttributeWithoutTheNamespaceCountsForNothing)
{
    // The two documents of a row differ in one thing, the unprefixed attribute. An attribute
    // without a prefix belongs to no namespace, even on an element whose own prefix is bound, so
    // it is a different attribute from the w: one of the same name.
    const std::string text = "<w:r><w:t>text</w:t></w:r>";
    // With `typed` the three marks carry fldCharType without the prefix, otherwise they carry
    // nothing. In both forms the document has no field in the sense of the format, so the
    // instruction is not to turn into a link.
    auto field = [&](bool typed) {
        auto mark = [&](const std::string& type) {
            return typed ? "<w:r><w:fldChar fldCharType=\"" + type + "\"/></w:r>" : std::string("<w:r><w:fldChar/></w:r>");
        };
        return "<w:p>" + mark("begin") + "<w:r><w:instrText> HYPERLINK \"https://example.org/\" </w:instrText></w:r>" +
               mark("separate") + text + mark("end") + "</w:p>";
    };
    const struct {
        const char* name;
        std::string bare;    // with the attribute outside the namespace
        std::string absent;  // without it
    } table[] = {
        {"a paragraph style", "<w:p><w:pPr><w:pStyle val=\"Warn\"/></w:pPr>" + text + "</w:p>",
         "<w:p><w:pPr><w:pStyle/></w:pPr>" + text + "</w:p>"},
        {"a character style", "<w:p><w:r><w:rPr><w:rStyle val=\"Loud\"/></w:rPr><w:t>text</w:t></w:r></w:p>",
         "<w:p><w:r><w:rPr><w:rStyle/></w:rPr><w:t>text</w:t></w:r></w:p>"},
        {"a symbol", "<w:p><w:r><w:sym font=\"Symbol\" char=\"F061\"/></w:r></w:p>", "<w:p><w:r><w:sym/></w:r></w:p>"},
        {"a HYPERLINK field", field(true), field(false)},
        {"a drop cap", "<w:p><w:pPr><w:framePr dropCap=\"drop\"/></w:pPr><w:r><w:t>D</w:t></w:r></w:p>" + p("rop"),
         "<w:p><w:pPr><w:framePr/></w:pPr><w:r><w:t>D</w:t></w:r></w:p>" + p("rop")},
    };
    // Returns the content's part of the body for comparison. Failures come back as text, so a
    // document that stops converting because of its attribute differs from its counterpart and is
    // shown in the message. The std::string around the first two results is needed because all
    // return statements of the lambda must have the same type.
    auto body = [](const std::string& content) {
        TempDir dir;
        const std::string input = dir.path("bare.docx");
        if (!writeZip(input, packageWithEveryPart(content)))
            return std::string("no package");
        try {
            docx2html::convert(input, dir.path("bare.html"));
        } catch (const docx2html::Error& e) {
            return std::string(e.what());
        }
        const std::string html = readFile(dir.path("bare.html"));
        DocPtr page(readPage(html));
        return markupOf(page.get(), "/html/body/*[not(self::div)][position() > 1 and position() < last()]");
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // The version without the attribute is converted first and must show something. Otherwise
        // two empty results would count as equal and the row would prove nothing.
        const std::string absent = body(row.absent);
        EXPECT_NE(absent, "");
        EXPECT_EQ(body(row.bare), absent);
    }
}

// Cell borders as Word resolves them, in every part: a cell's own, the row's exception, the
// table's, the table style's through basedOn; inside edges from insideH and insideV; where
// two cells meet, both draw the border Word's conflict rule picks. Each case's table is the
// body's first; the header draws its copy alike.
TEST(DocumentShapes, CellBordersAsWordResolvesThem)
{
    // Sizes are in eighths of a point, so 4, 8, 12 and 16 appear in the expectations as 0.5pt,
    // 1pt, 1.5pt and 2pt. `edge` becomes the element's name, which lets the same lambda write
    // outer edges, inside ones and the start and end of right-to-left tables. The colour auto
    // comes out as black.
    auto border = [](const char* edge, const char* val, int size, const char* colour) {
        return std::string("<w:") + edge + " w:val=\"" + val + "\" w:sz=\"" + std::to_string(size) + "\" w:color=\"" +
               colour + "\"/>";
    };
    // Unlike tc() this takes any cell properties as markup, borders and a w:vMerge among them, and
    // leaves w:tcPr out when there are none.
    auto cell = [](const std::string& text, const std::string& properties = "") {
        return "<w:tc>" + (properties.empty() ? "" : "<w:tcPr>" + properties + "</w:tcPr>") + p(text) + "</w:tc>";
    };
    // The table properties are written even when empty, and there is no w:tblGrid, so the borders
    // in these cases are worked out from the rows and cells alone.
    auto table = [](const std::string& tblPr, const std::string& rows) {
        return "<w:tbl><w:tblPr>" + tblPr + "</w:tblPr>" + rows + "</w:tbl>";
    };
    // All six edges alike: the four around the table and the two between its cells. With these set
    // at the table, each cell of a table of two by two has a border on its four sides, whether
    // that side is an outer edge or shared.
    std::string grid;
    for (const char* edge : {"top", "left", "bottom", "right", "insideH", "insideV"})
        grid += border(edge, "single", 4, "auto");
    grid = "<w:tblBorders>" + grid + "</w:tblBorders>";
    const std::string thin = "0.5pt solid #000000";
    const std::string all = "border: " + thin;
    const std::string dashed = "1pt dashed #0000FF";
    // Derived restates the bottom edge alone, as thick in 16 eighths. A single row in it must
    // therefore show Base's red on top and between the columns and the green 2pt at the bottom,
    // which tells an inheritance edge by edge from one that replaces the whole set. Base gives no
    // left or right edge, so none is expected on the outer sides.
    const std::string styles =
        "<w:style w:type=\"table\" w:styleId=\"Base\"><w:name w:val=\"Base\"/><w:tblPr><w:tblBorders>" +
        border("top", "single", 8, "FF0000") + border("bottom", "single", 8, "FF0000") + border("insideV", "single", 8, "FF0000") +
        "</w:tblBorders></w:tblPr></w:style><w:style w:type=\"table\" w:styleId=\"Derived\"><w:name w:val=\"Derived\"/>"
        "<w:basedOn w:val=\"Base\"/><w:tblPr><w:tblBorders>" + border("bottom", "thick", 16, "00FF00") +
        "</w:tblBorders></w:tblPr></w:style>";
    // The path of the rows of the first table. The expectations add the number of a row, where
    // there is more than one, and then the cell; in a page of six copies the body's own is the
    // only table directly under the body and first there.
    const std::string td = "/html/body/table[1]/tbody/tr";
    // Every cell's style begins with Word's own cell margins; the borders follow.
    const std::string pad = "padding: 0pt 5.4pt; ";
    // In the case of neighbours that disagree, the double border weighs 4 x 3 = 12 against 8 x 1 =
    // 8 for the single one, so the thinner double wins on both cells. In its second row the
    // weights tie and red and blue both have R + B + 2G of 255; then B + 2G is 0 for red and 255
    // for blue, and red, being darker, is drawn. Both cells must state the same border, as with
    // collapsed borders the browser would otherwise choose by its own rule.
    const struct {
        const char* name;
        std::string content;
        std::vector<Expectation> page;
    } cases[] = {
        {"a table without borders has none",
         table("", tr(cell("a") + cell("b")) + tr(cell("c") + cell("d"))),
         {{"count(" + td + "/td)", "4"}, {"count(" + td + "/td[@style = 'padding: 0pt 5.4pt'])", "4"},
          {"string(/html/body/table[1]/@style)", "border-collapse: collapse; margin-left: -5.4pt"},
          {"count(//table[@border])", "0"}}},
        {"the table's borders, inside ones too, give every cell all four",
         table(grid, tr(cell("a") + cell("b")) + tr(cell("c") + cell("d"))),
         {{"count(" + td + "/td[@style = '" + pad + all + "'])", "4"}}},
        {"a cell's own border wins, on both sides of its edge",
         table(grid, tr(cell("a", "<w:tcBorders>" + border("bottom", "double", 12, "FF0000") + "</w:tcBorders>") + cell("b")) +
                         tr(cell("c") + cell("d"))),
         {{"substring-after(" + td + "[1]/td[1]/@style, '" + pad + "')", "border-top: " + thin + "; border-right: " + thin +
                                                     "; border-bottom: 1.5pt double #FF0000; border-left: " + thin},
          {"substring-after(" + td + "[2]/td[1]/@style, '" + pad + "')", "border-top: 1.5pt double #FF0000; border-right: " + thin +
                                                     "; border-bottom: " + thin + "; border-left: " + thin},
          {"substring-after(" + td + "[1]/td[2]/@style, '" + pad + "')", all}}},
        {"a row's exception gives its edges, and the rows it meets take them",
         table("", tr(cell("a")) +
                       "<w:tr><w:tblPrEx><w:tblBorders>" + border("insideH", "dashed", 8, "0000FF") +
                       "</w:tblBorders></w:tblPrEx>" + cell("b") + "</w:tr>" + tr(cell("c"))),
         {{"substring-after(" + td + "[1]/td/@style, '" + pad + "')", "border-bottom: " + dashed},
          {"substring-after(" + td + "[2]/td/@style, '" + pad + "')", "border-top: " + dashed + "; border-bottom: " + dashed},
          {"substring-after(" + td + "[3]/td/@style, '" + pad + "')", "border-top: " + dashed}}},
        {"a table style's borders through basedOn, the derived style's first",
         table("<w:tblStyle w:val=\"Derived\"/>", tr(cell("a") + cell("b"))),
         {{"substring-after(" + td + "/td[1]/@style, '" + pad + "')", "border-top: 1pt solid #FF0000; border-right: 1pt solid #FF0000; "
                                              "border-bottom: 2pt solid #00FF00"},
          {"substring-after(" + td + "/td[2]/@style, '" + pad + "')", "border-top: 1pt solid #FF0000; border-bottom: 2pt solid #00FF00; "
                                              "border-left: 1pt solid #FF0000"}}},
        {"nil draws nothing, on either side of the edge",
         table(grid, tr(cell("a") + cell("b", "<w:tcBorders><w:left w:val=\"nil\"/></w:tcBorders>"))),
         {{"substring-after(" + td + "/td[1]/@style, '" + pad + "')", "border-top: " + thin + "; border-bottom: " + thin + "; border-left: " + thin},
          {"substring-after(" + td + "/td[2]/@style, '" + pad + "')", "border-top: " + thin + "; border-right: " + thin + "; border-bottom: " + thin}}},
        // Weight is w:sz times the style's number (double 3, single 1); at one weight and
        // style the darker colour wins: red and blue are alike by R + B + 2G, red by B + 2G.
        {"neighbours that disagree both draw the heavier, then the darker",
         table("", tr(cell("a", "<w:tcBorders>" + border("right", "single", 8, "FF0000") + "</w:tcBorders>") +
                      cell("b", "<w:tcBorders>" + border("left", "double", 4, "0000FF") + "</w:tcBorders>")) +
                       tr(cell("c", "<w:tcBorders>" + border("right", "single", 8, "0000FF") + "</w:tcBorders>") +
                          cell("d", "<w:tcBorders>" + border("left", "single", 8, "FF0000") + "</w:tcBorders>"))),
         {{"substring-after(" + td + "[1]/td[1]/@style, '" + pad + "')", "border-right: 0.5pt double #0000FF"},
          {"substring-after(" + td + "[1]/td[2]/@style, '" + pad + "')", "border-left: 0.5pt double #0000FF"},
          {"substring-after(" + td + "[2]/td[1]/@style, '" + pad + "')", "border-right: 1pt solid #FF0000"},
          {"substring-after(" + td + "[2]/td[2]/@style, '" + pad + "')", "border-left: 1pt solid #FF0000"}}},
        // The first cell is on the right: its start edge is the page's right.
        {"a right-to-left table's start and end",
         table("<w:bidiVisual/><w:tblBorders>" + border("start", "single", 8, "FF0000") + border("end", "double", 8, "0000FF") +
                   "</w:tblBorders>",
               tr(cell("a") + cell("b", "<w:tcBorders>" + border("start", "dotted", 8, "auto") + "</w:tcBorders>"))),
         {{"string(/html/body/table[1]/@dir)", "rtl"},
          {"substring-after(" + td + "/td[1]/@style, '" + pad + "')", "border-right: 1pt solid #FF0000; border-left: 1pt dotted #000000"},
          {"substring-after(" + td + "/td[2]/@style, '" + pad + "')", "border-right: 1pt dotted #000000; border-left: 1pt double #0000FF"}}},
        {"a cell merged down keeps its outer edges",
         table("<w:tblBorders>" + border("top", "single", 4, "auto") + border("left", "single", 4, "auto") +
                   border("bottom", "single", 4, "auto") + border("right", "single", 4, "auto") + "</w:tblBorders>",
               tr(cell("a") + cell("merged", "<w:vMerge w:val=\"restart\"/>")) + tr(cell("b") + cell("", "<w:vMerge/>"))),
         {{"substring-after(" + td + "[1]/td[@rowspan = '2']/@style, '" + pad + "')",
           "border-top: " + thin + "; border-right: " + thin + "; border-bottom: " + thin},
          {"substring-after(" + td + "[2]/td/@style, '" + pad + "')", "border-bottom: " + thin + "; border-left: " + thin}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocPtr page = convertedPage(packageWithEveryPart(c.content, styles), "borders", c.name);
        if (!page)
            continue;
        expectAll(page.get(), c.page);
        // The body's expectations say what is right, and this carries them over to the header
        // without repeating them: the two tables must be the same markup. It covers a pass that
        // forgets a part or treats its tables differently.
        EXPECT_EQ(markupOf(page.get(), "//div[starts-with(@class, 'header ')]/table"), markupOf(page.get(), "/html/body/table"));
    }
}

// What a table style gives, as Word applies it, in every part: the parts tblLook turns on (in
// its attributes, its old hex form, or Word's 04A0 without it), row bands of the style's size
// after the header row, the first column's and a corner's over the bands, the style's own
// shading below them all and the cell's own over it; its run formatting below the paragraph
// style's and direct formatting. Each case's table is the body's first; the header draws its
// copy alike.
TEST(DocumentShapes, TableStylesAsWordAppliesThem)
{
    // The pattern is clear, so the fill is the colour to show. Each place that can shade a cell in
    // this test gets a fill of its own, and the colour on the page then tells which of them won.
    auto shd = [](const char* fill) {
        return std::string("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"") + fill + "\"/>";
    };
    // A conditional part of a table style: `inside` holds its paragraph or run formatting and
    // comes before the cell properties. Each part has a fill, even one whose real subject is the
    // bold or italic text.
    auto part = [&](const char* type, const std::string& inside, const char* fill) {
        return std::string("<w:tblStylePr w:type=\"") + type + "\">" + inside + "<w:tcPr>" + shd(fill) + "</w:tcPr></w:tblStylePr>";
    };
    // Grid2 adds nothing but a band size of 2 and takes the rest from Grid, so its case also
    // checks that the parts are found through w:basedOn. Tinted is a paragraph style whose green
    // has to win over the table style's blue.
    const std::string styles =
        "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Grid\"/><w:rPr><w:color w:val=\"0000FF\"/></w:rPr>"
        "<w:tcPr>" + shd("EEEEEE") + "</w:tcPr>" + part("firstRow", "<w:rPr><w:b/></w:rPr>", "4472C4") +
        part("lastRow", "", "999999") + part("band1Horz", "", "DDDDDD") +
        part("band2Horz", "<w:pPr><w:jc w:val=\"center\"/></w:pPr>", "CCCCCC") +
        part("firstCol", "<w:rPr><w:i/></w:rPr>", "00FF00") + part("nwCell", "", "FF0000") +
        "</w:style><w:style w:type=\"table\" w:styleId=\"Grid2\"><w:name w:val=\"Grid2\"/><w:basedOn w:val=\"Grid\"/>"
        "<w:tblPr><w:tblStyleRowBandSize w:val=\"2\"/></w:tblPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Tinted\"><w:name w:val=\"Tinted\"/><w:rPr><w:color w:val=\"00AA00\"/>"
        "</w:rPr></w:style>";
    auto cell = [](const std::string& text, const std::string& tcPr = "") {
        return "<w:tc>" + (tcPr.empty() ? "" : "<w:tcPr>" + tcPr + "</w:tcPr>") + p(text) + "</w:tc>";
    };
    // Rows are numbered from 1 as XPath counts them, with cells "a1", "b1" and so on. The cells
    // have no properties of their own, so their look comes from the style and w:tblLook.
    auto table = [&](const std::string& tblPr, int rows) {
        std::string body = "<w:tbl><w:tblPr>" + tblPr + "</w:tblPr>";
        for (int r = 1; r <= rows; ++r)
            body += tr(cell("a" + std::to_string(r)) + cell("b" + std::to_string(r)));
        return body + "</w:tbl>";
    };
    // The two band arguments are negative, as in the format: 0 leaves the bands on and 1 turns
    // them off. The last column is kept off in all cases, since Grid defines no part for it.
    auto look = [](int firstRow, int lastRow, int firstColumn, int noHBand, int noVBand) {
        return "<w:tblLook w:firstRow=\"" + std::to_string(firstRow) + "\" w:lastRow=\"" + std::to_string(lastRow) +
               "\" w:firstColumn=\"" + std::to_string(firstColumn) + "\" w:lastColumn=\"0\" w:noHBand=\"" +
               std::to_string(noHBand) + "\" w:noVBand=\"" + std::to_string(noVBand) + "\"/>";
    };
    const std::string td = "/html/body/table[1]/tbody/tr";
    // The cell at row r, column c, shaded `fill` (as a colour attribute or CSS, either).
    auto fill = [&](int r, int c, const std::string& hex) {
        return Expectation{"count(" + td + "[" + std::to_string(r) + "]/td[" + std::to_string(c) +
                               "][contains(concat(@bgcolor, @style), '#" + hex + "')])",
                           "1"};
    };
    // Looks at the elements inside the cell, not the cell itself, and expects exactly one that
    // passes `test`. Each cell holds one paragraph with one run, so two hits would mean formatting
    // written twice.
    auto shows = [&](int r, int c, const std::string& test) {
        return Expectation{"count(" + td + "[" + std::to_string(r) + "]/td[" + std::to_string(c) + "]//*[" + test + "])",
                           "1"};
    };
    const std::string bold = "self::b or self::strong", italic = "self::i or self::em";
    auto colour = [](const std::string& hex) { return "contains(@style, 'color: #" + hex + "')"; };
    // Row 1 is the header and does not count for the bands, so row 2 is the first band, row 3 the
    // second and row 4 the first again. The corner's red wins over both the header row and the
    // first column; the first column's green wins over the bands. The list serves two cases,
    // because the value 04A0 is 0400 + 0080 + 0020, which is no vertical bands, first column and
    // first row, the same as look(1, 0, 1, 0, 1).
    const std::vector<Expectation> headerRowAndFirstColumn = {
        fill(1, 1, "FF0000"), fill(1, 2, "4472C4"), shows(1, 2, bold), fill(2, 1, "00FF00"), shows(2, 1, italic),
        fill(2, 2, "DDDDDD"), fill(3, 2, "CCCCCC"), shows(3, 2, "self::p[contains(@style, 'text-align: center')]"),
        fill(4, 2, "DDDDDD"), shows(2, 2, colour("0000FF")), {"count(" + td + "[2]/td[2]//*[" + bold + "])", "0"}};
    // The hex form 0060 is 0040 + 0020, last row and first row, with the bands of both directions
    // left on; the first column is off, hence no italics. With bands of two rows, rows 2 and 3
    // share one colour and rows 4 and 5 the other. The last case switches all parts off and writes
    // its row by hand, as its four cells differ in what overrides the style.
    const struct {
        const char* name;
        std::string content;
        std::vector<Expectation> page;
    } cases[] = {
        {"header row, first column, a corner and row bands; tblLook's attributes",
         table("<w:tblStyle w:val=\"Grid\"/>" + look(1, 0, 1, 0, 1), 4), headerRowAndFirstColumn},
        {"without tblLook, Word's 04A0", table("<w:tblStyle w:val=\"Grid\"/>", 4), headerRowAndFirstColumn},
        {"tblLook's hex form: first and last row, bands in both directions",
         table("<w:tblStyle w:val=\"Grid\"/><w:tblLook w:val=\"0060\"/>", 4),
         {fill(1, 1, "4472C4"), fill(2, 1, "DDDDDD"), fill(3, 1, "CCCCCC"), fill(4, 1, "999999"), fill(4, 2, "999999"),
          {"count(" + td + "[1]/td[1]//*[" + italic + "])", "0"}}},
        {"bands of two rows from the style's base",
         table("<w:tblStyle w:val=\"Grid2\"/>" + look(1, 0, 0, 0, 1), 5),
         {fill(1, 1, "4472C4"), fill(2, 1, "DDDDDD"), fill(3, 1, "DDDDDD"), fill(4, 1, "CCCCCC"), fill(5, 1, "CCCCCC")}},
        {"no parts on: the style's own shading and colour; the paragraph style's colour and direct formatting over it",
         "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/>" + look(0, 0, 0, 1, 1) + "</w:tblPr>" +
             tr("<w:tc><w:p><w:pPr><w:pStyle w:val=\"Tinted\"/></w:pPr><w:r><w:t>style</w:t></w:r></w:p></w:tc>"
                "<w:tc><w:p><w:r><w:rPr><w:color w:val=\"111111\"/></w:rPr><w:t>direct</w:t></w:r></w:p></w:tc>" +
                cell("plain") + cell("own", shd("123456"))) +
             "</w:tbl>",
         {shows(1, 1, colour("00AA00")), shows(1, 2, colour("111111")), shows(1, 3, colour("0000FF")), fill(1, 1, "EEEEEE"),
          fill(1, 4, "123456"), {"count(" + td + "/td//*[" + bold + " or " + italic + "])", "0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocPtr page = convertedPage(packageWithEveryPart(c.content, styles));
        if (!page)
            continue;
        expectAll(page.get(), c.page);
        EXPECT_EQ(markupOf(page.get(), "//div[starts-with(@class, 'header ')]/table"), markupOf(page.get(), "/html/body/table"));
    }
}

// Theme colours resolved from the theme part through settings.xml's mapping, with Word's tint
// and shade, on a run, a border and a cell's fill, before a pattern blends the fill; a tint
// that is no hex number counts for nothing. Without a theme, what Word wrote beside the
// reference stays.
TEST(DocumentShapes, ThemeColoursAsWordDrawsThem)
{
    // The same theme reference is used in several ways so that one conversion covers them:
    // lightened on a run, darkened on a border, lightened on a fill, plain through a table style
    // and under a pattern. The run "bad" has a usable value beside its reference, so it shows red
    // without a theme and the theme's colour with one.
    const std::string content =
        "<w:p><w:r><w:rPr><w:color w:val=\"auto\" w:themeColor=\"accent1\" w:themeTint=\"66\"/></w:rPr><w:t>tint</w:t></w:r>"
        "<w:r><w:rPr><w:color w:themeColor=\"text1\"/></w:rPr><w:t>text</w:t></w:r>"
        "<w:r><w:rPr><w:color w:val=\"FF0000\" w:themeColor=\"accent1\" w:themeTint=\"ZZ\"/></w:rPr><w:t>bad</w:t></w:r></w:p>"
        "<w:tbl><w:tr><w:tc><w:tcPr><w:tcBorders><w:top w:val=\"single\" w:sz=\"8\" w:color=\"auto\" w:themeColor=\"accent1\" "
        "w:themeShade=\"BF\"/></w:tcBorders><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"auto\" w:themeFill=\"accent1\" "
        "w:themeFillTint=\"99\"/></w:tcPr>" + p("cell") + "</w:tc></w:tr></w:tbl>"
        "<w:tbl><w:tblPr><w:tblStyle w:val=\"Themed\"/></w:tblPr><w:tr>" + tc("styled") + "</w:tr></w:tbl>"
        // A pattern over a theme's fill blends with the theme's colour.
        "<w:tbl><w:tr><w:tc><w:tcPr><w:shd w:val=\"pct50\" w:color=\"auto\" w:fill=\"auto\" w:themeFill=\"accent1\"/>"
        "</w:tcPr>" + p("pattern") + "</w:tc></w:tr></w:tbl>";
    // A theme colour in styles.xml, resolved before the table pass reads the style.
    const std::string styles = "<w:style w:type=\"table\" w:styleId=\"Themed\"><w:name w:val=\"Themed\"/><w:tcPr>"
                               "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"auto\" w:themeFill=\"accent1\"/></w:tcPr></w:style>";
    // The theme holds the few colours that the content asks for. The first dark colour has an
    // unusual value, so that a text colour which skips the mapping in the settings would be
    // noticed.
    const std::string theme =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "name=\"T\"><a:themeElements><a:clrScheme name=\"S\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"112233\"/></a:dk1>"
        "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"44546A\"/></a:dk2>"
        "<a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1></a:clrScheme>"
        "</a:themeElements></a:theme>";
    // The mapping sends text 1 to the second dark colour, which is 44546A in the theme. The run
    // "text" must have that colour and not the 112233 of the first.
    const std::string settings = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:settings xmlns:w=\"") + kWordNs +
                                 "\"><w:clrSchemeMapping w:bg1=\"light1\" w:t1=\"dark2\"/></w:settings>";
    // Takes the entries by value and returns the extended copy, so the package without a theme can
    // be made from the same content. The relationships go in just before the closing tag, found
    // from the end, and the parts are appended after the loop, because growing the vector inside
    // it would invalidate the reference the loop holds.
    auto withTheme = [&](std::vector<Entry> entries) {
        const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        for (Entry& e : entries)
            if (e.name == "word/_rels/document.xml.rels")
                e.bytes.insert(e.bytes.rfind("</Relationships>"),
                               "<Relationship Id=\"rIdT\" Type=\"" + rel + "theme\" Target=\"theme/theme1.xml\"/>"
                               "<Relationship Id=\"rIdS\" Type=\"" + rel + "settings\" Target=\"settings.xml\"/>");
        entries.push_back({"word/theme/theme1.xml", theme});
        entries.push_back({"word/settings.xml", settings});
        return entries;
    };
    // p[2] is the content's first paragraph, as the lead paragraph is p[1]. The element is found
    // by its exact text, so each of the three runs needs a text of its own.
    auto run = [](const std::string& text, const std::string& hex) {
        return Expectation{"count(/html/body/p[2]//*[. = '" + text + "'][contains(@style, 'color: #" + hex + "')])", "1"};
    };
    const std::string cellPath = "/html/body/table[1]/tbody/tr/td";
    {
        // The inner block limits the life of the trace, so failures in the second half are not
        // labelled with the first. With the theme, the pattern at half black halves each part of
        // 4472C4: 44, 72 and C4 become 22, 39 and 62.
        SCOPED_TRACE("with a theme");
        DocPtr page = convertedPage(withTheme(packageWithEveryPart(content, styles)));
        if (page) {
            expectAll(page.get(), {run("tint", "B4C6E7"),
                                   run("text", "44546A"),
                                   run("bad", "4472C4"),
                                   {"count(" + cellPath + "[contains(@style, 'border-top: 1pt solid #2F5496')])", "1"},
                                   {"count(" + cellPath + "[contains(concat(@bgcolor, @style), '#8EAADB')])", "1"},
                                   {"count(/html/body/table[2]/tbody/tr/td[contains(concat(@bgcolor, @style), '#4472C4')])", "1"},
                                   {"count(/html/body/table[3]/tbody/tr/td[contains(@style, 'background-color: #223962')])", "1"}});
            EXPECT_EQ(markupOf(page.get(), "//div[starts-with(@class, 'header ')]/*[position() > 1]"),
                      markupOf(page.get(), "/html/body/*[not(self::div)][position() > 1 and position() < last()]"));
        }
    }
    {
        // Without a theme the references have nothing to resolve to and the plain values count:
        // the run "bad" is red, the border's auto is black, and the half pattern lies over the
        // white of an automatic fill, which gives 808080. The run "tint" had auto beside its
        // reference and gets no colour at all.
        SCOPED_TRACE("without a theme");
        DocPtr page = convertedPage(packageWithEveryPart(content, styles));
        if (page)
            expectAll(page.get(), {run("bad", "FF0000"),
                                   {"count(/html/body/p[2]//*[. = 'tint' and contains(@style, 'color')])", "0"},
                                   {"count(" + cellPath + "[contains(@style, 'border-top: 1pt solid #000000')])", "1"},
                                   {"count(/html/body/table[3]/tbody/tr/td[contains(@style, 'background-color: #808080')])", "1"}});
    }
}

// A table's sizes, margins, alignment and header rows, from its direct properties, in every
// part: the grid as columns, the table's width (dxa, pct, none), a fixed layout as wide as
// its grid, cell margins as padding (the table's, a row's exception's, a cell's own, Word's
// own where none is given), spacing between cells, alignment and indentation (the edge a
// leading cell margin before the indentation), row heights, vertical alignment, and only the
// header rows that lead the table in thead. Each case's table is the body's first; each other
// part draws its copy alike.
TEST(DocumentShapes, TableSizesMarginsAndHeaderRows)
{
    auto cell = [](const std::string& text, const std::string& properties = "") {
        return "<w:tc>" + (properties.empty() ? "" : "<w:tcPr>" + properties + "</w:tcPr>") + p(text) + "</w:tc>";
    };
    // The grid is left out when empty, since whether a table has one changes what the cells' own
    // widths mean. The order of properties, grid and rows is the one the format requires.
    auto table = [](const std::string& tblPr, const std::string& rows, const std::string& grid = "") {
        return "<w:tbl><w:tblPr>" + tblPr + "</w:tblPr>" + (grid.empty() ? "" : "<w:tblGrid>" + grid + "</w:tblGrid>") +
               rows + "</w:tbl>";
    };
    auto col = [](int twips) { return "<w:gridCol w:w=\"" + std::to_string(twips) + "\"/>"; };
    // `element` is w:tblCellMar for a table or a row's exception and w:tcMar for a cell, so one
    // lambda writes the margins of all three levels. Sides that are not given have to come from
    // the level above.
    auto margins = [](const std::string& element, const std::string& sides) {
        return "<w:" + element + ">" + sides + "</w:" + element + ">";
    };
    auto side = [](const char* name, int twips) {
        return std::string("<w:") + name + " w:w=\"" + std::to_string(twips) + "\" w:type=\"dxa\"/>";
    };
    // Here the header property has no value, which means on. The cells expected from it are th
    // elements when the row leads the table and td elements when an ordinary row comes first.
    auto header = [&](const std::string& text) {
        return "<w:tr><w:trPr><w:tblHeader/></w:trPr>" + cell(text) + "</w:tr>";
    };
    // The row most cases share. It has no cell properties, so what the expectations find on the
    // table or the cells comes from the table's properties.
    const std::string two = tr(cell("a") + cell("b"));
    // Two columns of 1440 and 2880 twips, 72pt and 144pt. Together they are 4320 twips or 216pt,
    // the width expected of a fixed layout that states none, and the same number the first case
    // gives in w:tblW.
    const std::string grid = col(1440) + col(2880);
    const std::string t = "/html/body/table[1]";
    const std::string row = t + "/tbody/tr";
    // The margins differ between the vertical and the horizontal sides, 100 twips or 5pt against
    // 300 or 15pt, so a mix-up of sides in the padding shorthand shows. The cell that overrides
    // left and right with 100 has four equal sides, and its padding must shrink to one value.
    const std::string wide = side("top", 100) + side("left", 300) + side("bottom", 100) + side("right", 300);
    // Without margins of its own a table has Word's 108 twips at the sides: that is the 5.4pt of
    // padding and the -5.4pt that sets its text in line. An indentation of 720 twips then puts the
    // edge at 36 - 5.4 = 30.6pt, and one of 108 at 0, which is not written. A cell width of 2880
    // twips is 144pt less 10.8pt of padding, 133.2pt. Percentages count in fiftieths, so 2500 is
    // 50%. Spacing of 72 twips, 3.6pt on each side of a cell, makes 7.2pt between two.
    const struct {
        const char* name;
        std::string content;
        std::vector<Expectation> page;
    } cases[] = {
        {"the grid as columns and a width in twips; Word's own cell margins",
         table("<w:tblW w:w=\"4320\" w:type=\"dxa\"/>", two, grid),
         {{"string(" + t + "/@style)", "border-collapse: collapse; width: 216pt; margin-left: -5.4pt"},
          {"count(" + t + "/colgroup/col)", "2"},
          {"string(" + t + "/colgroup/col[1]/@style)", "width: 72pt"},
          {"string(" + t + "/colgroup/col[2]/@style)", "width: 144pt"},
          {"string(" + t + "/tbody/@style)", "vertical-align: top"},
          {"count(" + row + "/td[@style = 'padding: 0pt 5.4pt'])", "2"},
          {"count(" + t + "//@width | " + t + "//@cellpadding | " + t + "//@cellspacing | " + t + "//@bgcolor | " + t +
               "//@valign)", "0"}}},
        {"a width in fiftieths of a percent",
         table("<w:tblW w:w=\"2500\" w:type=\"pct\"/>", two, grid),
         {{"string(" + t + "/@style)", "border-collapse: collapse; width: 50%; margin-left: -5.4pt"}}},
        {"a width written as a percentage",
         table("<w:tblW w:w=\"100%\" w:type=\"pct\"/>", two, grid),
         {{"string(" + t + "/@style)", "border-collapse: collapse; width: 100%; margin-left: -5.4pt"}}},
        {"an automatic width says nothing",
         table("<w:tblW w:w=\"0\" w:type=\"auto\"/>", two, grid),
         {{"string(" + t + "/@style)", "border-collapse: collapse; margin-left: -5.4pt"}}},
        {"a fixed layout without a width is as wide as its grid",
         table("<w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblLayout w:type=\"fixed\"/>", two, grid),
         {{"string(" + t + "/@style)", "border-collapse: collapse; table-layout: fixed; width: 216pt; margin-left: -5.4pt"}}},
        {"a fixed layout keeps its own width",
         table("<w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblLayout w:type=\"fixed\"/>", two, grid),
         {{"string(" + t + "/@style)", "border-collapse: collapse; table-layout: fixed; width: 100%; margin-left: -5.4pt"}}},
        {"without a grid the cells' widths, less their margins",
         table("", tr(cell("a", "<w:tcW w:w=\"2880\" w:type=\"dxa\"/>") + cell("b", "<w:tcW w:w=\"2500\" w:type=\"pct\"/>") +
                      cell("c", "<w:tcW w:w=\"0\" w:type=\"auto\"/>"))),
         {{"count(" + t + "/colgroup)", "0"},
          {"string(" + row + "/td[1]/@style)", "padding: 0pt 5.4pt; width: 133.2pt"},
          {"string(" + row + "/td[2]/@style)", "padding: 0pt 5.4pt; width: 50%"},
          {"string(" + row + "/td[3]/@style)", "padding: 0pt 5.4pt"}}},
        {"with a grid the cells' widths say nothing",
         table("", tr(cell("a", "<w:tcW w:w=\"1440\" w:type=\"dxa\"/>") + cell("b", "<w:tcW w:w=\"2880\" w:type=\"dxa\"/>")), grid),
         {{"count(" + row + "/td[contains(@style, 'width')])", "0"}}},
        {"the table's cell margins, a row's over them, a cell's over both",
         table(margins("tblCellMar", wide),
               tr(cell("table's") + cell("cell's", margins("tcMar", side("left", 0) + side("top", 60)))) +
                   "<w:tr><w:tblPrEx>" + margins("tblCellMar", side("top", 0)) + "</w:tblPrEx>" + cell("row's") + "</w:tr>" +
                   tr(cell("alike", margins("tcMar", side("left", 100) + side("right", 100))))),
         {{"string(" + t + "/@style)", "border-collapse: collapse; margin-left: -15pt"},
          {"string(" + row + "[1]/td[1]/@style)", "padding: 5pt 15pt"},
          {"string(" + row + "[1]/td[2]/@style)", "padding: 3pt 15pt 5pt 0pt"},
          {"string(" + row + "[2]/td/@style)", "padding: 0pt 15pt 5pt"},
          {"string(" + row + "[3]/td/@style)", "padding: 5pt"}}},
        {"start and end margins in a right-to-left table",
         table("<w:bidiVisual/>" + margins("tblCellMar", side("start", 200) + side("end", 0)), two),
         {{"string(" + t + "/@dir)", "rtl"},
          {"string(" + t + "/@style)", "border-collapse: collapse; margin-left: auto; margin-right: -10pt"},
          {"string(" + row + "/td[1]/@style)", "padding: 0pt 10pt 0pt 0pt"}}},
        // Word's spacing is the room on each side of a cell: twice it between two cells.
        {"spacing between cells",
         table("<w:tblCellSpacing w:w=\"72\" w:type=\"dxa\"/>", two),
         {{"string(" + t + "/@style)", "border-collapse: separate; border-spacing: 7.2pt; margin-left: -5.4pt"}}},
        {"centred", table("<w:jc w:val=\"center\"/><w:tblInd w:w=\"720\" w:type=\"dxa\"/>", two),
         {{"string(" + t + "/@style)", "border-collapse: collapse; margin-left: auto; margin-right: auto"}}},
        {"at the end", table("<w:jc w:val=\"right\"/>", two),
         {{"string(" + t + "/@style)", "border-collapse: collapse; margin-left: auto"}}},
        {"indented: the cells' text at the indentation",
         table("<w:jc w:val=\"left\"/><w:tblInd w:w=\"720\" w:type=\"dxa\"/>", two),
         {{"string(" + t + "/@style)", "border-collapse: collapse; margin-left: 30.6pt"}}},
        {"a table in a cell is indented to its edge",
         table("", tr("<w:tc>" + p("outer") + table("<w:tblInd w:w=\"720\" w:type=\"dxa\"/>", tr(cell("inner"))) + p("") +
                      "</w:tc>")),
         {{"string(" + t + "/@style)", "border-collapse: collapse; margin-left: -5.4pt"},
          {"string(" + t + "//table/@style)", "border-collapse: collapse; margin-left: 36pt"}}},
        {"indented by its leading cell margin: the edge at the text's",
         table("<w:tblInd w:w=\"108\" w:type=\"dxa\"/>", two),
         {{"string(" + t + "/@style)", "border-collapse: collapse"}}},
        {"row heights at least and exact, and automatic",
         table("", "<w:tr><w:trPr><w:trHeight w:val=\"400\"/></w:trPr>" + cell("a") + "</w:tr>" +
                       "<w:tr><w:trPr><w:trHeight w:val=\"300\" w:hRule=\"exact\"/></w:trPr>" + cell("b") + "</w:tr>" +
                       "<w:tr><w:trPr><w:trHeight w:val=\"500\" w:hRule=\"auto\"/></w:trPr>" + cell("c") + "</w:tr>"),
         {{"string(" + row + "[1]/@style)", "height: 20pt"},
          {"string(" + row + "[2]/@style)", "height: 15pt"},
          {"count(" + row + "[3]/@style)", "0"}}},
        {"vertical alignment and shading",
         table("", tr(cell("top", "<w:vAlign w:val=\"top\"/>") + cell("middle", "<w:vAlign w:val=\"center\"/>") +
                      cell("bottom", "<w:vAlign w:val=\"bottom\"/>") + cell("both", "<w:vAlign w:val=\"both\"/>") +
                      cell("shaded", "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFF00\"/>"))),
         {{"string(" + row + "/td[1]/@style)", "padding: 0pt 5.4pt"},
          {"string(" + row + "/td[2]/@style)", "vertical-align: middle; padding: 0pt 5.4pt"},
          {"string(" + row + "/td[3]/@style)", "vertical-align: bottom; padding: 0pt 5.4pt"},
          {"string(" + row + "/td[4]/@style)", "padding: 0pt 5.4pt"},
          {"string(" + row + "/td[5]/@style)", "background-color: #FFFF00; padding: 0pt 5.4pt"}}},
        {"the header rows that lead the table, and not one after an ordinary row",
         table("", header("h1") + header("h2") + tr(cell("body")) + header("late")),
         {{"count(" + t + "/thead/tr/th)", "2"},
          {"string(" + t + "/thead/@style)", "vertical-align: top"},
          {"normalize-space(" + t + "/thead/tr[2]/th)", "h2"},
          {"count(" + t + "/tbody/tr/td)", "2"},
          {"normalize-space(" + t + "/tbody/tr[2]/td)", "late"},
          {"count(" + t + "//th[. = 'late'])", "0"}}},
        {"a header row after an ordinary first row is an ordinary row",
         table("", tr(cell("body")) + header("late")),
         {{"count(" + t + "/thead)", "0"}, {"count(" + t + "/tbody/tr/td)", "2"}}},
        {"a table of header rows alone",
         table("", header("h1") + header("h2")),
         {{"count(" + t + "/thead/tr/th)", "2"}, {"count(" + t + "/tbody)", "0"}}},
    };
    const char* const parts[] = {"footnotes", "endnotes", "comments", "header", "footer"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocPtr page = convertedPage(packageWithEveryPart(c.content), "sizes", c.name);
        if (!page)
            continue;
        expectAll(page.get(), c.page);
        // Checked against the empty string because the comparisons below would also hold if no
        // table were found anywhere.
        const std::string body = markupOf(page.get(), "/html/body/table");
        EXPECT_NE(body, "");
        // The class test accepts the bare name, as notes have it, or the name followed by a blank
        // and more, as headers and footers have it. Leaving out tables inside tables matches the
        // body's expression, which selects direct children: a nested table is already in the
        // markup of the outer one and must not be listed twice.
        for (const char* part : parts)
            EXPECT_EQ(markupOf(page.get(), std::string("//div[@class = '") + part + "' or starts-with(@class, '" + part + " ')]//table[not(ancestor::table)]"), body)
                << "in the " << part;
    }
}

// `entries` with word/settings.xml holding `settings` (inside w:settings), related from the
// main part.
std::vector<Entry> withSettings(std::vector<Entry> entries, const std::string& settings)
{
    // The relationship is inserted before the last closing tag, which every relationships part in
    // these tests ends with. It is done before the new part is appended, as that can move the
    // vector's elements. The entries must not hold a settings part already, or there would be two
    // of the same name and id.
    for (Entry& e : entries)
        if (e.name == "word/_rels/document.xml.rels")
            e.bytes.insert(e.bytes.rfind("</Relationships>"),
                           "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                           "relationships/settings\" Target=\"settings.xml\"/>");
    entries.push_back({"word/settings.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:settings xmlns:w=\"") +
                                                kWordNs + "\">" + settings + "</w:settings>"});
    return entries;
}

// Word's compatibility mode as settings.xml says it.
std::string compatibilityMode(const std::string& value, const std::string& uri = "http://schemas.microsoft.com/office/word")
{
    // The mode is a setting with a name, a URI and a value, and it counts under Word's own URI
    // alone. Both arguments are text, so a case can give a value that is no number or the URI of
    // another program.
    return "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"" + uri + "\" w:val=\"" + value +
           "\"/></w:compat>";
}

// A table's indentation as the layout of the Word its document names measures it: to the first
// cell's text up to Word 2010's layout (mode 14, and a document naming none), so the table's
// edge is its leading cell margin further out; to the table's edge in Word 2013's (mode 15).
// The margin is the table's own, else its style's, else Word's 108 twips; a table inside a
// table is measured to its cell's edge either way. A mode or an indentation that is no
// number, or lies past Word's bounds, changes nothing. Each case's table is the body's first;
// each other part draws its copy alike.
TEST(DocumentShapes, TableIndentationAsTheDocumentsLayoutMeasuresIt)
{
    auto cell = [](const std::string& text) { return "<w:tc>" + p(text) + "</w:tc>"; };
    // `inside` takes the place of the second cell and has to be a whole w:tc; the case of a nested
    // table uses it. The first cell stays, so the outer table's own measure does not change.
    auto table = [&](const std::string& tblPr, const std::string& inside = "") {
        return "<w:tbl><w:tblPr>" + tblPr + "</w:tblPr>" + tr(cell("a") + (inside.empty() ? cell("b") : inside)) + "</w:tbl>";
    };
    // Takes the number as text so that the cases can also pass a word or a number past every
    // bound. leftMargin below does the same, and there the name of the side can be left or start.
    auto indent = [](const std::string& twips) { return "<w:tblInd w:w=\"" + twips + "\" w:type=\"dxa\"/>"; };
    auto leftMargin = [](const std::string& side, const std::string& twips) {
        return "<w:tblCellMar><w:" + side + " w:w=\"" + twips + "\" w:type=\"dxa\"/></w:tblCellMar>";
    };
    // An indentation of 100 twips is 5pt and the style's leading margin of 200 is 10pt. In mode 15
    // the page must show the 5pt alone, so a margin taken off by mistake could not go unnoticed.
    const std::string styles = "<w:style w:type=\"table\" w:styleId=\"Wide\"><w:name w:val=\"Wide\"/><w:tblPr>" +
                               indent("100") + leftMargin("left", "200") + "</w:tblPr></w:style>";
    const std::string mode15 = compatibilityMode("15"), mode14 = compatibilityMode("14");
    // A whole XPath expression, the text of the table's style, and not a path as in the tests
    // before. Expectations use it as it is and cannot add steps to it.
    const std::string t = "string(/html/body/table[1]/@style)";
    const std::string collapse = "border-collapse: collapse";
    // The same 720 twips are 36pt in mode 15 and 36 - 5.4 = 30.6pt in mode 14, which is also the
    // result when the mode is missing, is no number or belongs to another URI. The pairs of cases
    // differ in the settings alone, so the layout is the only cause of the difference.
    const struct {
        const char* name;
        std::string settings;
        std::string content;
        std::vector<Expectation> page;
    } cases[] = {
        {"mode 15 without an indentation: the table's edge at the text's", mode15, table(""), {{t, collapse}}},
        {"mode 15 indented half an inch: the edge there", mode15, table(indent("720")),
         {{t, collapse + "; margin-left: 36pt"}}},
        {"mode 15, a later mode alike", compatibilityMode("16"), table(indent("720")), {{t, collapse + "; margin-left: 36pt"}}},
        {"mode 14 indented half an inch: the text there", mode14, table(indent("720")),
         {{t, collapse + "; margin-left: 30.6pt"}}},
        {"mode 14 without an indentation: the text at the text's", mode14, table(""), {{t, collapse + "; margin-left: -5.4pt"}}},
        {"settings naming no mode", "<w:zoom w:percent=\"100\"/>", table(indent("720")),
         {{t, collapse + "; margin-left: 30.6pt"}}},
        {"mode 15 with the table's own leading margin", mode15, table(indent("360") + leftMargin("start", "288")),
         {{t, collapse + "; margin-left: 18pt"}, {"string(/html/body/table[1]/tbody/tr/td[1]/@style)", "padding: 0pt 5.4pt 0pt 14.4pt"}}},
        {"mode 15 with the style's indentation and leading margin", mode15, table("<w:tblStyle w:val=\"Wide\"/>"),
         {{t, collapse + "; margin-left: 5pt"}}},
        {"mode 15 with a nil leading margin", mode15, table(indent("720") + "<w:tblCellMar><w:left w:w=\"0\" w:type=\"nil\"/></w:tblCellMar>"),
         {{t, collapse + "; margin-left: 36pt"}}},
        {"mode 15: a table in a cell is measured to its edge", mode15,
         table("", "<w:tc>" + p("outer") + table(indent("720")) + p("") + "</w:tc>"),
         {{t, collapse}, {"string(/html/body/table[1]//table/@style)", collapse + "; margin-left: 36pt"}}},
        {"mode 15, right to left: the indentation on the right", mode15, table("<w:bidiVisual/>" + indent("200")),
         {{t, collapse + "; margin-left: auto; margin-right: 10pt"}}},
        {"mode 15, centred", mode15, table("<w:jc w:val=\"center\"/>" + indent("720")),
         {{t, collapse + "; margin-left: auto; margin-right: auto"}}},
        // What no layout measures stays as written: each draws as without a mode.
        {"a mode that is no number", compatibilityMode("15x"), table(indent("720")), {{t, collapse + "; margin-left: 30.6pt"}}},
        {"a mode of another program", compatibilityMode("15", "urn:other"), table(indent("720")),
         {{t, collapse + "; margin-left: 30.6pt"}}},
        {"mode 15, an indentation past Word's bounds", mode15, table(indent("1000000000000")),
         {{t, collapse}}},
        {"mode 15, an indentation that is no number", mode15, table(indent("wide")), {{t, collapse}}},
    };
    const char* const parts[] = {"footnotes", "endnotes", "comments", "header", "footer"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings go into the package after it is built, and the style is present in each
        // case although one refers to it. These pages are not kept for the HTML5 check.
        DocPtr page = convertedPage(withSettings(packageWithEveryPart(c.content, styles), c.settings));
        if (!page)
            continue;
        expectAll(page.get(), c.page);
        const std::string body = markupOf(page.get(), "/html/body/table");
        for (const char* part : parts)
            EXPECT_EQ(markupOf(page.get(), std::string("//div[@class = '") + part + "' or starts-with(@class, '" + part + " ')]//table[not(ancestor::table)]"), body)
                << "in the " << part;
    }
}

// Pattern shading (w:shd w:val pctN, solid, the hatches) as the one colour Word's pattern
// blends to: the pattern colour (auto: black) over the fill (auto: white) at the pattern's
// share, on a cell, a table style's part and a run; clear and a value Word does not know
// keep the fill, and so does a pattern colour that is no colour.
TEST(DocumentShapes, PatternShadingAsTheColourItBlendsTo)
{
    // Value, colour and fill are all given as text, since the cases need auto, hex colours and
    // words that are neither.
    auto shd = [](const std::string& val, const std::string& colour, const std::string& fill) {
        return "<w:shd w:val=\"" + val + "\" w:color=\"" + colour + "\" w:fill=\"" + fill + "\"/>";
    };
    // Each part of the colour is the pattern's share of ink over the rest of the fill. pct20 of
    // black over white leaves 0.8 x 255 = 204, CC; pct5 leaves 242, F2. pct12 stands for 12.5
    // percent: 0.875 x 255 is 223, DF, and pct87 in white over black reaches the same from the
    // other side. Half red and half blue is 127.5 in both, rounded up to 80.
    const struct {
        const char* name;
        std::string shading;
        const char* background;  // "" for none
    } cells[] = {
        {"pct20 of auto over auto", shd("pct20", "auto", "auto"), "#CCCCCC"},
        {"pct5 of black over white", shd("pct5", "000000", "FFFFFF"), "#F2F2F2"},
        {"pct50 of red over blue", shd("pct50", "FF0000", "0000FF"), "#800080"},
        {"pct12 is an eighth", shd("pct12", "000000", "auto"), "#DFDFDF"},
        {"pct87 is seven eighths", shd("pct87", "FFFFFF", "000000"), "#DFDFDF"},
        {"solid is the pattern colour", shd("solid", "00FF00", "FFFFFF"), "#00FF00"},
        {"solid auto is black", shd("solid", "auto", "auto"), "#000000"},
        {"a stripe is half ink", shd("horzStripe", "000000", "FFFFFF"), "#808080"},
        {"a thin cross", shd("thinDiagCross", "000000", "FFFFFF"), "#8F8F8F"},
        {"clear keeps the fill", shd("clear", "FF0000", "123456"), "#123456"},
        {"a value Word does not know keeps the fill", shd("pct99", "FF0000", "FFFF00"), "#FFFF00"},
        {"a pattern colour that is no colour keeps the fill", shd("pct25", "red", "FFFF00"), "#FFFF00"},
        {"pct20 without a fill", "<w:shd w:val=\"pct20\" w:color=\"auto\"/>", "#CCCCCC"},
        {"clear of auto draws nothing", shd("clear", "auto", "auto"), ""},
    };
    // All the shadings stand in one row of one table, so the whole list takes a single conversion.
    // The cell's place in the row is its index in the array, which the expectations rely on
    // further down.
    std::string row;
    for (size_t i = 0; i < sizeof cells / sizeof cells[0]; ++i)
        row += "<w:tc><w:tcPr>" + cells[i].shading + "</w:tcPr>" + p("c" + std::to_string(i)) + "</w:tc>";
    // The style shades its header row and its first band with different patterns. The table that
    // uses it has no w:tblLook, so the header row and the bands are on by default.
    const std::string styles = "<w:style w:type=\"table\" w:styleId=\"Banded\"><w:name w:val=\"Banded\"/>"
                               "<w:tblStylePr w:type=\"firstRow\"><w:tcPr>" + shd("pct20", "000000", "FFFFFF") +
                               "</w:tcPr></w:tblStylePr><w:tblStylePr w:type=\"band1Horz\"><w:tcPr>" +
                               shd("pct5", "000000", "FFFFFF") + "</w:tcPr></w:tblStylePr></w:style>";
    const std::string content =
        "<w:tbl>" + tr(row) + "</w:tbl><w:tbl><w:tblPr><w:tblStyle w:val=\"Banded\"/></w:tblPr>" + tr(tc("head")) +
        tr(tc("band")) + "</w:tbl><w:p><w:r><w:rPr>" + shd("pct25", "auto", "FFFF00") + "</w:rPr><w:t>run</w:t></w:r></w:p>";
    DocPtr page = convertedPage(packageWithEveryPart(content, styles));
    if (!page)
        return;
    const std::string td = "/html/body/table[1]/tbody/tr/td";
    std::vector<Expectation> expected;
    for (size_t i = 0; i < sizeof cells / sizeof cells[0]; ++i) {
        const std::string at = td + "[" + std::to_string(i + 1) + "]";
        // The name of the case is joined to both sides, so a failed comparison says which shading
        // it was. The colour is cut out between the property and the next semicolon, which is
        // there because the padding follows it. A cell without a background has no such property,
        // and the cut gives an empty string, the value the last row expects.
        expected.push_back({"concat('" + std::string(cells[i].name) + ": ', substring-before(substring-after(" + at +
                                "/@style, 'background-color: '), ';'))",
                            std::string(cells[i].name) + ": " + cells[i].background});
    }
    // The same arithmetic where the shading comes from somewhere else: a style's header row, its
    // band and a run. For the run a quarter of black over FFFF00 leaves 0.75 x 255 = 191, BF, in
    // the first two parts.
    expected.push_back({"count(/html/body/table[2]/tbody/tr[1]/td[contains(@style, 'background-color: #CCCCCC')])", "1"});
    expected.push_back({"count(/html/body/table[2]/tbody/tr[2]/td[contains(@style, 'background-color: #F2F2F2')])", "1"});
    expected.push_back({"count(/html/body/p//*[. = 'run'][contains(@style, 'background-color: #BFBF00')])", "1"});
    expectAll(page.get(), expected);
    EXPECT_EQ(markupOf(page.get(), "//div[starts-with(@class, 'header ')]/table"), markupOf(page.get(), "/html/body/table"));
}

// How paragraphs look as Word resolves it, in every part alike: the document defaults and the
// default paragraph style are the page's (its head), a paragraph writes what differs from them;
// alignment through basedOn, spacing merged attribute by attribute, contextual spacing between
// paragraphs of one style, equal borders of consecutive paragraphs joined into one box with
// w:between inside it, shading from a style, lines and indents clamped to Word's range, and the
// style's name as a class whatever characters it has.
TEST(DocumentShapes, ParagraphsLookAsTheirStylesSay)
{
    // Only the attributes and the end of the tag, so that each edge's name can be put in front. A
    // size of 8 is 1pt, and the space of 1 point becomes the padding on that side.
    const std::string border = "w:val=\"single\" w:sz=\"8\" w:space=\"1\" w:color=\"FF0000\"/>";
    // Spacing is in twips and automatic line height in 240ths: the defaults give 8pt after and 259
    // / 240 = 1.08 lines. Body takes its alignment and its zero after from Just and adds 120
    // twips, 6pt, before and 360 / 240 = 1.5 lines, without repeating the line rule. Odd has a
    // name full of characters that mean something in CSS, HTML or a path, escaped here because it
    // stands in an attribute.
    const std::string styles =
        "<w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/>"
        "</w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Just\"><w:name w:val=\"Just\"/><w:pPr><w:jc w:val=\"both\"/>"
        "<w:spacing w:after=\"0\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:name w:val=\"Body Text\"/><w:basedOn w:val=\"Just\"/>"
        "<w:pPr><w:spacing w:before=\"120\" w:line=\"360\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Boxed\"><w:name w:val=\"Boxed\"/><w:pPr><w:contextualSpacing/>"
        "<w:spacing w:before=\"240\"/><w:pBdr><w:top " + border + "<w:left " + border + "<w:bottom " + border +
        "<w:right " + border + "<w:between w:val=\"dotted\" w:sz=\"4\" w:color=\"0000FF\"/></w:pBdr>"
        "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"DDEEFF\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Odd\"><w:name w:val=\"x; color: red&quot; &lt;b&gt; \\ _Ünï 2\"/></w:style>";
    // `more` is added to the paragraph's properties after the style reference. The text is pasted
    // as it is.
    auto styled = [](const std::string& style, const std::string& text, const std::string& more = "") {
        return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/>" + more + "</w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
    };
    // The three boxed paragraphs have to stand next to each other, as neighbours alone share a
    // box, and the plain one after them ends it. The paragraph "hostile" has values far outside
    // the range: its spacing and indent are expected at 1584pt, which is 22 inches, the negative
    // space after at 0, and the alignment that is no alignment nowhere. The hanging 360 twips stay
    // as -18pt.
    const std::string content =
        styled("Body", "justified") + styled("Boxed", "box one") + styled("Boxed", "box two") + styled("Boxed", "box three") +
        p("after the box") +
        "<w:p><w:pPr><w:spacing w:before=\"1000000000\" w:after=\"-5\" w:line=\"240\" w:lineRule=\"exact\"/>"
        "<w:ind w:left=\"-1000000000\" w:hanging=\"360\"/><w:jc w:val=\"left;color:red\"/></w:pPr><w:r><w:t>hostile"
        "</w:t></w:r></w:p>" +
        styled("Odd", "odd name") +
        "<w:p><w:r><w:rPr><w:rStyle w:val=\"Loud\"/></w:rPr><w:t>loud run</w:t></w:r></w:p>";
    DocPtr page = convertedPage(packageWithEveryPart(content, styles));
    if (!page)
        return;
    // Every expectation holds in the body and the five other parts.
    auto each = [](const std::string& test) { return Expectation{"count(//*[" + test + "])", "6"}; };
    // The style is compared as a whole string, so a property that merely repeats a default, or
    // comes in another order, fails the test too.
    auto style = [](const std::string& text, const std::string& css) {
        return "normalize-space(.) = '" + text + "' and @style = '" + css + "'";
    };
    // Shared by the first two boxed paragraphs, whose side borders are the last thing in their
    // style. The third has its bottom border between the left and the right one, so its
    // expectation writes them out.
    const std::string box = "border-left: 1pt solid #FF0000; padding-left: 1pt; border-right: 1pt solid #FF0000; "
                            "padding-right: 1pt;";
    // Each look is one rule of the head, however many parts and paragraphs have it: the five
    // above that differ from the defaults.
    const std::string rules = "//head/style[last()]";
    // The first expectation counts the opening braces in the last style element: its length less
    // its length without them. Five rules belong to five looks: justified, the three boxes and the
    // hostile one. Box one drops the space after because of contextual spacing, while box three
    // keeps the default 8pt towards a paragraph of another style and so states no bottom margin.
    expectAll(page.get(),
              {{"string-length(" + rules + ") - string-length(translate(" + rules + ", '{', ''))", "5"},
               {"normalize-space(//head/style[starts-with(normalize-space(), 'p, h1')])",
                "p, h1, h2, h3, h4, h5, h6, blockquote, pre, address, li { margin-top: 0pt; margin-bottom: 8pt; "
                "line-height: 1.08; } p, h1, h2, h3, h4, h5, h6, blockquote, pre, address { margin-left: 0pt; "
                "margin-right: 0pt; text-indent: 0pt; }"},
               each("self::p[" + style("justified", "text-align: justify; margin-top: 6pt; margin-bottom: 0pt; line-height: 1.5;") +
                    "][@class = 'ws-body-text']"),
               each("self::p[" + style("box one", "margin-top: 12pt; margin-bottom: 0pt; background-color: #DDEEFF; "
                                                   "border-top: 1pt solid #FF0000; padding-top: 1pt; " + box) + "]"),
               each("self::p[" + style("box two", "margin-bottom: 0pt; background-color: #DDEEFF; "
                                                   "border-top: 0.5pt dotted #0000FF; " + box) + "]"),
               each("self::p[" + style("box three", "background-color: #DDEEFF; border-top: 0.5pt dotted #0000FF; "
                                                     "border-left: 1pt solid #FF0000; padding-left: 1pt; border-bottom: 1pt "
                                                     "solid #FF0000; padding-bottom: 1pt; border-right: 1pt solid #FF0000; "
                                                     "padding-right: 1pt;") + "]"),
               each("self::p[normalize-space(.) = 'after the box'][not(@style)][not(@class)]"),
               each("self::p[" + style("hostile", "margin-top: 1584pt; margin-bottom: 0pt; line-height: 12pt; "
                                                   "margin-left: -1584pt; text-indent: -18pt;") + "]"),
               each("self::p[normalize-space(.) = 'odd name'][@class = 'ws-x-color-red-b---n-2']"),
               each("self::span[@class = 'ws-loud'][normalize-space(.) = 'LOUD RUN' or normalize-space(.) = 'loud run']")});
}

}  // namespace

// Runs of text side by side in the same properties are one run, as Word shows them (pandoc
// writes a run for every word): one tag around their text, in every part. Word's revision ids
// tell no runs apart; other properties, anything between them (a bookmark) and anything but
// text in them (a tab) do.
TEST(DocumentShapes, RunsSideBySideInTheSamePropertiesAreOneRun)
{
    // The unnamed namespace is closed above, but its names stay visible in the rest of this file,
    // so p(), tr() and the package helpers can still be used. This lambda writes w:rPr even when
    // `props` is empty, and `attributes` has to begin with a blank.
    auto run = [](const std::string& props, const std::string& content, const std::string& attributes = "") {
        return "<w:r" + attributes + "><w:rPr>" + props + "</w:rPr>" + content + "</w:r>";
    };
    auto text = [](const std::string& t) { return "<w:t xml:space=\"preserve\">" + t + "</w:t>"; };
    // One paragraph for each rule: three bold runs that differ in revision ids become one; bold
    // beside italic stay two; a bookmark between two bold runs keeps them apart; so does a tab in
    // the first of them; and runs without properties become bare text. The blanks sit at the ends
    // of the texts, so a join that trimmed them would show in the comparison.
    const std::string content =
        "<w:p>" + run("<w:b/>", text("one "), " w:rsidR=\"00A1\"") + run("<w:b/>", text("bold"), " w:rsidR=\"00B2\"") +
        run("<w:b/>", text(" run")) + "</w:p>"
        "<w:p>" + run("<w:b/>", text("bold ")) + run("<w:i/>", text("italic")) + "</w:p>"
        "<w:p>" + run("<w:b/>", text("before")) + "<w:bookmarkStart w:id=\"1\" w:name=\"mark\"/>" +
        run("<w:b/>", text("after")) + "</w:p>"
        "<w:p>" + run("<w:b/>", text("tabbed") + "<w:tab/>") + run("<w:b/>", text("next")) + "</w:p>"
        "<w:p><w:r><w:t>plain </w:t></w:r><w:r><w:t>words</w:t></w:r><w:r><w:t> too</w:t></w:r></w:p>";
    DocPtr page = convertedPage(packageWithEveryPart(content));
    if (!page)
        return;
    // Each test sees the paragraph as a whole, with the number of its children and their exact
    // text, and has to hold in the six places where packageWithEveryPart puts the content.
    auto each = [](const std::string& test) { return Expectation{"count(//*[" + test + "])", "6"}; };
    expectAll(page.get(), {each("self::p[count(*) = 1][b = 'one bold run']"),
                           each("self::p[count(*) = 2][b = 'bold '][i = 'italic']"),
                           each("self::p[count(b) = 2][b[1] = 'before'][b[2] = 'after']"),
                           each("self::p[count(b) = 2][starts-with(b[1], 'tabbed')][b[2] = 'next']"),
                           each("self::p[not(*)][. = 'plain words too']")});
}

// Every section's header at its start and footer at its end, where they change, marked with
// the section's number: a section without a reference of a kind has the section before's; a
// title page (w:titlePg) starts with the first-page ones; the last section's footer ends the
// page, after the notes.
TEST(DocumentShapes, EverySectionShowsItsHeaderAndFooter)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string ns = std::string("xmlns:w=\"") + kWordNs +
                           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    // An empty id leaves that reference out, which is how a section inherits from the one before.
    // `kind` is the type of both references, default or first.
    auto refs = [](const std::string& kind, const std::string& header, const std::string& footer) {
        return (header.empty() ? "" : "<w:headerReference w:type=\"" + kind + "\" r:id=\"" + header + "\"/>") +
               (footer.empty() ? "" : "<w:footerReference w:type=\"" + kind + "\" r:id=\"" + footer + "\"/>");
    };
    // The paragraph that carries the section's properties is the last of its section, so its text
    // also marks where the footer has to appear.
    auto ending = [](const std::string& text, const std::string& sectPr) {
        return "<w:p><w:pPr><w:sectPr>" + sectPr + "</w:sectPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
    };
    // Four sections. The first sets a header and a footer, the second neither, the third a default
    // header and first-page ones with a title page, and the fourth a footer alone. What the fourth
    // inherits as its header is the third's default one, which the title page kept from showing
    // there.
    const std::string body =
        p("one") + ending("end of one", refs("default", "rIdH1", "rIdF1")) +
        ending("two inherits", "") +
        ending("three", refs("default", "rIdH3", "") + refs("first", "rIdH3F", "rIdF3F") + "<w:titlePg/>") +
        p("four") + "<w:sectPr>" + refs("default", "", "rIdF4") + "</w:sectPr>";
    auto part = [&](const std::string& kind, const std::string& text) {
        return head + "<w:" + kind + " " + ns + ">" + p(text) + "</w:" + kind + ">";
    };
    std::string rels = head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::vector<Entry> entries = {{"[Content_Types].xml", kContentTypes},
                                  {"_rels/.rels", kPackageRels},
                                  {"word/document.xml", head + "<w:document " + ns + "><w:body>" + body + "</w:body></w:document>"}};
    // The relationship's id is used as the part's file name as well, rIdH1 leading to
    // word/rIdH1.xml, so one list gives the parts, the types and the targets.
    for (const auto& [id, kind, text] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"rIdH1", "hdr", "Header one"}, {"rIdF1", "ftr", "Footer one"}, {"rIdH3", "hdr", "Header three"},
             {"rIdH3F", "hdr", "First header three"}, {"rIdF3F", "ftr", "First footer three"}, {"rIdF4", "ftr", "Footer four"}}) {
        rels += "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
                (kind == "hdr" ? "header" : "footer") + "\" Target=\"" + id + ".xml\"/>";
        entries.push_back({"word/" + id + ".xml", part(kind, text)});
    }
    // Added last, since the string of relationships is complete only after the loop. The place in
    // the list does not matter to a reader that finds parts by name.
    entries.push_back({"word/_rels/document.xml.rels", rels + "</Relationships>"});
    DocPtr page = convertedPage(entries, "sections", "running");
    if (!page)
        return;
    // Where each shows, by the text before it.
    auto after = [](const std::string& text, int n) {
        return "concat(//p[. = '" + text + "']/following-sibling::*[" + std::to_string(n) + "]/@class, ': ', " +
               "normalize-space(//p[. = '" + text + "']/following-sibling::*[" + std::to_string(n) + "]))";
    };
    // The six blocks are the header of section 1, the footer at the end of 2, the first-page
    // header and footer of 3, and the header and footer of 4. A paragraph straight after "end of
    // one" shows that nothing is written between the first two sections, which have the same
    // header and footer.
    expectAll(page.get(),
              {{"count(//div[starts-with(@class, 'header') or starts-with(@class, 'footer')])", "6"},
               {"concat(/html/body/*[1]/@class, ': ', normalize-space(/html/body/*[1]))", "header section-1: Header one"},
               // Section two has section one's, not shown again; one's footer is two's too, shown at its end.
               {"name(//p[. = 'end of one']/following-sibling::*[1])", "p"},
               {after("two inherits", 1), "footer section-2: Footer one"},
               {after("two inherits", 2), "header section-3: First header three"},
               {after("three", 1), "footer section-3: First footer three"},
               // Section four has three's default header, which its first page shows.
               {after("three", 2), "header section-4: Header three"},
               {"concat(/html/body/*[last()]/@class, ': ', normalize-space(/html/body/*[last()]))", "footer section-4: Footer four"}});
}

// Form fields as disabled controls showing what was saved, in every part: legacy check boxes
// (checked, or by their default), a legacy drop-down's chosen entry, and a check box content
// control in place of its glyph.
TEST(DocumentShapes, FormFieldsAreDisabledControls)
{
    // The saved state stands in w:ffData inside the field's begin mark, and the field has no
    // result runs. What the page shows can therefore come from that data alone, and the text after
    // the field checks that the paragraph goes on.
    auto field = [](const std::string& data, const std::string& code, const std::string& after) {
        return "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"F\"/>" + data +
               "</w:ffData></w:fldChar></w:r><w:r><w:instrText xml:space=\"preserve\"> " + code +
               " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t xml:space=\"preserve\">" +
               after + "</w:t></w:r></w:p>";
    };
    // Declared on the check box element itself, because the parts these controls are pasted into
    // bind w: and r: alone.
    const std::string w14 = "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";
    // A check box in its content control, which holds its state in the properties and a glyph as
    // its content. The two agree here; the page must show the state as a control and drop the
    // glyph.
    auto control = [&](const std::string& checked, const std::string& glyph, const std::string& after) {
        return "<w:p><w:sdt><w:sdtPr><w14:checkbox " + w14 + "><w14:checked w14:val=\"" + checked +
               "\"/></w14:checkbox></w:sdtPr><w:sdtContent><w:r><w:t>" + glyph + "</w:t></w:r></w:sdtContent></w:sdt>"
               "<w:r><w:t xml:space=\"preserve\">" + after + "</w:t></w:r></w:p>";
    };
    // The first box has a default of 0 but a w:checked without a value, which means on, so the
    // saved state wins over the default; the second has only its default of 1; the third has
    // neither and is blank. The drop-down's result counts from 0, so 1 is the second entry, Green.
    const std::string content =
        field("<w:checkBox><w:sizeAuto/><w:default w:val=\"0\"/><w:checked/></w:checkBox>", "FORMCHECKBOX", " ticked") +
        field("<w:checkBox><w:sizeAuto/><w:default w:val=\"1\"/></w:checkBox>", "FORMCHECKBOX", " by default") +
        field("<w:checkBox><w:sizeAuto/></w:checkBox>", "FORMCHECKBOX", " blank") +
        field("<w:ddList><w:result w:val=\"1\"/><w:listEntry w:val=\"Red\"/><w:listEntry w:val=\"Green\"/>"
              "<w:listEntry w:val=\"Blue\"/></w:ddList>", "FORMDROPDOWN", " colour") +
        control("1", "\xE2\x98\x92", " control on") + control("0", "\xE2\x98\x90", " control off") +
        // a box in a paragraph of its own, as Word writes one between paragraphs
        "<w:sdt><w:sdtPr><w14:checkbox " + w14 + "><w14:checked w14:val=\"1\"/></w14:checkbox></w:sdtPr><w:sdtContent>"
        "<w:p><w:r><w:t>\xE2\x98\x92</w:t></w:r></w:p></w:sdtContent></w:sdt>" +
        // date pickers: the day they hold around the text Word shows; a value that is no day names none
        "<w:p><w:r><w:t xml:space=\"preserve\">due </w:t></w:r><w:sdt><w:sdtPr><w:date w:fullDate=\"2024-05-01T00:00:00Z\">"
        "<w:dateFormat w:val=\"d MMMM yyyy\"/></w:date></w:sdtPr><w:sdtContent><w:r><w:t>1 May 2024</w:t></w:r></w:sdtContent>"
        "</w:sdt></w:p><w:p><w:sdt><w:sdtPr><w:date w:fullDate=\"2024-05-01&quot; onclick=&quot;x\"/></w:sdtPr><w:sdtContent>"
        "<w:r><w:t>no day</w:t></w:r></w:sdtContent></w:sdt></w:p>";
    DocPtr page = convertedPage(packageWithEveryPart(content), "forms", "fields");
    if (!page)
        return;
    auto each = [](const std::string& test) { return Expectation{"count(//*[" + test + "])", "6"}; };
    const std::string box = "input[@type = 'checkbox'][@disabled]";
    // Comparing a paragraph's whole text shows that no glyph is left beside the control: it must
    // be exactly " control on". A select's option counts as text of the paragraph, so that row
    // asks for the rest with contains. The date that holds more than a day must give no time
    // element, while its text stays.
    expectAll(page.get(), {each("self::p[" + box + "[@checked]][. = ' ticked']"),
                           each("self::p[" + box + "[@checked]][. = ' by default']"),
                           each("self::p[" + box + "[not(@checked)]][. = ' blank']"),
                           each("self::p[select[@disabled][count(option) = 1]/option[@selected] = 'Green'][contains(., ' colour')]"),
                           each("self::p[" + box + "[@checked]][. = ' control on']"),
                           each("self::p[" + box + "[not(@checked)]][. = ' control off']"),
                           each("self::p[" + box + "[@checked]][. = '']"),
                           each("self::p[. = 'due 1 May 2024'][time[@datetime = '2024-05-01'] = '1 May 2024']"),
                           each("self::p[. = 'no day'][not(time)]")});
}

// The text a comment covers, from its w:commentRangeStart to its w:commentRangeEnd across
// runs and paragraphs, is marked as covered (mark.comment), in every part; nothing outside it.
TEST(DocumentShapes, TheTextACommentCoversIsMarked)
{
    // The run properties are written even when empty. Blanks at the ends of the texts matter here,
    // as the expectations compare what each mark covers to the letter.
    auto t = [](const std::string& text, const std::string& props = "") {
        return "<w:r><w:rPr>" + props + "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
    };
    // The first range begins in one paragraph and ends in the next, so it has to be split into
    // marks within each. In the third, comment 7 lies inside comment 6: "twice" is covered by both
    // and " once" by one. The comments part of the package holds no comment of these ids, so the
    // marks follow from the range elements alone.
    const std::string content =
        "<w:p>" + t("before ") + "<w:commentRangeStart w:id=\"5\"/>" + t("covered ") + t("bold", "<w:b/>") + "</w:p>"
        "<w:p>" + t("still") + "<w:commentRangeEnd w:id=\"5\"/>" + t(" after") + "</w:p>"
        "<w:p><w:commentRangeStart w:id=\"6\"/><w:commentRangeStart w:id=\"7\"/>" + t("twice") +
        "<w:commentRangeEnd w:id=\"7\"/>" + t(" once") + "<w:commentRangeEnd w:id=\"6\"/>" + t(" none") + "</w:p>";
    DocPtr page = convertedPage(packageWithEveryPart(content), "comments", "ranges");
    if (!page)
        return;
    auto each = [](const std::string& test) { return Expectation{"count(//*[" + test + "])", "6"}; };
    // count(mark) counts children of the paragraph, so the exact two in the last one show that
    // text covered twice gets one mark and not one within another. Runs of different formatting
    // get a mark each, with the bold inside it.
    expectAll(page.get(), {each("self::p[starts-with(., 'before')][count(mark[@class = 'comment']) = 2]"
                                "[mark[1] = 'covered '][mark[2]/b = 'bold']"),
                           each("self::p[starts-with(., 'still')][count(mark) = 1][mark = 'still']"),
                           each("self::p[starts-with(., 'twice')][count(mark) = 2][mark[1] = 'twice'][mark[2] = ' once']"),
                           {"count(//mark[contains(., 'before') or contains(., 'after') or contains(., 'none')])", "0"}});
}

// Replies to comments (commentsExtended) under the comment they answer, a reply to a reply
// under that, each with its number and link; a comment marked done has the class done; a
// chain of replies that leads back into itself is cut, its comments standing alone.
TEST(DocumentShapes, RepliesStandUnderTheCommentTheyAnswer)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string w = std::string("xmlns:w=\"") + kWordNs + "\"";
    const std::string w14 = " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";
    const std::string w15 = "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"";
    // Three strings grow side by side in the loop: the references for the body, the comments, and
    // the entries that say which answers which. They are tied together by the comment's number and
    // by its paragraph id.
    std::string references, comments, extended;
    // Comment i's last paragraph is paraId 0000000i; 2 answers 1, 3 answers 2, 4 and 5 answer each other.
    const char* parents[] = {"", "", "1", "2", "5", "4"};
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i), para = "0000000" + n;
        references += "<w:r><w:commentReference w:id=\"" + n + "\"/></w:r>";
        // A comment is identified by the id of its last paragraph. The first paragraph of each has
        // the same id, AAAAAAAA, so a converter that looked at the first would find no match in
        // the entries below.
        comments += "<w:comment w:id=\"" + n + "\" w:author=\"A\"><w:p w14:paraId=\"AAAAAAAA\"><w:r><w:t>first of " + n +
                    "</w:t></w:r></w:p><w:p w14:paraId=\"" + para + "\"><w:r><w:t>comment " + n + "</w:t></w:r></w:p></w:comment>";
        extended += "<w15:commentEx w15:paraId=\"" + para + "\"" +
                    (*parents[i] ? std::string(" w15:paraIdParent=\"0000000") + parents[i] + "\"" : "") +
                    (i == 1 ? " w15:done=\"1\"" : " w15:done=\"0\"") + "/>";
    }
    // Written out by hand, since the entry for commentsExtended has a relationship type from
    // another family than the ones packageWithEveryPart builds.
    const std::vector<Entry> package = {
        {"[Content_Types].xml", kContentTypes},
        {"_rels/.rels", kPackageRels},
        {"word/document.xml", head + "<w:document " + w + "><w:body><w:p><w:r><w:t>text</w:t></w:r>" + references +
                                  "</w:p></w:body></w:document>"},
        {"word/_rels/document.xml.rels",
         head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
                "Target=\"comments.xml\"/><Relationship Id=\"rId2\" "
                "Type=\"http://schemas.microsoft.com/office/2011/relationships/commentsExtended\" Target=\"commentsExtended.xml\"/>"
                "</Relationships>"},
        {"word/comments.xml", head + "<w:comments " + w + w14 + ">" + comments + "</w:comments>"},
        {"word/commentsExtended.xml", head + "<w15:commentsEx " + w15 + ">" + extended + "</w15:commentsEx>"},
    };
    DocPtr page = convertedPage(package, "comments", "replies");
    ASSERT_TRUE(page);
    // The direct children are the comments that stand on their own: 1, 4 and 5. Replies are div
    // elements inside the one they answer, so each further /div goes down one level, from 2 to 3.
    const std::string top = "//div[@class = 'comments']/div";
    // The first paragraph of a comment holds its mark, a link whose id the reference in the body
    // leads to and whose target leads back. The last expectation counts the body's links that
    // arrive: the five references. The links back also begin with #cm, but their targets are in
    // the body and not among the comments, so they are not counted.
    expectAll(page.get(), {{"count(" + top + ")", "3"},
                           {"string(" + top + "[1]/@class)", "note done"},
                           {"string(" + top + "[1]/p[1]/a/@id)", "cm1"},
                           {"string(" + top + "[1]/div/@class)", "note reply"},
                           {"string(" + top + "[1]/div/p[2])", "comment 2"},
                           {"string(" + top + "[1]/div/p[1]/a/@href)", "#cmref2"},
                           {"string(" + top + "[1]/div/div/p[2])", "comment 3"},
                           {"string(" + top + "[1]/div/div/p[1]/a)", "[3]"},
                           {"concat(" + top + "[2]/p[2], ' ', " + top + "[3]/p[2])", "comment 4 comment 5"},
                           {"count(//div[contains(@class, 'reply')])", "2"},
                           {"count(//a[starts-with(@href, '#cm')][substring(@href, 2) = //div[@class = 'comments']//a/@id])", "5"}});
}

// Tracked changes as the user asks to see them, in every part: made (the default: a deleted
// row gone, a paragraph whose mark is deleted joined to the next), rejected (the document
// before them: insertions gone, deletions back, with their field code, old properties back,
// an inserted row and an inserted paragraph gone), or shown as <ins> and <del> with their
// authors and days.
TEST(DocumentShapes, TrackedChangesAcceptedRejectedOrShown)
{
    // Both authors are used as the expected class and title. The second name has angle brackets in
    // it, escaped here for the attribute; the title must show them as characters and the class
    // keep what a class name can hold, author-bob-b. The time of day is not shown, just the date.
    const std::string ann = " w:author=\"Ann Lee\" w:date=\"2024-05-01T10:00:00Z\"";
    const std::string bob = " w:author=\"Bob &lt;b&gt;\" w:date=\"2024-05-02T00:00:00Z\"";
    // Inserted and kept text is ordinary w:t, while deleted text has an element of its own,
    // w:delText, written by the next lambda. Rejecting a deletion thus means turning one into the
    // other.
    auto t = [](const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; };
    auto gone = [](const std::string& text) { return "<w:r><w:delText xml:space=\"preserve\">" + text + "</w:delText></w:r>"; };
    // One example of each kind of change: inserted and deleted text, changed run properties, a
    // move, an inserted paragraph, a deleted paragraph mark, an inserted and a deleted row, and a
    // deleted link with its field code. An inserted or deleted paragraph mark is recorded in the
    // run properties of w:pPr, apart from the paragraph's text.
    const std::string content =
        "<w:p>" + t("kept ") + "<w:ins w:id=\"1\"" + ann + ">" + t("added") + "</w:ins><w:del w:id=\"2\"" + bob + ">" +
        gone("removed") + "</w:del></w:p>"
        "<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"3\"" + ann + "><w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr>"
        "<w:t>restyled</w:t></w:r></w:p>"
        "<w:p><w:moveFrom w:id=\"4\" w:author=\"Cy\">" + gone("old place") + "</w:moveFrom><w:moveTo w:id=\"5\" "
        "w:author=\"Cy\">" + t("new place") + "</w:moveTo></w:p>"
        "<w:p><w:pPr><w:rPr><w:ins w:id=\"6\"" + ann + "/></w:rPr></w:pPr><w:ins w:id=\"7\"" + ann + ">" +
        t("new paragraph") + "</w:ins></w:p>"
        "<w:p><w:pPr><w:rPr><w:del w:id=\"10\"" + bob + "/></w:rPr></w:pPr>" + t("joined ") + "</w:p><w:p>" +
        t("to the next") + "</w:p>"
        "<w:tbl><w:tr><w:tc><w:p>" + t("first row") + "</w:p></w:tc></w:tr><w:tr><w:trPr><w:ins w:id=\"8\"" + ann +
        "/></w:trPr><w:tc><w:p>" + t("added row") + "</w:p></w:tc></w:tr><w:tr><w:trPr><w:del w:id=\"11\"" + bob +
        "/></w:trPr><w:tc><w:p><w:del w:id=\"12\"" + bob + ">" + gone("deleted row") + "</w:del></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:del w:id=\"9\"" + bob + "><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:delInstrText "
        "xml:space=\"preserve\"> HYPERLINK \"http://example.com/\" </w:delInstrText></w:r><w:r><w:fldChar "
        "w:fldCharType=\"separate\"/></w:r>" + gone("gone link") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:del></w:p>";
    // Each construct appears once in the content, so "6" is once in the body and in each of the
    // five other parts. `none` is its counterpart for what must be nowhere on the page.
    auto each = [](const std::string& test) { return Expectation{"count(//*[" + test + "])", "6"}; };
    auto none = [](const std::string& test) { return Expectation{"count(//*[" + test + "])", "0"}; };
    struct Case {
        docx2html::TrackedChanges changes;
        std::vector<Expectation> page;
    };
    // The table has three rows: accepting drops the deleted one, rejecting the added one, and
    // showing keeps all three. The paragraph whose mark is deleted becomes "joined to the next"
    // when accepted and stays two paragraphs when rejected. The restyled run is bold now and was
    // italic before, so its tag tells which state was drawn.
    const std::vector<Case> cases = {
        {docx2html::TrackedChanges::Accept,
         {each("self::p[. = 'kept added']"), each("self::p[b = 'restyled'][not(.//i)]"), each("self::p[. = 'new place']"),
          each("self::p[. = 'new paragraph']"), each("self::td[normalize-space() = 'added row']"),
          each("self::p[. = 'joined to the next']"), each("self::table[count(.//tr) = 2]"),
          none("self::ins or self::del"), {"contains(//body, 'gone link') or contains(//body, 'removed')", "false"}}},
        {docx2html::TrackedChanges::Reject,
         {each("self::p[. = 'kept removed']"), each("self::p[i = 'restyled'][not(.//b)]"), each("self::p[. = 'old place']"),
          none("self::p[contains(., 'new paragraph')]"), none("self::td[normalize-space() = 'added row']"),
          each("self::td[normalize-space() = 'first row']"), each("self::td[normalize-space() = 'deleted row']"),
          each("self::p[. = 'joined ']"), each("self::p[. = 'to the next']"),
          each("self::p[a[@href = 'http://example.com/'] = 'gone link']"), none("self::ins or self::del")}},
        {docx2html::TrackedChanges::Show,
         {each("self::ins[@class = 'change author-ann-lee'][@title = 'Inserted by Ann Lee, 2024-05-01'][. = 'added']"),
          each("self::del[@class = 'change author-bob-b'][@title = 'Deleted by Bob <b>, 2024-05-02'][. = 'removed']"),
          each("self::del[@class = 'change move author-cy'][@title = 'Moved by Cy'][. = 'old place']"),
          each("self::ins[@class = 'change move author-cy'][. = 'new place']"),
          each("self::p[span[@class = 'change author-ann-lee'][@title = 'Formatted by Ann Lee, 2024-05-01']/b = 'restyled']"),
          each("self::del[. = 'gone link']"), each("self::table[count(.//tr) = 3]")}},
    };
    // The value of the enumeration labels both the trace and the kept page, as it has no printable
    // name here. The null pointer stands for the page's text, which is not needed; it has to be
    // passed to reach the options after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.changes));
        docx2html::Options options;
        options.changes = c.changes;
        DocPtr page = convertedPage(packageWithEveryPart(content), "changes", std::to_string(static_cast<int>(c.changes)),
                                    nullptr, options);
        if (page)
            expectAll(page.get(), c.page);
    }
}

// Office Math as MathML Core, a construct a row: the MathML the equation becomes (checked
// through the HTML parser) and its linear text. Then every row's equation in one page in
// Chromium: each math element laid out with a box of its own, and no merror.
TEST(DocumentShapes, EquationsAreMathML)
{
    // A math run; `props` is a whole m:rPr, which goes before the text. White space is preserved
    // explicitly, as the run "if " needs its trailing blank.
    auto r = [](const std::string& text, const std::string& props = "") {
        return "<m:r>" + props + "<m:t xml:space=\"preserve\">" + text + "</m:t></m:r>";
    };
    // Most constructs hold their arguments in elements that differ in name alone: m:e for the
    // base, and num, den, sub, sup, deg or lim. This wraps a single run in the one asked for.
    auto e = [&](const std::string& text, const char* name = "e") {
        return std::string("<m:") + name + ">" + r(text) + "</m:" + name + ">";
    };
    // The rows leave the namespace declaration to the m:oMath element that is put around them
    // below. Several constructs may share a row; they then stand in one equation and count as one
    // math element on the page.
    const struct {
        const char* name;
        std::string omml;
        std::vector<Expectation> page;
    } table[] = {
        {"a fraction", "<m:f>" + e("a+1", "num") + e("b", "den") + "</m:f>",
         {{"count(//math/mrow/mfrac/mrow)", "2"}, {"string(//mfrac/mrow[2]/mi)", "b"}, {"string(//mfrac/mrow[1]/mn)", "1"},
          {"string(//math/@alttext)", "(a+1)/(b)"}}},
        {"a fraction without a bar", "<m:f><m:fPr><m:type m:val=\"noBar\"/></m:fPr>" + e("n", "num") + e("k", "den") + "</m:f>",
         {{"string(//mfrac/@linethickness)", "0"}}},
        {"a skewed and a linear fraction",
         "<m:f><m:fPr><m:type m:val=\"skw\"/></m:fPr>" + e("1", "num") + e("2", "den") + "</m:f>" +
             "<m:f><m:fPr><m:type m:val=\"lin\"/></m:fPr>" + e("3", "num") + e("4", "den") + "</m:f>",
         {{"count(//mfrac)", "0"}, {"count(//mo[. = '/'])", "2"}}},
        {"scripts", "<m:sSup>" + e("x") + e("2", "sup") + "</m:sSup><m:sSub>" + e("y") + e("i", "sub") +
                        "</m:sSub><m:sSubSup>" + e("z") + e("j", "sub") + e("3", "sup") + "</m:sSubSup>",
         {{"string(//msup/mrow[2])", "2"}, {"string(//msub/mrow[2])", "i"}, {"string(//msubsup/mrow[3])", "3"},
          {"string(//math/@alttext)", "x^(2)y_(i)z_(j)^(3)"}}},
        {"pre-scripts", "<m:sPre>" + e("n", "sub") + e("m", "sup") + e("C") + "</m:sPre>",
         {{"count(//mmultiscripts/mprescripts)", "1"}, {"string(//mmultiscripts/mrow[1])", "C"},
          {"string(//mmultiscripts/mrow[2])", "n"}}},
        {"radicals", "<m:rad><m:radPr><m:degHide/></m:radPr><m:deg/>" + e("x") + "</m:rad><m:rad>" + e("3", "deg") + e("8") +
                         "</m:rad>",
         {{"count(//msqrt)", "1"}, {"string(//mroot/mrow[1])", "8"}, {"string(//mroot/mrow[2])", "3"}}},
        {"a sum with limits under and over",
         "<m:nary><m:naryPr><m:chr m:val=\"&#8721;\"/><m:limLoc m:val=\"undOvr\"/></m:naryPr>" + e("i=1", "sub") + e("n", "sup") +
             e("i") + "</m:nary>",
         {{"string(//munderover/mo)", "\u2211"}, {"string(//munderover/mrow[2])", "n"}, {"string(//munderover/../mrow)", "i"}}},
        {"an integral with its limits as scripts", "<m:nary>" + e("0", "sub") + e("1", "sup") + e("f") + "</m:nary>",
         {{"string(//msubsup/mo)", "\u222b"}, {"string(//msubsup/mo/@largeop)", "true"}}},
        {"an integral with a limit hidden", "<m:nary><m:naryPr><m:supHide/></m:naryPr>" + e("D", "sub") + "<m:sup/>" + e("g") +
                                                "</m:nary>",
         {{"count(//msub/mo)", "1"}, {"count(//msubsup)", "0"}}},
        {"delimiters with a separator",
         "<m:d><m:dPr><m:begChr m:val=\"[\"/><m:sepChr m:val=\";\"/><m:endChr m:val=\"\"/></m:dPr>" + e("a") + e("b") + "</m:d>",
         {{"string(//mrow/mo[1])", "["}, {"string(//mo[@separator = 'true'])", ";"}, {"count(//mo[@fence = 'true'])", "1"}}},
        {"a function", "<m:func>" + std::string("<m:fName>") + r("sin", "<m:rPr><m:sty m:val=\"p\"/></m:rPr>") + "</m:fName>" +
                           e("x") + "</m:func>",
         {{"string(//mrow/mrow[1]/mi)", "sin"}, {"count(//mo[. = '\u2061'])", "1"}}},
        {"accents and bars", "<m:acc><m:accPr><m:chr m:val=\"&#771;\"/></m:accPr>" + e("a") + "</m:acc><m:acc>" + e("b") +
                                 "</m:acc><m:bar><m:barPr><m:pos m:val=\"top\"/></m:barPr>" + e("c") + "</m:bar><m:bar>" + e("d") +
                                 "</m:bar>",
         {{"string(//mover[1]/mo)", "~"}, {"string(//mover[1]/@accent)", "true"}, {"string(//mover[2]/mo)", "^"},
          {"string(//mover[3]/mo)", "\u203e"}, {"string(//munder/mo)", "_"}}},
        {"a box, a border box and a group character",
         "<m:box>" + e("p") + "</m:box><m:borderBox>" + e("q") + "</m:borderBox><m:groupChr>" + e("a+b") + "</m:groupChr>",
         {{"count(//mrow[contains(@style, 'border')])", "1"}, {"string(//munder/mo)", "\u23df"}}},
        {"limits", "<m:limLow>" + e("lim") + e("n\u2192\u221e", "lim") + "</m:limLow><m:limUpp>" + e("A") + e("T", "lim") +
                       "</m:limUpp>",
         {{"string(//munder/mrow[2]/mo)", "\u2192"}, {"string(//mover/mrow[2])", "T"}}},
        {"an equation array", "<m:eqArr>" + e("x&amp;=1") + e("y&amp;=2") + "</m:eqArr>",
         {{"count(//mtable/mtr)", "2"}, {"count(//mtd//mi[. = '&'])", "0"}, {"string(//mtr[2]//mn)", "2"}}},
        {"a matrix with its columns aligned",
         "<m:m><m:mPr><m:mcs><m:mc><m:mcPr><m:count m:val=\"1\"/><m:mcJc m:val=\"left\"/></m:mcPr></m:mc></m:mcs></m:mPr>"
         "<m:mr>" + e("1") + e("0") + "</m:mr><m:mr>" + e("0") + e("1") + "</m:mr></m:m>",
         {{"count(//mtable/mtr/mtd)", "4"}, {"string(//mtr[1]/mtd[1]/@style)", "text-align: left"},
          {"string(//mtr[1]/mtd[2]/@style)", ""}}},
        {"run styles: normal text, plain, bold",
         r("if ", "<m:rPr><m:nor/></m:rPr>") + r("x", "<m:rPr><m:sty m:val=\"p\"/></m:rPr>") +
             r("v", "<m:rPr><m:sty m:val=\"b\"/></m:rPr>") + r("12.5ab"),
         {{"string(//mtext)", "if "}, {"string(//mi[@mathvariant = 'normal'])", "x"},
          {"string(//mi[contains(@style, 'bold')])", "v"}, {"string(//mn)", "12.5"}, {"count(//mi)", "4"}}},
        {"a phantom", "<m:phant><m:phantPr><m:show m:val=\"0\"/></m:phantPr>" + e("h") + "</m:phant>",
         {{"count(//mphantom)", "1"}}},
    };
    // The opening tag with the namespace bound on it. It is used whole for the rows and cut short
    // for the display equation, so its first nine characters have to stay the element's name and
    // the blank after it.
    const std::string math = "<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">";
    std::string all;
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const std::string body = "<w:p>" + math + row.omml + "</m:oMath></w:p>";
        DocPtr page = convertedPage(packageOf(body), "math", row.name);
        ASSERT_TRUE(page);
        expectAll(page.get(), row.page);
        // The equations are gathered as paragraphs of one body, so that a browser has to be
        // started once for the whole list.
        all += body;
    }
    // Display equations: a math element of its own, a block.
    all += "<w:p><m:oMathPara xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">" + math.substr(0, 9) +
           ">" + r("E=mc") + "</m:oMath></m:oMathPara></w:p>";
    std::string html;
    DocPtr page = convertedPage(packageOf(all), "math", "every construct", &html);
    ASSERT_TRUE(page);
    // One block and no more: the rows' equations are inline, and the one from m:oMathPara is the
    // display equation added last.
    EXPECT_EQ(xpathValue(page.get(), "count(//math[@display = 'block'])"), "1");
    TempDir dir;
    const std::string shown = dir.path("math.html"), dom = dir.path("math.dom");
    // The script is added behind the finished page and runs when the browser has built it. It
    // notes each math element without a box or of the wrong type, looks for an merror, writes the
    // number of elements and the faults found into an attribute of the root, and takes itself out
    // of the document.
    std::ofstream(shown, std::ios::binary)
        << html
        << "<script>var faults = [];"
           " Array.prototype.forEach.call(document.querySelectorAll('math'), function (m, i) {"
           "   var box = m.getBoundingClientRect();"
           "   if (!(box.width > 0 && box.height > 0)) faults.push('math ' + i + ' has no box');"
           "   if (m.constructor.name !== 'MathMLElement') faults.push('math ' + i + ' is no MathML element'); });"
           " if (document.querySelector('merror')) faults.push('an merror');"
           " document.documentElement.setAttribute('data-math', document.querySelectorAll('math').length + ' ' + faults.join('; '));"
           " document.currentScript.remove();</script>\n";
    CHROMIUM_DUMP(shown, dom);
    // The text that the browser gave back is parsed leniently and without network access, as it is
    // HTML of the browser's making and the test needs one attribute from it.
    DocPtr browsers(htmlReadMemory(readFile(dom).c_str(), static_cast<int>(readFile(dom).size()), "math.dom", "UTF-8",
                                   HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    ASSERT_TRUE(browsers);
    // Each row is one math element and the display equation one more. The blank after the number
    // separates it from the list of faults, so the exact text with nothing behind the blank means
    // that none was found.
    EXPECT_EQ(xpathValue(browsers.get(), "string(/html/@data-math)"), std::to_string(std::size(table) + 1) + " ");
}

// An on/off property switched off (w:val "0", "false" or "off") is off in every part, also
// over a style that switches it on: each such document's page is the one without it (or,
// over a style, with the style's other formatting alone). The host removes those properties
// once paragraphs and runs are resolved, and the style sheet tests presence alone; a
// property the host left behind would draw as on.
TEST(DocumentShapes, ASwitchedOffPropertyIsOffInEveryPart)
{
    // The string ends just after the opening of m:rad, and `radical` starts inside it and closes
    // both elements. A case can thus put the radical's properties between the two, or leave them
    // out.
    const std::string math = "<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"><m:rad>";
    const std::string radical = "<m:deg><m:r><m:t>3</m:t></m:r></m:deg><m:e><m:r><m:t>x</m:t></m:r></m:e></m:rad></m:oMath>";
    // Begins at the cell and ends with the row, so the caller writes the opening w:tr and can
    // place row properties in front of the cell.
    const std::string row = "<w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr>";
    // The id is the one packageWithEveryPart relates to its header, so the section in this case
    // refers to a part that exists.
    const std::string header = "<w:headerReference w:type=\"default\" r:id=\"rIdH\"/>";
    // `off` has the property switched off and `same` is the document it must look like, in most
    // rows simply the one without the property. Only switched-off values are written, and in the
    // three spellings 0, false and off spread over the rows.
    const struct {
        const char* name;
        std::string off;
        std::string same;
    } table[] = {
        {"run toggles",
         "<w:p><w:r><w:rPr><w:b w:val=\"0\"/><w:i w:val=\"false\"/><w:strike w:val=\"off\"/><w:dstrike w:val=\"0\"/>"
         "<w:caps w:val=\"0\"/><w:smallCaps w:val=\"false\"/><w:rtl w:val=\"off\"/></w:rPr><w:t>text</w:t></w:r></w:p>",
         "<w:p><w:r><w:t>text</w:t></w:r></w:p>"},
        {"over a paragraph style and a character style",
         "<w:p><w:pPr><w:pStyle w:val=\"Warn\"/></w:pPr><w:r><w:rPr><w:rStyle w:val=\"Loud\"/><w:b w:val=\"0\"/>"
         "<w:i w:val=\"0\"/><w:caps w:val=\"off\"/></w:rPr><w:t>text</w:t></w:r></w:p>",
         // The styles' names (their classes) and Warn's alignment stay: styles of those names
         // without formatting.
         "<w:p><w:pPr><w:pStyle w:val=\"WarnName\"/><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr>"
         "<w:rStyle w:val=\"LoudName\"/></w:rPr><w:t>text</w:t></w:r></w:p>"},
        {"paragraph toggles",
         "<w:p><w:pPr><w:bidi w:val=\"0\"/><w:pageBreakBefore w:val=\"false\"/></w:pPr><w:r><w:t>text</w:t></w:r></w:p>",
         "<w:p><w:r><w:t>text</w:t></w:r></w:p>"},
        {"a section's title page",
         "<w:p><w:pPr><w:sectPr>" + header + "<w:titlePg w:val=\"0\"/></w:sectPr></w:pPr><w:r><w:t>text</w:t></w:r></w:p>",
         "<w:p><w:pPr><w:sectPr>" + header + "</w:sectPr></w:pPr><w:r><w:t>text</w:t></w:r></w:p>"},
        {"a header row", "<w:tbl><w:tr><w:trPr><w:tblHeader w:val=\"off\"/></w:trPr>" + row + "</w:tbl>",
         "<w:tbl><w:tr>" + row + "</w:tbl>"},
        {"a radical's degree", "<w:p>" + math + "<m:radPr><m:degHide m:val=\"0\"/></m:radPr>" + radical + "</w:p>",
         "<w:p>" + math + radical + "</w:p>"},
    };
    // Gives the whole page as text, head included, since the comparison is of complete pages. Both
    // versions use the same file names, so nothing a page could take from them can differ. Errors
    // come back as text, and the std::string around them keeps the lambda's return types alike.
    auto page = [](const std::string& content) {
        TempDir dir;
        const std::string input = dir.path("toggles.docx");
        // WarnName and LoudName have the visible names of Warn and Loud but none of their
        // formatting. A document can so get the same classes on its elements without the
        // properties that the case switches off. They are added for both versions, which keeps the
        // styles part the same in each.
        const std::string names = "<w:style w:type=\"paragraph\" w:styleId=\"WarnName\"><w:name w:val=\"Warn\"/></w:style>"
                                  "<w:style w:type=\"character\" w:styleId=\"LoudName\"><w:name w:val=\"Loud\"/></w:style>";
        if (!writeZip(input, packageWithEveryPart(content, names)))
            return std::string("no package");
        try {
            docx2html::convert(input, dir.path("toggles.html"));
        } catch (const docx2html::Error& e) {
            return std::string(e.what());
        }
        return readFile(dir.path("toggles.html"));
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const std::string same = page(row.same);
        // The page to compare with has to hold some content first; after that the two pages must
        // agree to the last character, which would catch a switched-off property drawn as on in
        // the body or in one of the other parts.
        EXPECT_NE(same.find("text"), std::string::npos);
        EXPECT_EQ(page(row.off), same);
    }
}
