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

namespace kavotest {

// Every message libxml2 and libxslt report while one of these is alive.
class XmlDiagnostics {
public:
    XmlDiagnostics()
    {
        xmlSetGenericErrorFunc(this, &XmlDiagnostics::generic);
        xmlSetStructuredErrorFunc(this, &XmlDiagnostics::structured);
        xsltSetGenericErrorFunc(this, &XmlDiagnostics::generic);
    }
    ~XmlDiagnostics()
    {
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xsltSetGenericErrorFunc(nullptr, nullptr);
    }
    XmlDiagnostics(const XmlDiagnostics&) = delete;
    XmlDiagnostics& operator=(const XmlDiagnostics&) = delete;

    const std::string& text() const { return text_; }

private:
    static void generic(void* self, const char* format, ...)
    {
        char line[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        static_cast<XmlDiagnostics*>(self)->text_ += line;
    }
    static void structured(void* self, xmlErrorPtr error)
    {
        if (error && error->message)
            static_cast<XmlDiagnostics*>(self)->text_ += error->message;
    }

    std::string text_;
};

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
