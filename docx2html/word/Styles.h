// The style table of styles.xml, as the passes of Normalise.h look styles up: each style
// with its basedOn chain, the run properties Word resolves through the chains, the id in the
// style map (wvhtml.xml) a paragraph or character style renders as, and a table style's own
// formatting and its conditional parts (TableFormat), each found once however many
// w:tblStylePr a style repeats (the first of each type counts).
//
// Run formatting is resolved as Word does: the document defaults, then the table style of
// the cell (Tables.h), then the paragraph style's chain, then the character style's chain,
// toggles (bold, italic, strike, capitals) combined by exclusive or, then direct formatting.
// Within one chain the derived style's values win. Character styles the map renders itself,
// links and note references resolve to nothing: the page gives those their looks its own
// way. A colour (w:color, six hex digits or auto) and a size (w:sz, 1 to 3276 half points)
// are read too; any other value counts as none.
#ifndef KAVO_DOCX2HTML_STYLES_H
#define KAVO_DOCX2HTML_STYLES_H

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <libxml/tree.h>

#include "docx2html/word/Normalise.h"

namespace docx2html {

// The run properties the pass resolves: toggles and underline, vertical alignment, position.
struct RunProperties {
    static constexpr int kToggles = 6;
    static constexpr const char* kToggleNames[kToggles] = {"b", "i", "strike", "dstrike", "caps", "smallCaps"};
    std::array<int, kToggles> toggle{{-1, -1, -1, -1, -1, -1}};  // -1 not set, 0 off, 1 on
    bool hasUnderline = false;
    std::string underline;
    bool hasVertAlign = false;
    std::string vertAlign;
    bool hasPosition = false;
    long position = 0;
    int hidden = -1;  // w:vanish: -1 not set, 0 off, 1 on
    std::string color;  // w:color/@w:val: six hex digits or "auto"; "" not set (or not a colour)
    long size = 0;      // w:sz in half points, 1 to 3276; 0 not set
    // w:rFonts, slot by slot (kAscii, kHAnsi, kEastAsia, kCs): a layer that names a slot's face
    // or theme font (w:asciiTheme ... over w:ascii ..., as Word takes them) sets that slot.
    static constexpr int kFontSlots = 4;
    enum FontSlot { kAscii, kHAnsi, kEastAsia, kCs };
    struct Font {
        bool set = false;
        std::string face;   // the face named (w:ascii ...), "" for none
        std::string theme;  // the theme font named (w:asciiTheme ...: "minorHAnsi" ...), "" for none
    };
    std::array<Font, kFontSlots> font{};
    std::string hint;           // w:rFonts/@w:hint ("eastAsia", "cs"), "" not set
    bool hasSpacing = false;    // w:spacing: character spacing in twips
    long spacing = 0;
    bool hasScale = false;      // w:w: the width of the characters in percent
    long scale = 100;
    std::string lang;           // w:lang/@w:val, "" not set

    // The properties a w:rPr sets (none for null).
    void read(xmlNodePtr rPr);

    // Within one chain of styles the derived style's values win.
    void overlay(const RunProperties& over);

    // A character style over a paragraph style: a toggle it turns on flips the value.
    void combine(const RunProperties& character);
};

// The parts of a table a table style formats (w:tblStylePr/@w:type), in the order Word
// applies them, a later part's values over an earlier one's: the whole table, row bands,
// column bands, first column, last column, first row, last row, then the four corners.
// Word's order, from Office's notes on the standard (conditional formatting of tblStylePr);
// the standard itself lists column bands before row bands and the rows before the columns.
constexpr int kTableParts = 13;
enum TablePart {
    kWholeTable,
    kBand1Horz,
    kBand2Horz,
    kBand1Vert,
    kBand2Vert,
    kFirstCol,
    kLastCol,
    kFirstRow,
    kLastRow,
    kNwCell,
    kNeCell,
    kSwCell,
    kSeCell
};
extern const char* const kTablePartNames[kTableParts];

// The borders of a w:tblBorders, w:tcBorders or w:tblPrEx/w:tblBorders by name, the first of
// each, found in one look at its children: a table's cells ask for them again and again.
struct BorderSet {
    static constexpr int kNames = 8;
    static constexpr const char* kNameList[kNames] = {"top", "bottom", "start", "left", "end", "right", "insideH", "insideV"};
    std::array<xmlNodePtr, kNames> border{};
    bool any = false;

    void read(xmlNodePtr borders);

    // The border named `first`, else `second` (may be null); null for neither.
    xmlNodePtr find(const char* first, const char* second) const;
};

// What a table style, or one part of it, holds: its property containers (null: none), the
// run properties of its w:rPr, its cell borders (w:tcPr/w:tcBorders) and its table borders
// (w:tblPr/w:tblBorders).
struct TableFormat {
    // The table properties the table pass takes from a style's w:tblPr, in this order.
    static constexpr int kTableProperties = 9;
    static constexpr const char* kTablePropertyNames[kTableProperties] = {
        "tblCellMar", "jc", "tblInd", "tblCellSpacing", "tblW", "shd", "tblLayout", "tblStyleRowBandSize", "tblStyleColBandSize"};

    xmlNodePtr pPr = nullptr, rPr = nullptr, tblPr = nullptr, trPr = nullptr, tcPr = nullptr;
    RunProperties run;
    BorderSet cellBorders, tableBorders;
    std::array<xmlNodePtr, kTableProperties> tableProperties{};  // the first of each in w:tblPr
};

struct Style {
    std::string id, name, basedOn;
    xmlNodePtr node = nullptr;
    RunProperties run;
    bool hasOutline = false;
    long outline = 9;
    bool hasNumId = false, hasIlvl = false;
    std::string numId;
    long ilvl = 0;
    int bidi = -1;  // right-to-left paragraph: absent -1, off 0, on 1
    // A table style's own formatting, then the parts it has (the first w:tblStylePr of each
    // type), where `parts` says; empty for other styles.
    std::vector<TableFormat> table;
    std::array<signed char, kTableParts> parts{{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};

    // The formatting of the part `part` (TablePart) of a table style; null when it has none.
    const TableFormat* tablePart(int part) const { return parts[part] < 0 ? nullptr : &table[parts[part]]; }
};

class Styles {
public:
    // The styles of the parsed styles.xml (null: none) and the map they render through.
    Styles(xmlDocPtr styles, const StyleMap& map);

    const RunProperties& defaults() const { return m_defaults; }
    // The document defaults' paragraph properties (w:pPrDefault/w:pPr), null for none.
    xmlNodePtr paragraphDefaults() const { return m_paragraphDefaults; }
    const std::string& defaultParagraph() const { return m_defaultParagraph; }
    const Style* numberingStyle(const std::string& id) const;

    // The paragraph style `id` and those it is based on, nearest first.
    const std::vector<const Style*>& paragraphChain(const std::string& id) const { return chain(m_paragraph, id); }

    // The id in the map a paragraph style renders as ("" for none): its own, or that of the
    // nearest style in its chain whose id or built-in name the map knows, or a heading by the
    // nearest outline level. `outline` is the chain's outline level (9: body text).
    std::string mappedParagraph(const std::string& id, long* outline = nullptr) const;

    // The id of the heading the map gives outline level `level` (0 for level 1), or "".
    std::string headingForLevel(long level) const;

    // The run properties of a paragraph style's chain (worked out once for each id).
    const RunProperties& paragraphRun(const std::string& id) const;

    // Whether the document defaults and the paragraph style `id`'s chain hide text (w:vanish,
    // -1 when none says), and whether the character style `id`'s chain does. Unlike the run
    // properties above, these hold whatever the map renders a style as: hidden text never
    // reaches the page, through a link's style or a heading's no more than through others.
    int paragraphHidden(const std::string& id) const;
    int characterHidden(const std::string& id) const;

    // The run properties of a character style's chain; none for a style the map renders,
    // for links and for note references, whose looks the page gives them its own way.
    // `mappedId` gets the id in the map of a style the map knows by its built-in name.
    RunProperties characterRun(const std::string& id, std::string* mappedId) const;

    // The run properties of a character style's chain whatever the map renders it as, for the
    // face, size and colour of its text (RunLook.h): a link's colour is the document's.
    const RunProperties& characterText(const std::string& id) const;

    // The table style `id` and those it is based on, nearest first; for "" the default
    // table style (w:default on a style of w:type "table"), as Word takes it for a table
    // that names none.
    const std::vector<const Style*>& tableChain(const std::string& id) const
    {
        return chain(m_table, id.empty() ? m_defaultTable : id);
    }

    // The nearest w:pPr/w:NAME of the paragraph style `id`'s chain, null when none has it.
    xmlNodePtr paragraphProperty(const std::string& id, const char* name) const;

    // The w:name of the character style `id`, "" when there is none.
    std::string characterName(const std::string& id) const;

    // The numbering a paragraph style gives: numId, ilvl, and the style that named the numId.
    bool paragraphNumbering(const std::string& id, std::string& numId, long& ilvl, bool& hasIlvl, std::string& carrier) const;

private:
    const std::vector<const Style*>& chain(const std::map<std::string, Style>& table, const std::string& id) const;

    const StyleMap& m_map;
    RunProperties m_defaults;
    xmlNodePtr m_paragraphDefaults = nullptr;
    std::string m_defaultParagraph, m_defaultTable;
    std::map<std::string, Style> m_paragraph, m_character, m_numbering, m_table, m_other;
    mutable std::map<std::pair<const std::map<std::string, Style>*, std::string>, std::vector<const Style*>> m_chains;
    mutable std::map<std::pair<std::string, std::string>, xmlNodePtr> m_paragraphProperties;
    mutable std::map<std::string, RunProperties> m_paragraphRuns, m_characterTexts;
};

}  // namespace docx2html

#endif
