#include "docx2html/html/Links.h"

#include <cstring>

#include "docx2html/html/Output.h"

namespace docx2html {

namespace {

// The scheme of a URL as a browser reads it (lower case, without the ':'), "" for a relative
// reference. Controls, white space and DEL anywhere are dropped first: "java\tscript:" and
// " JavaScript:" are both "javascript".
std::string scheme(const std::string& url)
{
    std::string clean;
    for (unsigned char c : url) {
        if (c > 0x20 && c != 0x7f)
            clean += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    size_t colon = clean.find(':');
    if (colon == std::string::npos || colon == 0)
        return "";
    // A colon after a '/', '?' or '#' belongs to a path, query or fragment.
    size_t delimiter = clean.find_first_of("/?#");
    if (delimiter != std::string::npos && delimiter < colon)
        return "";
    return clean.substr(0, colon);
}

bool inList(const std::string& s, std::initializer_list<const char*> list)
{
    for (const char* item : list)
        if (s == item)
            return true;
    return false;
}

std::string attribute(xmlNodePtr node, const char* name)
{
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    std::string s = value ? reinterpret_cast<char*>(value) : "";
    xmlFree(value);
    return s;
}

bool named(xmlNodePtr node, const char* name)
{
    return xmlStrcasecmp(node->name, BAD_CAST name) == 0;
}

int walk(xmlNodePtr node, const std::string& images)
{
    int removed = 0;
    while (node != nullptr) {
        xmlNodePtr next = node->next;
        if (node->type == XML_ELEMENT_NODE) {
            removed += walk(node->children, images);
            if ((named(node, "a") || named(node, "area")) && xmlHasProp(node, BAD_CAST "href") &&
                !isSafeLink(attribute(node, "href"))) {
                xmlUnsetProp(node, BAD_CAST "href");
                ++removed;
                if (named(node, "a") && !xmlHasProp(node, BAD_CAST "name") && !xmlHasProp(node, BAD_CAST "id")) {
                    // The text stays where the link was.
                    for (xmlNodePtr child = node->children; child != nullptr;) {
                        xmlNodePtr following = child->next;
                        xmlUnlinkNode(child);
                        xmlAddPrevSibling(node, child);
                        child = following;
                    }
                    xmlUnlinkNode(node);
                    xmlFreeNode(node);
                }
            } else if (named(node, "img") && xmlHasProp(node, BAD_CAST "src") &&
                       !isSafeImageSource(attribute(node, "src"), images)) {
                std::string alt = attribute(node, "alt");
                if (!alt.empty())
                    xmlAddPrevSibling(node, xmlNewText(BAD_CAST alt.c_str()));
                xmlUnlinkNode(node);
                xmlFreeNode(node);
                ++removed;
            }
        }
        node = next;
    }
    return removed;
}

}  // namespace

bool isSafeLink(const std::string& href)
{
    std::string s = scheme(href);
    return s.empty() || inList(s, {"http", "https", "mailto", "ftp"});
}

bool isSafeImageSource(const std::string& src, const std::string& images)
{
    if (!images.empty() && src.compare(0, images.size(), images) == 0 && isOwnImageName(src.substr(images.size())))
        return true;
    return inList(scheme(src), {"http", "https"});
}

int removeUnsafeLinks(xmlDocPtr page, const std::string& images)
{
    return page ? walk(page->children, images) : 0;
}

}  // namespace docx2html
