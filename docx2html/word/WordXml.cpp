#include "docx2html/word/WordXml.h"

#include <cstring>

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace docx2html {

bool isWord(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0 &&
           node->ns != nullptr && std::strcmp(reinterpret_cast<const char*>(node->ns->href), kWordNamespace) == 0;
}

bool wordAttribute(xmlNodePtr element, const char* name, std::string& value)
{
    xmlAttrPtr attribute = xmlHasNsProp(element, BAD_CAST name, BAD_CAST kWordNamespace);
    if (attribute == nullptr || attribute->type != XML_ATTRIBUTE_NODE)
        return false;
    // The one text node the parser leaves, without a copy; anything else through libxml2.
    xmlNodePtr text = attribute->children;
    if (text != nullptr && text->next == nullptr && text->type == XML_TEXT_NODE) {
        value = text->content ? reinterpret_cast<const char*>(text->content) : "";
        return true;
    }
    xmlChar* content = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute));
    value = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return true;
}

double xpathNumber(const std::string& text)
{
    return xmlXPathStringEvalNumber(BAD_CAST text.c_str());
}

}  // namespace docx2html
