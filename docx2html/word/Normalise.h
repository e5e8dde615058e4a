// What Word leaves to its styles and to conventions, made explicit in a parsed part (the main
// part, footnotes, endnotes) before the style sheet sees it, so the sheet's own rules (direct
// formatting, the style map in wvhtml.xml) cover it. The styles (Styles.h) and the levels
// of the lists (ListNumbers.h) are read into tables once; then one walk of the part each,
// in this order:
//
//   - structure (Structure.h): content controls and custom XML around table rows and cells
//     unwrapped, DrawingML layout values (positions, relative sizes) removed, an empty
//     paragraph closing each text box, and w:sym as the Unicode character it shows (Symbol
//     and common Wingdings) or with its code point and font for the sheet (Symbols.h);
//   - complex fields (Fields.h): the code between "begin" and "separate" taken out; a
//     HYPERLINK, and a REF or PAGEREF with \h, whose result lies within one paragraph made
//     the link the sheet writes;
//   - paragraphs and runs (Paragraphs.h): headings by built-in style name or outline level
//     given the canonical id ("Heading1"), run formatting resolved through the styles and
//     written as direct formatting, raised and lowered text as superscript and subscript,
//     numbering from the paragraph style put on the paragraph (a numbered heading's number
//     as text, "2.1 "), right to left by the style said on the paragraph;
//   - drop caps (DropCaps.h): a framed paragraph with w:dropCap joined to the paragraph
//     whose first letter it holds.
//
// Every walk reads the part through WordXml.h, as the sheet's paths do, and writes through
// WordWriter.h.
#ifndef KAVO_DOCX2HTML_NORMALISE_H
#define KAVO_DOCX2HTML_NORMALISE_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <libxml/tree.h>

namespace docx2html {

// The style ids wvhtml.xml maps, with the element each becomes: those render through the
// map, not through their formatting. Each table keeps the first entry of an id, as the
// style sheet's keys do.
struct StyleMap {
    std::map<std::string, std::string> paragraphStyles;  // id -> element ("h1", "blockquote")
    std::map<std::string, std::string> runStyles;        // id -> element ("code")
};

// Reads the map from the parsed wvhtml.xml (null: an empty map).
StyleMap readStyleMap(xmlDocPtr settings);

// External link targets of HYPERLINK fields, under relationship ids the pass made up: the
// caller adds them to the part's relationships, where the sheet looks links up.
using FieldLinks = std::vector<std::pair<std::string, std::string>>;  // (id, target)

// Rewrites `part` as above; `styles` and `numbering` may be null. With `links` null, external
// HYPERLINK fields become simple fields (w:fldSimple), which the sheet links too, without
// their tooltip. Numbered headings are counted within `part` alone.
void normaliseDocument(xmlDocPtr part, xmlDocPtr styles, xmlDocPtr numbering, const StyleMap& map,
                       FieldLinks* links);

// Makes a numbering part's list styles plain: an abstract numbering that only links to a
// list style (w:numStyleLink) gets the levels of the numbering that style names.
void resolveNumberingLinks(xmlDocPtr numbering, xmlDocPtr styles);


}  // namespace docx2html

#endif
