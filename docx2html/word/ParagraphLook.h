// How a paragraph looks (alignment, indentation, spacing, borders, shading), resolved as Word
// resolves it and written on the paragraph as explicit properties, for the sheet to draw:
//
//   - the layers, each over the one before: the document defaults (w:docDefaults/w:pPrDefault),
//     the table style of the paragraph's cell (Tables.h' CellStyle: its w:jc, w:spacing,
//     w:ind), the paragraph style through its basedOn chain (the default paragraph style for
//     a paragraph that names none, or names one styles.xml does not define), and the
//     paragraph's own w:pPr. w:spacing and w:ind are merged attribute by attribute (a style
//     that sets only w:after keeps its base's w:line); w:jc, w:contextualSpacing, w:pBdr and
//     w:shd are taken whole from the nearest layer that has them;
//   - what is written on every paragraph of every part, in place of its own; w:jc, w:spacing
//     and w:ind only where they differ from the document's paragraph defaults (below), which
//     the page gives every paragraph:
//       w:jc       the resolved value ("left" where none is and the defaults have one);
//       w:spacing  w:before, w:after (twips), w:line and w:lineRule ("auto": 240ths of a
//                  line; "exact", "atLeast": twips), all four. w:beforeLines and w:afterLines (hundredths of a line)
//                  become twips of a 12 pt line (Word's without a document grid) and win over
//                  w:before and w:after as in Word; w:beforeAutospacing and w:afterAutospacing
//                  become 280 twips, the 14 pt Word gives them. Spacing lies in 0 to 31680
//                  twips (Word's most, 1584 pt), a line in 12 to 31680 (132 lines);
//       w:ind      w:left, w:right, and w:firstLine or w:hanging where it is not 0 (twips,
//                  -31680 to 31680; w:start and w:end as w:left and w:right, w:hanging over
//                  w:firstLine). The chars forms (w:leftChars ...) are left out: Word writes
//                  the twips form beside them;
//       w:shd      the nearest layer's, copied;
//       w:pBdr     the edges the paragraph draws, w:top, w:left (w:start), w:bottom and
//                  w:right (w:end), as Word joins them: consecutive paragraphs of one
//                  container with the same borders and the same left and right indents are
//                  one box, its top border on the first, its bottom on the last, and the
//                  w:between border (where there is one) as the top of each paragraph after
//                  the first. w:bar is not drawn;
//   - contextual spacing: between two consecutive paragraphs of one container in the same
//     style, the w:after of the first is 0 where it has w:contextualSpacing, and the
//     w:before of the second where it has it (the property itself is then dropped);
//   - the paragraph's style by name: kavo:style with the w:name of the style the paragraph
//     names (its w:pStyle as the document wrote it), and likewise on a run with a w:rStyle,
//     for the sheet to write as a class;
//   - the document's paragraph defaults (the defaults and the default paragraph style, as
//     above, without a cell) once in the main part, as kavo:paragraph-defaults/w:pPr (what
//     differs from Word's own: no alignment, spacing or indents, single lines), the last
//     child of w:document: the sheet writes them once in the page's head, and on a paragraph
//     only what differs.
// Values that are no numbers are left out, numbers outside the ranges above clamped.
#ifndef KAVO_DOCX2HTML_PARAGRAPHLOOK_H
#define KAVO_DOCX2HTML_PARAGRAPHLOOK_H

#include <map>
#include <string>

#include <libxml/tree.h>

#include "docx2html/word/Styles.h"
#include "docx2html/word/Tables.h"
#include "docx2html/word/WordWriter.h"

namespace docx2html {

// One layer's paragraph look, or the look resolved through layers.
struct ParagraphValues {
    static constexpr long kUnset = -0x7fffffffL;
    xmlNodePtr jc = nullptr, pBdr = nullptr, shd = nullptr;
    long before = kUnset, after = kUnset, beforeLines = kUnset, afterLines = kUnset;
    int beforeAuto = -1, afterAuto = -1;
    long line = kUnset;
    std::string lineRule;
    long left = kUnset, right = kUnset, first = kUnset;  // first: w:firstLine, less w:hanging
    int contextual = -1;

    void read(xmlNodePtr pPr);
    void readSpacing(xmlNodePtr spacing);
    void readInd(xmlNodePtr ind);
    void overlay(const ParagraphValues& over);
};

class ParagraphLook {
public:
    // What joining needs of the paragraph before, in the same container (the caller keeps
    // one for each container it walks, and clears it where a block other than a paragraph
    // comes between).
    // A look as the page draws it: alignment, spacing and indents in twips, as written.
    struct Flat {
        std::string jc;
        long before = 0, after = 0, line = 240;
        std::string rule = "auto";
        long left = 0, right = 0, first = 0;

        bool sameSpacing(const Flat& o) const { return before == o.before && after == o.after && line == o.line && rule == o.rule; }
        bool sameIndents(const Flat& o) const { return left == o.left && right == o.right && first == o.first; }
    };

    struct Placed {
        bool any = false;
        std::string style, borders;
        Flat flat;
        xmlNodePtr p = nullptr, spacing = nullptr, pBdr = nullptr;  // as written on it
        bool contextual = false;
    };

    ParagraphLook(const WordWriter& writer, const Styles& styles);

    // Resolves and writes the look of `p`, whose style is `styleId` ("" for the default),
    // in the cell `cell` (null outside a styled cell), joined with `previous`, the paragraph
    // before it in its container, which then becomes `p`'s.
    void apply(xmlNodePtr p, const std::string& styleId, const CellStyle* cell, Placed& previous);

    // kavo:style on the paragraph `p` from the name of the style `id` it names.
    void nameParagraph(xmlNodePtr p, const std::string& id) const;

    // kavo:style on the run `r` from its w:rStyle's style name.
    void nameRun(xmlNodePtr r) const;

    // kavo:paragraph-defaults in `root`, a part's w:document (nothing for other parts).
    void writeDefaults(xmlNodePtr root) const;

private:
    const ParagraphValues& styleLayer(const std::string& id) const;
    static Flat flatten(const ParagraphValues& v);
    // Writes `flat` and `v`'s borders and shading in `p`'s properties in place of its own,
    // the spacing, indents and alignment only where they differ from `reference`; with
    // `betweenTop` the w:between border as its top. What it wrote goes in `placed`.
    void write(xmlNodePtr p, const ParagraphValues& v, const Flat& flat, const Flat& reference, bool betweenTop,
               Placed& placed) const;
    void writeSpacing(xmlNodePtr pPr, const Flat& flat, Placed& placed) const;
    ParagraphValues resolve(const std::string& styleId, const CellStyle* cell, xmlNodePtr pPr) const;

    const WordWriter& m_writer;
    const Styles& m_styles;
    xmlNsPtr m_host;
    ParagraphValues m_defaults;
    Flat m_base;  // the document's paragraph defaults, as the page's head gives them
    mutable std::map<std::string, ParagraphValues> m_layers;
};

}  // namespace docx2html

#endif
