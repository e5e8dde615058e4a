#include "docx2html/word/DropCaps.h"

#include <deque>
#include <string>
#include <vector>

#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

bool isDropCap(xmlNodePtr node)
{
    if (!isWord(node, "p"))
        return false;
    const std::string drop = wordAttribute(wordChild(wordChild(node, "pPr"), "framePr"), "dropCap");
    return drop == "drop" || drop == "margin";
}

// A run that leaves its frame: without the size and the lowering that placed it there.
void unframe(xmlNodePtr node)
{
    if (!isWord(node, "r"))
        return;
    xmlNodePtr rPr = wordChild(node, "rPr");
    for (xmlNodePtr e = rPr ? rPr->children : nullptr, next; e != nullptr; e = next) {
        next = e->next;
        if (isWord(e, "position") || isWord(e, "sz") || isWord(e, "szCs")) {
            xmlUnlinkNode(e);
            xmlFreeNode(e);
        }
    }
}

// Joins the row of drop caps `row` (each the element after the one before it) to `target`:
// the paragraph after the row, or the row's last when none follows, which is then not in
// `row`. What each paragraph holds but its properties goes into `target` right after its
// first w:pPr (at the front when it has none), in the order the paragraphs would give if
// each were joined to the next in turn: what a paragraph holds before its own properties
// comes before what it was given, what it holds after them after. Every node moves once.
void joinRow(const std::vector<xmlNodePtr>& row, xmlNodePtr target)
{
    std::deque<xmlNodePtr> moved;
    for (xmlNodePtr p : row) {
        xmlNodePtr properties = wordChild(p, "pPr");
        std::vector<xmlNodePtr> before;
        bool after = properties == nullptr;
        for (xmlNodePtr c = p->children; c != nullptr; c = c->next) {
            if (c == properties)
                after = true;
            else if (isWord(c, "pPr"))
                continue;
            else if (after)
                moved.push_back(c);
            else
                before.push_back(c);
        }
        moved.insert(moved.begin(), before.begin(), before.end());
    }
    xmlNodePtr at = wordChild(target, "pPr");  // the moved nodes go after it
    for (xmlNodePtr c : moved) {
        xmlUnlinkNode(c);
        unframe(c);
        if (at != nullptr)
            at = xmlAddNextSibling(at, c);
        else if (target->children != nullptr)
            at = xmlAddPrevSibling(target->children, c);
        else
            at = xmlAddChild(target, c);
    }
    for (xmlNodePtr p : row) {
        xmlUnlinkNode(p);
        xmlFreeNode(p);
    }
}

}  // namespace

void joinDropCaps(xmlNodePtr node, PassClock& clock)
{
    for (xmlNodePtr n = node ? node->children : nullptr, next; n != nullptr; n = next) {
        next = n->next;
        if (n->type != XML_ELEMENT_NODE)
            continue;
        clock.tick();
        if (!isWord(n, "p")) {
            if (!isWord(n, "r") && !isProperties(n))
                joinDropCaps(n, clock);
            continue;
        }
        if (!isDropCap(n))
            continue;
        std::vector<xmlNodePtr> row{n};
        xmlNodePtr after = nextElement(n);
        while (isDropCap(after)) {
            clock.tick();
            row.push_back(after);
            after = nextElement(after);
        }
        xmlNodePtr target = after;
        if (!isWord(target, "p")) {
            target = row.back();
            row.pop_back();
        }
        next = target->next;
        if (!row.empty())
            joinRow(row, target);
    }
}

}  // namespace docx2html
