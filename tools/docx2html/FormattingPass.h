// What the style sheet would work out for each paragraph and run of the main part, worked
// out by the host before the transform and written beside them.
//
// The sheet spends most of its time on the small things it does for every paragraph and
// every formatted run: looking the paragraph's style up in wvhtml.xml, writing the CSS of
// its alignment, indentation and page break, and choosing the tags (b, i, u, s, sup, sub,
// span) and the CSS (colour, highlight, shading, size, capitals) of a run. In C++ each is a
// few comparisons; in XSLT a dozen instructions and path evaluations. This pass does them by
// the sheet's own rules, written down again here, and puts the results on the elements in
// kKavoNamespace (XmlStreams.h), which docx2html_ie.xslt reads where the document element
// carries `formatted`. Without the pass (the sheet run on its own, or a part the sheet
// loads itself) the sheet works them out as before: the tests compare both on every fixture.
//
//   w:document   formatted="1"
//   w:p          map="E C"    the element and class its style maps to in wvhtml.xml, when
//                             the style has an entry there
//                css="..."    its style attribute: alignment, indentation, page break
//                item-css="..."  the same without the indentation, on numbered paragraphs
//                             (a list item's margins are the list's)
//   w:r          tags="b i"   the tags around its content, outermost first, for a run with
//                             run properties
//                css="..."    the style attribute of its span
//
// Each is written only when it is not empty; numbers are formatted as XPath formats them.
// A document cannot bring attributes of the namespace itself: XmlStreams::parsePart leaves
// them out.
#ifndef KAVO_DOCX2HTML_FORMATTINGPASS_H
#define KAVO_DOCX2HTML_FORMATTINGPASS_H

#include <libxml/tree.h>

#include "tools/docx2html/Normalise.h"

namespace docx2html {

// Writes the attributes above into `document`, a parsed WordprocessingML main part, with
// the style maps and highlights of wvhtml.xml in `map` (readStyleMap).
void annotateFormatting(xmlDocPtr document, const StyleMap& map);

}  // namespace docx2html

#endif
