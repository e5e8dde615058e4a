/*
 * Turns the cached data of a chart part into a table of text without changing the XML tree.
 * readChart goes down from the root to the plot area and, for each series it keeps, finds a cache
 * with cacheOf and has points copy it into a vector by index. Columns may come out at different
 * lengths, so they are padded to a common row count only after the last series is read. Text taken
 * from the part is cut to a byte limit on the way, and the clock is ticked for each node in the
 * series and point loops, so that a huge chart can be stopped.
 */
#include "docx2html/word/Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace docx2html {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to this source.
const char* const kChartNamespace = "http://schemas.openxmlformats.org/drawingml/2006/chart";

// Compares the namespace URI, not the prefix, so a part that binds another prefix to it still
// matches. An element without a namespace never does.
bool isElementIn(const xmlNode* node, const char* ns, const char* name)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr && node->ns->href != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0;
}

namespace {

const char* const kDrawingMain = "http://schemas.openxmlformats.org/drawingml/2006/main";

bool isChart(const xmlNode* node, const char* name)
{
    return isElementIn(node, kChartNamespace, name);
}

// A null parent gives null, so lookups can be chained through absent elements and checked once at
// the end.
xmlNodePtr chartChild(xmlNodePtr parent, const char* name)
{
    for (xmlNodePtr n = parent ? parent->children : nullptr; n != nullptr; n = n->next)
        if (isChart(n, name))
            return n;
    return nullptr;
}

// At most kChartText bytes, cut before a UTF-8 character that would not fit whole.
std::string bounded(std::string text)
{
    if (text.size() > kChartText) {
        // text[end] is the first byte to be dropped; while it is a continuation byte, the cut
        // would split a character. With a three-byte character at bytes 255 to 257, end steps from
        // 256 back to 255 and the whole character goes.
        size_t end = kChartText;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
    }
    return text;
}

// The text of an element's text children, at most kChartText bytes of it.
std::string textOf(xmlNodePtr element)
{
    std::string text;
    // Keeps up to one byte more than the limit: bounded needs it to see that the text is too long
    // and whether the cut falls inside a character.
    for (xmlNodePtr t = element ? element->children : nullptr; t != nullptr && text.size() <= kChartText; t = t->next)
        if ((t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) && t->content != nullptr)
            text.append(reinterpret_cast<const char*>(t->content), std::min<size_t>(std::strlen(reinterpret_cast<const char*>(t->content)), kChartText + 1));
    return bounded(text);
}

// A cached number as Word's General format shows it: at most ten significant digits
// (4.4000000000000004 is 4.4); any other text as it stands.
std::string numberText(const std::string& text)
{
    if (text.empty())
        return text;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be a finite number: "12 kg" stays as it stands, and so do "nan" and
    // "1e999", which strtod accepts or overflows to infinity.
    if (end == nullptr || *end != '\0' || !std::isfinite(value))
        return text;
    char out[40];
    std::snprintf(out, sizeof out, "%.10g", value);
    return out;
}

// The points of a cache (c:strCache, c:numCache, c:strLit, c:numLit): c:pt/@idx -> c:v, the
// first kChartPoints places; how many places it has (c:ptCount, or past the last point).
size_t points(xmlNodePtr cache, bool numbers, std::vector<std::string>& out, PassClock& clock)
{
    size_t count = 0;
    if (xmlNodePtr ptCount = chartChild(cache, "ptCount")) {
        xmlChar* declared = xmlGetNoNsProp(ptCount, BAD_CAST "val");
        char* end = nullptr;
        const unsigned long n = declared ? std::strtoul(reinterpret_cast<const char*>(declared), &end, 10) : 0;
        // Counts only if the attribute is digits to its end; end is still null when there is no
        // attribute, so declared is tested first.
        if (declared != nullptr && *declared != '\0' && *end == '\0')
            count = std::min<unsigned long>(n, kChartPoints);
        xmlFree(declared);
    }
    for (xmlNodePtr pt = cache ? cache->children : nullptr; pt != nullptr; pt = pt->next) {
        clock.tick();
        if (!isChart(pt, "pt"))
            continue;
        xmlChar* idx = xmlGetNoNsProp(pt, BAD_CAST "idx");
        char* end = nullptr;
        // A missing index starts at the limit and is skipped below; "-1" wraps to a huge number
        // and is skipped too.
        const unsigned long at = idx ? std::strtoul(reinterpret_cast<const char*>(idx), &end, 10) : kChartPoints;
        const bool whole = idx != nullptr && *idx != '\0' && *end == '\0';
        xmlFree(idx);
        if (!whole || at >= kChartPoints)
            continue;
        // Points may come in any order or leave gaps: the vector grows to the highest index seen,
        // gaps stay "", and a repeated index overwrites the earlier text.
        if (out.size() <= at)
            out.resize(at + 1);
        const std::string v = textOf(chartChild(pt, "v"));
        out[at] = numbers ? numberText(v) : v;
        count = std::max<size_t>(count, at + 1);
    }
    // Adds the declared places after the last point: a count of 5 with points 0 and 2 gives five
    // entries, three of them "".
    if (out.size() < count)
        out.resize(count);
    return count;
}

// The cache under a data source (c:tx, c:cat, c:val ...): its reference's or its literal's.
xmlNodePtr cacheOf(xmlNodePtr source, bool& numbers)
{
    static const char* const kinds[][2] = {{"strRef", "strCache"}, {"numRef", "numCache"}, {"multiLvlStrRef", "multiLvlStrCache"}};
    // The first reference found decides, even if it holds no cache; literals are tried only when
    // there is no reference. When nothing is found, numbers keeps the caller's value.
    for (const auto& kind : kinds)
        if (xmlNodePtr ref = chartChild(source, kind[0])) {
            numbers = std::strcmp(kind[0], "numRef") == 0;
            xmlNodePtr cache = chartChild(ref, kind[1]);
            // Of several levels of categories, the innermost (the first c:lvl), as a row's name.
            return std::strcmp(kind[0], "multiLvlStrRef") == 0 ? chartChild(cache, "lvl") : cache;
        }
    for (const char* kind : {"strLit", "numLit"})
        if (xmlNodePtr literal = chartChild(source, kind)) {
            numbers = std::strcmp(kind, "numLit") == 0;
            return literal;
        }
    return nullptr;
}

// The text of a title's rich text (a:p/a:r/a:t), paragraphs apart by a space, or its cached
// string.
std::string titleOf(xmlNodePtr title, PassClock& clock)
{
    xmlNodePtr tx = chartChild(title, "tx");
    std::string text;
    if (xmlNodePtr rich = chartChild(tx, "rich")) {
        for (xmlNodePtr p = rich->children; p != nullptr && text.size() <= kChartText; p = p->next) {
            if (!isElementIn(p, kDrawingMain, "p"))
                continue;
            std::string line;
            // Fields count as runs, so their shown text is part of the title.
            for (xmlNodePtr r = p->children; r != nullptr && line.size() <= kChartText; r = r->next)
                for (xmlNodePtr t = isElementIn(r, kDrawingMain, "r") || isElementIn(r, kDrawingMain, "fld") ? r->children : nullptr; t != nullptr; t = t->next)
                    if (isElementIn(t, kDrawingMain, "t"))
                        line += textOf(t);
            if (!line.empty())
                text += (text.empty() ? "" : " ") + line;
        }
        return bounded(text);
    }
    bool numbers = false;
    std::vector<std::string> cached;
    // The flag from cacheOf is ignored here: a title is copied as text, even from a number cache.
    points(cacheOf(tx, numbers), false, cached, clock);
    return cached.empty() ? "" : cached[0];
}

}  // namespace

ChartTable readChart(xmlDocPtr part, PassClock& clock)
{
    ChartTable table;
    xmlNodePtr root = part ? xmlDocGetRootElement(part) : nullptr;
    xmlNodePtr chart = isChart(root, "chartSpace") ? chartChild(root, "chart") : nullptr;
    xmlNodePtr plot = chartChild(chart, "plotArea");
    bool anyValues = false;
    size_t rows = 0;
    // Any element of the plot area may hold series, so the series of a combined chart, say bars
    // and a line, land in one table in document order.
    for (xmlNodePtr kind = plot ? plot->children : nullptr; kind != nullptr; kind = kind->next) {
        for (xmlNodePtr ser = kind->type == XML_ELEMENT_NODE ? kind->children : nullptr; ser != nullptr; ser = ser->next) {
            clock.tick();
            if (!isChart(ser, "ser") || table.series.size() >= kChartSeries)
                continue;
            bool numbers = false;
            std::vector<std::string> name, categories, values;
            points(cacheOf(chartChild(ser, "tx"), numbers), false, name, clock);
            std::string seriesName = name.empty() ? "" : name[0];
            // The name may also stand directly in the c:v of c:tx. A series still without one is
            // added as "", which keeps series and values parallel.
            if (seriesName.empty())
                seriesName = textOf(chartChild(chartChild(ser, "tx"), "v"));
            xmlNodePtr cat = chartChild(ser, "cat");
            // Charts of x and y pairs have no c:cat, so their x values become the row names,
            // formatted as numbers if they come from a number cache.
            xmlNodePtr cache = cacheOf(cat ? cat : chartChild(ser, "xVal"), numbers);
            const size_t categoryCount = cache ? points(cache, numbers, categories, clock) : 0;
            xmlNodePtr val = chartChild(ser, "val");
            xmlNodePtr valueCache = cacheOf(val ? val : chartChild(ser, "yVal"), numbers);
            const size_t valueCount = valueCache ? points(valueCache, true, values, clock) : 0;
            if (valueCache != nullptr)
                anyValues = true;
            if (table.categories.empty() && categoryCount > 0)
                table.categories = categories;
            rows = std::max({rows, categoryCount, valueCount});
            table.series.push_back(seriesName);
            table.values.push_back(values);
        }
    }
    // A value cache counts even when it has no points. Without any, the series are dropped and no
    // title is read, though categories may remain.
    if (!anyValues) {
        table.series.clear();
        table.values.clear();
        return table;
    }
    // The row count is the longest of all, so this only adds "": three categories with columns of
    // two and four values give four rows, and each values[series][row] can be read.
    table.categories.resize(rows);
    for (auto& column : table.values)
        column.resize(rows);
    // The fallback to the series name needs a title element without text; a chart with no title
    // element gets no title.
    if (xmlNodePtr title = chartChild(chart, "title")) {
        table.title = titleOf(title, clock);
        // A title Word makes up for a chart of one series: the series' name.
        if (table.title.empty() && table.series.size() == 1)
            table.title = table.series[0];
    }
    return table;
}

}  // namespace docx2html
