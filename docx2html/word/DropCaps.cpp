#include "docx2html/word/DropCaps.h"

#include <string>

#include "docx2html/word/WordXml.h"

namespace docx2html {

void joinDropCaps(xmlNodePtr node)
{
    for (xmlNodePtr n = node ? node->children : nullptr, next; n != nullptr; n = next) {
        next = n->next;
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (!isWord(n, "p")) {
            if (!isWord(n, "r") && !isProperties(n))
                joinDropCaps(n);
            continue;
        }
        const std::string drop = wordAttribute(wordChild(wordChild(n, "pPr"), "framePr"), "dropCap");
        if (drop != "drop" && drop != "margin")
            continue;
        xmlNodePtr target = nextElement(n);
        if (!isWord(target, "p"))
            continue;
        xmlNodePtr at = wordChild(target, "pPr");  // the moved runs go after it
        for (xmlNodePtr c = n->children, following; c != nullptr; c = following) {
            following = c->next;
            if (isWord(c, "pPr"))
                continue;
            xmlUnlinkNode(c);
            if (isWord(c, "r")) {
                xmlNodePtr rPr = wordChild(c, "rPr");
                for (const char* placing : {"position", "sz", "szCs"})
                    if (xmlNodePtr e = wordChild(rPr, placing)) {
                        xmlUnlinkNode(e);
                        xmlFreeNode(e);
                    }
            }
            if (at != nullptr)
                at = xmlAddNextSibling(at, c);
            else if (target->children != nullptr)
                at = xmlAddPrevSibling(target->children, c);
            else
                at = xmlAddChild(target, c);
        }
        xmlUnlinkNode(n);
        xmlFreeNode(n);
    }
}

}  // namespace docx2html
