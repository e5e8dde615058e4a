#include "docx2html/word/Structure.h"

#include "docx2html/word/Symbols.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// Text inside a drawing that is not inside WordprocessingML text: the positions, sizes
// and alignments of DrawingML and VML, which are numbers and keywords for the layout.
void layoutValues(xmlNodePtr node, PassClock& clock)
{
    for (xmlNodePtr n = node->children; n != nullptr;) {
        xmlNodePtr next = n->next;
        clock.tick();
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && !inWord(node)) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        } else if (n->type == XML_ELEMENT_NODE && !isWord(n, "txbxContent")) {
            layoutValues(n, clock);
        }
        n = next;
    }
}

}  // namespace

void normaliseStructure(xmlNodePtr node, const WordWriter& writer, xmlNsPtr host, PassClock& clock)
{
    for (xmlNodePtr n = node->children; n != nullptr;) {
        xmlNodePtr next = n->next;
        if (n->type != XML_ELEMENT_NODE) {
            n = next;
            continue;
        }
        clock.tick();
        if ((isWord(node, "tbl") || isWord(node, "tr")) && (isWord(n, "sdt") || isWord(n, "customXml"))) {
            // Its rows or cells take its place, and are looked at again from the first.
            xmlNodePtr content = isWord(n, "sdt") ? wordChild(n, "sdtContent") : n;
            xmlNodePtr first = nullptr;
            for (xmlNodePtr c = content ? content->children : nullptr; c != nullptr;) {
                xmlNodePtr following = c->next;
                if (c->type == XML_ELEMENT_NODE && !isWord(c, "customXmlPr")) {
                    xmlUnlinkNode(c);
                    xmlAddPrevSibling(n, c);
                    if (first == nullptr)
                        first = c;
                }
                c = following;
            }
            xmlUnlinkNode(n);
            xmlFreeNode(n);
            n = first ? first : next;
            continue;
        }
        if (isWord(n, "drawing") || isWord(n, "pict") || isWord(n, "object")) {
            layoutValues(n, clock);
        } else if (isWord(n, "txbxContent")) {
            // The sheet writes a text box's paragraphs as lines with breaks between them;
            // one more, empty, breaks the line after the last, so the words of the box
            // and of what follows it (another box) stay apart.
            xmlAddChild(n, writer.newW("p"));
        } else if (isWord(n, "sym")) {
            resolveSymbol(n, writer, host);
            n = next;
            continue;
        }
        if (!isProperties(n))
            normaliseStructure(n, writer, host, clock);
        n = next;
    }
}

}  // namespace docx2html
