#include "docx2html/word/Structure.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "docx2html/word/Symbols.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

const char* const kCompatibility = "http://schemas.openxmlformats.org/markup-compatibility/2006";
const char* const kWordDrawing = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const char* const kDrawingMain = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char* const kVml = "urn:schemas-microsoft-com:vml";
const char* const kDiagramNamespace = "http://schemas.openxmlformats.org/drawingml/2006/diagram";

// Whether an embedded object (w:object) carries a preview picture (v:imagedata) to show.
bool holdsPreview(const xmlNode* node)
{
    for (const xmlNode* c = node->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE && (isElementIn(c, kVml, "imagedata") || holdsPreview(c)))
            return true;
    return false;
}

// What one walk of a part carries along.
struct Walk {
    const WordWriter& writer;
    xmlNsPtr host;
    PassClock& clock;
    Pictures* pictures;        // the main part's, null for the other parts
    double pageWidth = 0;      // the body's section, in EMU
    double textWidth = 0;
};

xmlNodePtr childIn(xmlNodePtr parent, const char* ns, const char* name)
{
    for (xmlNodePtr n = parent ? parent->children : nullptr; n != nullptr; n = n->next)
        if (isElementIn(n, ns, name))
            return n;
    return nullptr;
}

// The text of an element's first text child ("" for none).
std::string firstText(xmlNodePtr element)
{
    for (xmlNodePtr t = element ? element->children : nullptr; t != nullptr; t = t->next)
        if ((t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) && t->content != nullptr)
            return reinterpret_cast<const char*>(t->content);
    return "";
}

std::string attribute(xmlNodePtr element, const char* name, const char* ns = nullptr)
{
    xmlChar* value = ns ? xmlGetNsProp(element, BAD_CAST name, BAD_CAST ns) : xmlGetNoNsProp(element, BAD_CAST name);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// The relationship id of a picture reference: a:blip's r:embed or r:link, v:imagedata's
// r:id; "" for any other element. The sheet reads the same.
std::string pictureId(xmlNodePtr n)
{
    if (isElementIn(n, kDrawingMain, "blip")) {
        std::string id = attribute(n, "embed", kReferencesNamespace);
        return id.empty() ? attribute(n, "link", kReferencesNamespace) : id;
    }
    if (isElementIn(n, kVml, "imagedata"))
        return attribute(n, "id", kReferencesNamespace);
    return "";
}

// How many pictures under `node` a browser shows and how many it does not, leaving out
// those of alternatives nested deeper, which choose for themselves: each element is counted
// for its nearest alternatives alone.
void countPictures(xmlNodePtr node, const Walk& walk, int& shown, int& unshown)
{
    for (xmlNodePtr n = node->children; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || isElementIn(n, kCompatibility, "AlternateContent"))
            continue;
        walk.clock.tick();
        const std::string id = pictureId(n);
        if (!id.empty())
            ++(walk.pictures->browserShows(id) ? shown : unshown);
        countPictures(n, walk, shown, unshown);
    }
}

// Of the alternatives of mc:AlternateContent (its mc:Choice elements, then mc:Fallback),
// the one the page shows stays and the others go: the first that holds a picture a browser
// shows and none it does not (a PNG fallback of an EMF, a picture in place of a chart the
// page cannot draw), else the first, as the sheet takes it.
void chooseAlternative(xmlNodePtr content, const Walk& walk)
{
    xmlNodePtr first = nullptr, chosen = nullptr;
    for (xmlNodePtr n = content->children; n != nullptr; n = n->next) {
        if (!isElementIn(n, kCompatibility, "Choice") && !isElementIn(n, kCompatibility, "Fallback"))
            continue;
        if (first == nullptr)
            first = n;
        int shown = 0, unshown = 0;
        countPictures(n, walk, shown, unshown);
        if (shown > 0 && unshown == 0) {
            chosen = n;
            break;
        }
    }
    if (chosen == nullptr)
        chosen = first;
    for (xmlNodePtr n = content->children; n != nullptr;) {
        xmlNodePtr next = n->next;
        if (n != chosen && n->type == XML_ELEMENT_NODE) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        }
        n = next;
    }
}

// The side an anchored drawing floats to, as Word wraps text around it (wp:wrapSquare,
// wp:wrapTight, wp:wrapThrough): wrapText "left" puts the text on the left and the
// drawing on the right, "right" the other way; "bothSides" and "largest" by where the
// anchor stands: its wp:positionH alignment, or its offset past the middle of the text (of
// the page, when measured from the page). "" for no float: an inline drawing, text above
// and below (wrapTopAndBottom), none (wrapNone, in front of or behind the text: the page
// shows it where it is anchored), or a drawing centred between text on both sides.
std::string floatSide(xmlNodePtr drawing, const Walk& walk)
{
    xmlNodePtr anchor = childIn(drawing, kWordDrawing, "anchor");
    if (anchor == nullptr)
        return "";
    xmlNodePtr wrap = nullptr;
    for (const char* kind : {"wrapSquare", "wrapTight", "wrapThrough"})
        if (wrap == nullptr)
            wrap = childIn(anchor, kWordDrawing, kind);
    if (wrap == nullptr)
        return "";
    const std::string text = attribute(wrap, "wrapText");
    if (text == "left")
        return "right";
    if (text == "right")
        return "left";
    xmlNodePtr position = childIn(anchor, kWordDrawing, "positionH");
    const std::string from = attribute(position, "relativeFrom");
    if (xmlNodePtr align = childIn(position, kWordDrawing, "align")) {
        const std::string side = firstText(align);
        if (side == "left" || side == "inside")
            return "left";
        if (side == "right" || side == "outside")
            return "right";
        return "";
    }
    if (from == "leftMargin" || from == "insideMargin")
        return "left";
    if (from == "rightMargin" || from == "outsideMargin")
        return "right";
    xmlNodePtr offset = childIn(position, kWordDrawing, "posOffset");
    if (offset == nullptr)
        return "";
    const double at = xpathNumber(firstText(offset));
    double width = xpathNumber(attribute(childIn(anchor, kWordDrawing, "extent"), "cx"));
    if (!std::isfinite(at))
        return "";
    if (!std::isfinite(width) || width < 0)
        width = 0;
    const double middle = (from == "page" ? walk.pageWidth : walk.textWidth) / 2;
    return at + width / 2 > middle ? "right" : "left";
}

// A VML length (a value of the style's width or height) in EMU: pt, in, cm, mm, pc, px
// and none (pixels); -1 for anything else.
double vmlLength(const std::string& value)
{
    const char* text = value.c_str();
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    if (end == text || !std::isfinite(number) || number <= 0)
        return -1;
    std::string unit(end);
    while (!unit.empty() && unit.back() == ' ')
        unit.pop_back();
    static const struct {
        const char* unit;
        double emu;
    } units[] = {{"pt", 12700}, {"in", 914400}, {"cm", 360000}, {"mm", 36000}, {"pc", 152400}, {"px", 9525}, {"", 9525}};
    for (const auto& u : units)
        if (unit == u.unit)
            return number * u.emu;
    return -1;
}

// A VML picture's size from its shape's style (width:180pt;height:36pt), written on the
// v:imagedata as kavo:cx and kavo:cy in EMU, as DrawingML gives a picture's extent.
void vmlSize(xmlNodePtr imagedata, const Walk& walk)
{
    const std::string style = attribute(imagedata->parent, "style");
    double cx = -1, cy = -1;
    size_t start = 0;
    while (start < style.size() && start < 4096) {
        size_t end = style.find(';', start);
        if (end == std::string::npos)
            end = style.size();
        const std::string declaration = style.substr(start, end - start);
        const size_t colon = declaration.find(':');
        if (colon != std::string::npos) {
            std::string name = declaration.substr(0, colon);
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            std::string value = declaration.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (lowerCase(name) == "width")
                cx = vmlLength(value);
            else if (lowerCase(name) == "height")
                cy = vmlLength(value);
        }
        start = end + 1;
    }
    // Past a few metres a picture has no size the page could use: the sheet writes none.
    if (cx > 0 && cy > 0 && cx < 1e12 && cy < 1e12) {
        xmlSetNsProp(imagedata, walk.host, BAD_CAST "cx", BAD_CAST std::to_string(std::llround(cx)).c_str());
        xmlSetNsProp(imagedata, walk.host, BAD_CAST "cy", BAD_CAST std::to_string(std::llround(cy)).c_str());
    }
}

xmlNodePtr newChild(xmlNodePtr parent, const WordWriter& writer, const char* name)
{
    return xmlNewChild(parent, writer.w(), BAD_CAST name, nullptr);
}

void addCell(xmlNodePtr row, const WordWriter& writer, const std::string& text)
{
    xmlNodePtr p = newChild(newChild(row, writer, "tc"), writer, "p");
    if (!text.empty())
        xmlNewTextChild(newChild(p, writer, "r"), writer.w(), BAD_CAST "t", BAD_CAST text.c_str());
}

// A chart's cached values as a table with a border around every cell, its title as the
// host's kavo:caption: a header row of the series' names, then a row for each category.
xmlNodePtr chartTable(const ChartTable& chart, const Walk& walk)
{
    const WordWriter& writer = walk.writer;
    xmlNodePtr table = writer.newW("tbl");
    xmlSetNsProp(table, walk.host, BAD_CAST "chart", BAD_CAST "1");
    if (!chart.title.empty())
        xmlSetNsProp(table, walk.host, BAD_CAST "caption", BAD_CAST chart.title.c_str());
    xmlNodePtr borders = newChild(newChild(table, writer, "tblPr"), writer, "tblBorders");
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        xmlNodePtr border = newChild(borders, writer, side);
        writer.setVal(border, "single");
        xmlSetNsProp(border, writer.w(), BAD_CAST "sz", BAD_CAST "4");
        xmlSetNsProp(border, writer.w(), BAD_CAST "space", BAD_CAST "0");
        xmlSetNsProp(border, writer.w(), BAD_CAST "color", BAD_CAST "auto");
    }
    xmlNodePtr head = writer.newW("tr");
    xmlAddChild(table, head);
    newChild(newChild(head, writer, "trPr"), writer, "tblHeader");
    addCell(head, writer, "");
    for (const std::string& name : chart.series)
        addCell(head, writer, name);
    for (size_t i = 0; i < chart.categories.size(); ++i) {
        walk.clock.tick();
        xmlNodePtr row = newChild(table, writer, "tr");
        addCell(row, writer, chart.categories[i]);
        for (const auto& column : chart.values)
            addCell(row, writer, i < column.size() ? column[i] : "");
    }
    return table;
}

// The table of a chart (c:chart) whose part caches values, after the paragraph that holds
// the chart and the tables of charts before it there.
void placeChart(xmlNodePtr chart, const Walk& walk)
{
    auto found = walk.pictures->charts.find(attribute(chart, "id", kReferencesNamespace));
    if (found == walk.pictures->charts.end() || found->second.series.empty()) {
        ++walk.pictures->bareCharts;  // its alt text alone stands for it
        return;
    }
    xmlNodePtr paragraph = chart->parent;
    while (paragraph != nullptr && !isWord(paragraph, "p"))
        paragraph = paragraph->parent;
    if (paragraph == nullptr)
        return;
    xmlNodePtr after = paragraph;
    while (isWord(after->next, "tbl") && xmlHasNsProp(after->next, BAD_CAST "chart", walk.host->href))
        after = after->next;
    xmlAddNextSibling(after, chartTable(found->second, walk));
}

// Text inside a drawing that is not inside WordprocessingML text: the positions, sizes
// and alignments of DrawingML and VML, which are numbers and keywords for the layout.
void layoutValues(xmlNodePtr node, PassClock& clock)
{
    for (xmlNodePtr n = node->children; n != nullptr;) {
        xmlNodePtr next = n->next;
        clock.tick();
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && !inWord(node)) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        } else if (n->type == XML_ELEMENT_NODE && !isWord(n, "txbxContent")) {
            layoutValues(n, clock);
        }
        n = next;
    }
}

// A content control that is a check box (w14:checkbox in its w:sdtPr): the runs of its
// content, the glyph Word draws for it (in a paragraph, and a cell, of their own where the
// control stands for those), become the box (kavo:checkbox in a run), checked as w14:checked
// says. A box around other content is left as it is.
void checkboxControl(xmlNodePtr sdt, const Walk& walk)
{
    xmlNodePtr box = nullptr;
    xmlNodePtr properties = wordChild(sdt, "sdtPr");
    for (xmlNodePtr e = firstElement(properties ? properties->children : nullptr); e != nullptr && !box; e = nextElement(e))
        if (isElementIn(e, kWord2010Namespace, "checkbox"))
            box = e;
    xmlNodePtr content = wordChild(sdt, "sdtContent");
    if (box == nullptr || content == nullptr || walk.host == nullptr)
        return;
    auto isOwnProperties = [](const xmlNode* c) { return isWord(c, "pPr") || isWord(c, "tcPr"); };
    for (;;) {
        xmlNodePtr only = nullptr;
        int count = 0;
        for (xmlNodePtr c = firstElement(content->children); c != nullptr; c = nextElement(c))
            if (!isOwnProperties(c))
                only = c, ++count;
        if (count != 1 || !(isWord(only, "tc") || isWord(only, "p")))
            break;
        content = only;
    }
    for (xmlNodePtr c = firstElement(content->children); c != nullptr; c = nextElement(c))
        if (!isWord(c, "r") && !isOwnProperties(c))
            return;
    bool checked = false;
    for (xmlNodePtr e = firstElement(box->children); e != nullptr; e = nextElement(e)) {
        if (isElementIn(e, kWord2010Namespace, "checked")) {
            xmlChar* value = xmlGetNsProp(e, BAD_CAST "val", BAD_CAST kWord2010Namespace);
            checked = value != nullptr && (xmlStrEqual(value, BAD_CAST "1") || xmlStrEqual(value, BAD_CAST "true"));
            xmlFree(value);
        }
    }
    for (xmlNodePtr c = content->children, next; c != nullptr; c = next) {
        next = c->next;
        if (isOwnProperties(c))
            continue;
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    }
    xmlNodePtr run = xmlNewChild(content, walk.writer.w(), BAD_CAST "r", nullptr);
    xmlNodePtr control = xmlNewChild(run, walk.host, BAD_CAST "checkbox", nullptr);
    if (checked)
        xmlSetNsProp(control, walk.host, BAD_CAST "checked", BAD_CAST "1");
}

// A date picker among a paragraph's runs (w:date in its w:sdtPr, with the day it holds as
// w:fullDate, YYYY-MM-DD and the time from a T): kavo:date with that day, for the page's
// time element around the text Word shows for it. Any other value names no day.
void dateControl(xmlNodePtr sdt, const Walk& walk)
{
    xmlNodePtr properties = wordChild(sdt, "sdtPr");
    xmlNodePtr date = properties ? wordChild(properties, "date") : nullptr;
    if (date == nullptr || walk.host == nullptr || sdt->parent == nullptr || !(isWord(sdt->parent, "p") || isWord(sdt->parent, "hyperlink")))
        return;
    std::string full;
    if (!wordAttribute(date, "fullDate", full) || full.size() < 10 || (full.size() > 10 && full[10] != 'T'))
        return;
    const std::string day = full.substr(0, 10);
    for (size_t i = 0; i < day.size(); ++i)
        if (i == 4 || i == 7 ? day[i] != '-' : !(day[i] >= '0' && day[i] <= '9'))
            return;
    xmlSetNsProp(sdt, walk.host, BAD_CAST "date", BAD_CAST day.c_str());
}

void structure(xmlNodePtr node, const Walk& walk)
{
    const WordWriter& writer = walk.writer;
    for (xmlNodePtr n = node->children; n != nullptr;) {
        xmlNodePtr next = n->next;
        if (n->type != XML_ELEMENT_NODE) {
            n = next;
            continue;
        }
        walk.clock.tick();
        if (isWord(n, "sdt")) {
            checkboxControl(n, walk);
            dateControl(n, walk);
        }
        if ((isWord(node, "tbl") || isWord(node, "tr")) && (isWord(n, "sdt") || isWord(n, "customXml"))) {
            // Its rows or cells take its place, and are looked at again from the first.
            xmlNodePtr content = isWord(n, "sdt") ? wordChild(n, "sdtContent") : n;
            xmlNodePtr first = nullptr;
            for (xmlNodePtr c = content ? content->children : nullptr; c != nullptr;) {
                xmlNodePtr following = c->next;
                if (c->type == XML_ELEMENT_NODE && !isWord(c, "customXmlPr")) {
                    xmlUnlinkNode(c);
                    xmlAddPrevSibling(n, c);
                    if (first == nullptr)
                        first = c;
                }
                c = following;
            }
            xmlUnlinkNode(n);
            xmlFreeNode(n);
            n = first ? first : next;
            continue;
        }
        if (isWord(n, "drawing") || isWord(n, "pict") || isWord(n, "object")) {
            // The side a drawing floats to is read before its positions go.
            if (isWord(n, "drawing")) {
                const std::string side = floatSide(n, walk);
                if (!side.empty())
                    xmlSetNsProp(n, walk.host, BAD_CAST "float", BAD_CAST side.c_str());
            }
            layoutValues(n, walk.clock);
            if (isWord(n, "object") && walk.pictures != nullptr && !holdsPreview(n))
                ++walk.pictures->bareObjects;
        } else if (isWord(n, "txbxContent")) {
            // The sheet writes a text box's paragraphs as lines with breaks between them;
            // one more, empty, breaks the line after the last, so the words of the box
            // and of what follows it (another box) stay apart.
            xmlAddChild(n, writer.newW("p"));
        } else if (isWord(n, "sym")) {
            resolveSymbol(n, writer, walk.host);
            n = next;
            continue;
        } else if (walk.pictures != nullptr) {
            if (isElementIn(n, kCompatibility, "AlternateContent")) {
                chooseAlternative(n, walk);
            } else if (isElementIn(n, kChartNamespace, "chart")) {
                placeChart(n, walk);
            } else if (isElementIn(n, kDiagramNamespace, "relIds")) {
                ++walk.pictures->bareDiagrams;  // a diagram that offers no picture (one that does is chosen away)
            } else if (const std::string id = pictureId(n); !id.empty() && !walk.pictures->browserShows(id)) {
                walk.pictures->unshown.insert(id);
            }
        }
        if (isElementIn(n, kVml, "imagedata"))
            vmlSize(n, walk);
        if (!isProperties(n))
            structure(n, walk);
        n = next;
    }
}

// A section's width in twips as Word reads it, within Word's own bounds; `fallback` else.
double twips(xmlNodePtr element, const char* name, double fallback)
{
    const double value = xpathNumber(wordAttribute(element, name));
    return std::isfinite(value) && value >= 0 && value <= 31680 ? value : fallback;
}

}  // namespace

void normaliseStructure(xmlNodePtr node, const WordWriter& writer, xmlNsPtr host, PassClock& clock, Pictures* pictures)
{
    Walk walk{writer, host, clock, pictures};
    // The body's own section, which the last of the document's pages are in (Word's
    // Letter page with inch margins when it says none): where the middle of the text is.
    xmlNodePtr section = wordChild(wordChild(node, "body"), "sectPr");
    const double page = twips(wordChild(section, "pgSz"), "w", 12240);
    xmlNodePtr margins = wordChild(section, "pgMar");
    const double text = page - twips(margins, "left", 1440) - twips(margins, "right", 1440);
    walk.pageWidth = page * 635;
    walk.textWidth = (text > 0 ? text : page) * 635;
    structure(node, walk);
}

}  // namespace docx2html
