#include "docx2html/word/WordXml.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace docx2html {

bool isWord(const xmlNode* node, const char* name)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0 && inWord(node);
}

bool inWord(const xmlNode* node)
{
    return node->ns != nullptr && std::strcmp(reinterpret_cast<const char*>(node->ns->href), kWordNamespace) == 0;
}

bool isProperties(const xmlNode* node)
{
    const char* name = reinterpret_cast<const char*>(node->name);
    const size_t n = std::strlen(name);
    return n >= 3 && name[n - 2] == 'P' && name[n - 1] == 'r' && inWord(node) &&
           (std::strcmp(name, "rPr") == 0 || std::strcmp(name, "pPr") == 0 || std::strcmp(name, "sectPr") == 0 ||
            std::strcmp(name, "tblPr") == 0 || std::strcmp(name, "trPr") == 0 || std::strcmp(name, "tcPr") == 0);
}

xmlNodePtr wordChild(xmlNodePtr parent, const char* name)
{
    for (xmlNodePtr n = parent ? parent->children : nullptr; n != nullptr; n = n->next)
        if (isWord(n, name))
            return n;
    return nullptr;
}

bool wordAttribute(xmlNodePtr element, const char* name, std::string& value)
{
    xmlAttrPtr attribute = element ? xmlHasNsProp(element, BAD_CAST name, BAD_CAST kWordNamespace) : nullptr;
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

std::string plainAttribute(xmlNodePtr element, const char* name)
{
    xmlChar* value = xmlGetProp(element, BAD_CAST name);
    std::string s = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return s;
}

std::string wordAttribute(xmlNodePtr element, const char* name)
{
    std::string value;
    wordAttribute(element, name, value);
    return value;
}

bool wordValue(xmlNodePtr element, std::string& value)
{
    return wordAttribute(element, "val", value);
}

std::string wordValue(xmlNodePtr element)
{
    return wordAttribute(element, "val");
}

int onOff(xmlNodePtr properties, const char* name)
{
    xmlNodePtr e = wordChild(properties, name);
    if (e == nullptr)
        return -1;
    std::string v;
    if (!wordValue(e, v))
        return 1;
    return v == "0" || v == "false" || v == "off" ? 0 : 1;
}

bool parseInt(const std::string& text, long& n)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    n = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

double xpathNumber(const std::string& text)
{
    return xmlXPathStringEvalNumber(BAD_CAST text.c_str());
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace docx2html
