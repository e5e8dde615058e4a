// A drop cap is a framed paragraph of its own (w:framePr with w:dropCap "drop" or "margin")
// holding the first letter (or word) of the next paragraph; a page without frames shows it
// as a paragraph "D" before "rop caps ...". Its runs go to the front of the paragraph they
// begin, without the size and the lowering that place the letter in its frame.
#ifndef KAVO_DOCX2HTML_DROPCAPS_H
#define KAVO_DOCX2HTML_DROPCAPS_H

#include <libxml/tree.h>

namespace docx2html {

// Joins every drop cap under `node` (null: none) to the paragraph after it, in one walk that
// does not enter runs or property containers. Runs after the paragraph pass (Paragraphs.h),
// which leaves framed runs alone.
void joinDropCaps(xmlNodePtr node);

}  // namespace docx2html

#endif
