// Reading WordprocessingML elements as the style sheet's paths do: elements named in the
// Word namespace exactly, attributes in it exactly, numbers as XPath's number() reads them.
// Every pass of this layer reads a part through these, so the host and the sheet come to
// the same answer about what a document says: an attribute without the namespace
// (val="1" where w:val="1" is meant) is no more there for a pass than for the sheet.
#ifndef KAVO_DOCX2HTML_WORDXML_H
#define KAVO_DOCX2HTML_WORDXML_H

#include <string>

#include <libxml/tree.h>

#include "docx2html/package/Namespaces.h"

namespace docx2html {

// Whether `node` is the element w:NAME; false for null. The local name is compared first:
// most tests fail there, and a short name is cheaper to compare than the namespace's long URI.
bool isWord(const xmlNode* node, const char* name);

// Whether `node` is in the Word namespace.
bool inWord(const xmlNode* node);

// Whether `node` is a property container (w:rPr, w:pPr, w:sectPr, w:tblPr, w:trPr, w:tcPr):
// those hold settings, never text, paragraphs, drawings or fields, so a walk looking for
// those need not look inside them (a good share of a document's elements).
bool isProperties(const xmlNode* node);

// The first child w:NAME of `parent`; null when there is none or `parent` is null.
xmlNodePtr wordChild(xmlNodePtr parent, const char* name);

// The first element among `node` and its following siblings, and the element after `node`;
// null when there is none. Inline: the walks step through every element with them.
inline xmlNodePtr firstElement(xmlNodePtr node)
{
    while (node != nullptr && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

inline xmlNodePtr nextElement(xmlNodePtr node)
{
    return firstElement(node->next);
}

// @w:NAME of `element` into `value`; false when it has none or `element` is null. The one
// attribute reader of the layer.
bool wordAttribute(xmlNodePtr element, const char* name, std::string& value);

// @w:NAME of `element`, "" when it has none.
std::string wordAttribute(xmlNodePtr element, const char* name);

// The attribute NAME of `element` in whatever namespace, as xmlGetProp reads it: for parts and
// trees outside WordprocessingML (relationships, wvhtml.xml, the page); "" when it has none.
std::string plainAttribute(xmlNodePtr element, const char* name);

// @w:val of `element`, as the two above.
bool wordValue(xmlNodePtr element, std::string& value);
std::string wordValue(xmlNodePtr element);

// The on/off property w:NAME in `properties` (w:b, w:bidi, w:isLgl): -1 when it is absent,
// 0 when its w:val is "0", "false" or "off", else 1.
int onOff(xmlNodePtr properties, const char* name);

// `text` as a decimal number (strtol's, with nothing after it) into `n`; false for "" and
// "12pt".
bool parseInt(const std::string& text, long& n);

// XPath's number() of a string.
double xpathNumber(const std::string& text);

// `text` in lower case, ASCII letters only: Word compares style and font names without case.
std::string lowerCase(std::string text);

}  // namespace docx2html

#endif
