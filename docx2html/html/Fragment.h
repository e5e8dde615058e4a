// The page as a fragment (--fragment): what the body shows, to be put into a page of someone
// else's (a CMS, a template), looking as it does on the converter's own page and leaving the
// rest of that page alone.
#ifndef KAVO_DOCX2HTML_FRAGMENT_H
#define KAVO_DOCX2HTML_FRAGMENT_H

#include <libxml/tree.h>

namespace docx2html {

// Makes the finished page `page` its fragment: one div holding the body's content, with the
// html element's lang and dir and the body's class and style. The rules of the head's style
// elements go onto the elements they select, as the start of their style attributes (their
// own declarations follow, and win); a rule for body or html goes onto the div. Only the
// selectors the converter writes are understood (E, .c, E.c, lists of them); a rule with
// another is left out. The head goes. Gives how many rules were left out.
int makeFragment(xmlDocPtr page);

}  // namespace docx2html

#endif
