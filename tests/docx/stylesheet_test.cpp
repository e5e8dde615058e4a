// docx2html_ie.xslt and its settings file wvhtml.xml: a WordprocessingML main part in, an
// HTML5 page out (serialised as the converter serialises it). Each conversion is read back with libxml2's HTML parser
// and checked with XPath; the style sheet, the transform and the parser must stay silent.
//
// Run formatting is expected as <b>, <i>, <u> (not <strong>/<em>), as the style sheet says.
#include <gtest/gtest.h>

#include <libxml/HTMLparser.h>
#include <libxslt/documents.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "XmlChecks.h"
#include "docx2html/html/Output.h"

namespace {

using namespace kavotest;

const char* const kStylesheet = KAVO_DATA_DIR "/docx2html_ie.xslt";
const char* const kConfig = KAVO_DATA_DIR "/wvhtml.xml";
const char* const kBasicDocument = KAVO_FIXTURE_DIR "/docx/basic/word/document.xml";
const char* const kNbsp = "\xC2\xA0";

// One conversion: the serialised page and that page parsed back as HTML.
struct Page
{
    bool transformed = false;
    std::string html;
    std::string diagnostics;
    xmlDocPtr doc = nullptr;

    Page() = default;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    ~Page() { xmlFreeDoc(doc); }

    std::string eval(const std::string& expression) const { return xpathValue(doc, expression); }

    // Names of the body's child elements in order, with a class as name.class.
    std::string bodyOutline() const
    {
        std::string outline;
        xmlNodePtr body = nullptr;
        for (xmlNodePtr n = xmlDocGetRootElement(doc) ? xmlDocGetRootElement(doc)->children : nullptr;
             n; n = n->next)
            if (n->type == XML_ELEMENT_NODE && !std::strcmp(reinterpret_cast<const char*>(n->name), "body"))
                body = n;
        for (xmlNodePtr n = body ? body->children : nullptr; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            if (!outline.empty())
                outline += ' ';
            outline += reinterpret_cast<const char*>(n->name);
            if (xmlChar* cls = xmlGetProp(n, BAD_CAST "class")) {
                outline += '.';
                outline += reinterpret_cast<const char*>(cls);
                xmlFree(cls);
            }
        }
        return outline;
    }
};

xsltStylesheetPtr loadStylesheet()
{
    XmlDiagnostics diagnostics;
    xsltStylesheetPtr sheet = xsltParseStylesheetFile(BAD_CAST kStylesheet);
    EXPECT_EQ(diagnostics.text(), "") << "while loading " << kStylesheet;
    return sheet;
}

// Converts source with sheet and reads the result back. params as for xsltApplyStylesheet.
void convert(xsltStylesheetPtr sheet, xmlDocPtr source, Page& page, const char** params = nullptr)
{
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(source, nullptr);
    XmlDiagnostics diagnostics;
    xsltTransformContextPtr context = xsltNewTransformContext(sheet, source);
    xmlDocPtr result = xsltApplyStylesheetUser(sheet, source, params, nullptr, nullptr, context);
    page.transformed = result && context->state == XSLT_STATE_OK;
    xsltFreeTransformContext(context);

    // Serialised as the converter writes its pages.
    xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
    if (result && buffer && docx2html::savePage(buffer, result) == 0) {
        page.html.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer)), xmlOutputBufferGetSize(buffer));
        page.doc = htmlReadMemory(page.html.data(), static_cast<int>(page.html.size()), "page.html", "UTF-8", HTML_PARSE_NONET);
    }
    if (buffer)
        xmlOutputBufferClose(buffer);
    xmlFreeDoc(result);
    page.diagnostics = diagnostics.text();
}

xmlDocPtr readXml(const std::string& text)
{
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), "document.xml", nullptr, XML_PARSE_NONET);
}

// The text at path in the settings file, so the checks follow whatever wvhtml.xml says
// rather than a copy of it.
std::string configText(const char* path)
{
    xmlDocPtr config = xmlReadFile(kConfig, nullptr, XML_PARSE_NONET);
    if (!config)
        return "(cannot read " + std::string(kConfig) + ")";
    std::string value = xpathValue(config, std::string("string(") + path + ")");
    xmlFreeDoc(config);
    return value;
}

// The hand-written fixture, converted once for all the checks on it.
class BasicDocument : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sheet_ = loadStylesheet();
        xmlDocPtr source = xmlReadFile(kBasicDocument, nullptr, XML_PARSE_NONET);
        page_ = new Page;
        if (sheet_ && source)
            convert(sheet_, source, *page_);
        xmlFreeDoc(source);
    }
    static void TearDownTestSuite()
    {
        delete page_;
        page_ = nullptr;
        xsltFreeStylesheet(sheet_);
        sheet_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(sheet_, nullptr) << kStylesheet;
        ASSERT_TRUE(page_->transformed) << page_->diagnostics;
        ASSERT_NE(page_->doc, nullptr) << page_->html;
        EXPECT_EQ(page_->diagnostics, "") << page_->html;
    }

    static const Page& page() { return *page_; }

private:
    static xsltStylesheetPtr sheet_;
    static Page* page_;
};

xsltStylesheetPtr BasicDocument::sheet_ = nullptr;
Page* BasicDocument::page_ = nullptr;

TEST_F(BasicDocument, PageIsHtml5WithTheConfiguredHead)
{
    const Page& p = page();
    // One doctype, HTML5's, and nothing before it; the encoding declared once, first in the head.
    EXPECT_EQ(p.html.rfind("<!DOCTYPE html>\n<html", 0), 0u) << p.html.substr(0, 200);
    EXPECT_EQ(p.html.find("<!DOCTYPE", 1), std::string::npos);
    ASSERT_NE(p.doc->intSubset, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(p.doc->intSubset->name), "html");
    EXPECT_EQ(p.doc->intSubset->ExternalID, nullptr);
    EXPECT_EQ(p.doc->intSubset->SystemID, nullptr);

    const std::string css = configText("/wvhtml/page/head/style");
    ASSERT_NE(css.find("blockquote.intense"), std::string::npos) << "wvhtml.xml should style intense quotes";
    expectAll(p.doc, {
        {"string(/html/head/title)", configText("/wvhtml/page/head/title")},
        {"string(/html/head/style)", css},
        {"count(/html/head/style/@type)", "0"},
        {"name(/html/head/*[1])", "meta"},
        {"string(/html/head/*[1]/@charset)", "utf-8"},
        {"count(/html/head/meta)", "1"},
        {"count(//meta[@http-equiv])", "0"},
        {"count(//script)", "0"},
    });
    EXPECT_EQ(p.html.find("xmlns"), std::string::npos) << "no namespace leaks into the HTML";
}

// Paragraph styles through the map in wvhtml.xml, and body order: every paragraph once, the
// one inside an unknown wrapper in its place, the section properties gone.
TEST_F(BasicDocument, ParagraphsFollowTheStyleMapInBodyOrder)
{
    EXPECT_EQ(page().bodyOutline(),
              "h1.title p.subtitle h1 p p h2 p p p p blockquote pre p p p p");
    expectAll(page().doc, {
        {"string(/html/body/h1[@class='title'])", "Kavo sample document"},
        {"string(/html/body/p[@class='subtitle'])", "Written by hand"},
        {"string(/html/body/h1[not(@class)])", "Introduction"},
        {"string(/html/body/h2)", "Breaks & tabs"},
        {"string(/html/body/blockquote)", "To be, or not to be."},
        {"string(/html/body/pre)", "if (a < b) return &c;"},
        // Unmapped style ids (BodyText, Normal) and no style at all: a plain p.
        {"string(/html/body/p[starts-with(., 'Switched')]/@class)", ""},
        // An empty paragraph keeps its line.
        {"count(/html/body/p[. = '\xC2\xA0'])", "1"},
    });
}

TEST_F(BasicDocument, RunFormattingBecomesBIU)
{
    expectAll(page().doc, {
        {"string(//p[starts-with(., 'Plain')])", "Plain, bold, italic, underlined, all three."},
        {"string(//p[starts-with(., 'Plain')]/b[1])", "bold"},
        {"string(//p[starts-with(., 'Plain')]/i)", "italic"},
        {"string(//p[starts-with(., 'Plain')]/u)", "underlined"},
        {"string(//p[starts-with(., 'Plain')]/b/i/u)", "all three"},
        // An underline of "none" and a property the page does not show leave the text as it
        // is; the paragraph mark's own bold (w:pPr/w:rPr) is not the text's.
        {"string(//p[starts-with(., 'Switched')])", "Switched off twice"},
        {"count(//p[starts-with(., 'Switched')]/*)", "0"},
        {"count(//strong | //em)", "0"},
    });
}

// Text as Word shows it: spaces between runs, breaks, tabs, special characters, and the text
// of elements the style sheet does not know; field codes and deleted text are not text.
TEST_F(BasicDocument, TextArrivesIntact)
{
    const std::string tab = std::string(kNbsp) + kNbsp + kNbsp + kNbsp;
    expectAll(page().doc, {
        {"string(//p[starts-with(., 'Keep')])", "Keep spaces between runs"},
        {"string(//p[br])", "First lineSecond line"},
        {"count(//br)", "1"},
        {"string(//p[br]/br/preceding-sibling::node()[1])", "First line"},
        {"string(//span[@class='tab']/..)", "Name:" + tab + "value"},
        {"count(//span[@class='tab'])", "1"},
        {"string(//p[starts-with(., 'if a')])", "if a < b && c > d then \"quoted\" &amp; 'kept'"},
        {"string(//p[starts-with(., 'Before')])", "Before inside customXml and loose text"},
        {"string(//p[starts-with(., 'Before')]/i)", "inside customXml"},
        {"name(//p[. = 'Paragraph in an unknown wrapper']/..)", "body"},
        {"string(//p[starts-with(., 'Field')])", "Field result and inserted"},
        {"contains(/html/body, 'PAGE') or contains(/html/body, 'deleted')", "false"},
    });
    // Escaped on the way out, not merely parsed leniently on the way back.
    EXPECT_NE(page().html.find("if a &lt; b &amp;&amp; c &gt; d"), std::string::npos);
}

TEST(Stylesheet, DocumentWithoutParagraphsGivesAnEmptyPage)
{
    xsltStylesheetPtr sheet = loadStylesheet();
    ASSERT_NE(sheet, nullptr);
    for (const char* body : {"<w:body/>", "<w:body><w:sectPr><w:pgSz w:w='11906' w:h='16838'/></w:sectPr></w:body>"}) {
        SCOPED_TRACE(body);
        xmlDocPtr source = readXml(
            std::string("<w:document xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'>") +
            body + "</w:document>");
        Page page;
        convert(sheet, source, page);
        xmlFreeDoc(source);
        EXPECT_TRUE(page.transformed);
        EXPECT_EQ(page.diagnostics, "") << page.html;
        ASSERT_NE(page.doc, nullptr) << page.html;
        ASSERT_NE(page.doc->intSubset, nullptr);
        EXPECT_EQ(page.doc->intSubset->ExternalID, nullptr);
        expectAll(page.doc, {
            {"string(/html/head/title)", configText("/wvhtml/page/head/title")},
            {"count(/html/body)", "1"},
            {"count(/html/body/*)", "0"},
            {"normalize-space(/html/body)", ""},
        });
    }
    xsltFreeStylesheet(sheet);
}

// A text box's paragraphs are lines of the run that holds it, a table's in it too; a text box
// inside a text box writes its paragraphs once, where its own run is.
TEST(Stylesheet, TextBoxesWriteEachParagraphOnce)
{
    xsltStylesheetPtr sheet = loadStylesheet();
    ASSERT_NE(sheet, nullptr);
    auto box = [](const std::string& content) {
        return "<w:r><w:pict><v:shape><v:textbox><w:txbxContent>" + content +
               "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
    };
    auto p = [](const std::string& content) { return "<w:p>" + content + "</w:p>"; };
    auto text = [](const char* t) { return std::string("<w:r><w:t>") + t + "</w:t></w:r>"; };
    const std::string inner = box(p(text("inner")));
    const std::string body = p(text("before ") + box(p(text("outer")) + p(text("holder ") + inner) +
                                                   "<w:tbl><w:tr><w:tc>" + p(text("cell")) + "</w:tc></w:tr></w:tbl>"));
    xmlDocPtr source = readXml("<w:document xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'"
                               " xmlns:v='urn:schemas-microsoft-com:vml'><w:body>" + body + "</w:body></w:document>");
    Page page;
    convert(sheet, source, page);
    xmlFreeDoc(source);
    EXPECT_EQ(page.diagnostics, "") << page.html;
    expectAll(page.doc, {
        {"normalize-space(/html/body/p)", "before outerholder innercell"},
        {"count(/html/body/p/br)", "2"},
    });
    xsltFreeStylesheet(sheet);
}

// The host may serve wvhtml.xml from memory instead of the file beside the style sheet. This
// stands in for it, and shows that the map, the tab and the head come from the settings alone.
const char kCustomConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<wvhtml version="1">
  <styles default="div">
    <style id="Heading1" element="h3" class="chapter"/>
    <style id="Heading1" element="h4"/>
  </styles>
  <tab>-&gt;</tab>
  <page lang="fr">
    <head>
      <link rel="stylesheet" type="text/css" href="site.css"/>
      <title>Configured title</title>
    </head>
  </page>
</wvhtml>
)";

xsltDocLoaderFunc gPreviousLoader = nullptr;

xmlDocPtr serveCustomConfig(const xmlChar* uri, xmlDictPtr dict, int options, void* context, xsltLoadType type)
{
    const char* name = reinterpret_cast<const char*>(uri);
    const char* const served = "/wvhtml.xml";
    const size_t length = std::strlen(name);
    if (type != XSLT_LOAD_DOCUMENT || length < std::strlen(served) ||
        std::strcmp(name + length - std::strlen(served), served) != 0)
        return gPreviousLoader(uri, dict, options, context, type);

    // As libxslt's own loader does: parse into the transform's dictionary.
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        return nullptr;
    if (dict && parser->dict) {
        xmlDictFree(parser->dict);
        parser->dict = dict;
        xmlDictReference(dict);
    }
    xmlDocPtr doc = xmlCtxtReadMemory(parser, kCustomConfig, static_cast<int>(sizeof kCustomConfig - 1), name,
                                      nullptr, options);
    xmlFreeParserCtxt(parser);
    return doc;
}

TEST(Stylesheet, OutputFollowsTheSettingsAndTheTitleParameter)
{
    xsltStylesheetPtr sheet = loadStylesheet();
    ASSERT_NE(sheet, nullptr);
    xmlDocPtr source = xmlReadFile(kBasicDocument, nullptr, XML_PARSE_NONET);
    ASSERT_NE(source, nullptr) << kBasicDocument;

    // Markup in the caller's title is text like any other.
    const char* params[] = {"title", "'Q&A <draft>'", nullptr};
    Page page;
    gPreviousLoader = xsltDocDefaultLoader;
    xsltSetLoaderFunc(serveCustomConfig);
    convert(sheet, source, page, params);
    xsltSetLoaderFunc(nullptr);
    xmlFreeDoc(source);
    xsltFreeStylesheet(sheet);

    ASSERT_TRUE(page.transformed) << page.diagnostics;
    ASSERT_NE(page.doc, nullptr) << page.html;
    EXPECT_EQ(page.diagnostics, "") << page.html;
    EXPECT_EQ(page.bodyOutline(), "div div h3.chapter div div div div div div div div div div div div div");
    expectAll(page.doc, {
        {"string(/html/body/h3)", "Introduction"},
        {"string(//div[starts-with(., 'Name:')])", "Name:->value"},
        {"count(//span)", "0"},
        {"string(/html/@lang)", "fr"},
        {"string(/html/head/title)", "Q&A <draft>"},
        {"count(/html/head/title)", "1"},
        {"string(/html/head/link/@href)", "site.css"},
        {"count(/html/head/style)", "0"},
    });
}

// ---------------------------------------------------------------------------------------
// Values from the document in the page's CSS, attributes and anchors: each goes through the
// sheet's writer for its kind of value, which writes a value of that grammar as it stands
// and nothing for any other. A row is a body with what the page must show; every row's page
// is also checked for CSS and anchors the sheet does not write.

// Core properties the loader below serves to a transform given core-properties="core.xml".
std::string gCore;

xmlDocPtr serveCore(const xmlChar* uri, xmlDictPtr dict, int options, void* context, xsltLoadType type)
{
    const std::string name = reinterpret_cast<const char*>(uri);
    const std::string served = "/core.xml";
    if (type != XSLT_LOAD_DOCUMENT || name.size() < served.size() ||
        name.compare(name.size() - served.size(), served.size(), served) != 0)
        return gPreviousLoader(uri, dict, options, context, type);
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        return nullptr;
    if (dict && parser->dict) {
        xmlDictFree(parser->dict);
        parser->dict = dict;
        xmlDictReference(dict);
    }
    xmlDocPtr doc = xmlCtxtReadMemory(parser, gCore.data(), static_cast<int>(gCore.size()), name.c_str(), nullptr, options);
    xmlFreeParserCtxt(parser);
    return doc;
}

// What is wrong with the page's style attributes: a declaration of a property the sheet does
// not write, or a value with a function, a comment, an escape or a second colon outside a
// quoted string. "" when nothing is.
std::string cssFaults(xmlDocPtr page)
{
    static const std::vector<std::string> properties = {
        "color", "background-color", "font-size", "font-family", "text-transform", "font-variant", "text-align",
        "margin-left", "margin-right", "text-indent", "page-break-before", "list-style-type", "text-decoration",
        "border-collapse", "border", "border-top", "border-right", "border-bottom", "border-left", "border-spacing",
        "table-layout", "width", "height", "padding", "vertical-align", "font-weight", "letter-spacing", "font-stretch",
        "font-style", "margin-top", "margin-bottom", "line-height", "padding-top", "padding-right", "padding-bottom",
        "padding-left"};
    std::string faults;
    xmlXPathContextPtr context = xmlXPathNewContext(page);
    xmlXPathObjectPtr styles = xmlXPathEvalExpression(BAD_CAST "//@style", context);
    for (int i = 0; styles && styles->nodesetval && i < styles->nodesetval->nodeNr; ++i) {
        xmlChar* text = xmlNodeGetContent(styles->nodesetval->nodeTab[i]);
        const std::string style = text ? reinterpret_cast<const char*>(text) : "";
        xmlFree(text);
        // The declarations, each without its strings' content.
        std::vector<std::string> declarations(1);
        char quote = 0;
        for (size_t k = 0; k < style.size(); ++k) {
            const char c = style[k];
            if (quote) {
                if (c == '\\')
                    ++k;
                else if (c == quote)
                    quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == ';') {
                declarations.emplace_back();
            } else {
                declarations.back() += c;
            }
        }
        if (quote)
            faults += "an open string in \"" + style + "\"; ";
        for (const std::string& d : declarations) {
            if (d.find_first_not_of(' ') == std::string::npos)
                continue;
            const size_t colon = d.find(':');
            const std::string property = colon == std::string::npos ? d : d.substr(d.find_first_not_of(' '), colon - d.find_first_not_of(' '));
            const std::string value = colon == std::string::npos ? "" : d.substr(colon + 1);
            if (std::find(properties.begin(), properties.end(), property) == properties.end() ||
                value.find_first_of("(:/\\*!@<>{}") != std::string::npos)
                faults += "\"" + d + "\" in \"" + style + "\"; ";
        }
    }
    xmlXPathFreeObject(styles);
    xmlXPathFreeContext(context);
    return faults;
}

struct ValueCase {
    const char* name;
    std::string body;  // inside w:body
    std::vector<Expectation> checks;
    const char* core = nullptr;  // the core properties' dc:language, if any
};

std::string run(const char* props, const char* text)
{
    return std::string("<w:r><w:rPr>") + props + "</w:rPr><w:t>" + text + "</w:t></w:r>";
}

std::string paragraph(const std::string& content, const char* props = "")
{
    return std::string("<w:p><w:pPr>") + props + "</w:pPr>" + content + "</w:p>";
}

std::string bookmark(const char* name)
{
    return std::string("<w:bookmarkStart w:id='1' w:name='") + name + "'/><w:bookmarkEnd w:id='1'/>";
}

TEST(Stylesheet, DocumentValuesReachCssAndAttributesOnlyInTheirGrammar)
{
    const std::vector<ValueCase> cases = {
        {"colours: six hex digits, a CSS name, else nothing",
         paragraph(run("<w:color w:val='a;b:c('/>", "semicolon") + run("<w:color w:val='FF0000;background:url(http://beacon/)'/>", "long") +
                   run("<w:color w:val='/*x*/'/>", "comment") + run("<w:color w:val='zzzzzz'/>", "not hex") +
                   run("<w:color w:val='auto'/>", "auto") + run("<w:color w:val='Red'/>", "name") +
                   run("<w:color w:val='1f4E79'/>", "hex") + run("<w:color w:val='red blue'/>", "two names")),
         {{"count(//span)", "2"},
          {"string(//span[. = 'name']/@style)", "color: red;"},
          {"string(//span[. = 'hex']/@style)", "color: #1f4E79;"}}},
        {"backgrounds: shading and configured highlights",
         paragraph(run("<w:shd w:val='clear' w:fill='0/*x*/'/>", "comment") + run("<w:shd w:fill='url(x)'/>", "url") +
                   run("<w:shd w:fill='FFFF99'/>", "fill") + run("<w:highlight w:val='yellow'/><w:shd w:fill='000000'/>", "marker") +
                   run("<w:highlight w:val='x;color:red'/><w:shd w:fill='00FF00'/>", "unknown marker")),
         {{"count(//span)", "3"},
          {"string(//span[. = 'fill']/@style)", "background-color: #FFFF99;"},
          {"string(//span[. = 'marker']/@style)", "background-color: " + configText("/wvhtml/highlights/highlight[@name='yellow']/@color") + ";"},
          {"string(//span[. = 'unknown marker']/@style)", "background-color: #00FF00;"}}},
        {"sizes and indentation: numbers, in points",
         paragraph(run("<w:sz w:val='24;background:url(http://beacon/)'/>", "size") + run("<w:sz w:val='21'/>", "half") +
                       run("<w:sz w:val='99999999999999999999'/>", "huge"),
                   "<w:ind w:left='720;x:url(http://beacon/)' w:right='99999999999999999999' w:hanging='360'/>") +
             paragraph(run("", "indented"), "<w:ind w:left='-720'/>"),
         {{"count(//span)", "1"},
          {"string(//span/@style)", "font-size: 10.5pt;"},
          {"string(//p[1]/@style)", "text-indent: -18pt;"},
          {"string(//p[2]/@style)", "margin-left: -36pt;"}}},
        {"a symbol's font: a CSS string with its quotes escaped",
         paragraph("<w:r><w:sym kavo:char='&#xF041;' kavo:font=\"Wingdings 3\"/></w:r>"
                   "<w:r><w:sym kavo:char='&#xF042;' kavo:font=\"x'; background: url(http://beacon/); font-family: 'y\"/></w:r>"
                   "<w:r><w:sym kavo:char='&#xF043;' kavo:font='a\\b&quot;c&#10;d'/></w:r>"),
         {{"string(//span[1]/@style)", "font-family: 'Wingdings 3'"},
          {"string(//span[2]/@style)", "font-family: 'x\\27 ; background: url(http://beacon/); font-family: \\27 y'"},
          {"string(//span[3]/@style)", "font-family: 'a\\5c b\\22 c\\a d'"}}},
        {"faces, weights, spacing, scaling and languages: in their grammar, else nothing",
         paragraph(run("<w:rFonts w:ascii=\"x'; background: url(http://beacon/)\" kavo:family='roman;color:red'/>", "face") +
                   run("<w:rFonts w:ascii='calibri' kavo:family='roman'/>", "known") +
                   run("<w:rFonts w:ascii='Unlisted' kavo:family='modern'/>", "unlisted") +
                   run("<w:spacing w:val='40;x:url(http://beacon/)'/>", "spacing") + run("<w:spacing w:val='-30'/>", "tight") +
                   run("<w:w w:val='1000'/>", "wide") + run("<w:w w:val='30'/>", "narrow") +
                   run("<w:lang w:val='de-DE'/>", "german") + run("<w:lang w:val='x&quot; onclick=&quot;y'/>", "bad lang")) +
             "<w:p kavo:look='1' kavo:font='Georgia' kavo:family='x' kavo:sz='24;x:url(http://beacon/)' kavo:color='red;x:y' kavo:b='1'>" +
             run("", "styled") + "</w:p>",
         {{"string(//span[. = 'face']/@style)", "font-family: 'x\\27 ; background: url(http://beacon/)';"},
          {"string(//span[. = 'known']/@style)", "font-family: 'calibri', 'Carlito', sans-serif;"},
          {"string(//span[. = 'unlisted']/@style)", "font-family: 'Unlisted', monospace;"},
          {"count(//span[. = 'spacing'] | //span[. = 'wide'])", "0"},
          {"string(//span[. = 'tight']/@style)", "letter-spacing: -1.5pt;"},
          {"string(//span[. = 'narrow']/@style)", "font-stretch: 50%;"},
          {"string(//span[. = 'german']/@lang)", "de-DE"},
          {"count(//@onclick)", "0"},
          {"string(//p[. = 'styled']/@style)", "font-family: 'Georgia', 'Gelasio', serif; font-weight: bold;"}}},
        {"cells: a colour and whole numbers",
         "<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val='2.5'/><w:shd w:fill='FF0000&quot; onclick=&quot;x'/></w:tcPr>" +
             paragraph(run("", "a")) + "</w:tc><w:tc><w:tcPr><w:gridSpan w:val='3'/><w:shd w:fill='abcdef'/></w:tcPr>" +
             paragraph(run("", "b")) + "</w:tc></w:tr></w:tbl>",
         {{"count(//td[1]/@*)", "1"}, {"string(//td[1]/@style)", "padding: 0pt 5.4pt"}, {"string(//td[2]/@colspan)", "3"},
          {"string(//td[2]/@style)", "background-color: #abcdef; padding: 0pt 5.4pt"}}},
        // A cell's explicit edges: a style keyword from a fixed list, w:sz in eighths of a point
        // (a quarter point to twelve), a colour or black; nil draws none.
        {"cell borders: a keyword, a width and a colour, else defaults",
         "<w:tbl><w:tr><w:tc><w:tcPr><w:tcBorders><w:top w:val='double' w:sz='12' w:color='1F4E79'/>"
         "<w:left w:val='x;background:url(http://beacon/)' w:sz='8;x:y' w:color='red;x:url(http://beacon/)'/>"
         "<w:bottom w:val='nil' w:sz='8' w:color='FF0000'/><w:right w:val='dashSmallGap' w:sz='1e999' w:color='auto'/>"
         "</w:tcBorders></w:tcPr>" +
             paragraph(run("", "a")) + "</w:tc></w:tr></w:tbl>",
         {{"string(//table/@style)", "border-collapse: collapse; margin-left: -5.4pt"},
          {"string(//td/@style)", "padding: 0pt 5.4pt; border-top: 1.5pt double #1F4E79; border-right: 12pt dashed #000000; "
                                  "border-left: 0.25pt solid #000000"}}},
        // A table's sizes: numbers of twips or fiftieths of a percent (a number before "%"),
        // else nothing, or for a cell margin the next one that is a number (Word's own last).
        {"tables: widths, margins, spacing, indentation and heights as numbers, else nothing",
         "<w:tbl><w:tblPr><w:tblW w:w='100;background:url(http://beacon/)' w:type='dxa'/>"
         "<w:tblCellSpacing w:w='x;y:url(http://beacon/)' w:type='dxa'/><w:tblInd w:w='1/*x*/' w:type='dxa'/>"
         "<w:jc w:val='center;x:url(http://beacon/)'/><w:tblCellMar><w:top w:w='1e999' w:type='dxa'/>"
         "<w:left w:w='-200' w:type='dxa'/><w:bottom w:w='40;x:y' w:type='dxa'/><w:right w:w='100' w:type='pct'/>"
         "</w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol w:w='1440;x:url(http://beacon/)'/><w:gridCol w:w='" +
             std::string(400, '9') + "'/><w:gridCol w:w='2880'/></w:tblGrid>"
             "<w:tr><w:trPr><w:trHeight w:val='20;x:url(http://beacon/)'/></w:trPr><w:tc><w:tcPr>"
             "<w:vAlign w:val='center;x:y'/><w:tcMar><w:left w:w='5;x:url(http://beacon/)' w:type='dxa'/></w:tcMar></w:tcPr>" +
             paragraph(run("", "a")) + "</w:tc></w:tr></w:tbl>"
             "<w:tbl><w:tblPr><w:tblW w:w='50%;background:url(http://beacon/)' w:type='pct'/>"
             "<w:tblLayout w:type='fixed;x:y'/></w:tblPr><w:tr><w:tc><w:tcPr><w:tcW w:w='2880;x:url(http://beacon/)' w:type='dxa'/>"
             "</w:tcPr>" + paragraph(run("", "b")) + "</w:tc></w:tr></w:tbl>",
         {{"string(//table[1]/@style)", "border-collapse: collapse"},
          {"count(//table[1]/colgroup/col)", "3"},
          {"count(//table[1]/colgroup/col[@style])", "1"},
          {"string(//table[1]/colgroup/col[3]/@style)", "width: 144pt"},
          {"count(//table[1]//tr/@style)", "0"},
          {"string(//table[1]//td/@style)", "padding: 0pt 5.4pt"},
          {"string(//table[2]/@style)", "border-collapse: collapse; width: 50%; margin-left: -5.4pt"},
          {"string(//table[2]//td/@style)", "padding: 0pt 5.4pt"}}},
        {"text in attributes stays one value",
         paragraph("<w:hyperlink w:anchor='Intro' w:tooltip='x&quot; onmouseover=&quot;alert(1)'><w:r><w:t>link</w:t></w:r></w:hyperlink>"),
         {{"count(//a/@*)", "2"}, {"string(//a/@title)", "x\" onmouseover=\"alert(1)"}, {"string(//a/@href)", "#Intro"}}},
        {"lang: a language tag", paragraph(run("", "x")), {{"string(/html/@lang)", "en-GB"}}, "en-GB"},
        {"lang: else the configured one", paragraph(run("", "x")),
         {{"string(/html/@lang)", configText("/wvhtml/page/@lang")}, {"count(/html/@*)", "1"}}, "en\" onload=\"alert(1)"},
        {"lang: not a value with CSS in it", paragraph(run("", "x")),
         {{"string(/html/@lang)", configText("/wvhtml/page/@lang")}}, "x;background:url(http://beacon/)"},
        // The host writes a paragraph's look as numbers and its style's name as kavo:style; the
        // sheet writes numbers alone and the name as a class of letters, digits and hyphens.
        {"paragraph looks: numbers only; style names: classes of their safe characters",
         paragraph(run("", "spaced"),
                   "<w:spacing w:before='240;x:url(http://beacon/)' w:after='1e999' w:line='300;background:url(http://beacon/)' "
                   "w:lineRule='exact'/><w:pBdr><w:top w:val='single' w:sz='8;x' w:space='2;url(http://beacon/)' "
                   "w:color='red;x:url(http://beacon/)'/></w:pBdr><w:shd w:fill='url(http://beacon/)'/>") +
             "<w:p kavo:style='x&quot; onclick=&quot;alert(1) {color:red}'><w:r kavo:style='&#x3A9;'><w:rPr>"
             "<w:rStyle w:val='Odd'/></w:rPr><w:t>named</w:t></w:r></w:p>",
         {{"string(//p[1]/@style)", "border-top: 0.25pt solid #000000;"},
          {"string(//p[2]/@class)", "ws-x-onclickalert1-colorred"},
          {"count(//span)", "0"}}},
        // The page's own anchors are fn, en and cm with a number, and with ref before it.
        {"bookmarks named like the page's anchors, and links to them",
         paragraph(bookmark("fn1") + bookmark("FNREF1") + bookmark("eni") + bookmark("enrefii") + bookmark("cm3") +
                   bookmark("cmref3") + bookmark("bm-fn1") + bookmark("Intro") + bookmark("_Toc12") + bookmark("fn") +
                   bookmark("fnx") + bookmark("en1") + bookmark("entry") +
                   "<w:hyperlink w:anchor='fn1'><w:r><w:t>to fn1</w:t></w:r></w:hyperlink>"
                   "<w:hyperlink w:anchor='Intro'><w:r><w:t>to Intro</w:t></w:r></w:hyperlink>"
                   "<w:fldSimple w:instr='HYPERLINK \\l &quot;cmref3&quot;'><w:r><w:t>to cmref3</w:t></w:r></w:fldSimple>"
                   "<w:fldSimple w:instr='HYPERLINK &quot;other.html#fn1&quot;'><w:r><w:t>away</w:t></w:r></w:fldSimple>"),
         {{"string((//span[@id])[1]/@id)", "bm-fn1"},
          {"string((//span[@id])[2]/@id)", "bm-FNREF1"},
          {"string((//span[@id])[3]/@id)", "bm-eni"},
          {"string((//span[@id])[4]/@id)", "bm-enrefii"},
          {"string((//span[@id])[5]/@id)", "bm-cm3"},
          {"string((//span[@id])[6]/@id)", "bm-cmref3"},
          {"string((//span[@id])[7]/@id)", "bm-bm-fn1"},
          {"string((//span[@id])[8]/@id)", "Intro"},
          {"string((//span[@id])[9]/@id)", "_Toc12"},
          {"string((//span[@id])[10]/@id)", "fn"},
          {"string((//span[@id])[11]/@id)", "fnx"},
          {"string((//span[@id])[12]/@id)", "en1"},
          {"string((//span[@id])[13]/@id)", "entry"},
          {"string(//a[. = 'to fn1']/@href)", "#bm-fn1"},
          {"string(//a[. = 'to Intro']/@href)", "#Intro"},
          {"string(//a[. = 'to cmref3']/@href)", "#bm-cmref3"},
          {"string(//a[. = 'away']/@href)", "other.html#fn1"}}},
    };
    xsltStylesheetPtr sheet = loadStylesheet();
    ASSERT_NE(sheet, nullptr);
    gPreviousLoader = xsltDocDefaultLoader;
    xsltSetLoaderFunc(serveCore);
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        gCore = std::string("<cp:coreProperties xmlns:cp='http://schemas.openxmlformats.org/package/2006/metadata/core-properties' "
                            "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:language>") +
                (c.core ? c.core : "") + "</dc:language></cp:coreProperties>";
        xmlDocPtr source = readXml("<w:document xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main' "
                                   "xmlns:kavo='urn:kavo:docx2html'><w:body>" +
                                   c.body + "</w:body></w:document>");
        const char* params[] = {"core-properties", "'core.xml'", nullptr};
        Page page;
        convert(sheet, source, page, c.core ? params : nullptr);
        xmlFreeDoc(source);
        ASSERT_TRUE(page.transformed) << page.diagnostics;
        EXPECT_EQ(page.diagnostics, "") << page.html;
        expectAll(page.doc, c.checks);
        EXPECT_EQ(cssFaults(page.doc), "") << page.html;
        EXPECT_EQ(xpathValue(page.doc, "count(//@*[contains(., 'beacon')][name() != 'style' or not(contains(., 'font-family'))])"), "0")
            << page.html;
        EXPECT_EQ(xpathValue(page.doc, "count(//@id[. = preceding::*/@id])"), "0") << page.html;
    }
    xsltSetLoaderFunc(nullptr);
    xsltFreeStylesheet(sheet);
}

}  // namespace
