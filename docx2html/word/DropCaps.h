// A drop cap is a framed paragraph of its own (w:framePr with w:dropCap "drop" or "margin")
// holding the first letter (or word) of the next paragraph; a page without frames shows it
// as a paragraph "D" before "rop caps ...". Its runs go to the front of the paragraph they
// begin, without the size and the lowering that place the letter in its frame. Drop caps
// one after another all go to the front of the first paragraph after them that is not one,
// in their order; a row of them with no paragraph after it goes into its last.
#ifndef KAVO_DOCX2HTML_DROPCAPS_H
#define KAVO_DOCX2HTML_DROPCAPS_H

#include <libxml/tree.h>

#include "docx2html/word/Normalise.h"

namespace docx2html {

// Joins every drop cap under `node` (null: none) to the paragraph after it, in one walk that
// does not enter runs or property containers and moves each run once. Runs after the
// paragraph pass (Paragraphs.h), which leaves framed runs alone. `clock` may stop it.
void joinDropCaps(xmlNodePtr node, PassClock& clock);

}  // namespace docx2html

#endif
