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
// The sheet draws each look once, as a rule for its class in the page's head, and gives
// each paragraph its classes and element from that table. A part the transform loads
// that was not prepared beforehand keeps its paragraphs as they are, drawn one by one.
#ifndef KAVO_DOCX2HTML_LOOKS_H
#define KAVO_DOCX2HTML_LOOKS_H

#include <string>
#include <unordered_map>
#include <vector>

#include <libxml/tree.h>

#include "docx2html/word/Normalise.h"

namespace docx2html {

class ParagraphLooks {
public:
    // Names the look of every paragraph of `part`, an annotated part. `clock` may stop it.
    void collect(xmlDocPtr part, PassClock& clock);

    // Writes kavo:looks into `main`, the main part, for every look named so far. The parts
    // collected must still be there: each look is copied from its first paragraph.
    void write(xmlDocPtr main) const;

    size_t size() const { return m_first.size(); }

private:
    std::unordered_map<std::string, size_t> m_numbers;  // a look's key -> its index in m_first
    std::vector<xmlNodePtr> m_first;                     // each look's first paragraph
};

}  // namespace docx2html

#endif
