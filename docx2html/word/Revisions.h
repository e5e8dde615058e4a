// Tracked changes (revisions), as the user asks to see them (--track-changes):
//
//   accept  the document as it is with every change made, as Word shows it with "No Markup":
//           inserted text is text, deleted text (w:del, w:moveFrom) is not shown, the
//           properties are the new ones, which the sheet does from the part as it stands;
//           this pass takes away the rows Word marks as deleted (w:trPr/w:del) and joins a
//           paragraph whose mark is deleted (w:pPr/w:rPr/w:del) to the paragraph after it:
//           its content in front of that one's, which keeps its own properties;
//   reject  the document as it was before the changes: inserted and moved-to content
//           (w:ins, w:moveTo and what they hold, in a paragraph, a link, a field or a content
//           control) is removed, deleted and moved-from content is unwrapped into its place
//           with its w:delText as w:t and its w:delInstrText as w:instrText, and each
//           property change (w:rPrChange, w:pPrChange, w:tblPrChange, w:trPrChange,
//           w:tcPrChange) puts back the properties it kept in place of its siblings, but for
//           what Word keeps outside the change (a paragraph's w:rPr and w:sectPr, the marks
//           of an inserted or deleted row or paragraph mark); a section's change
//           (w:sectPrChange) is left out, its headers and footers kept; a row Word marks as inserted
//           (w:trPr/w:ins) goes with its cells, and a paragraph whose mark was inserted
//           (w:pPr/w:rPr/w:ins) is joined to the paragraph after it (the last of its
//           container goes when nothing else is left in it);
//   show    both, marked: the sheet draws insertions as <ins> and deletions as <del> (moves
//           too, with the class "move"), each with its author and date as its title and a
//           class for its author; a run whose formatting changed (w:rPrChange) gets
//           kavo:formatted with the change's w:author and w:date beside it, for the sheet to
//           mark it so too; this pass changes nothing else.
// It runs first, before any pass reads a property or a field, in every part the page shows.
#ifndef KAVO_DOCX2HTML_REVISIONS_H
#define KAVO_DOCX2HTML_REVISIONS_H

#include <libxml/tree.h>

#include "docx2html/Common.h"
#include "docx2html/word/Normalise.h"

namespace docx2html {

// Rewrites the part under `root` as `changes` asks (TrackedChanges::Show marks the runs
// whose formatting changed, with the host's namespace `host`). `clock` may stop it.
void resolveRevisions(xmlNodePtr root, TrackedChanges changes, PassClock& clock, xmlNsPtr host = nullptr);

}  // namespace docx2html

#endif
