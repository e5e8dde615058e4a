// A style map of the user's (--style-map FILE): a file in wvhtml.xml's own format whose
// entries come before the embedded ones, so that they win ("WarningBox" as
// <div class="warning">, "Code" as <pre>).
#ifndef KAVO_DOCX2HTML_STYLEMAP_H
#define KAVO_DOCX2HTML_STYLEMAP_H

#include <string>

#include <libxml/tree.h>

namespace docx2html {

// Checks the style map `bytes` (named `name` in messages) and puts its entries into the
// settings `settings` (wvhtml.xml, parsed), each list's before the embedded ones: paragraph
// styles (and the default element), character styles, highlights, faces, and the tab. What
// it maps to must be what the settings allow: a paragraph to p, div, h1-h6, blockquote, pre
// or address; a character style to a phrasing element (code, kbd, samp, var, cite, q, small,
// mark, em, strong, dfn, abbr); classes as names (letters, digits, '-', '_'), a highlight as
// #RRGGBB or a colour's name, a generic family as CSS names one. Throws Error ("NAME: not a
// style map: WHY") for a file that is not well-formed, has a DOCTYPE, is not wvhtml version
// 1, holds an element or attribute it may not, or a value outside those grammars; the
// settings are then as they were. With null settings it only checks.
void mergeStyleMap(xmlDocPtr settings, const std::string& bytes, const std::string& name);

// The bytes of the style map file `path`, read through the library, at most 16 MiB. Throws
// Error when it cannot be read or is larger.
std::string loadStyleMapFile(const std::string& path);

}  // namespace docx2html

#endif
