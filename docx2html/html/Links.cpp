#include "docx2html/html/Links.h"

#include <cstring>

#include "docx2html/html/Output.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// A URL as a browser reads it before it looks for a scheme or a host: controls, white space
// and DEL taken out anywhere, ASCII letters in lower case. "java\tscript:" and " JavaScript:"
// both read "javascript:", " \\host" reads "\\host".
std::string folded(const std::string& url)
{
    std::string clean;
    for (unsigned char c : url) {
        if (c > 0x20 && c != 0x7f)
            clean += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return clean;
}

// The scheme of a folded URL (without the ':'), "" for a relative reference.
std::string scheme(const std::string& clean)
{
    size_t colon = clean.find(':');
    if (colon == std::string::npos || colon == 0)
        return "";
    // A colon after a '/', '?' or '#' belongs to a path, query or fragment.
    size_t delimiter = clean.find_first_of("/?#");
    if (delimiter != std::string::npos && delimiter < colon)
        return "";
    return clean.substr(0, colon);
}

// Whether a folded reference without a scheme names a host of its own: "//host/share",
// "///host", "\\host\share", "/\host". Browsers read a backslash as a slash in web addresses and
// skip any number of them before the host, so on a page served over the web each of these
// goes to the host the document chose, whatever the page's own.
bool isNetworkPath(const std::string& clean)
{
    auto slash = [](char c) { return c == '/' || c == '\\'; };
    return clean.size() >= 2 && slash(clean[0]) && slash(clean[1]);
}

// Whether the scheme of `url` is one of `allowed`; a relative reference counts as the scheme
// "" (allowed when `allowed` lists it), a network-path reference never.
bool allowedScheme(const std::string& url, std::initializer_list<const char*> allowed)
{
    const std::string clean = folded(url);
    const std::string s = scheme(clean);
    if (s.empty() && isNetworkPath(clean))
        return false;
    for (const char* item : allowed)
        if (s == item)
            return true;
    return false;
}

bool named(xmlNodePtr node, const char* name)
{
    return xmlStrcasecmp(node->name, BAD_CAST name) == 0;
}

int walk(xmlNodePtr node, const std::string* images, bool embedded)
{
    int removed = 0;
    while (node != nullptr) {
        xmlNodePtr next = node->next;
        if (node->type == XML_ELEMENT_NODE) {
            removed += walk(node->children, images, embedded);
            if ((named(node, "a") || named(node, "area")) && xmlHasProp(node, BAD_CAST "href") &&
                !isSafeLink(plainAttribute(node, "href"))) {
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
                       !isSafeImageSource(plainAttribute(node, "src"), images, embedded)) {
                std::string alt = plainAttribute(node, "alt");
                if (!alt.empty())
                    xmlAddPrevSibling(node, xmlNewText(BAD_CAST alt.c_str()));
                xmlUnlinkNode(node);
                xmlFreeNode(node);
                ++removed;
            } else if (!named(node, "a") && !named(node, "area") && !named(node, "img")) {
                // The sheet writes addresses on these three alone; any other element's goes
                // if it is not safe, so that every address on the page passes this check.
                if (xmlHasProp(node, BAD_CAST "href") && !isSafeLink(plainAttribute(node, "href"))) {
                    xmlUnsetProp(node, BAD_CAST "href");
                    ++removed;
                }
                if (xmlHasProp(node, BAD_CAST "src") && !isSafeImageSource(plainAttribute(node, "src"), images)) {
                    xmlUnsetProp(node, BAD_CAST "src");
                    ++removed;
                }
            }
        }
        node = next;
    }
    return removed;
}

}  // namespace

bool isSafeLink(const std::string& href)
{
    return allowedScheme(href, {"", "http", "https", "mailto", "ftp"});
}

bool isSafeImageSource(const std::string& src, const std::string* images, bool embedded)
{
    if (embedded) {
        for (const char* type : {"png", "jpeg", "gif", "bmp", "webp"}) {
            const std::string prefix = std::string("data:image/") + type + ";base64,";
            if (src.compare(0, prefix.size(), prefix) == 0 &&
                src.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", prefix.size()) ==
                    std::string::npos)
                return true;
        }
    }
    if (images != nullptr && src.compare(0, images->size(), *images) == 0 && isOwnImageName(src.substr(images->size())))
        return true;
    return allowedScheme(src, {"http", "https"});
}

int removeUnsafeLinks(xmlDocPtr page, const std::string* images, bool embedded)
{
    return page ? walk(page->children, images, embedded) : 0;
}

}  // namespace docx2html
