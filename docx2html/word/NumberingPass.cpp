#include "docx2html/word/NumberingPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <libxml/valid.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/transform.h>

#include "docx2html/Common.h"
#include "docx2html/word/WordXml.h"
#include "docx2html/package/Namespaces.h"

namespace docx2html {

namespace {

// Calls visit(element) for every element parent/w:FIRST/w:SECOND, in document order:
// path(tc, "tcPr", "vMerge", ...) visits tc/w:tcPr/w:vMerge.
template <class Visit>
void path(xmlNodePtr parent, const char* first, const char* second, Visit visit)
{
    for (xmlNodePtr outer = firstElement(parent->children); outer != nullptr; outer = nextElement(outer)) {
        if (!isWord(outer, first))
            continue;
        for (xmlNodePtr inner = firstElement(outer->children); inner != nullptr; inner = nextElement(inner))
            if (isWord(inner, second))
                visit(inner);
    }
}

// What the style sheet reads from a paragraph's w:pPr/w:numPr.
struct Numbering {
    bool numbered = false;  // some numId's w:val is not "0"
    bool hasNumId = false;  // some numId has a w:val
    std::string numId;      // the first numId's w:val
    double level = 0;       // the first ilvl's w:val when it is a number, else 0
};

Numbering numberingOf(xmlNodePtr paragraph)
{
    // p/w:pPr/w:numPr/w:numId and .../w:ilvl, in document order, by hand: this runs for every
    // paragraph, and most have no w:numPr.
    Numbering n;
    std::string value;
    bool levelFound = false;
    for (xmlNodePtr pPr = firstElement(paragraph->children); pPr != nullptr; pPr = nextElement(pPr)) {
        if (!isWord(pPr, "pPr"))
            continue;
        for (xmlNodePtr numPr = firstElement(pPr->children); numPr != nullptr; numPr = nextElement(numPr)) {
            if (!isWord(numPr, "numPr"))
                continue;
            for (xmlNodePtr e = firstElement(numPr->children); e != nullptr; e = nextElement(e)) {
                if (isWord(e, "numId")) {
                    if (!wordValue(e, value))
                        continue;
                    if (!n.hasNumId)
                        n.numId = value, n.hasNumId = true;
                    n.numbered = n.numbered || value != "0";
                } else if (!levelFound && isWord(e, "ilvl") && wordValue(e, value)) {
                    levelFound = true;
                    double level = xpathNumber(value);
                    n.level = std::isnan(level) ? 0 : level;
                }
            }
        }
    }
    return n;
}

// Grid columns of a row's cells, counted as the style sheet counts them: w:gridBefore, then
// one for each cell before without a w:gridSpan and the w:gridSpan values of the others.
struct Cell {
    xmlNodePtr node;
    double column;
};

std::vector<Cell> cellsOf(xmlNodePtr row)
{
    std::string value, before;
    bool found = false;
    path(row, "trPr", "gridBefore", [&](xmlNodePtr gridBefore) {
        if (!found)
            found = wordValue(gridBefore, before);
    });
    double column = xpathNumber("0" + before);

    std::vector<Cell> cells;
    for (xmlNodePtr cell = firstElement(row->children); cell != nullptr; cell = nextElement(cell)) {
        if (!isWord(cell, "tc"))
            continue;
        cells.push_back({cell, column});
        bool spans = false;
        path(cell, "tcPr", "gridSpan", [&](xmlNodePtr span) {
            spans = true;
            if (wordValue(span, value))
                column += xpathNumber(value);
        });
        if (!spans)
            column += 1;
    }
    return cells;
}

// A cell's w:tcPr/w:vMerge: whether one says "restart", and whether one does not.
void mergeOf(xmlNodePtr cell, bool& restarts, bool& continues)
{
    restarts = continues = false;
    std::string value;
    path(cell, "tcPr", "vMerge", [&](xmlNodePtr merge) {
        bool restart = wordValue(merge, value) && value == "restart";
        restarts = restarts || restart;
        continues = continues || !restart;
    });
}

// Whether a w:t has text, as string(.) != '' sees it: a text node that is not empty
// anywhere in it.
bool hasText(xmlNodePtr t)
{
    for (xmlNodePtr n = t->children; n != nullptr;) {
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content != nullptr && n->content[0] != 0)
            return true;
        if (n->type == XML_ELEMENT_NODE && n->children != nullptr) {
            n = n->children;
            continue;
        }
        while (n != t && n->next == nullptr)
            n = n->parent;
        n = n == t ? nullptr : n->next;
    }
    return false;
}

class Annotator {
public:
    Annotator(xmlDocPtr document, bool main, PassClock& clock) : m_document(document), m_clock(clock), m_main(main) {}

    const Annotations& found() const { return m_found; }

    void run()
    {
        xmlNodePtr root = xmlDocGetRootElement(m_document);
        if (root == nullptr)
            return;
        m_ns = hostNamespace(m_document);
        if (m_ns == nullptr)
            throw std::bad_alloc();
        // The style sheet finds the annotations through id(), so the only ids are ours: a
        // document's own xml:id attributes are not ids any more (Word writes none).
        if (m_document->ids != nullptr) {
            xmlFreeIDTable(static_cast<xmlIDTablePtr>(m_document->ids));
            m_document->ids = nullptr;
        }
        // One walk in document order. Each element's children are looked at as rows of
        // paragraphs, rows of bookmarks and table rows when the element is reached, before
        // any of them is: so a list's first item is known as such when its count is taken.
        std::vector<std::pair<const char*, xmlNodePtr>> references;  // note and comment references
        xmlNodePtr section = nullptr;  // the first section's properties
        // The body's blocks that end a section, each with the first paragraph's w:sectPr in
        // it; each body's own w:sectPr, its first.
        xmlNodePtr block = nullptr;  // the child of a w:body the walk is in
        std::unordered_map<xmlNodePtr, xmlNodePtr> ends, own;
        // Texts: how many w:t with text the walk has passed; textsAt[d]: how many it had passed
        // when it reached the element at depth d above the current one.
        long texts = 0;
        std::vector<long> textsAt;
        // The comments whose ranges are open where the walk is (w:commentRangeStart seen, its
        // w:commentRangeEnd not yet), by w:id, each as often as it was opened.
        std::multiset<std::string> comments;
        std::string id;
        forEachElement(root, [&](xmlNodePtr element, long depth) {
            m_clock.tick();
            m_found.elementNesting = std::max(m_found.elementNesting, depth);
            if (textsAt.size() <= static_cast<size_t>(depth))
                textsAt.resize(depth + 1);
            textsAt[depth] = texts;
            if (depth == 3 && isWord(element->parent, "body") && element->parent->parent == root)
                block = element;
            children(element);
            if (element->ns == nullptr)
                return;
            if (isWord(element, "commentRangeStart") && wordAttribute(element, "id", id)) {
                comments.insert(id);
                return;
            }
            if (isWord(element, "commentRangeEnd") && wordAttribute(element, "id", id)) {
                auto open = comments.find(id);
                if (open != comments.end())
                    comments.erase(open);
                return;
            }
            if (!comments.empty() && isWord(element, "r") && !isMarker(element) && showsSomething(element))
                set(element, "commented", "1");
            if (isWord(element, "t")) {
                // A list item's marker (Paragraphs.h) is not text of the paragraph's own.
                texts += hasText(element) && !isMarker(element->parent);
                return;
            }
            if (isWord(element, "br")) {
                // A page break before any text of its paragraph: none passed since the
                // paragraph (two levels up) was reached.
                std::string type;
                if (depth > 2 && textsAt[depth - 2] == texts && isWord(element->parent, "r") &&
                    isWord(element->parent->parent, "p") && wordAttribute(element, "type", type) && type == "page")
                    set(element, "leads", "1");
                return;
            }
            if (isWord(element, "footnoteReference"))
                references.emplace_back("fn", element);
            else if (isWord(element, "endnoteReference"))
                references.emplace_back("en", element);
            else if (isWord(element, "commentReference"))
                references.emplace_back("cm", element);
            else if (isWord(element, "sectPr") && sectionOfBody(root, element)) {
                if (section == nullptr)
                    section = element;
                if (isWord(element->parent, "body"))
                    own.emplace(element->parent, element);
                else
                    ends.emplace(block, element);
                return;
            }
        });
        for (const auto& [head, items] : m_items) {
            set(head, "items", std::to_string(items));
            m_found.largestGroup = std::max(m_found.largestGroup, items);
        }
        for (const auto& [item, lists] : m_lists) {
            set(item, "lists", std::to_string(lists));
            m_found.largestGroup = std::max(m_found.largestGroup, lists);
        }
        if (!m_main)
            return;
        if (section != nullptr)
            setId(section, "name", "section");
        sections(root, section, ends, own);
        notes(root, references);
    }

private:
    // visit(element, depth) for `root` (depth 1) and every element under it, in document order.
    template <class Visit>
    static void forEachElement(xmlNodePtr root, Visit visit)
    {
        xmlNodePtr node = root;
        long depth = 1;
        while (node != nullptr) {
            visit(node, depth);
            if (xmlNodePtr child = firstElement(node->children)) {
                node = child;
                ++depth;
                continue;
            }
            while (node != root && nextElement(node) == nullptr)
                node = node->parent, --depth;
            node = node == root ? nullptr : nextElement(node);
        }
    }

    // Whether the run `r` holds what the page shows: text, a tab, a symbol, a picture.
    static bool showsSomething(xmlNodePtr r)
    {
        for (xmlNodePtr c = firstElement(r->children); c != nullptr; c = nextElement(c))
            if (isWord(c, "t") || isWord(c, "tab") || isWord(c, "sym") || isWord(c, "drawing") || isWord(c, "pict"))
                return true;
        return false;
    }

    // Whether `r` is a list item's marker run: kavo:marker on it.
    bool isMarker(xmlNodePtr r) const
    {
        for (xmlAttrPtr a = r->properties; a != nullptr; a = a->next)
            if (a->ns == m_ns && std::strcmp(reinterpret_cast<const char*>(a->name), "marker") == 0)
                return true;
        return false;
    }

    void set(xmlNodePtr element, const char* name, const std::string& value)
    {
        xmlSetNsProp(element, m_ns, BAD_CAST name, BAD_CAST value.c_str());
    }

    // An attribute whose value is an id of the document, for the style sheet's id().
    void setId(xmlNodePtr element, const char* name, const std::string& value)
    {
        xmlAttrPtr attribute = xmlSetNsProp(element, m_ns, BAD_CAST name, BAD_CAST value.c_str());
        if (attribute != nullptr)
            xmlAddID(nullptr, m_document, BAD_CAST value.c_str(), attribute);
    }

    // Whether a w:sectPr is a section's properties in the body: a paragraph's (w:pPr/w:sectPr
    // anywhere in a w:body of the document element) or the body's own last section's.
    static bool sectionOfBody(xmlNodePtr root, xmlNodePtr sectPr)
    {
        xmlNodePtr parent = sectPr->parent;
        if (isWord(parent, "body"))
            return parent->parent == root;
        if (!isWord(parent, "pPr"))
            return false;
        xmlNodePtr top = parent;
        while (top->parent != nullptr && top->parent != root)
            top = top->parent;
        return top->parent == root && isWord(top, "body");
    }

    // Each section of each w:body, wrapped in a kavo:section naming its properties: the
    // nodes after the block that ends the section before (or from the body's first) up to
    // and including the block that ends it (`ends`: a child of the body with a paragraph's
    // w:sectPr in it, the first such giving the properties); the last section, the nodes
    // after the last such block, with the body's own w:sectPr (`own`), and left as it is
    // when it holds no element but that. Each section's w:sectPr is an id of the document,
    // "section" for the first section's (set already), "sK" for the K-th section's else.
    // Nothing is copied: the nodes are moved under their section as they stand, in order.
    void sections(xmlNodePtr root, xmlNodePtr first, const std::unordered_map<xmlNodePtr, xmlNodePtr>& ends,
                  const std::unordered_map<xmlNodePtr, xmlNodePtr>& own)
    {
        long count = 0;
        std::vector<std::pair<xmlNodePtr, xmlNodePtr>> wrapped;  // each section's wrapper and properties
        auto wrap = [&](xmlNodePtr body, xmlNodePtr from, xmlNodePtr to, xmlNodePtr properties) {
            xmlNodePtr wrapper = xmlNewDocNode(m_document, m_ns, BAD_CAST "section", nullptr);
            if (wrapper == nullptr)
                throw std::bad_alloc();
            wrapped.emplace_back(wrapper, properties);
            ++count;
            if (properties != nullptr) {
                const std::string name = properties == first ? "section" : "s" + std::to_string(count);
                if (properties != first)
                    setId(properties, "name", name);
                set(wrapper, "properties", name);
                explicitColumns(properties);
            }
            wrapper->parent = body;
            wrapper->prev = from->prev;
            wrapper->next = to->next;
            if (from->prev != nullptr)
                from->prev->next = wrapper;
            else
                body->children = wrapper;
            if (to->next != nullptr)
                to->next->prev = wrapper;
            else
                body->last = wrapper;
            from->prev = nullptr;
            to->next = nullptr;
            wrapper->children = from;
            wrapper->last = to;
            for (xmlNodePtr n = from; n != nullptr; n = n->next)
                n->parent = wrapper;
        };
        for (xmlNodePtr body = firstElement(root->children); body != nullptr; body = nextElement(body)) {
            if (!isWord(body, "body"))
                continue;
            xmlNodePtr from = nullptr;
            bool blocks = false;  // an element other than a w:sectPr since `from`
            for (xmlNodePtr n = body->children, next; n != nullptr; n = next) {
                m_clock.tick();
                next = n->next;
                if (from == nullptr)
                    from = n, blocks = false;
                if (n->type == XML_ELEMENT_NODE && !isWord(n, "sectPr"))
                    blocks = true;
                auto end = n->type == XML_ELEMENT_NODE ? ends.find(n) : ends.end();
                if (end != ends.end()) {
                    wrap(body, from, n, end->second);
                    from = nullptr;
                }
            }
            if (from != nullptr && blocks) {
                auto properties = own.find(body);
                wrap(body, from, body->last, properties == own.end() ? nullptr : properties->second);
            }
        }
        // Every element of a body is one deeper now.
        if (count > 0)
            ++m_found.elementNesting;
        runningParts(wrapped);
    }

    // Each section's header and footer, as its first page shows them (Word's inheritance: a
    // section without a reference of a kind has the one of the section before). On the
    // wrapper, number="K" (K from 1), and header="ID" and footer="ID", the relationship ids
    // of the header its start shows and of the footer its end shows: the first-page ones
    // with w:titlePg, else the default ones (none when the kind has none). A header is named
    // where it is another than the section before's, a footer where it is another than the
    // next section's, and on the last section always: the page shows each once where it
    // changes.
    void runningParts(const std::vector<std::pair<xmlNodePtr, xmlNodePtr>>& wrapped)
    {
        std::map<std::string, std::string> headers, footers;  // kind -> the id in force
        std::vector<std::string> shownHeaders, shownFooters;
        for (const auto& [wrapper, properties] : wrapped) {
            bool titlePage = false;
            for (xmlNodePtr e = firstElement(properties ? properties->children : nullptr); e != nullptr; e = nextElement(e)) {
                const bool header = isWord(e, "headerReference");
                if (header || isWord(e, "footerReference")) {
                    std::string kind = wordAttribute(e, "type");
                    xmlChar* id = xmlGetNsProp(e, BAD_CAST "id", BAD_CAST kReferencesNamespace);
                    if (id != nullptr)
                        (header ? headers : footers)[kind.empty() ? "default" : kind] = reinterpret_cast<const char*>(id);
                    xmlFree(id);
                } else if (isWord(e, "titlePg")) {
                    titlePage = true;
                }
            }
            const char* kind = titlePage ? "first" : "default";
            shownHeaders.push_back(headers.count(kind) ? headers[kind] : "");
            shownFooters.push_back(footers.count(kind) ? footers[kind] : "");
        }
        for (size_t k = 0; k < wrapped.size(); ++k) {
            xmlNodePtr wrapper = wrapped[k].first;
            set(wrapper, "number", std::to_string(k + 1));
            if (!shownHeaders[k].empty() && (k == 0 || shownHeaders[k] != shownHeaders[k - 1]))
                set(wrapper, "header", shownHeaders[k]);
            if (!shownFooters[k].empty() && (k + 1 == wrapped.size() || shownFooters[k] != shownFooters[k + 1]))
                set(wrapper, "footer", shownFooters[k]);
        }
    }

    // The on/off attributes of a section's text columns as the sheet reads them: w:sep there
    // only when a line is drawn between the columns, w:equalWidth only as "0", where the
    // columns' w:col give their widths (Word's default is equal columns).
    static void explicitColumns(xmlNodePtr sectPr)
    {
        for (xmlNodePtr cols = firstElement(sectPr->children); cols != nullptr; cols = nextElement(cols)) {
            if (!isWord(cols, "cols"))
                continue;
            for (const char* name : {"sep", "equalWidth"}) {
                std::string value;
                if (!wordAttribute(cols, name, value))
                    continue;
                xmlAttrPtr attribute = xmlHasNsProp(cols, BAD_CAST name, BAD_CAST kWordNamespace);
                const bool off = value == "0" || value == "false" || value == "off";
                if (std::strcmp(name, "sep") == 0 ? off : !off)
                    xmlRemoveProp(attribute);
                else
                    xmlSetNsProp(cols, attribute->ns, BAD_CAST name, BAD_CAST(off ? "0" : "1"));
            }
        }
    }

    // The note and comment references in document order, as kavo:fn, kavo:en and kavo:cm
    // elements with the reference's w:id, in one element at the end of the document named
    // "notes": the style sheet numbers the notes and lists them from there. A note is listed
    // at its first reference: a later one to the same note shows the number it got there,
    // so each note is written once, however often the text refers to it.
    void notes(xmlNodePtr root, const std::vector<std::pair<const char*, xmlNodePtr>>& references)
    {
        xmlNodePtr list = xmlNewChild(root, m_ns, BAD_CAST "notes", nullptr);
        if (list == nullptr)
            return;
        setId(list, "name", "notes");
        std::unordered_set<std::string> listed;  // kind and w:id ("fn12")
        for (const auto& [kind, reference] : references) {
            std::string id;
            const bool hasId = wordAttribute(reference, "id", id);
            if (!listed.insert(kind + id).second) {
                set(reference, "again", "1");
                continue;
            }
            xmlNodePtr mark = xmlNewChild(list, m_ns, BAD_CAST kind, nullptr);
            if (mark != nullptr && hasId)
                xmlNewNsProp(mark, reference->ns, BAD_CAST "id", BAD_CAST id.c_str());  // w:id, as the reference is w:
        }
    }

    // The element's id, given on first use.
    const std::string& idOf(xmlNodePtr element)
    {
        auto found = m_ids.find(element);
        if (found != m_ids.end())
            return found->second;
        std::string id = std::to_string(m_ids.size() + 1);
        set(element, "id", id);
        return m_ids.emplace(element, id).first->second;
    }

    void children(xmlNodePtr parent)
    {
        struct Open {  // a list still open in the row: its level, numbering, first and last item
            double level;
            std::string numId;
            xmlNodePtr first;
            xmlNodePtr last;
        };
        std::vector<Open> open;
        std::vector<xmlNodePtr> bookmarks;  // the w:bookmarkStart of the current row of bookmarks
        std::vector<xmlNodePtr> rows;
        for (xmlNodePtr child = firstElement(parent->children); child != nullptr; child = nextElement(child)) {
            if (isWord(child, "bookmarkStart") || isWord(child, "bookmarkEnd")) {
                if (isWord(child, "bookmarkStart"))
                    bookmarks.push_back(child);
                open.clear();
                continue;
            }
            if (isWord(child, "p") && !bookmarks.empty()) {
                const std::string id = idOf(child);
                for (size_t i = 0; i < bookmarks.size(); ++i)
                    setId(bookmarks[i], "before", "b" + id + "." + std::to_string(i));
                set(child, "bookmarks", std::to_string(bookmarks.size()));
                m_found.largestGroup = std::max(m_found.largestGroup, static_cast<long>(bookmarks.size()));
            }
            bookmarks.clear();
            if (isWord(child, "tr"))
                rows.push_back(child);

            Numbering n = isWord(child, "p") ? numberingOf(child) : Numbering{};
            if (!n.numbered) {
                open.clear();
                continue;
            }
            while (!open.empty() && open.back().level > n.level)
                open.pop_back();
            if (!open.empty() && open.back().level == n.level && open.back().numId == n.numId) {
                setId(child, "at", "i" + idOf(open.back().first) + "." + std::to_string(m_items[open.back().first]++));
                open.back().last = child;
                continue;
            }
            if (!open.empty() && open.back().level == n.level)
                open.pop_back();
            idOf(child);
            m_items[child] = 1;
            if (!open.empty()) {
                xmlNodePtr item = open.back().last;
                setId(child, "in", "l" + idOf(item) + "." + std::to_string(m_lists[item]++));
            }
            open.push_back({n.level, n.numId, child, child});
            m_found.listNesting = std::max(m_found.listNesting, static_cast<long>(open.size()));
        }
        if (!rows.empty())
            merges(rows);
    }

    // Each cell that starts a vertical merge spans the rows below it whose cell in its grid
    // column continues the merge: the first cell of that column in each row, a row without
    // one ending the merge. The rows are taken from the last up, each knowing for each of its
    // columns how many rows from it down continue there, so every cell is looked at once.
    void merges(const std::vector<xmlNodePtr>& rows)
    {
        std::map<double, size_t> below, here;  // column -> rows continuing from the row below / this row
        bool restarts = false, continues = false;
        for (size_t r = rows.size(); r-- > 0;) {
            here.clear();
            for (const Cell& cell : cellsOf(rows[r])) {
                m_clock.tick();
                // A column that is not a number is no column of another row (NaN == NaN is false).
                if (std::isnan(cell.column))
                    continue;
                mergeOf(cell.node, restarts, continues);
                auto continuing = below.find(cell.column);
                const size_t spanned = continuing == below.end() ? 0 : continuing->second;
                if (restarts && spanned > 0)
                    set(cell.node, "rowspan", std::to_string(spanned + 1));
                here.emplace(cell.column, continues ? spanned + 1 : 0);  // the column's first cell counts
            }
            std::swap(below, here);
        }
    }

    xmlDocPtr m_document;
    PassClock& m_clock;
    xmlNsPtr m_ns = nullptr;
    std::unordered_map<xmlNodePtr, std::string> m_ids;
    std::unordered_map<xmlNodePtr, long> m_items;     // a list's first item: the list's items
    std::unordered_map<xmlNodePtr, long> m_lists;     // an item: the lists nested in it
    Annotations m_found;
    const bool m_main;
};

}  // namespace

bool isNumbered(xmlNodePtr paragraph)
{
    return numberingOf(paragraph).numbered;
}

xmlNsPtr declaredNamespace(xmlDocPtr part, const char* href, const char* prefix)
{
    xmlNodePtr root = part ? xmlDocGetRootElement(part) : nullptr;
    if (root == nullptr)
        return nullptr;
    std::unordered_set<std::string> bound;
    for (xmlNsPtr ns = root->nsDef; ns != nullptr; ns = ns->next) {
        if (ns->href != nullptr && std::strcmp(reinterpret_cast<const char*>(ns->href), href) == 0)
            return ns;
        if (ns->prefix != nullptr)
            bound.insert(reinterpret_cast<const char*>(ns->prefix));
    }
    // Each prefix bound rules out one name at most: the search ends within one more.
    std::string name = prefix;
    for (size_t i = 2; bound.count(name); ++i)
        name = prefix + std::to_string(i);
    return xmlNewNs(root, BAD_CAST href, BAD_CAST name.c_str());
}

xmlNsPtr hostNamespace(xmlDocPtr part)
{
    return declaredNamespace(part, kKavoNamespace, "kavo");
}

Annotations annotateDocument(xmlDocPtr document, Part part, PassClock& clock)
{
    Annotator annotator(document, part == Part::Main, clock);
    annotator.run();
    return annotator.found();
}

void TransformLimits::applyTo(xsltTransformContextPtr context) const
{
    context->maxTemplateDepth = templateDepth;
    context->maxTemplateVars = templateVars;
}

TransformLimits transformLimits(const Annotations& found, const std::string& shownAs)
{
    const long nesting = found.elementNesting;
    // Measured: two nested templates for each level of elements, fourteen for each list in a
    // list, two for each halving of a group; twice that here, and as many variables as
    // templates again. libxslt's defaults (3000 templates, 15000 variables) are the floor.
    const long halvings = static_cast<long>(std::ceil(std::log2(static_cast<double>(found.largestGroup) + 1)));
    const long need = 4 * nesting + (28 + 4 * halvings) * found.listNesting + 100;
    if (need > TransformLimits::kMaxTemplates)
        throw Error(shownAs + " nests too deep to convert: its elements nest " + std::to_string(nesting) +
                    " deep and its lists " + std::to_string(found.listNesting) + " deep, which would take about " +
                    std::to_string(need) + " nested templates, more than the " +
                    std::to_string(TransformLimits::kMaxTemplates) + " kavo docx2html allows");
    TransformLimits limits;
    limits.templateDepth = static_cast<int>(std::max<long>(xsltMaxDepth, need));
    limits.templateVars = static_cast<int>(std::max<long>(xsltMaxVars, 2 * need));
    return limits;
}

void markCommentReplies(xmlDocPtr main, xmlDocPtr comments, xmlDocPtr extended)
{
    xmlNodePtr mainRoot = main ? xmlDocGetRootElement(main) : nullptr;
    xmlNodePtr commentsRoot = comments ? xmlDocGetRootElement(comments) : nullptr;
    xmlNodePtr extendedRoot = extended ? xmlDocGetRootElement(extended) : nullptr;
    if (mainRoot == nullptr || commentsRoot == nullptr || extendedRoot == nullptr)
        return;
    auto attribute = [](xmlNodePtr e, const char* name, const char* ns) {
        xmlChar* value = xmlGetNsProp(e, BAD_CAST name, BAD_CAST ns);
        std::string s = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return s;
    };
    // Each comment's id by the paraId of its last paragraph.
    std::unordered_map<std::string, std::string> commentOf;
    for (xmlNodePtr c = commentsRoot->children; c != nullptr; c = c->next) {
        if (!isWord(c, "comment"))
            continue;
        std::string paraId;
        for (xmlNodePtr p = c->children; p != nullptr; p = p->next)
            if (isWord(p, "p"))
                paraId = attribute(p, "paraId", kWord2010Namespace);
        std::string id;
        if (!paraId.empty() && wordAttribute(c, "id", id))
            commentOf.emplace(paraId, id);
    }
    // Each comment's parent and whether it is done, by id.
    std::unordered_map<std::string, std::string> parentOf;
    std::unordered_set<std::string> done;
    for (xmlNodePtr e = extendedRoot->children; e != nullptr; e = e->next) {
        if (e->type != XML_ELEMENT_NODE || e->ns == nullptr || std::strcmp(reinterpret_cast<const char*>(e->ns->href), kWord2012Namespace) != 0 ||
            std::strcmp(reinterpret_cast<const char*>(e->name), "commentEx") != 0)
            continue;
        auto self = commentOf.find(attribute(e, "paraId", kWord2012Namespace));
        if (self == commentOf.end())
            continue;
        auto parent = commentOf.find(attribute(e, "paraIdParent", kWord2012Namespace));
        if (parent != commentOf.end() && parent->second != self->second)
            parentOf.emplace(self->second, parent->second);
        const std::string state = attribute(e, "done", kWord2012Namespace);
        if (state == "1" || state == "true" || state == "on")
            done.insert(self->second);
    }
    // The notes' comments, and their places.
    xmlNodePtr notes = nullptr;
    for (xmlNodePtr n = mainRoot->children; n != nullptr; n = n->next)
        if (n->type == XML_ELEMENT_NODE && n->ns && std::strcmp(reinterpret_cast<const char*>(n->ns->href), kKavoNamespace) == 0 &&
            std::strcmp(reinterpret_cast<const char*>(n->name), "notes") == 0)
            notes = n;
    if (notes == nullptr)
        return;
    std::unordered_map<std::string, xmlNodePtr> listed;
    std::vector<std::pair<xmlNodePtr, std::string>> marks;  // kavo:cm, its comment's id
    size_t number = 0;
    for (xmlNodePtr cm = notes->children; cm != nullptr; cm = cm->next) {
        if (cm->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(cm->name), "cm") != 0)
            continue;
        ++number;
        std::string id;
        if (!wordAttribute(cm, "id", id))
            continue;
        listed.emplace(id, cm);
        marks.emplace_back(cm, id);
        xmlSetNsProp(cm, cm->ns, BAD_CAST "number", BAD_CAST std::to_string(number).c_str());
    }
    for (const auto& [cm, id] : marks) {
        if (done.count(id))
            xmlSetNsProp(cm, cm->ns, BAD_CAST "done", BAD_CAST "1");
        auto parent = parentOf.find(id);
        if (parent == parentOf.end() || !listed.count(parent->second))
            continue;
        // The chain up from here ends at a comment that answers none, within 32 steps.
        std::string at = parent->second;
        int steps = 0;
        for (auto up = parentOf.find(at); up != parentOf.end() && steps < 33; up = parentOf.find(at))
            at = up->second, ++steps;
        if (steps < 32 && at != id)
            xmlSetNsProp(cm, cm->ns, BAD_CAST "parent", BAD_CAST parent->second.c_str());
    }
}

}  // namespace docx2html
