// What the converter's tests check pages with: a collector of libxml2's and libxslt's
// messages, an XPath expression's value on a parsed page, and a table of expected values.
#ifndef KAVO_TESTS_XMLCHECKS_H
#define KAVO_TESTS_XMLCHECKS_H

#include <gtest/gtest.h>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "docx2html/html/Diagnostics.h"

namespace kavotest {

// Every message libxml2 and libxslt report while one of these is alive: the converter's own
// collector.
using XmlDiagnostics = docx2html::Diagnostics;

// The XPath expression's value as a string, as XPath's string() gives it: the first node's
// text for a node-set, "3" for a count, "true"/"false" for a test; "(no page)" without a
// document and "(bad XPath)" for an expression libxml2 cannot evaluate.
inline std::string xpathValue(xmlDocPtr doc, const std::string& expression)
{
    if (!doc)
        return "(no page)";
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context);
    std::string value = "(bad XPath)";
    if (result) {
        xmlChar* text = xmlXPathCastToString(result);
        value = reinterpret_cast<const char*>(text);
        xmlFree(text);
        xmlXPathFreeObject(result);
    }
    xmlXPathFreeContext(context);
    return value;
}

// One row of a table of checks on a page: an XPath expression and its expected value.
struct Expectation {
    std::string xpath;
    std::string expected;
};

inline void expectAll(xmlDocPtr doc, const std::vector<Expectation>& table)
{
    for (const Expectation& row : table)
        EXPECT_EQ(xpathValue(doc, row.xpath), row.expected) << "XPath: " << row.xpath;
}

// A page read by libxml2's HTML parser with the looks its paragraphs share put back on them:
// the converter writes each such look once, as a rule for its class in a style element of
// the head ("p.p3 { margin-top: 9pt; }"), and each paragraph of that look with the class.
// Here each element of such a class has the rule's declarations as its style attribute and
// the class no more, so a check of a paragraph's CSS reads the same wherever the page keeps it.
inline xmlDocPtr readPage(const std::string& html)
{
    xmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), "page.html", "UTF-8",
                                   HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    if (doc == nullptr)
        return nullptr;
    std::map<std::string, std::string> rules;  // class -> declarations
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathObjectPtr styles = xmlXPathEvalExpression(BAD_CAST "/html/head/style", context);
    for (int i = 0; styles && styles->nodesetval && i < styles->nodesetval->nodeNr; ++i) {
        xmlChar* content = xmlNodeGetContent(styles->nodesetval->nodeTab[i]);
        std::istringstream lines(reinterpret_cast<const char*>(content));
        xmlFree(content);
        std::string line;
        std::smatch m;
        static const std::regex rule("[a-z0-9]+\\.(p[0-9]+) \\{ (.*) \\}");
        while (std::getline(lines, line))
            if (std::regex_match(line, m, rule))
                rules[m[1]] = m[2];
    }
    xmlXPathFreeObject(styles);
    xmlXPathObjectPtr classed = xmlXPathEvalExpression(BAD_CAST "//body//*[@class]", context);
    for (int i = 0; !rules.empty() && classed && classed->nodesetval && i < classed->nodesetval->nodeNr; ++i) {
        xmlNodePtr e = classed->nodesetval->nodeTab[i];
        xmlChar* value = xmlGetProp(e, BAD_CAST "class");
        std::istringstream tokens(reinterpret_cast<const char*>(value));
        xmlFree(value);
        std::string token, kept, css;
        while (tokens >> token) {
            auto found = rules.find(token);
            if (found != rules.end())
                css = found->second;
            else
                kept += (kept.empty() ? "" : " ") + token;
        }
        if (css.empty())
            continue;
        if (kept.empty())
            xmlUnsetProp(e, BAD_CAST "class");
        else
            xmlSetProp(e, BAD_CAST "class", BAD_CAST kept.c_str());
        xmlSetProp(e, BAD_CAST "style", BAD_CAST css.c_str());
    }
    xmlXPathFreeObject(classed);
    xmlXPathFreeContext(context);
    return doc;
}

}  // namespace kavotest

#endif
