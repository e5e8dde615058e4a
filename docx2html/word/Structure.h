// What a part's structure leaves in the way of the style sheet, undone where it does not
// depend on styles or on order:
//
//   - content controls (w:sdt) and custom XML around table rows and cells are unwrapped, so
//     the rows stay rows and the cells cells;
//   - DrawingML and VML layout values (positions, relative sizes, alignments), which are
//     text but not the document's, are removed;
//   - a text box's content gets one more, empty, paragraph, which breaks the line after its
//     last;
//   - w:sym becomes the character it shows (Symbols.h).
#ifndef KAVO_DOCX2HTML_STRUCTURE_H
#define KAVO_DOCX2HTML_STRUCTURE_H

#include <libxml/tree.h>

#include "docx2html/word/Normalise.h"
#include "docx2html/word/WordWriter.h"

namespace docx2html {

// Does all of the above under `node`, in one walk that does not enter property containers;
// `host` is the host's namespace on the part (hostNamespace, NumberingPass.h), for the
// symbols; `clock` may stop it.
void normaliseStructure(xmlNodePtr node, const WordWriter& writer, xmlNsPtr host, PassClock& clock);

}  // namespace docx2html

#endif
