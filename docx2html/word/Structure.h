// What a part's structure leaves in the way of the style sheet, undone where it does not
// depend on styles or on order:
//
//   - content controls (w:sdt) and custom XML around table rows and cells are unwrapped, so
//     the rows stay rows and the cells cells;
//   - DrawingML and VML layout values (positions, relative sizes, alignments), which are
//     text but not the document's, are removed; what the page needs of them is written
//     first, in the host's namespace: an anchored drawing's side (kavo:float="left" or
//     "right" on w:drawing, as its wrapping puts it), a VML picture's size (kavo:cx and
//     kavo:cy, EMU, on v:imagedata, from its shape's style); the extent (wp:extent) stays;
//   - in the main part (with `pictures`, Pictures.h), of each mc:AlternateContent the
//     alternative the page shows is left alone: the first holding a picture a browser shows
//     and none it does not, else the first; each picture a browser does not show that is
//     left is noted in pictures->unshown; after a paragraph holding a chart whose part
//     caches values, a table of them (w:tbl with kavo:chart="1" and the chart's title as
//     kavo:caption);
//   - a text box's content gets one more, empty, paragraph, which breaks the line after its
//     last;
//   - w:sym becomes the character it shows (Symbols.h).
#ifndef KAVO_DOCX2HTML_STRUCTURE_H
#define KAVO_DOCX2HTML_STRUCTURE_H

#include <libxml/tree.h>

#include "docx2html/word/Normalise.h"
#include "docx2html/word/Pictures.h"
#include "docx2html/word/WordWriter.h"

namespace docx2html {

// Does all of the above under `node`, in one walk that does not enter property containers;
// `host` is the host's namespace on the part (hostNamespace, NumberingPass.h), for the
// symbols and the layout values; `clock` may stop it. `node` is the part's document element:
// the middle of the text, for a drawing's side, is that of the body's own section.
void normaliseStructure(xmlNodePtr node, const WordWriter& writer, xmlNsPtr host, PassClock& clock,
                        Pictures* pictures = nullptr);

}  // namespace docx2html

#endif
