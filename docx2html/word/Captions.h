// Captions bound to what they caption. A caption is a paragraph in Word's Caption style (its
// style's name "caption", as Word's built-in names are the same in every language) or one
// holding a SEQ field (the numbering of "Figure 3", "Table 2"), that is no list item. Beside
// a table or a picture, in the same container (the body, a cell, a note, a header or footer,
// a block content control; not a text box, which stands in a line), with nothing between
// them but bookmarks:
//
//   - a caption just before a table, else just after one, goes into the table as its first
//     child, marked kavo:caption="top" or "bottom", for the sheet to write as the table's
//     <caption>;
//   - else a caption just after a paragraph that shows a picture and no text (a w:drawing
//     with a picture, or a VML picture), else just before one, goes with that paragraph
//     into a kavo:figure in their place, in their order, marked kavo:caption="1", for the
//     sheet to write as <figure> and <figcaption>.
//
// Each picture and table takes one caption, the first that offers; a caption beside
// neither stays a paragraph. The Fields pass marks the paragraphs of SEQ fields (kavo:seq);
// this pass runs once paragraphs have their style names (ParagraphLook.h).
#ifndef KAVO_DOCX2HTML_CAPTIONS_H
#define KAVO_DOCX2HTML_CAPTIONS_H

#include <libxml/tree.h>

#include "docx2html/word/Normalise.h"

namespace docx2html {

// Binds the captions under `root`, a part's document element, with `host` the host's
// namespace on it. `clock` may stop it.
void bindCaptions(xmlNodePtr root, xmlNsPtr host, PassClock& clock);

}  // namespace docx2html

#endif
