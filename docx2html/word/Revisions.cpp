#include "docx2html/word/Revisions.h"

#include <cstring>
#include <set>
#include <vector>

#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// The property changes: each holds the properties (its one element child) as they were.
bool isPropertyChange(const xmlNode* e)
{
    for (const char* name : {"rPrChange", "pPrChange", "tblPrChange", "trPrChange", "tcPrChange"})
        if (isWord(e, name))
            return true;
    return false;
}

// Whether `e` marks a change of its parent's properties or mark (w:rPr/w:ins, w:trPr/w:del),
// not content of its own.
bool inProperties(const xmlNode* e)
{
    return e->parent != nullptr && e->parent->type == XML_ELEMENT_NODE && isProperties(e->parent);
}

void rename(xmlNodePtr e, const char* name)
{
    xmlNodeSetName(e, BAD_CAST name);
}

// Deleted content kept: its deleted text as text, its deleted field code as field code.
void restoreDeleted(xmlNodePtr node)
{
    for (xmlNodePtr n = firstElement(node->children); n != nullptr; n = nextElement(n)) {
        if (isWord(n, "delText"))
            rename(n, "t");
        else if (isWord(n, "delInstrText"))
            rename(n, "instrText");
        else
            restoreDeleted(n);
    }
}

// `e`'s children in its place, in order; `e` goes.
void unwrap(xmlNodePtr e)
{
    for (xmlNodePtr c = e->children, next; c != nullptr; c = next) {
        next = c->next;
        xmlUnlinkNode(c);
        xmlAddPrevSibling(e, c);
    }
    xmlUnlinkNode(e);
    xmlFreeNode(e);
}

void remove(xmlNodePtr e)
{
    xmlUnlinkNode(e);
    xmlFreeNode(e);
}

// The properties `change` kept put back in its parent: every sibling of the change that the
// kept properties name again, and every other one the change's siblings hold that is not a
// container Word keeps outside the change (a paragraph's w:rPr and w:sectPr), goes; the
// kept ones take its place.
void putBack(xmlNodePtr change)
{
    xmlNodePtr parent = change->parent;
    xmlNodePtr kept = firstElement(change->children);
    for (xmlNodePtr s = firstElement(parent->children), next; s != nullptr; s = next) {
        next = nextElement(s);
        if (s == change || isWord(s, "rPr") || isWord(s, "sectPr") || isPropertyChange(s) || isWord(s, "ins") ||
            isWord(s, "del"))
            continue;
        remove(s);
    }
    if (kept != nullptr) {
        for (xmlNodePtr k = kept->children, next; k != nullptr; k = next) {
            next = k->next;
            xmlUnlinkNode(k);
            xmlAddPrevSibling(change, k);
        }
    }
    remove(change);
}

// The first property change of `properties` puts back what it kept; any others go.
void restoreProperties(xmlNodePtr properties)
{
    xmlNodePtr first = nullptr;
    for (xmlNodePtr c = firstElement(properties->children), next; c != nullptr; c = next) {
        next = nextElement(c);
        if (!isPropertyChange(c))
            continue;
        if (first == nullptr)
            first = c;
        else
            remove(c);
    }
    if (first != nullptr)
        putBack(first);
}

// The paragraph `p`, whose mark is not there, joined to the paragraph after it in its
// container: its content goes in front of that paragraph's, which keeps its own properties
// (the mark that is left holds them). The last paragraph of its container stays, or goes
// when `dropEmpty` and nothing but its properties is left in it.
void joinToNext(xmlNodePtr p, bool dropEmpty)
{
    xmlNodePtr next = nextElement(p);
    if (!isWord(next, "p")) {
        bool empty = true;
        for (xmlNodePtr c = firstElement(p->children); c != nullptr && empty; c = nextElement(c))
            empty = isWord(c, "pPr");
        if (empty && dropEmpty)
            remove(p);
        return;
    }
    xmlNodePtr at = wordChild(next, "pPr");  // the content goes after it, in order
    for (xmlNodePtr c = p->children, after; c != nullptr; c = after) {
        after = c->next;
        if (isWord(c, "pPr"))
            continue;
        xmlUnlinkNode(c);
        if (at != nullptr)
            at = xmlAddNextSibling(at, c);
        else if (next->children != nullptr)
            at = xmlAddPrevSibling(next->children, c);
        else
            at = xmlAddChild(next, c);
    }
    remove(p);
}

class Revising {
public:
    Revising(TrackedChanges changes, PassClock& clock) : m_reject(changes == TrackedChanges::Reject), m_clock(clock) {}

    void walk(xmlNodePtr node)
    {
        if (!m_reject) {
            accepting(node);
            return;
        }
        // Properties put back first, once: Word writes one change in each container, and a
        // container of many would otherwise be gone through again for each.
        if (isProperties(node))
            restoreProperties(node);
        for (xmlNodePtr n = firstElement(node->children), next; n != nullptr; n = next) {
            next = nextElement(n);
            m_clock.tick();
            const bool inserted = isWord(n, "ins") || isWord(n, "moveTo");
            const bool deleted = isWord(n, "del") || isWord(n, "moveFrom");
            if ((inserted || deleted) && inProperties(n)) {
                // A row or a paragraph mark that the changes add (rejected) or take away
                // (accepted) is not there; the mark of a change goes either way.
                if (inserted == m_reject) {
                    if (isWord(n->parent, "trPr") && isWord(n->parent->parent, "tr"))
                        m_rows.push_back(n->parent->parent);
                    else if (isWord(n->parent, "rPr") && isWord(n->parent->parent, "pPr") && isWord(n->parent->parent->parent, "p"))
                        m_marks.push_back(n->parent->parent->parent);
                }
                if (m_reject)
                    remove(n);
                continue;
            }
            if (inserted) {
                remove(n);
                continue;
            }
            if (deleted) {
                restoreDeleted(n);
                // Its content is walked where it lands: a change inside a deletion.
                xmlNodePtr before = n->prev;
                unwrap(n);
                next = before != nullptr ? nextElement(before) : firstElement(node->children);
                continue;
            }
            if (isWord(n, "sectPrChange")) {
                remove(n);  // a section's headers and footers stay its own
                continue;
            }
            if (isWord(n, "moveFromRangeStart") || isWord(n, "moveFromRangeEnd") || isWord(n, "moveToRangeStart") ||
                isWord(n, "moveToRangeEnd")) {
                remove(n);
                continue;
            }
            walk(n);
        }
    }

    // Accepting, only the rows and the paragraph marks that are deleted matter: their marks
    // are in a row's w:trPr and a paragraph's w:pPr/w:rPr, so the walk looks at blocks alone
    // and at no paragraph's content (a text box's paragraphs are left as they are).
    void accepting(xmlNodePtr node)
    {
        for (xmlNodePtr n = firstElement(node->children); n != nullptr; n = nextElement(n)) {
            m_clock.tick();
            if (isWord(n, "p")) {
                if (deletedMark(wordChild(wordChild(n, "pPr"), "rPr")))
                    m_marks.push_back(n);
            } else if (isWord(n, "tr")) {
                if (deletedMark(wordChild(n, "trPr")))
                    m_rows.push_back(n);
                accepting(n);
            } else if (!isProperties(n)) {
                accepting(n);
            }
        }
    }

    static bool deletedMark(xmlNodePtr properties)
    {
        for (xmlNodePtr e = firstElement(properties ? properties->children : nullptr); e != nullptr; e = nextElement(e))
            if (isWord(e, "del") || isWord(e, "moveFrom"))
                return true;
        return false;
    }

    // The paragraphs without their marks joined to the next, each once, the last first (so
    // that a row of them ends up one paragraph), then the rows that are not there: a
    // paragraph may be in a row that goes, a row in another's cell.
    void finish()
    {
        std::set<xmlNodePtr> gone;
        for (auto p = m_marks.rbegin(); p != m_marks.rend(); ++p)
            if (gone.insert(*p).second)
                joinToNext(*p, m_reject);
        for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row)
            if (gone.insert(*row).second)
                remove(*row);
    }

private:
    const bool m_reject;
    PassClock& m_clock;
    std::vector<xmlNodePtr> m_rows, m_marks;  // in document order
};

}  // namespace

// Shown: each run whose formatting changed marked so, with who changed it and when.
void markFormatChanges(xmlNodePtr root, PassClock& clock, xmlNsPtr host)
{
    for (xmlNodePtr node = root; node != nullptr;) {
        clock.tick();
        if (isWord(node, "r")) {
            xmlNodePtr properties = wordChild(node, "rPr");
            if (xmlNodePtr change = properties ? wordChild(properties, "rPrChange") : nullptr) {
                xmlSetNsProp(node, host, BAD_CAST "formatted", BAD_CAST "1");
                std::string value;
                for (const char* name : {"author", "date"})
                    if (wordAttribute(change, name, value))
                        xmlSetNsProp(node, change->ns, BAD_CAST name, BAD_CAST value.c_str());
            }
        } else if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        while (node != root && node->next == nullptr)
            node = node->parent;
        node = node == root ? nullptr : node->next;
    }
}

void resolveRevisions(xmlNodePtr root, TrackedChanges changes, PassClock& clock, xmlNsPtr host)
{
    if (root == nullptr)
        return;
    if (changes == TrackedChanges::Show) {
        if (host != nullptr)
            markFormatChanges(root, clock, host);
        return;
    }
    Revising revising(changes, clock);
    revising.walk(root);
    revising.finish();
}

}  // namespace docx2html
