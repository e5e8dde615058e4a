// What the converter's tests check pages with: a collector of libxml2's and libxslt's
// messages, an XPath expression's value on a parsed page, and a table of expected values.
#ifndef KAVO_TESTS_XMLCHECKS_H
#define KAVO_TESTS_XMLCHECKS_H

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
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

}  // namespace kavotest

#endif
