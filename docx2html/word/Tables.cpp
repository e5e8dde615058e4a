#include "docx2html/word/Tables.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "docx2html/word/Styles.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

// The layers of one style chain for one set of parts: the formats lowest first as Word
// applies them (the styles' own, base first; then each part, in kTableParts' order, base
// first), kept highest first for the lookups, with what they give merged.
struct TableLayers {
    std::vector<std::pair<const TableFormat*, int>> formats;  // highest first, with their part
    CellStyle cell;
    bool forParagraphs = false;  // whether `cell` gives a paragraph or run anything
    xmlNodePtr shd = nullptr, vAlign = nullptr, tcMar = nullptr;
    xmlNodePtr trHeight = nullptr, tblHeader = nullptr, cantSplit = nullptr;
};

namespace {

enum Edge { kTop, kLeft, kBottom, kRight };
const char* const kEdgeNames[] = {"top", "left", "bottom", "right"};

// Word's border styles in the order of its conflict rule: the border number is the place
// in this list from 1, and of two borders of one weight the one nearer the front wins.
const char* const kStyles[] = {"single",
                               "thick",
                               "double",
                               "dotted",
                               "dashed",
                               "dotDash",
                               "dotDotDash",
                               "triple",
                               "thinThickSmallGap",
                               "thickThinSmallGap",
                               "thinThickThinSmallGap",
                               "thinThickMediumGap",
                               "thickThinMediumGap",
                               "thinThickThinMediumGap",
                               "thinThickLargeGap",
                               "thickThinLargeGap",
                               "thinThickThinLargeGap",
                               "wave",
                               "doubleWave",
                               "dashSmallGap",
                               "dashDotStroked",
                               "threeDEmboss",
                               "threeDEngrave",
                               "outset",
                               "inset"};
const int kStyleCount = sizeof kStyles / sizeof kStyles[0];

// Eighths of a point: Word's widest border is 12 points.
const long kMaxSize = 96;
// Twips: Word's widest indentation and cell margin, 22 inches.
const double kMaxIndent = 31680;
// Grid columns a row may claim (w:gridBefore, w:gridSpan): positions, never allocations.
const long kMaxColumns = 1L << 20;

// One edge as few bytes: a table of a million cells keeps eight of them a cell.
struct Border {
    unsigned char style = 0;  // 0 none, else 1 + the place in kStyles
    unsigned char size = 0;   // w:sz
    bool nil = false;         // w:val "nil": Word draws nothing here, whatever meets it
    bool own = false;         // from the cell's own w:tcBorders
    int colour = -1;          // 0xRRGGBB, -1 for auto

    bool visible() const { return style != 0; }
    // w:sz times the border number; dotted (4) and dashed (5) weigh 1 whatever their size.
    long weight() const { return style == 4 || style == 5 ? 1 : static_cast<long>(size) * style; }
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

Border readBorder(xmlNodePtr element, bool own)
{
    Border b;
    b.own = own;
    std::string value;
    wordValue(element, value);
    if (value.empty() || value == "none")
        return b;
    if (value == "nil") {
        b.nil = true;
        return b;
    }
    b.style = 1;  // a style Word has no number for draws as single
    for (int s = 0; s < kStyleCount; ++s)
        if (value == kStyles[s])
            b.style = static_cast<unsigned char>(s + 1);
    long size = 0;
    if (parseInt(wordAttribute(element, "sz"), size))
        b.size = static_cast<unsigned char>(std::clamp(size, 0L, kMaxSize));
    const std::string colour = wordAttribute(element, "color");
    if (colour.size() == 6) {
        int rgb = 0;
        for (char c : colour)
            rgb = hexDigit(c) < 0 || rgb < 0 ? -1 : rgb * 16 + hexDigit(c);
        b.colour = rgb;
    }
    if (b.colour < 0 && colour.size() <= 8) {
        // CSS 2.1's colour names, which the sheet takes for a run's colour too.
        static const std::pair<const char*, int> kNames[] = {
            {"aqua", 0x00FFFF},  {"black", 0x000000}, {"blue", 0x0000FF},   {"fuchsia", 0xFF00FF}, {"gray", 0x808080},
            {"green", 0x008000}, {"lime", 0x00FF00},  {"maroon", 0x800000}, {"navy", 0x000080},    {"olive", 0x808000},
            {"orange", 0xFFA500}, {"purple", 0x800080}, {"red", 0xFF0000},  {"silver", 0xC0C0C0},  {"teal", 0x008080},
            {"white", 0xFFFFFF}, {"yellow", 0xFFFF00}};
        const std::string name = lowerCase(colour);
        for (const auto& n : kNames)
            if (name == n.first)
                b.colour = n.second;
    }
    return b;
}

// Word's brightness of a colour at step 0, 1 and 2 of its rule; auto is black.
long brightness(int colour, int step)
{
    const long r = colour < 0 ? 0 : (colour >> 16) & 0xff, g = colour < 0 ? 0 : (colour >> 8) & 0xff,
               b = colour < 0 ? 0 : colour & 0xff;
    return step == 0 ? r + b + 2 * g : step == 1 ? b + 2 * g : g;
}

// The border of two that meet which Word draws.
const Border& pick(const Border& a, const Border& b)
{
    if (a.nil || b.nil)
        return a.nil ? a : b;
    if (a.visible() != b.visible())
        return a.visible() ? a : b;
    if (!a.visible())
        return a;
    if (a.own != b.own)
        return a.own ? a : b;
    if (a.weight() != b.weight())
        return a.weight() > b.weight() ? a : b;
    if (a.style != b.style)
        return a.style < b.style ? a : b;
    for (int step = 0; step < 3; ++step)
        if (brightness(a.colour, step) != brightness(b.colour, step))
            return brightness(a.colour, step) < brightness(b.colour, step) ? a : b;
    return a;
}


struct Cell {
    xmlNodePtr tc, tr;          // the cell, and its row
    xmlNodePtr lastTc, lastTr;  // the last cell of its vertical merge (itself when none)
    size_t row, lastRow;
    size_t position;   // its place in its row, from the row's start
    bool first, last;  // first and last cell of its row
    const TableLayers* layers;  // what the table style gives it (null: no style)
    std::array<Border, 4> edge, shown;
};

struct Slot {
    size_t cell;  // the cell drawn here: a merge's first cell for its continuations
    long column, span;
    bool continues;
};

class Table {
public:
    // `toEdge`: the table's w:tblInd is measured to its edge (Word 2013's layout, a table not
    // inside a table).
    Table(xmlNodePtr tbl, const WordWriter& writer, const Styles& styles, TableStyles& cellStyles, bool toEdge,
          PassClock& clock)
        : m_writer(writer), m_cellStyles(cellStyles), m_clock(clock)
    {
        xmlNodePtr tblPr = wordChild(tbl, "tblPr");
        const int bidi = onOff(tblPr, "bidiVisual");
        m_rtl = bidi == 1;
        if (bidi == 0)
            drop(wordChild(tblPr, "bidiVisual"));  // the sheet tests presence alone
        m_ownBorders.read(wordChild(tblPr, "tblBorders"));
        xmlNodePtr styleId = wordChild(tblPr, "tblStyle");
        m_chain = &styles.tableChain(styleId ? wordValue(styleId) : "");
        for (const Style* s : *m_chain)
            if (s->table[0].tableBorders.any)
                m_levels.push_back(&s->table[0].tableBorders);
        if (!m_chain->empty()) {
            tableProperties(tbl);
            tblPr = wordChild(tbl, "tblPr");
            look(tblPr);
        }
        if (toEdge)
            indentToEdge(tbl);
        long spacing = 0;
        m_spaced = parseInt(wordAttribute(wordChild(tblPr, "tblCellSpacing"), "w"), spacing) && spacing > 0;
        build(tbl);
    }

    void resolve()
    {
        const size_t rows = m_rows.size();
        for (Cell& c : m_cells) {
            m_clock.tick();
            c.layers = m_chain->empty() ? nullptr : &m_cellStyles.layers(*m_chain, parts(c));
            const bool outerLeft = m_rtl ? c.last : c.first, outerRight = m_rtl ? c.first : c.last;
            BorderSet own, last;
            own.read(wordChild(wordChild(c.tc, "tcPr"), "tcBorders"));
            last.read(c.lastTc == c.tc ? nullptr : wordChild(wordChild(c.lastTc, "tcPr"), "tcBorders"));
            c.edge[kTop] = edge(c, own, c.row, kTop, c.row == 0);
            c.edge[kLeft] = edge(c, own, c.row, kLeft, outerLeft);
            c.edge[kRight] = edge(c, own, c.row, kRight, outerRight);
            c.edge[kBottom] = edge(c, c.lastTc == c.tc ? own : last, c.lastRow, kBottom, c.lastRow + 1 == rows);
            c.shown = c.edge;
        }
        if (m_spaced)
            return;
        // Side by side: a row's cells in order, from the table's start.
        const Edge leading = m_rtl ? kLeft : kRight, trailing = m_rtl ? kRight : kLeft;
        for (const std::vector<Slot>& row : m_rows)
            for (size_t i = 1; i < row.size(); ++i) {
                m_clock.tick();
                if (row[i - 1].cell != row[i].cell)
                    meet(m_cells[row[i - 1].cell], leading, m_cells[row[i].cell], trailing);
            }
        // Above one another: each cell that begins in a row meets the cells of the row above
        // that end there, in the grid columns they share.
        for (size_t r = 1; r < rows; ++r) {
            const std::vector<Slot>& up = m_rows[r - 1];
            const std::vector<Slot>& down = m_rows[r];
            size_t i = 0, j = 0;
            while (i < up.size() && j < down.size()) {
                m_clock.tick();
                const Slot& a = up[i];
                const Slot& b = down[j];
                if (a.column < b.column + b.span && b.column < a.column + a.span && !b.continues &&
                    m_cells[a.cell].lastRow + 1 == r)
                    meet(m_cells[a.cell], kBottom, m_cells[b.cell], kTop);
                if (a.column + a.span <= b.column + b.span)
                    ++i;
                else
                    ++j;
            }
        }
    }

    void write(const WordWriter& writer) const
    {
        char colour[16];
        if (!m_chain->empty())
            rowProperties();
        for (const Cell& c : m_cells) {
            m_clock.tick();
            if (c.layers) {
                cellProperties(c);
                if (c.layers->forParagraphs)
                    m_cellStyles.setCell(c.tc, &c.layers->cell);
            }
            xmlNodePtr tcPr = wordChild(c.tc, "tcPr");
            while (xmlNodePtr old = wordChild(tcPr, "tcBorders"))
                drop(old);
            // Most cells of most tables have no border at all: they keep none, which
            // costs the tree nothing (four edges cost it a few kilobytes).
            if (!c.shown[kTop].visible() && !c.shown[kLeft].visible() && !c.shown[kBottom].visible() &&
                !c.shown[kRight].visible())
                continue;
            tcPr = writer.properties(c.tc, "tcPr");
            xmlNodePtr borders = xmlAddChild(tcPr, writer.newW("tcBorders"));
            for (int e = 0; e < 4; ++e) {
                const Border& b = c.shown[e];
                xmlNodePtr n = xmlAddChild(borders, writer.newW(kEdgeNames[e]));
                writer.setVal(n, b.visible() ? kStyles[b.style - 1] : "nil");
                if (!b.visible())
                    continue;
                xmlSetNsProp(n, writer.w(), BAD_CAST "sz", BAD_CAST std::to_string(b.size).c_str());
                if (b.colour >= 0)
                    std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(b.colour));
                xmlSetNsProp(n, writer.w(), BAD_CAST "color", BAD_CAST(b.colour >= 0 ? colour : "auto"));
            }
        }
    }

private:
    static void drop(xmlNodePtr node)
    {
        if (node) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        }
    }

    static long number(xmlNodePtr element, long fallback, long low)
    {
        long n = 0;
        return element && parseInt(wordValue(element), n) ? std::clamp(n, low, kMaxColumns) : fallback;
    }

    // The rows' cells on the grid, vertical merges taken as the sheet draws them: a cell
    // with w:vMerge other than "restart" continues the merge begun above it in its grid
    // column and is not drawn; one with nothing to continue is not drawn either.
    void build(xmlNodePtr tbl)
    {
        std::map<long, size_t> open, next;  // grid column -> the merge begun there
        for (xmlNodePtr tr = firstElement(tbl->children); tr != nullptr; tr = nextElement(tr)) {
            if (!isWord(tr, "tr"))
                continue;
            const size_t r = m_rows.size();
            if (r == m_headerRows && onOff(wordChild(tr, "trPr"), "tblHeader") == 1)
                ++m_headerRows;  // the rows repeated as the table's header, from its first
            m_rows.emplace_back();
            m_trs.push_back(tr);
            m_exceptions.emplace_back();
            m_exceptions.back().read(wordChild(wordChild(tr, "tblPrEx"), "tblBorders"));
            std::vector<Slot>& slots = m_rows.back();
            long column = number(wordChild(wordChild(tr, "trPr"), "gridBefore"), 0, 0);
            next.clear();
            for (xmlNodePtr tc = firstElement(tr->children); tc != nullptr; tc = nextElement(tc)) {
                if (!isWord(tc, "tc"))
                    continue;
                m_clock.tick();
                xmlNodePtr tcPr = wordChild(tc, "tcPr");
                const long span = number(wordChild(tcPr, "gridSpan"), 1, 1);
                xmlNodePtr merge = wordChild(tcPr, "vMerge");
                const bool restarts = merge && wordValue(merge) == "restart";
                if (merge && !restarts) {
                    auto owner = open.find(column);
                    if (owner != open.end()) {
                        Cell& c = m_cells[owner->second];
                        c.lastTc = tc, c.lastTr = tr, c.lastRow = r;
                        slots.push_back({owner->second, column, span, true});
                        next.emplace(column, owner->second);
                    }
                } else {
                    Cell c{tc, tr, tc, tr, r, r, slots.size(), false, false, nullptr, {}, {}};
                    if (restarts)
                        next.emplace(column, m_cells.size());
                    slots.push_back({m_cells.size(), column, span, false});
                    m_cells.push_back(c);
                }
                column = std::min(column + span, kMaxColumns);
            }
            std::swap(open, next);
            m_rowLength.push_back(slots.size());
            // The first and last cell of the row, when the row draws them itself.
            if (!slots.empty()) {
                if (!slots.front().continues)
                    m_cells[slots.front().cell].first = true;
                if (!slots.back().continues)
                    m_cells[slots.back().cell].last = true;
            }
        }
    }

    // The border of one edge of a cell in a row; `outer` for an edge on the table's outside.
    Border edge(const Cell& cell, const BorderSet& own, size_t row, Edge e, bool outer) const
    {
        const char *first = kEdgeNames[e], *second = nullptr;
        if (e == kLeft || e == kRight) {
            const bool start = (e == kLeft) != m_rtl;
            first = start ? "start" : "end";
            second = start ? "left" : "right";
        }
        const char *outerFirst = first, *outerSecond = second;
        if (xmlNodePtr b = own.find(first, second))
            return readBorder(b, true);
        if (!outer) {
            first = e == kTop || e == kBottom ? "insideH" : "insideV";
            second = nullptr;
        }
        if (xmlNodePtr b = m_exceptions[row].find(first, second))
            return readBorder(b, false);
        if (xmlNodePtr b = m_ownBorders.find(first, second))
            return readBorder(b, false);
        // The parts that format the cell, the last applied first. A part's borders are each
        // of its cells' own (top, bottom, start, end), as LibreOffice draws Word's built-in
        // styles (a header row of Grid Table 4 has its four edges, whatever its insideV
        // says); an edge inside the part's region (a row's sides between its cells, a
        // column's top and bottom between its rows) takes insideH or insideV where the part
        // has no edge of that name.
        const bool horizontal = e == kTop || e == kBottom;
        for (const auto& [format, part] : cell.layers ? cell.layers->formats : kNoFormats) {
            if (!format->cellBorders.any)
                continue;
            const bool rowPart = part == kBand1Horz || part == kBand2Horz || part == kFirstRow || part == kLastRow;
            const bool columnPart = part == kBand1Vert || part == kBand2Vert || part == kFirstCol || part == kLastCol;
            const bool partOuter = part >= kNwCell || (rowPart && horizontal) || (columnPart && !horizontal) || outer;
            xmlNodePtr b = format->cellBorders.find(outerFirst, outerSecond);
            if (b == nullptr && !partOuter)
                b = format->cellBorders.find(horizontal ? "insideH" : "insideV", nullptr);
            if (b)
                return readBorder(b, false);
        }
        for (const BorderSet* level : m_levels)
            if (xmlNodePtr b = level->find(first, second))
                return readBorder(b, false);
        return Border();
    }

    // The parts of the table style that format the cell `c`, as bits by TablePart.
    unsigned parts(const Cell& c) const
    {
        const size_t rows = m_rows.size(), length = m_rowLength[c.row];
        unsigned set = 1u << kWholeTable;
        const bool firstRow = m_firstRow && c.row < std::max<size_t>(m_headerRows, 1);
        const bool lastRow = m_lastRow && !firstRow && c.row + 1 == rows;
        const bool firstCol = m_firstColumn && c.position == 0;
        const bool lastCol = m_lastColumn && !firstCol && c.position + 1 == length;
        if (!m_noHBand && !firstRow && !lastRow) {
            const size_t from = m_firstRow ? std::max<size_t>(m_headerRows, 1) : 0;
            set |= 1u << ((c.row - from) / m_rowBand % 2 == 0 ? kBand1Horz : kBand2Horz);
        }
        if (!m_noVBand && !firstCol && !lastCol) {
            const size_t from = m_firstColumn ? 1 : 0;
            set |= 1u << ((c.position - from) / m_columnBand % 2 == 0 ? kBand1Vert : kBand2Vert);
        }
        if (firstCol)
            set |= 1u << kFirstCol;
        if (lastCol)
            set |= 1u << kLastCol;
        if (firstRow)
            set |= 1u << kFirstRow;
        if (lastRow)
            set |= 1u << kLastRow;
        // A corner is formatted when both its row and its column are (Office's notes on tblLook).
        if (firstRow && m_firstColumn && c.position == 0)
            set |= 1u << kNwCell;
        if (firstRow && m_lastColumn && c.position + 1 == length)
            set |= 1u << kNeCell;
        if (lastRow && m_firstColumn && c.position == 0)
            set |= 1u << kSwCell;
        if (lastRow && m_lastColumn && c.position + 1 == length)
            set |= 1u << kSeCell;
        return set;
    }

    // The table's w:tblLook and band sizes. Word's reading, from Office's notes on the
    // standard (tblLook): without w:tblLook, 0x04A0 (first row, first column, no column
    // bands); the attributes when any of the six is there, else the bits of the old w:val
    // (0x0020 first row, 0x0040 last row, 0x0080 first column, 0x0100 last column, 0x0200 no
    // row bands, 0x0400 no column bands). An attribute left out of the six counts as on, as
    // LibreOffice's developers found Word reads it.
    void look(xmlNodePtr tblPr)
    {
        static const char* const kNames[] = {"firstRow", "lastRow", "firstColumn", "lastColumn", "noHBand", "noVBand"};
        bool* const flags[] = {&m_firstRow, &m_lastRow, &m_firstColumn, &m_lastColumn, &m_noHBand, &m_noVBand};
        xmlNodePtr tblLook = wordChild(tblPr, "tblLook");
        bool attributes = false;
        std::string value;
        for (const char* name : kNames)
            attributes = attributes || wordAttribute(tblLook, name, value);
        long mask = 0x04A0;
        if (tblLook && !attributes) {
            mask = 0;
            const std::string hex = wordValue(tblLook);
            for (size_t i = 0; i < hex.size() && i < 4; ++i)
                mask = hexDigit(hex[i]) < 0 || mask < 0 ? -1 : mask * 16 + hexDigit(hex[i]);
            if (mask < 0 || hex.size() > 4)
                mask = 0;
        }
        for (int i = 0; i < 6; ++i) {
            if (attributes) {
                *flags[i] = !wordAttribute(tblLook, kNames[i], value) || !(value == "0" || value == "false" || value == "off");
            } else {
                *flags[i] = (mask & (0x20L << i)) != 0;
            }
        }
        // The bands: the table's own size, else its style's; 1 when none says.
        auto band = [&](int property) {
            xmlNodePtr own = wordChild(tblPr, TableFormat::kTablePropertyNames[property]);
            for (size_t i = 0; own == nullptr && i < m_chain->size(); ++i)
                own = (*m_chain)[i]->table[0].tableProperties[property];
            return static_cast<size_t>(number(own, 1, 1));
        };
        m_rowBand = band(7);
        m_columnBand = band(8);
    }

    // The style's table properties the sheet draws, copied where the table has none of its own.
    void tableProperties(xmlNodePtr tbl)
    {
        // The first seven of the style's table properties; the band sizes stay in the style.
        xmlNodePtr tblPr = wordChild(tbl, "tblPr");
        for (int property = 0; property < 7; ++property) {
            if (wordChild(tblPr, TableFormat::kTablePropertyNames[property]))
                continue;
            for (const Style* s : *m_chain)
                if (xmlNodePtr from = s->table[0].tableProperties[property]) {
                    tblPr = m_writer.properties(tbl, "tblPr");
                    xmlAddChild(tblPr, xmlDocCopyNode(from, m_writer.part(), 1));
                    break;
                }
        }
    }

    // The indentation, measured to the table's edge, as the sheet measures it: to the first
    // cell's text, its leading cell margin further in. That margin is the one the sheet takes:
    // the last w:start or w:left of the table's w:tblCellMar (the style's, copied above, where
    // the table has none) that is nil or 0 to 31680 twips, else Word's 108. The first w:tblInd
    // the sheet reads (in twips) gets it added; without one the table gets one of the margin.
    // An indentation that is no number, or lies past Word's 31680 twips, stays as written.
    void indentToEdge(xmlNodePtr tbl) const
    {
        xmlNodePtr tblPr = m_writer.properties(tbl, "tblPr");
        double margin = 108;
        xmlNodePtr indent = nullptr;
        for (xmlNodePtr n = firstElement(tblPr->children); n != nullptr; n = nextElement(n)) {
            std::string type;
            const bool typed = wordAttribute(n, "type", type);
            if (isWord(n, "tblInd") && indent == nullptr && (!typed || type == "dxa"))
                indent = n;
            if (!isWord(n, "tblCellMar"))
                continue;
            for (xmlNodePtr side = firstElement(n->children); side != nullptr; side = nextElement(side)) {
                if (!isWord(side, "start") && !isWord(side, "left"))
                    continue;
                const bool sideTyped = wordAttribute(side, "type", type);
                const double w = xpathNumber(wordAttribute(side, "w"));
                if (sideTyped && type == "nil")
                    margin = 0;
                else if ((!sideTyped || type == "dxa") && w >= 0 && w <= kMaxIndent)
                    margin = w;
            }
        }
        std::string written;
        const double value = indent && wordAttribute(indent, "w", written) ? xpathNumber(written) : 0;
        if (!(value >= -kMaxIndent && value <= kMaxIndent))
            return;
        if (indent == nullptr) {
            indent = xmlAddChild(tblPr, m_writer.newW("tblInd"));
            xmlSetNsProp(indent, m_writer.w(), BAD_CAST "type", BAD_CAST "dxa");
        }
        char twips[32];
        std::snprintf(twips, sizeof twips, "%.10g", value + margin);
        xmlSetNsProp(indent, m_writer.w(), BAD_CAST "w", BAD_CAST twips);
    }

    // The row properties the style's parts give a row (its height, a header row, a row that
    // does not split), where the row has none of its own.
    void rowProperties() const
    {
        for (size_t r = 0; r < m_trs.size(); ++r) {
            m_clock.tick();
            Cell probe{nullptr, nullptr, nullptr, nullptr, r, r, 1, false, false, nullptr, {}, {}};
            const unsigned rowParts =
                parts(probe) & (1u << kWholeTable | 1u << kBand1Horz | 1u << kBand2Horz | 1u << kFirstRow | 1u << kLastRow);
            const TableLayers& layers = m_cellStyles.layers(*m_chain, rowParts);
            xmlNodePtr tr = m_trs[r];
            for (xmlNodePtr from : {layers.trHeight, layers.tblHeader, layers.cantSplit})
                if (from && !wordChild(wordChild(tr, "trPr"), reinterpret_cast<const char*>(from->name)))
                    xmlAddChild(m_writer.properties(tr, "trPr"), xmlDocCopyNode(from, m_writer.part(), 1));
        }
    }

    // The cell properties the style's parts give a cell (shading, vertical alignment,
    // margins), where the cell has none of its own.
    void cellProperties(const Cell& c) const
    {
        for (xmlNodePtr from : {c.layers->shd, c.layers->vAlign, c.layers->tcMar})
            if (from && !wordChild(wordChild(c.tc, "tcPr"), reinterpret_cast<const char*>(from->name)))
                xmlAddChild(m_writer.properties(c.tc, "tcPr"), xmlDocCopyNode(from, m_writer.part(), 1));
    }

    static void meet(Cell& a, Edge ea, Cell& b, Edge eb)
    {
        const Border winner = pick(a.edge[ea], b.edge[eb]);
        a.shown[ea] = pick(a.shown[ea], winner);
        b.shown[eb] = pick(b.shown[eb], winner);
    }

    static const std::vector<std::pair<const TableFormat*, int>> kNoFormats;

    const WordWriter& m_writer;
    TableStyles& m_cellStyles;
    PassClock& m_clock;
    const std::vector<const Style*>* m_chain = nullptr;  // the table style and its bases, nearest first
    bool m_rtl = false, m_spaced = false;
    bool m_firstRow = false, m_lastRow = false, m_firstColumn = false, m_lastColumn = false, m_noHBand = false,
         m_noVBand = false;
    size_t m_rowBand = 1, m_columnBand = 1, m_headerRows = 0;
    BorderSet m_ownBorders;                  // the table's w:tblBorders
    std::vector<const BorderSet*> m_levels;  // its style chain's w:tblBorders, nearest first
    std::vector<BorderSet> m_exceptions;     // each row's w:tblPrEx/w:tblBorders
    std::vector<Cell> m_cells;
    std::vector<std::vector<Slot>> m_rows;
    std::vector<xmlNodePtr> m_trs;
    std::vector<size_t> m_rowLength;  // the slots of each row
};

const std::vector<std::pair<const TableFormat*, int>> Table::kNoFormats;

}  // namespace

TableStyles::TableStyles() = default;
TableStyles::~TableStyles() = default;

const TableLayers& TableStyles::layers(const std::vector<const Style*>& chain, unsigned parts)
{
    auto key = std::make_pair(chain.empty() ? nullptr : chain.front(), parts);
    auto known = m_layers.find(key);
    if (known != m_layers.end())
        return *known->second;
    auto made = std::make_unique<TableLayers>();
    std::vector<std::pair<const TableFormat*, int>> lowest;
    for (auto s = chain.rbegin(); s != chain.rend(); ++s)
        lowest.emplace_back(&(*s)->table[0], kWholeTable);
    for (int part = 0; part < kTableParts; ++part)
        if (parts & (1u << part))
            for (auto s = chain.rbegin(); s != chain.rend(); ++s)
                if (const TableFormat* f = (*s)->tablePart(part))
                    lowest.emplace_back(f, part);
    for (const auto& f : lowest)
        made->cell.run.overlay(f.first->run);
    // A table style's raised or lowered text stays where it is: only a run's own position, or
    // its paragraph's or character style's, reads as the superscript or subscript LibreOffice
    // writes that way (a table style may raise all of a table's text by a few points).
    made->cell.run.hasPosition = false;
    made->formats.assign(lowest.rbegin(), lowest.rend());
    auto nearest = [&](xmlNodePtr TableFormat::*container, const char* name) -> xmlNodePtr {
        for (const auto& f : made->formats)
            if (xmlNodePtr found = wordChild(f.first->*container, name))
                return found;
        return nullptr;
    };
    made->cell.jc = nearest(&TableFormat::pPr, "jc");
    made->cell.spacing = nearest(&TableFormat::pPr, "spacing");
    made->cell.ind = nearest(&TableFormat::pPr, "ind");
    const RunProperties& run = made->cell.run;
    bool toggles = false;
    for (int t : run.toggle)
        toggles = toggles || t >= 0;
    made->forParagraphs = made->cell.jc || made->cell.spacing || made->cell.ind || toggles || run.hasUnderline ||
                          run.hasVertAlign || run.hasPosition || !run.color.empty() || run.size > 0;
    made->shd = nearest(&TableFormat::tcPr, "shd");
    made->vAlign = nearest(&TableFormat::tcPr, "vAlign");
    made->tcMar = nearest(&TableFormat::tcPr, "tcMar");
    made->trHeight = nearest(&TableFormat::trPr, "trHeight");
    made->tblHeader = nearest(&TableFormat::trPr, "tblHeader");
    made->cantSplit = nearest(&TableFormat::trPr, "cantSplit");
    return *m_layers.emplace(key, std::move(made)).first->second;
}

namespace {

void resolveTablesUnder(xmlNodePtr node, const WordWriter& writer, const Styles& styles, bool toEdge, TableStyles& cells,
                        PassClock& clock)
{
    for (xmlNodePtr n = firstElement(node->children); n != nullptr; n = nextElement(n)) {
        clock.tick();
        if (isProperties(n))
            continue;
        const bool table = isWord(n, "tbl");
        if (table) {
            Table t(n, writer, styles, cells, toEdge, clock);
            t.resolve();
            t.write(writer);
        }
        // A table inside a table is measured to its cell's edge in every layout.
        resolveTablesUnder(n, writer, styles, toEdge && !table, cells, clock);
    }
}

}  // namespace

int compatibilityMode(xmlDocPtr settings)
{
    xmlNodePtr root = settings ? xmlDocGetRootElement(settings) : nullptr;
    xmlNodePtr compat = isWord(root, "settings") ? wordChild(root, "compat") : nullptr;
    for (xmlNodePtr n = compat ? firstElement(compat->children) : nullptr; n != nullptr; n = nextElement(n)) {
        if (!isWord(n, "compatSetting") || wordAttribute(n, "name") != "compatibilityMode" ||
            wordAttribute(n, "uri") != "http://schemas.microsoft.com/office/word")
            continue;
        long mode = 0;
        return parseInt(wordAttribute(n, "val"), mode) && mode > 0 && mode < 1000 ? static_cast<int>(mode) : 0;
    }
    return 0;
}

void resolveTables(xmlNodePtr node, const WordWriter& writer, const Styles& styles, int compatibilityMode,
                   TableStyles& cells, PassClock& clock)
{
    resolveTablesUnder(node, writer, styles, compatibilityMode >= 15, cells, clock);
}

}  // namespace docx2html
