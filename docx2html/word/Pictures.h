// What the host knows of the main part's pictures and charts before its walks, for the
// structure walk (Structure.h): which picture relationships a browser can show, and the
// values each chart part caches. The walk fills in which pictures that a browser cannot show
// are left to stand on the page (by their alt text), for the host's warning.
#ifndef KAVO_DOCX2HTML_PICTURES_H
#define KAVO_DOCX2HTML_PICTURES_H

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "docx2html/word/Normalise.h"

namespace docx2html {

extern const char* const kChartNamespace;  // DrawingML charts, c:

// Whether `node` is the element NAME in the namespace `ns` (a URI); false for null.
bool isElementIn(const xmlNode* node, const char* ns, const char* name);

// A chart's cached values as a table: a column for each series, a row for each category.
struct ChartTable {
    std::string title;                             // c:title's text, "" for none
    std::vector<std::string> series;               // each series' name, "" for none
    std::vector<std::string> categories;           // each row's category, "" for none
    std::vector<std::vector<std::string>> values;  // values[series][row], "" where none is cached
};

// What readChart keeps of a chart: the first 50 series, the first 1000 points of each (by
// c:pt/@idx), each text's first 256 bytes. Larger charts are read to the end in one walk.
constexpr size_t kChartSeries = 50;
constexpr size_t kChartPoints = 1000;
constexpr size_t kChartText = 256;

// The cached values of a chart part (c:chartSpace): for each series (c:ser) of each chart in
// the plot area its name (c:tx, the text or the first cached string), its categories (c:cat,
// or c:xVal) and values (c:val, or c:yVal), from c:strCache, c:numCache, c:strLit or
// c:numLit. Numbers are written as Word's General format writes them (at most ten
// significant digits). A table without series when the part caches no values; the
// categories of the first series that has them.
ChartTable readChart(xmlDocPtr chart, PassClock& clock);

struct Pictures {
    // Image relationship id -> whether a browser shows its picture (PNG, JPEG, GIF, BMP,
    // WebP). An id not listed (an external picture, no relationship) is the sheet's to show.
    std::map<std::string, bool> shows;
    // Chart relationship id -> what the chart caches.
    std::map<std::string, ChartTable> charts;
    // Filled by the walk: the ids of pictures a browser does not show that the page shows
    // by their alt text, since the document offers no other picture in their place.
    std::set<std::string> unshown;
    // Filled by the walk: what the page shows by its alt text alone, or not at all, for the
    // host's warnings: charts whose parts cache no values (and that offer no picture),
    // SmartArt diagrams without a picture, embedded objects (w:object) without a preview.
    size_t bareCharts = 0, bareDiagrams = 0, bareObjects = 0;

    bool browserShows(const std::string& id) const
    {
        auto found = shows.find(id);
        return found == shows.end() || found->second;
    }
};

}  // namespace docx2html

#endif
