#include "docx2html/word/Captions.h"

#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "docx2html/word/NumberingPass.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// kavo:NAME of `e`, "" when it has none.
std::string hostAttribute(const xmlNode* e, xmlNsPtr, const char* name)
{
    for (const xmlAttr* a = e->properties; a != nullptr; a = a->next)
        if (a->ns != nullptr && a->ns->href != nullptr && std::strcmp(reinterpret_cast<const char*>(a->ns->href), kKavoNamespace) == 0 &&
            std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0)
            return a->children != nullptr && a->children->content != nullptr
                       ? reinterpret_cast<const char*>(a->children->content)
                       : "";
    return "";
}

// Whether `e` holds a simple field whose instruction is SEQ.
bool simpleSequence(const xmlNode* e)
{
    for (const xmlNode* c = e->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (isWord(c, "fldSimple")) {
            std::string instr = wordAttribute(const_cast<xmlNode*>(c), "instr");
            const size_t start = instr.find_first_not_of(" \t");
            if (start != std::string::npos && lowerCase(instr.substr(start, 4)) == "seq ")
                return true;
        }
        if (!isProperties(c) && simpleSequence(c))
            return true;
    }
    return false;
}

bool isCaption(const xmlNode* p, xmlNsPtr host)
{
    if (!isWord(p, "p") || isNumbered(const_cast<xmlNode*>(p)))
        return false;
    return lowerCase(hostAttribute(p, host, "style")) == "caption" || hostAttribute(p, host, "seq") == "1" ||
           simpleSequence(p);
}

// Whether `p` shows a picture and no text: a w:drawing with a picture (a:blip) or a VML
// picture (v:imagedata) in it, and no w:t with more than white space.
bool isPicture(const xmlNode* p)
{
    bool picture = false;
    for (const xmlNode* n = p->children; n != nullptr;) {
        if (n->type == XML_ELEMENT_NODE && !isProperties(n)) {
            if (isWord(n, "t")) {
                for (const xmlNode* t = n->children; t != nullptr; t = t->next)
                    if (t->type == XML_TEXT_NODE && t->content != nullptr && !xmlIsBlankNode(const_cast<xmlNode*>(t)))
                        return false;
            } else if (std::strcmp(reinterpret_cast<const char*>(n->name), "blip") == 0 ||
                       std::strcmp(reinterpret_cast<const char*>(n->name), "imagedata") == 0) {
                picture = true;
            }
            if (n->children != nullptr) {
                n = n->children;
                continue;
            }
        }
        while (n != p && n->next == nullptr)
            n = n->parent;
        n = n == p ? nullptr : n->next;
    }
    return picture;
}

// The element next to `e` on the side `forward` says, past bookmarks.
xmlNodePtr beside(xmlNodePtr e, bool forward)
{
    for (xmlNodePtr n = forward ? e->next : e->prev; n != nullptr; n = forward ? n->next : n->prev)
        if (n->type == XML_ELEMENT_NODE && !isWord(n, "bookmarkStart") && !isWord(n, "bookmarkEnd"))
            return n;
    return nullptr;
}

bool holdsBlocks(const xmlNode* e)
{
    for (const char* name : {"body", "tc", "hdr", "ftr", "footnote", "endnote", "comment", "sdtContent"})
        if (isWord(e, name))
            return true;
    return false;
}

// Whether blocks can lie under `e`: a container of them, a table, a row, a content control;
// never inside a paragraph (a figure cannot stand in a paragraph's line).
bool leadsToBlocks(const xmlNode* e)
{
    for (const char* name : {"document", "footnotes", "endnotes", "comments", "tbl", "tr", "sdt", "customXml"})
        if (isWord(e, name))
            return true;
    return holdsBlocks(e) || (e->ns != nullptr && e->ns->href != nullptr &&
                              std::strcmp(reinterpret_cast<const char*>(e->ns->href), kKavoNamespace) == 0);
}

class Captions {
public:
    Captions(xmlNsPtr host, PassClock& clock) : m_host(host), m_clock(clock) {}

    void walk(xmlNodePtr node)
    {
        if (holdsBlocks(node))
            bind(node);
        for (xmlNodePtr n = firstElement(node->children); n != nullptr; n = nextElement(n)) {
            m_clock.tick();
            if (leadsToBlocks(n))
                walk(n);
        }
    }

private:
    void bind(xmlNodePtr container)
    {
        for (xmlNodePtr n = firstElement(container->children), next; n != nullptr; n = next) {
            next = nextElement(n);
            if (!isCaption(n, m_host))
                continue;
            xmlNodePtr after = beside(n, true), before = beside(n, false);
            if (isWord(after, "tbl") && !charted(after) && m_taken.insert(after).second) {
                toTable(n, after, "top");
            } else if (isWord(before, "tbl") && !charted(before) && m_taken.insert(before).second) {
                toTable(n, before, "bottom");
            } else if (isWord(before, "p") && !isCaption(before, m_host) && isPicture(before) && m_taken.insert(before).second) {
                next = nextElement(figure(before, n));
            } else if (isWord(after, "p") && !isCaption(after, m_host) && isPicture(after) && m_taken.insert(after).second) {
                next = nextElement(figure(n, after));
            }
        }
    }

    // A chart's table of values (Pictures.h) has the chart's title for its caption.
    bool charted(const xmlNode* table) const { return !hostAttribute(table, m_host, "caption").empty(); }

    void toTable(xmlNodePtr caption, xmlNodePtr table, const char* side)
    {
        xmlUnlinkNode(caption);
        xmlSetNsProp(caption, m_host, BAD_CAST "caption", BAD_CAST side);
        if (table->children != nullptr)
            xmlAddPrevSibling(table->children, caption);
        else
            xmlAddChild(table, caption);
    }

    // `first` and `second`, one of them the caption, into a kavo:figure in their place; what
    // stands between them (bookmarks) goes with them.
    xmlNodePtr figure(xmlNodePtr first, xmlNodePtr second)
    {
        xmlNodePtr figure = xmlNewDocNode(first->doc, m_host, BAD_CAST "figure", nullptr);
        if (figure == nullptr)
            throw std::bad_alloc();
        xmlAddPrevSibling(first, figure);
        for (xmlNodePtr n = first, next; n != nullptr; n = next) {
            next = n == second ? nullptr : n->next;
            xmlUnlinkNode(n);
            xmlAddChild(figure, n);
            if (isCaption(n, m_host) && isWord(n, "p"))
                xmlSetNsProp(n, m_host, BAD_CAST "caption", BAD_CAST "1");
        }
        return figure;
    }

    xmlNsPtr m_host;
    PassClock& m_clock;
    std::set<xmlNodePtr> m_taken;  // the pictures and tables that have their caption
};

}  // namespace

void bindCaptions(xmlNodePtr root, xmlNsPtr host, PassClock& clock)
{
    if (root == nullptr || host == nullptr)
        return;
    Captions(host, clock).walk(root);
}

}  // namespace docx2html
