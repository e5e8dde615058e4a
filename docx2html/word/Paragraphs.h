// What paragraphs and runs take from their styles, written on them as direct formatting and
// explicit properties, where the style sheet reads those:
//
//   - headings: a paragraph whose style is not in the map but whose style (or one it is
//     based on) is named "heading 1" ... "heading 9" or "Title" (Word's built-in names, the
//     same in every language, where the ids are localised: "Titre1", "berschrift1", "1"),
//     or that has an outline level of its own or from its style, gets the canonical id
//     ("Heading1"); so does any style whose built-in name the map knows ("Quote");
//   - run formatting from styles: bold, italic, underline, strike, capitals and vertical
//     alignment resolved as Word does (Styles.h) and written as direct formatting; styles
//     the map in wvhtml.xml renders itself are left to it; raised and lowered text
//     (w:position) becomes superscript and subscript, except in a frame (a drop cap);
//   - in a cell whose table style gives them (Tables.h' CellStyle), its run properties are
//     the layer between the document defaults and the paragraph style; its w:jc, w:spacing
//     and w:ind are a layer of the paragraph's look, below the paragraph style's;
//   - faces, sizes and colours of paragraphs and runs through every layer (RunLook.h),
//     mapped paragraph styles included;
//   - the paragraph's look (alignment, spacing, indents, borders joined with its neighbours',
//     shading) and the names of its style and its runs' styles, as ParagraphLook.h writes them;
//   - lists numbered by the paragraph style (w:numPr in the style, through basedOn) get
//     their numbering on the paragraph (a w:numId of "0" on the paragraph takes it away);
//     every numbered paragraph is counted (ListNumbers.h): a list item gets its marker as
//     Word shows it as a run of its own, first in the paragraph and marked kavo:marker="1"
//     (NumberingPass.h), its text and suffix (a w:tab for the suffix "tab", a space for
//     "space") in the paragraph mark's run properties with the level's over them (not
//     whether the mark is hidden); a numbered heading keeps its heading and gets
//     its number as text ("2.1 ") instead of becoming a list item;
//   - hidden text (w:vanish on the run or through its styles, w:specVanish) is removed with
//     its run, in every part: what the author hid never reaches the page;
//   - a paragraph right to left by its style (w:bidi through basedOn) says so itself;
//   - runs of text alone (a w:rPr and w:t) side by side in the same properties and
//     attributes (Word's revision ids w:rsid... aside), with nothing but white space between
//     them, are joined into the first once their properties are final: one run, as Word
//     shows them, where a document has a run for every word;
//   - once a paragraph and its runs are resolved, an on/off property the page shows (w:b,
//     w:bidi, w:titlePg, w:tblHeader, m:degHide ...) that is switched off (w:val "0", "false",
//     "off") is removed, anywhere in the part: such a property is on where it is present.
#ifndef KAVO_DOCX2HTML_PARAGRAPHS_H
#define KAVO_DOCX2HTML_PARAGRAPHS_H

#include <libxml/tree.h>

#include "docx2html/word/ListNumbers.h"
#include "docx2html/word/Normalise.h"
#include "docx2html/word/RunLook.h"
#include "docx2html/word/Styles.h"
#include "docx2html/word/Tables.h"
#include "docx2html/word/WordWriter.h"

namespace docx2html {

// Does the above for every paragraph under `root`, in document order (numbered paragraphs
// are counted in `numbers`), in one walk that does not enter property containers; `clock`
// may stop it. `cells` are the cell styles the table pass left (Tables.h); `runLook` writes
// faces, sizes and colours (RunLook.h); `host` is the host's namespace on the part (null: no
// markers are written).
void normaliseParagraphs(xmlNodePtr root, const WordWriter& writer, const Styles& styles, const TableStyles& cells,
                         ListNumbers& numbers, const StyleMap& map, const RunLook& runLook, PassClock& clock,
                         xmlNsPtr host);

}  // namespace docx2html

#endif
