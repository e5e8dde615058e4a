// Tables as Word draws them, made explicit on every table (w:tbl, nested ones too) of every
// part, so that the style sheet copies direct properties and decides nothing: what the table
// style gives, and each cell's four borders.
//
// The table style is the table's w:tblStyle, else the default table style, with the styles it
// is based on (nearest first; Styles.h bounds the chain and stops a loop). Its parts
// (w:tblStylePr of w:type wholeTable, band1Horz, band2Horz, band1Vert, band2Vert, firstCol,
// lastCol, firstRow, lastRow, nwCell, neCell, swCell, seCell) format the cells they cover, in
// Word's order (Styles.h, TablePart): the style's own formatting first, then each part, a
// later part's value over an earlier one's and, within a part, a derived style's over its
// base's. Which parts are on is the table's w:tblLook: its attributes w:firstRow, w:lastRow,
// w:firstColumn, w:lastColumn, w:noHBand, w:noVBand ("0", "false", "off" off) when any of them
// is there, a left-out one counting as on; else the bits of its hex w:val (0x0020 first row,
// 0x0040 last row, 0x0080 first column, 0x0100 last column, 0x0200 no row bands, 0x0400 no
// column bands); without w:tblLook Word's 0x04A0 (first row, first column, no column bands).
// The first row is the table's first and the header rows (w:tblHeader) that follow it; the
// last row is the table's last; the first and last column the first and last cell of each
// row. Row bands count from the row after the header rows when the first row is on and leave
// out the last row when it is on, in groups of w:tblStyleRowBandSize rows (the table's, else
// the style's; 1 when none, at most 2^20): band1Horz, band2Horz, band1Horz ...; column bands
// likewise by a cell's place in its row, w:tblStyleColBandSize at a time, leaving out the first
// and last column when those are on. A corner (nwCell ...) is formatted where both its row and
// its column are on. A vertically merged cell is formatted as its first cell.
//
// What the style gives, written where the table, row or cell has none of its own:
//   - on the table's w:tblPr, from the style's own w:tblPr: w:tblCellMar, w:jc, w:tblInd,
//     w:tblCellSpacing, w:tblW, w:shd, w:tblLayout;
//   - on a row's w:trPr, from the parts of its row (wholeTable, the row bands, firstRow,
//     lastRow): w:trHeight, w:tblHeader, w:cantSplit;
//   - on a cell's w:tcPr, from its parts: w:shd, w:vAlign, w:tcMar;
//   - for its paragraphs and runs (CellStyle, left for Paragraphs.h): the run properties and
//     the w:jc, w:spacing and w:ind of the parts' w:rPr and w:pPr.
//
// The indentation: the sheet measures w:tblInd to the first cell's text, the table's edge its
// leading cell margin further out, as Word up to its 2010 layout (compatibility mode 14 and
// earlier, and a document naming none) does. Word 2013's layout (mode 15 and later) measures
// it to the table's edge; in such a document each table not inside a table (one inside is
// measured to its cell's edge in every layout) gets the leading cell margin the sheet takes
// (the last w:start or w:left of its w:tblCellMar, the style's copied first, that is nil or 0
// to 31680 twips; else Word's 108) added to its first w:tblInd in twips, or a w:tblInd of that
// margin where it has none. An indentation that is no number or lies past 31680 twips stays.
//
// Each edge of a cell comes from the first of these that has it:
//   - the cell's own w:tcPr/w:tcBorders: w:top, w:bottom, and w:start or w:left for the
//     edge on the side the table starts from (the left, or the right for a table with
//     w:bidiVisual), w:end or w:right for the other (w:left and w:right are the older
//     names of the leading and trailing edges);
//   - the row's table-level exception, w:tblPrEx/w:tblBorders;
//   - the table's w:tblPr/w:tblBorders;
//   - the w:tcBorders of the style's parts that format the cell, the last applied first: the
//     part's w:top, w:bottom, start and end name each of its cells' edges, as LibreOffice
//     draws Word's built-in styles; its w:insideH or w:insideV an edge inside the part's
//     region (between the cells of a row part, the rows of a column part) it names no other
//     border for;
//   - the table style's w:tblPr/w:tblBorders, through its w:basedOn chain, nearest first.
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
// removed, as the sheet tests its presence. Theme colours are resolved before (Themes.h).
// Not resolved: a row's own w:tblPrEx/w:tblLook, a part's w:tblPr (its cell spacing), the
// diagonal borders. The walk is linear in the table's cells (neighbours are paired by two
// pointers over grid columns; what a style chain and a set of parts give is worked out once
// for the part, however many tables and cells share them; every w:tblBorders, w:tcBorders and
// w:tblPrEx is read into a BorderSet once, however many cells ask it) and ticks the
// conversion's clock.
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

// The document's compatibility mode, the layout of the Word it was saved for (settings.xml's
// w:compat/w:compatSetting named compatibilityMode, of Word's uri: 14 for Word 2010, 15 for
// Word 2013 and later); 0 where it names none or no number from 1 to 999 (`settings` null).
int compatibilityMode(xmlDocPtr settings);

// Resolves the tables under `node` (above), and leaves their cell styles in `cells`; in
// `compatibilityMode` 15 and later, the indentation of each table not inside a table is
// written as the sheet measures it.
void resolveTables(xmlNodePtr node, const WordWriter& writer, const Styles& styles, int compatibilityMode,
                   TableStyles& cells, PassClock& clock);

}  // namespace docx2html

#endif
