// What Word leaves to its styles and to conventions, made explicit in a parsed part (the main
// part, footnotes, endnotes) before the style sheet sees it, so the sheet's own rules (direct
// formatting, the style map in wvhtml.xml) cover it. One pass over the part, with the styles
// looked up in tables:
//
//   - headings: a paragraph whose style is not in the map but whose style (or one it is
//     based on) is named "heading 1" ... "heading 9" or "Title" (Word's built-in names, the
//     same in every language, where the ids are localised: "Titre1", "berschrift1", "1"),
//     or that has an outline level of its own or from its style, gets the canonical id
//     ("Heading1"); so does any style whose built-in name the map knows ("Quote");
//   - run formatting from styles: bold, italic, underline, strike, capitals and vertical
//     alignment resolved as Word does (document defaults, then the paragraph style chain,
//     then the character style chain, toggles combined by exclusive or, then direct
//     formatting) and written as direct formatting; styles the map in wvhtml.xml renders
//     itself are left to it; raised and lowered text (w:position) becomes superscript and
//     subscript;
//   - lists numbered by the paragraph style (w:numPr in the style, through basedOn) get
//     their numbering on the paragraph; a numbered heading keeps its heading and gets its
//     number as text ("2.1 ") instead of becoming a list item;
//   - content controls around table rows and cells are unwrapped, so the rows stay rows;
//   - complex fields: what lies between "begin" and "separate" (the code, with the results
//     of fields nested in it) is taken out; a HYPERLINK field, and a REF or PAGEREF with
//     \h, whose result lies within one paragraph becomes the link the sheet writes;
//   - w:sym becomes the Unicode character it shows (Symbol and common Wingdings); one of
//     another font keeps its code point and names the font for the sheet;
//   - DrawingML layout values (positions, relative sizes), which are not text, are removed;
//   - a paragraph right to left by its style (w:bidi through basedOn) says so itself;
//   - a drop cap (a framed paragraph with w:dropCap) joins the paragraph whose first letter
//     it holds.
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
