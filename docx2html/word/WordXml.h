// Reading WordprocessingML elements as the style sheet's paths do: elements named in the
// Word namespace exactly, attributes in it exactly, numbers as XPath's number() reads them.
// The host's passes that must come to the sheet's own answers use these.
#ifndef KAVO_DOCX2HTML_WORDXML_H
#define KAVO_DOCX2HTML_WORDXML_H

#include <string>

#include <libxml/tree.h>

#include "docx2html/package/Namespaces.h"

namespace docx2html {

// Whether `node` is the element w:NAME. The local name is compared first: most tests fail
// there, and a short name is cheaper to compare than the namespace's long URI.
bool isWord(const xmlNode* node, const char* name);

// @w:NAME of `element` into `value`; false when it has none.
bool wordAttribute(xmlNodePtr element, const char* name, std::string& value);

// XPath's number() of a string.
double xpathNumber(const std::string& text);

}  // namespace docx2html

#endif
