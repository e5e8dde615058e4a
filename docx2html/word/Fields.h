// Complex fields (w:fldChar "begin", "separate", "end" in runs, the code in w:instrText
// between the first two) as the style sheet can show them:
//
//   - what lies between "begin" and "separate" (the code, with the results of the fields
//     nested in it) is taken out, so only the result is left to show;
//   - a HYPERLINK field, and a REF or PAGEREF with \h, whose result lies within one
//     paragraph (between two runs of one parent) becomes the w:hyperlink the sheet writes
//     as a link; an external address goes to `links` under an id the pass makes up, or,
//     with `links` null, the result becomes a w:fldSimple, which the sheet links too,
//     without its tooltip.
#ifndef KAVO_DOCX2HTML_FIELDS_H
#define KAVO_DOCX2HTML_FIELDS_H

#include <libxml/tree.h>

#include "docx2html/word/Normalise.h"
#include "docx2html/word/WordWriter.h"

namespace docx2html {

// Does the above for every field under `root`, in one walk that does not enter paragraph,
// run or section properties, deleted text or text moved away (w:del, w:moveFrom); `clock`
// may stop it.
void linkFields(xmlNodePtr root, const WordWriter& writer, FieldLinks* links, PassClock& clock);

}  // namespace docx2html

#endif
