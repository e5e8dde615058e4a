// The looks paragraphs share, each written once for the page's head.
//
// A long document has thousands of paragraphs and a few dozen looks: most paragraphs of a
// style look as the style says. The passes before this one leave each paragraph's look on
// it as explicit properties (ParagraphLook.h, RunLook.h); drawn there, the page would repeat
// the same CSS on every paragraph, and the style sheet would work it out again each time.
// So once every part the page shows is annotated (NumberingPass.h), each paragraph gets the
// name of the look it shares with the others that look the same:
//
//   w:p       class="pN"     N from 1, in the order the looks are first met: the main
//                            part, then the note, comment, header and footer parts as
//                            they are prepared. Two paragraphs share a look when they
//                            have the same w:pStyle and kavo:style, are both list items
//                            (a numbered paragraph, NumberingPass.h) or both not, have the
//                            same w:jc, w:spacing, w:ind, w:shd, w:pBdr and
//                            w:pageBreakBefore in their w:pPr (those elements and their
//                            attributes alike, in order), a page break before any text
//                            (a w:r/w:br with kavo:leads) both or neither, and the same
//                            kavo:font, kavo:family, kavo:sz, kavo:color, kavo:b, kavo:i,
//                            kavo:caps and kavo:smallCaps;
//   kavo:looks               the last child of the main part's document element: one
//                            kavo:look for each look, class="pN", with kavo:item="1" for
//                            list items, kavo:style and the kavo: attributes above as the
//                            paragraph has them, and a w:pPr with copies of its w:pStyle,
//                            w:jc, w:spacing, w:ind, w:shd and w:pBdr, and a
//                            w:pageBreakBefore for either kind of page break before.
//
// The paragraph keeps none of what its look holds but kavo:style. The sheet draws each look
// once, as a rule for its class in the page's head, and gives each paragraph its classes and
// element from that table. A part the transform loads
// that was not prepared beforehand keeps its paragraphs as they are, drawn one by one.
#ifndef KAVO_DOCX2HTML_LOOKS_H
#define KAVO_DOCX2HTML_LOOKS_H

#include <string>
#include <unordered_map>

#include <libxml/tree.h>

#include "docx2html/word/Normalise.h"

namespace docx2html {

class ParagraphLooks {
public:
    // The looks of `main`, the main part, and of the parts collected with it.
    explicit ParagraphLooks(xmlDocPtr main);
    ~ParagraphLooks();
    ParagraphLooks(const ParagraphLooks&) = delete;
    ParagraphLooks& operator=(const ParagraphLooks&) = delete;

    // Names the look of every paragraph of `part`, an annotated part, and takes what the
    // look holds (the w:pPr elements and kavo: attributes above, but kavo:style) off the
    // paragraph: the look has them. `clock` may stop it.
    void collect(xmlDocPtr part, PassClock& clock);

    // Puts kavo:looks into the main part, with every look named so far.
    void write();

private:
    void addLook(xmlNodePtr p, const std::string& name);
    static void strip(xmlNodePtr p);

    xmlDocPtr m_main;
    xmlNsPtr m_kavo = nullptr, m_w = nullptr;  // the main part's
    xmlNodePtr m_looks = nullptr;               // kavo:looks, in the tree once written
    std::unordered_map<std::string, size_t> m_numbers;  // a look's key -> its number, from 0
};

}  // namespace docx2html

#endif
