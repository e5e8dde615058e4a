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

// The first child of `borders` named as one of `names` says, in the order of the names.
xmlNodePtr findBorder(xmlNodePtr borders, const char* first, const char* second)
{
    if (borders == nullptr)
        return nullptr;
    if (xmlNodePtr b = wordChild(borders, first))
        return b;
    return second ? wordChild(borders, second) : nullptr;
}

struct Cell {
    xmlNodePtr tc, tr;          // the cell, and its row
    xmlNodePtr lastTc, lastTr;  // the last cell of its vertical merge (itself when none)
    size_t row, lastRow;
    bool first, last;  // first and last cell of its row
    std::array<Border, 4> edge, shown;
};

struct Slot {
    size_t cell;  // the cell drawn here: a merge's first cell for its continuations
    long column, span;
    bool continues;
};

class Table {
public:
    Table(xmlNodePtr tbl, const Styles& styles, PassClock& clock) : m_clock(clock)
    {
        xmlNodePtr tblPr = wordChild(tbl, "tblPr");
        const int bidi = onOff(tblPr, "bidiVisual");
        m_rtl = bidi == 1;
        if (bidi == 0)
            drop(wordChild(tblPr, "bidiVisual"));  // the sheet tests presence alone
        if (xmlNodePtr own = wordChild(tblPr, "tblBorders"))
            m_levels.push_back(own);
        xmlNodePtr styleId = wordChild(tblPr, "tblStyle");
        for (const Style* s : styles.tableChain(styleId ? wordValue(styleId) : ""))
            if (xmlNodePtr b = wordChild(wordChild(s->node, "tblPr"), "tblBorders"))
                m_levels.push_back(b);
        long spacing = 0;
        m_spaced = parseInt(wordAttribute(wordChild(tblPr, "tblCellSpacing"), "w"), spacing) && spacing > 0;
        build(tbl);
    }

    void resolve()
    {
        const size_t rows = m_rows.size();
        for (Cell& c : m_cells) {
            m_clock.tick();
            const bool outerLeft = m_rtl ? c.last : c.first, outerRight = m_rtl ? c.first : c.last;
            c.edge[kTop] = edge(c.tc, c.tr, kTop, c.row == 0);
            c.edge[kLeft] = edge(c.tc, c.tr, kLeft, outerLeft);
            c.edge[kRight] = edge(c.tc, c.tr, kRight, outerRight);
            c.edge[kBottom] = edge(c.lastTc, c.lastTr, kBottom, c.lastRow + 1 == rows);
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
        for (const Cell& c : m_cells) {
            m_clock.tick();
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
            m_rows.emplace_back();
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
                    Cell c{tc, tr, tc, tr, r, r, false, false, {}, {}};
                    if (restarts)
                        next.emplace(column, m_cells.size());
                    slots.push_back({m_cells.size(), column, span, false});
                    m_cells.push_back(c);
                }
                column = std::min(column + span, kMaxColumns);
            }
            std::swap(open, next);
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
    Border edge(xmlNodePtr tc, xmlNodePtr tr, Edge e, bool outer) const
    {
        const char *first = kEdgeNames[e], *second = nullptr;
        if (e == kLeft || e == kRight) {
            const bool start = (e == kLeft) != m_rtl;
            first = start ? "start" : "end";
            second = start ? "left" : "right";
        }
        if (xmlNodePtr b = findBorder(wordChild(wordChild(tc, "tcPr"), "tcBorders"), first, second))
            return readBorder(b, true);
        if (!outer) {
            first = e == kTop || e == kBottom ? "insideH" : "insideV";
            second = nullptr;
        }
        if (xmlNodePtr b = findBorder(wordChild(wordChild(tr, "tblPrEx"), "tblBorders"), first, second))
            return readBorder(b, false);
        for (xmlNodePtr level : m_levels)
            if (xmlNodePtr b = findBorder(level, first, second))
                return readBorder(b, false);
        return Border();
    }

    static void meet(Cell& a, Edge ea, Cell& b, Edge eb)
    {
        const Border winner = pick(a.edge[ea], b.edge[eb]);
        a.shown[ea] = pick(a.shown[ea], winner);
        b.shown[eb] = pick(b.shown[eb], winner);
    }

    PassClock& m_clock;
    bool m_rtl = false, m_spaced = false;
    std::vector<xmlNodePtr> m_levels;  // the table's borders, then its style chain's, nearest first
    std::vector<Cell> m_cells;
    std::vector<std::vector<Slot>> m_rows;
};

}  // namespace

void resolveTableBorders(xmlNodePtr node, const WordWriter& writer, const Styles& styles, PassClock& clock)
{
    for (xmlNodePtr n = firstElement(node->children); n != nullptr; n = nextElement(n)) {
        clock.tick();
        if (isProperties(n))
            continue;
        if (isWord(n, "tbl")) {
            Table table(n, styles, clock);
            table.resolve();
            table.write(writer);
        }
        resolveTableBorders(n, writer, styles, clock);
    }
}

}  // namespace docx2html
