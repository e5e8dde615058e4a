// Table cell borders as Word draws them, made explicit on every cell of every table (w:tbl,
// nested ones too) so that the style sheet copies each cell's four edges and decides nothing.
//
// Each edge of a cell comes from the first of these that has it:
//   - the cell's own w:tcPr/w:tcBorders: w:top, w:bottom, and w:start or w:left for the
//     edge on the side the table starts from (the left, or the right for a table with
//     w:bidiVisual), w:end or w:right for the other (w:left and w:right are the older
//     names of the leading and trailing edges);
//   - the row's table-level exception, w:tblPrEx/w:tblBorders;
//   - the table's w:tblPr/w:tblBorders;
//   - the table style's w:tblPr/w:tblBorders (w:tblStyle, else the default table style),
//     through its w:basedOn chain, nearest first.
// Of the table-level borders, a cell's edge on the table's outside takes w:top, w:bottom
// and the start or end border (the first and last cell of a row), an edge inside the table
// w:insideH or w:insideV. A vertically merged cell (w:vMerge, as the sheet merges it) has
// the edges of its first cell, and its bottom from the last cell of the merge; a cell
// spanning columns (w:gridSpan) has one edge on each side. nil and none draw nothing.
//
// Where two cells meet (side by side in a row, or above one another by their grid columns),
// Word's rule picks the border both show, unless the table has cell spacing: a border over
// none; a cell's own border over a table's; then the heavier (w:sz times the style's border
// number; dotted and dashed weigh 1); then the style first in Word's list; then the darker
// colour (R + B + 2G, then B + 2G, then G). A cell meeting several cells takes the
// heaviest of their winners.
//
// Written on each cell: its w:tcPr/w:tcBorders, replaced by one with w:top, w:left, w:bottom
// and w:right as the page shows them (left and right on the page, also for a right-to-left
// table), each with w:val (Word's style name; "nil", alone, for none) and for a border w:sz
// (eighths of a point, 0 to 96) and w:color (six hex digits, from a CSS colour name too,
// else "auto"); a value outside those is dropped or clamped here. A cell with no border on
// any edge is left without w:tcBorders: it has none to draw. A switched-off w:bidiVisual is
// removed, as the sheet tests its presence. Theme colours and a table style's conditional
// formats are not resolved. The walk is linear in the table's cells (neighbours are paired
// by two pointers over grid columns) and ticks the conversion's clock.
#ifndef KAVO_DOCX2HTML_TABLES_H
#define KAVO_DOCX2HTML_TABLES_H

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include <libxml/tree.h>

#include "docx2html/word/Normalise.h"
#include "docx2html/word/Styles.h"
#include "docx2html/word/WordWriter.h"

namespace docx2html {

// What the table style gives the paragraphs and runs of one cell: the run properties of the
// style and of the parts that format the cell, merged (a later part's over an earlier one's,
// a derived style's over its base's), and the nearest w:jc, w:spacing and w:ind of their
// w:pPr (null: none). Paragraphs.h puts them in their place in Word's order.
struct CellStyle {
    RunProperties run;
    xmlNodePtr jc = nullptr, spacing = nullptr, ind = nullptr;
};

struct TableLayers;

// What the table pass leaves for the paragraph pass of one part: the cell style of every
// cell whose table style gives its paragraphs or runs anything.
class TableStyles {
public:
    TableStyles();
    ~TableStyles();
    TableStyles(const TableStyles&) = delete;
    TableStyles& operator=(const TableStyles&) = delete;

    // The cell style of the cell `tc`; null when its table style gives it nothing.
    const CellStyle* cell(const xmlNode* tc) const
    {
        auto found = m_cells.find(tc);
        return found == m_cells.end() ? nullptr : found->second;
    }

    // For the table pass: the layers of a style chain (its nearest style) and a set of parts,
    // worked out once for the part, however many tables and cells share them.
    const TableLayers& layers(const std::vector<const Style*>& chain, unsigned parts);
    void setCell(const xmlNode* tc, const CellStyle* style) { m_cells[tc] = style; }

private:
    std::map<std::pair<const Style*, unsigned>, std::unique_ptr<TableLayers>> m_layers;
    std::unordered_map<const xmlNode*, const CellStyle*> m_cells;
};

// Resolves the tables under `node` (above), and leaves their cell styles in `cells`.
void resolveTables(xmlNodePtr node, const WordWriter& writer, const Styles& styles, TableStyles& cells, PassClock& clock);

}  // namespace docx2html

#endif
