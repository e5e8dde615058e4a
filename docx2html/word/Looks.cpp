/*
 * Gives every paragraph of a part a class for how it looks and moves the details into one table in
 * the main part. A paragraph is turned into a string key; a key met for the first time gets the
 * next number and an entry in the table, copied from that paragraph, and a known key reuses its
 * number. Only then are the copied properties taken off the paragraph, so key, copy and strip must
 * stay in that order. Numbers and table last across calls of collect, so parts share classes, and
 * write attaches the table once the parts are collected.
 */
#include "docx2html/word/Looks.h"

#include <cstring>
#include <new>

#include "docx2html/word/NumberingPass.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// The w:pPr children a look is made of; w:pStyle names the style, for the element and the
// classes.
bool isLookProperty(const xmlNode* e)
{
    // The key, the copy and the strip all go by this list, so a property added here is compared,
    // kept in the look and removed from the paragraph together.
    return isWord(e, "jc") || isWord(e, "spacing") || isWord(e, "ind") || isWord(e, "shd") || isWord(e, "pBdr") ||
           isWord(e, "pageBreakBefore");
}

// The kavo: attributes of a paragraph that say how its text looks (RunLook.h), and its
// style's name (ParagraphLook.h).
const char* const kLookAttributes[] = {"style", "font", "family", "sz", "color", "b", "i", "caps", "smallCaps"};

bool isHost(const xmlAttr* a)
{
    // Compared by namespace address, since the prefix is the document's choice; an attribute
    // without a prefix has no namespace at all.
    return a->ns != nullptr && a->ns->href != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(a->ns->href), kKavoNamespace) == 0;
}

bool isLookAttribute(const xmlAttr* a)
{
    if (!isHost(a))
        return false;
    for (const char* name : kLookAttributes)
        if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0)
            return true;
    return false;
}

const char* valueOf(const xmlAttr* a)
{
    // An attribute's value hangs below it as a text node, and an empty attribute may have none,
    // which reads as an empty string.
    return a->children != nullptr && a->children->content != nullptr ? reinterpret_cast<const char*>(a->children->content)
                                                                      : "";
}

// Each piece with its length before it, so that no value a document brings can make two
// different looks read the same.
void add(std::string& key, const char* text)
{
    // For example "ab" then "c" gives "2:ab1:c", while "a" then "bc" gives "1:a2:bc"; without the
    // lengths both would be "abc".
    const size_t n = std::strlen(text);
    key += std::to_string(n);
    key += ':';
    key.append(text, n);
}

// An element of the look with its attributes and its elements, in order (w:pBdr's edges).
void addElement(std::string& key, const xmlNode* e)
{
    key += '<';
    add(key, reinterpret_cast<const char*>(e->name));
    for (const xmlAttr* a = e->properties; a != nullptr; a = a->next) {
        // An attribute with no namespace still adds "0:", so each attribute is three pieces and a
        // name cannot pass for a namespace.
        add(key, a->ns != nullptr && a->ns->href != nullptr ? reinterpret_cast<const char*>(a->ns->href) : "");
        add(key, reinterpret_cast<const char*>(a->name));
        add(key, valueOf(a));
    }
    for (const xmlNode* c = e->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            addElement(key, c);
    // The closing mark keeps an element inside another apart from one that follows it.
    key += '>';
}

// Whether a run of `p` has a page break before any of the paragraph's text (kavo:leads).
bool leadingBreak(xmlNodePtr p)
{
    // The presence of the attribute is enough; its value is not read.
    for (xmlNodePtr r = firstElement(p->children); r != nullptr; r = nextElement(r)) {
        if (!isWord(r, "r"))
            continue;
        for (xmlNodePtr br = firstElement(r->children); br != nullptr; br = nextElement(br)) {
            if (!isWord(br, "br"))
                continue;
            for (const xmlAttr* a = br->properties; a != nullptr; a = a->next)
                if (isHost(a) && std::strcmp(reinterpret_cast<const char*>(a->name), "leads") == 0)
                    return true;
        }
    }
    return false;
}

// A paragraph outside any list, with kavo:b="1", no leading break and no look properties, gives
// "p-1:b1:1". Attributes and elements go in as they stand, unsorted, so the same ones in another
// order make a second look, which costs an entry but draws the same.
std::string keyOf(xmlNodePtr p)
{
    std::string key;
    key += isNumbered(p) ? 'i' : 'p';
    key += leadingBreak(p) ? 'b' : '-';
    for (const xmlAttr* a = p->properties; a != nullptr; a = a->next) {
        if (isLookAttribute(a)) {
            add(key, reinterpret_cast<const char*>(a->name));
            add(key, valueOf(a));
        }
    }
    for (xmlNodePtr pPr = firstElement(p->children); pPr != nullptr; pPr = nextElement(pPr)) {
        if (!isWord(pPr, "pPr"))
            continue;
        for (xmlNodePtr e = firstElement(pPr->children); e != nullptr; e = nextElement(e))
            if (isLookProperty(e) || isWord(e, "pStyle"))
                addElement(key, e);
    }
    return key;
}

// A copy of `source`, its Word attributes and its elements, as a child of `parent` in the
// main part's own binding of the Word namespace.
void copyInto(xmlNodePtr parent, const xmlNode* source, xmlNsPtr w)
{
    // The source may belong to another document, whose namespace objects must not be referred to
    // from this tree, hence the binding passed in.
    xmlNodePtr copy = xmlNewChild(parent, w, source->name, nullptr);
    if (copy == nullptr)
        throw std::bad_alloc();
    for (const xmlAttr* a = source->properties; a != nullptr; a = a->next)
        if (a->ns != nullptr && a->ns->href != nullptr &&
            std::strcmp(reinterpret_cast<const char*>(a->ns->href), kWordNamespace) == 0)
            xmlNewNsProp(copy, w, a->name, BAD_CAST valueOf(a));
    for (const xmlNode* c = source->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            copyInto(copy, c, w);
}

}  // namespace

ParagraphLooks::ParagraphLooks(xmlDocPtr main) : m_main(main)
{
    xmlNodePtr root = main ? xmlDocGetRootElement(main) : nullptr;
    // Without a Word document element the table stays null, and collect and write then do nothing.
    if (root == nullptr || !isWord(root, "document"))
        return;
    m_kavo = hostNamespace(main);
    m_w = declaredNamespace(main, kWordNamespace, "w");
    if (m_kavo == nullptr || m_w == nullptr)
        throw std::bad_alloc();
    m_looks = xmlNewDocNode(main, m_kavo, BAD_CAST "looks", nullptr);
    if (m_looks == nullptr)
        throw std::bad_alloc();
}

ParagraphLooks::~ParagraphLooks()
{
    // Once written, the table belongs to the main part's tree and is freed with it; before that it
    // is freed here. Either way the node is read here, so the main part must outlive this object.
    if (m_looks != nullptr && m_looks->parent == nullptr)
        xmlFreeNode(m_looks);
}

void ParagraphLooks::collect(xmlDocPtr part, PassClock& clock)
{
    xmlNodePtr root = part ? xmlDocGetRootElement(part) : nullptr;
    if (root == nullptr || m_looks == nullptr)
        return;
    xmlNsPtr kavo = hostNamespace(part);
    if (kavo == nullptr)
        throw std::bad_alloc();
    for (xmlNodePtr node = root; node != nullptr;) {
        // This may throw halfway through, leaving the paragraphs already passed stripped and their
        // looks only in the unattached table, so the part is not fit to use afterwards.
        clock.tick();
        if (isWord(node, "p")) {
            // The size is taken before the insertion, so the first key gets 0 and the class "p1";
            // for a key already there the emplace changes nothing and gives the old number.
            auto [at, added] = m_numbers.emplace(keyOf(node), m_numbers.size());
            const std::string name = "p" + std::to_string(at->second + 1);
            if (added)
                addLook(node, name);
            xmlSetNsProp(node, kavo, BAD_CAST "class", BAD_CAST name.c_str());
            strip(node);
        }
        // A paragraph's properties hold no paragraph; its runs may (a text box's).
        xmlNodePtr child = isProperties(node) ? nullptr : firstElement(node->children);
        if (child != nullptr) {
            node = child;
            continue;
        }
        // With no child to enter, climb to the nearest ancestor that has a next sibling, stopping
        // at the root, which ends the walk. No recursion, so deep nesting does not use up the
        // stack.
        while (node != root && nextElement(node) == nullptr)
            node = node->parent;
        node = node == root ? nullptr : nextElement(node);
    }
}

void ParagraphLooks::addLook(xmlNodePtr p, const std::string& name)
{
    xmlNodePtr look = xmlNewChild(m_looks, m_kavo, BAD_CAST "look", nullptr);
    if (look == nullptr)
        throw std::bad_alloc();
    xmlNewNsProp(look, m_kavo, BAD_CAST "class", BAD_CAST name.c_str());
    if (isNumbered(p))
        xmlNewNsProp(look, m_kavo, BAD_CAST "item", BAD_CAST "1");
    for (const xmlAttr* a = p->properties; a != nullptr; a = a->next)
        if (isLookAttribute(a))
            xmlNewNsProp(look, m_kavo, a->name, BAD_CAST valueOf(a));
    xmlNodePtr pPr = xmlNewChild(look, m_w, BAD_CAST "pPr", nullptr);
    if (pPr == nullptr)
        throw std::bad_alloc();
    // Both kinds of break are gathered in one flag and written after the loop, so a paragraph with
    // both gets a single element.
    bool breakBefore = leadingBreak(p);
    for (xmlNodePtr own = firstElement(p->children); own != nullptr; own = nextElement(own)) {
        if (!isWord(own, "pPr"))
            continue;
        for (xmlNodePtr e = firstElement(own->children); e != nullptr; e = nextElement(e)) {
            if (isWord(e, "pageBreakBefore"))
                breakBefore = true;
            else if (isLookProperty(e) || isWord(e, "pStyle"))
                copyInto(pPr, e, m_w);
        }
    }
    if (breakBefore)
        xmlNewChild(pPr, m_w, BAD_CAST "pageBreakBefore", nullptr);
}

void ParagraphLooks::strip(xmlNodePtr p)
{
    for (xmlAttrPtr a = p->properties, next; a != nullptr; a = next) {
        // Read before the removal, which frees the attribute.
        next = a->next;
        // kavo:look says the paragraph has some of the others (RunLook.h).
        const bool look = isLookAttribute(a) ? std::strcmp(reinterpret_cast<const char*>(a->name), "style") != 0
                                             : isHost(a) && std::strcmp(reinterpret_cast<const char*>(a->name), "look") == 0;
        if (look)
            xmlRemoveProp(a);
    }
    for (xmlNodePtr own = firstElement(p->children); own != nullptr; own = nextElement(own)) {
        if (!isWord(own, "pPr"))
            continue;
        for (xmlNodePtr e = firstElement(own->children), next; e != nullptr; e = next) {
            next = nextElement(e);
            if (isLookProperty(e)) {
                // Unlinked first, because freeing a node does not take it out of its parent's
                // list. The w:pStyle is not a look property here and stays on the paragraph.
                xmlUnlinkNode(e);
                xmlFreeNode(e);
            }
        }
    }
}

void ParagraphLooks::write()
{
    // An empty table is not attached, and the destructor frees it.
    if (m_looks == nullptr || m_looks->children == nullptr)
        return;
    xmlAddChild(xmlDocGetRootElement(m_main), m_looks);
}

}  // namespace docx2html
