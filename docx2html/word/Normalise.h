// What Word leaves to its styles and to conventions, made explicit in a parsed part (the main
// part, footnotes, endnotes) before the style sheet sees it, so the sheet's own rules (direct
// formatting, the style map in wvhtml.xml) cover it. The styles (Styles.h), the levels of
// the lists (ListNumbers.h) and the theme's colours (Themes.h) are read into tables once;
// then one walk of the part each, in this order:
//
//   - colours (Themes.h): every w:themeColor and w:themeFill as the hex colour Word draws,
//     and pattern shading as the colour it blends to (styles.xml and the numbering get the
//     same before they are read);
//   - structure (Structure.h): content controls and custom XML around table rows and cells
//     unwrapped, DrawingML layout values (positions, relative sizes) removed once a drawing's
//     side and a VML picture's size are explicit, the alternative content the page shows
//     chosen and charts' cached values put in tables (main part), an empty
//     paragraph closing each text box, and w:sym as the Unicode character it shows (Symbol
//     and common Wingdings) or with its code point and font for the sheet (Symbols.h);
//   - complex fields (Fields.h): the code between "begin" and "separate" taken out; a
//     HYPERLINK, and a REF or PAGEREF with \h, whose result lies within one paragraph made
//     the link the sheet writes;
//   - tables (Tables.h): what each table's style and its conditional parts give the table,
//     its rows and cells made explicit, the cells' borders resolved, in Word 2013's layout
//     (settings.xml's compatibility mode 15) the indentation as the sheet measures it; what
//     the style gives the cells' paragraphs and runs left for the next walk;
//   - paragraphs and runs (Paragraphs.h): headings by built-in style name or outline level
//     given the canonical id ("Heading1"), run formatting resolved through the styles and
//     written as direct formatting, raised and lowered text as superscript and subscript,
//     numbering from the paragraph style put on the paragraph (a numbered heading's number
//     as text, "2.1 "), right to left by the style said on the paragraph;
//   - drop caps (DropCaps.h): a framed paragraph with w:dropCap joined to the paragraph
//     whose first letter it holds.
//
// Every walk reads the part through WordXml.h, as the sheet's paths do, and writes through
// WordWriter.h. Every walk takes time in proportion to the part (and the tables): none
// looks at an element again for each of its siblings or for each step of a chain, so no
// shape of a document (a merge down thousands of rows, drop caps one after another, a
// numbering of thousands of levels) costs more than its size; and every walk asks the
// conversion's clock (PassClock) every few thousand elements, so the deadline stops them.
#ifndef KAVO_DOCX2HTML_NORMALISE_H
#define KAVO_DOCX2HTML_NORMALISE_H

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <libxml/tree.h>

#include "docx2html/Common.h"

namespace docx2html {

class Styles;
class ListLevels;
class ThemeColours;
struct DocumentFonts;
struct Pictures;

// The style ids wvhtml.xml maps, with the element each becomes: those render through the
// map, not through their formatting. Each table keeps the first entry of an id, as the
// style sheet's keys do.
struct StyleMap {
    std::map<std::string, std::string> paragraphStyles;  // id -> element ("h1", "blockquote")
    std::map<std::string, std::string> runStyles;        // id -> element ("code")
};

// Reads the map from the parsed wvhtml.xml (null: an empty map).
StyleMap readStyleMap(xmlDocPtr settings);

// The conversion's deadline as the walks see it: each calls tick() once for every element
// it steps through, and every kEvery-th tick asks `check`, which throws (Error, with the
// message of --timeout) once the time is up. Asking is one call every few thousand
// elements; a clock made without `check` never stops a walk.
class PassClock {
public:
    static constexpr int kEvery = 4096;

    PassClock() = default;
    explicit PassClock(std::function<void()> check) : m_check(std::move(check)) {}

    void tick()
    {
        if (--m_left == 0) {
            m_left = kEvery;
            check();
        }
    }

    // Asks now.
    void check() const
    {
        if (m_check)
            m_check();
    }

private:
    std::function<void()> m_check;
    int m_left = kEvery;
};

// External link targets of HYPERLINK fields and of the other parts' links, under
// relationship ids of the host's own: the caller adds them to the main part's
// relationships, where the sheet looks links up. Every id is `stem` and a number; the
// caller picks the stem after reading those relationships (freeStem), so no id of the
// document's can be one of ours.
struct FieldLinks {
    std::string stem = "kavo1_";
    std::vector<std::pair<std::string, std::string>> links;  // (id, target)

    // Adds `target` under the next id, and gives that id.
    const std::string& add(const std::string& target)
    {
        links.emplace_back(stem + std::to_string(links.size() + 1), target);
        return links.back().first;
    }
};

// A stem no string of `taken` begins with: "kavo1_", else "kavo2_" and on. Each taken
// string rules out one stem at most, so the search ends within one more than their number.
std::string freeStem(const std::vector<std::string>& taken);

// What every part is normalised with, read once for the whole package: the styles (null:
// none), the levels of the lists from the numbering (null: none), the style map, the
// theme's colours (Themes.h; the styles' own colours are resolved before they come here) and
// the compatibility mode of settings.xml (Tables.h).
struct WordTables {
    WordTables(xmlDocPtr styles, xmlDocPtr numbering, const StyleMap& map, const ThemeColours& theme,
               int compatibilityMode = 0, const DocumentFonts* fonts = nullptr);
    ~WordTables();
    WordTables(const WordTables&) = delete;
    WordTables& operator=(const WordTables&) = delete;

    const std::unique_ptr<const Styles> styles;
    const std::unique_ptr<const ListLevels> levels;
    const StyleMap& map;
    const std::unique_ptr<const ThemeColours> theme;
    const int compatibilityMode;  // settings.xml's (Tables.h), 0 for none
    const std::unique_ptr<const DocumentFonts> fonts;  // the theme's fonts and fontTable.xml (RunLook.h)
    TrackedChanges changes = TrackedChanges::Accept;   // what the parts keep of their revisions (Revisions.h)
};

// Rewrites `part` as above with `tables`. With `links` null, external HYPERLINK fields
// become simple fields (w:fldSimple), which the sheet links too, without their tooltip.
// Numbered headings are counted within `part` alone. `pictures` (the main part's, Pictures.h)
// chooses among alternative content and places the tables of charts (Structure.h); null for
// the other parts. `clock` may stop it (it throws).
void normaliseDocument(xmlDocPtr part, const WordTables& tables, FieldLinks* links, PassClock& clock,
                       Pictures* pictures = nullptr);

// Makes a numbering part's list styles plain: an abstract numbering that only links to a
// list style (w:numStyleLink) gets the levels of the numbering that style names. Then
// leaves in the part only what Word reads of it, and of that the first of each, as the
// style sheet's keys and paths take the first: the first w:num of each w:numId, with its
// first w:abstractNumId and the first w:lvlOverride of each of Word's nine levels; the
// first w:abstractNum of each w:abstractNumId, with the first w:lvl of each level; in a
// level the first of each setting read (start, format, text, suffix, restart, style, legal
// numbering, run properties), in an override its first start and level. So the sheet, which looks a list's
// level up for every list, looks through a few elements, whatever the part holds.
void resolveNumberingLinks(xmlDocPtr numbering, xmlDocPtr styles);

}  // namespace docx2html

#endif
