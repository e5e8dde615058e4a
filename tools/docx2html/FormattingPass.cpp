/*
 * Adds ready-made formatting to a parsed Word document, as attributes in the kavo namespace on its
 * paragraphs and runs, so that CSS and tag names can be read off instead of worked out. One walk
 * over the tree reads the properties of each paragraph and run it reaches, looks styles and
 * highlights up in the caller's StyleMap, and writes the results on the same element. The helpers
 * at the top follow XPath's rules for numbers and strings, since the values must match what the
 * style sheet computes. The namespace has to be in place before the walk, and the root is marked
 * only after it.
 */
#include "tools/docx2html/FormattingPass.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <libxml/xmlstring.h>
#include <libxml/xpath.h>

#include "tools/docx2html/WordXml.h"
#include "tools/docx2html/XmlStreams.h"

namespace docx2html {

namespace {

// A toggle the sheet reads as on: w:X[not(@w:val = '0' or @w:val = 'false' or @w:val = 'off')].
bool on(xmlNodePtr toggle)
{
    std::string v;
    // A toggle with no w:val at all is on, so a bare w:b means bold.
    return !wordAttribute(toggle, "val", v) || (v != "0" && v != "false" && v != "off");
}

// XPath's round() and string() of a number, string-length() and normalize-space(): the
// sheet's own arithmetic and formatting.
double xpathRound(double f)
{
    // NaN and the infinities go back unchanged, as floor() and the comparisons below have no use
    // for them.
    if (std::isnan(f) || std::isinf(f))
        return f;
    if (f >= -0.5 && f < 0.5)
        return f * 0.0;  // keeps the sign of a zero, as libxml2 does
    double rounded = std::floor(f);
    // Halves go up, towards positive infinity: 2.5 gives 3, but -2.5 has the floor -3, is 0.5
    // above it, and gives -2.
    if (f - rounded >= 0.5)
        rounded += 1.0;
    return rounded;
}

// libxml2 allocates the string, so it is copied and freed here; a failed allocation gives an empty
// text.
std::string text(double n)
{
    xmlChar* s = xmlXPathCastNumberToString(n);
    std::string t = s ? reinterpret_cast<const char*>(s) : "";
    xmlFree(s);
    return t;
}

// Counts characters, not bytes. Malformed UTF-8 gives -1, which never equals the 6 that the colour
// checks ask for.
int length(const std::string& s)
{
    return xmlUTF8Strlen(BAD_CAST s.c_str());
}

std::string normalized(const std::string& s)
{
    std::string out;
    bool space = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // A space is only noted here and written once another character follows, which drops
            // trailing blanks and folds runs of them; the test of `out` drops leading ones. " b
            // span " becomes "b span".
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Elements among `parent`'s children, in order.
template <class Visit>
void children(xmlNodePtr parent, Visit visit)
{
    for (xmlNodePtr n = parent->children; n != nullptr; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            visit(n);
}

// The first w:t under `node` whose string value is not empty, in document order.
xmlNodePtr firstText(xmlNodePtr node)
{
    for (xmlNodePtr n = node->children; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (isWord(n, "t")) {
            // The content is a fresh copy made by libxml2, so it is freed before either way out.
            xmlChar* value = xmlNodeGetContent(n);
            const bool empty = value == nullptr || *value == '\0';
            xmlFree(value);
            if (!empty)
                return n;
        }
        // Going down into a node before moving to its next sibling is what makes the result the
        // first in document order.
        if (xmlNodePtr found = firstText(n))
            return found;
    }
    return nullptr;
}

// Serves one document. It borrows both the tree and the map, so they must outlive it, and it
// changes the tree in place.
class Pass {
public:
    Pass(xmlDocPtr document, const StyleMap& map) : m_document(document), m_map(map) {}

    void run()
    {
        xmlNodePtr root = xmlDocGetRootElement(m_document);
        if (root == nullptr)
            return;
        // A declaration already in scope at the root is reused, whatever its prefix. If none can
        // be found or made, the pass stops with no attribute written and the root unmarked.
        m_ns = xmlSearchNsByHref(m_document, root, BAD_CAST kKavoNamespace);
        if (m_ns == nullptr)
            m_ns = xmlNewNs(root, BAD_CAST kKavoNamespace, BAD_CAST "kavo");
        if (m_ns == nullptr)
            return;
        walk(root);
        // Set last, so a marked root means the whole walk is done, even if no paragraph or run had
        // anything to record.
        xmlSetNsProp(root, m_ns, BAD_CAST "formatted", BAD_CAST "1");
    }

private:
    void set(xmlNodePtr element, const char* name, const std::string& value)
    {
        // An empty value writes no attribute at all, so callers can pass whatever they built
        // without testing it.
        if (!value.empty())
            xmlSetNsProp(element, m_ns, BAD_CAST name, BAD_CAST value.c_str());
    }

    void walk(xmlNodePtr node)
    {
        for (xmlNodePtr n = node->children; n != nullptr; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            if (isWord(n, "p"))
                paragraph(n);
            else if (isWord(n, "r"))
                run(n);
            // Property elements are read by paragraph() and run() and hold no content to annotate.
            // Runs are entered, so a paragraph nested in one, as in a text box, is reached too.
            if (!isWord(n, "pPr") && !isWord(n, "rPr") && !isWord(n, "sectPr"))
                walk(n);
        }
    }

    // The paragraph's entry in the style map, and the CSS the sheet's paragraph-css writes
    // for it, with its indentation and (for a list item) without.
    void paragraph(xmlNodePtr p)
    {
        std::string styleId, jc, value;
        bool styleFound = false, jcFound = false, numbered = false, pageBreakBefore = false;
        std::vector<xmlNodePtr> indents;
        children(p, [&](xmlNodePtr pPr) {
            if (!isWord(pPr, "pPr"))
                return;
            children(pPr, [&](xmlNodePtr e) {
                if (isWord(e, "pStyle")) {
                    // The first w:pStyle with a w:val decides and later ones are ignored; w:jc
                    // below works the same way.
                    if (!styleFound)
                        styleFound = wordAttribute(e, "val", styleId);
                } else if (isWord(e, "jc")) {
                    if (!jcFound)
                        jcFound = wordAttribute(e, "val", jc);
                } else if (isWord(e, "ind")) {
                    indents.push_back(e);
                } else if (isWord(e, "pageBreakBefore")) {
                    pageBreakBefore = pageBreakBefore || on(e);
                } else if (isWord(e, "numPr")) {
                    children(e, [&](xmlNodePtr numId) {
                        // A numId of 0 does not make the paragraph a list item; one other value is
                        // enough to do so.
                        numbered = numbered || (isWord(numId, "numId") && wordAttribute(numId, "val", value) && value != "0");
                    });
                }
            });
        });
        auto entry = m_map.paragraphStyles.find(styleId);
        // The attribute joins the style's two entries with a space. at() relies on every style id
        // in paragraphStyles being in paragraphClasses as well.
        if (entry != m_map.paragraphStyles.end())
            set(p, "map", entry->second + " " + m_map.paragraphClasses.at(styleId));

        std::string align;
        if (jc == "center")
            align = "text-align: center; ";
        else if (jc == "right" || jc == "end")
            align = "text-align: right; ";
        else if (jc == "both" || jc == "distribute")
            align = "text-align: justify; ";

        std::string indent;
        if (!indents.empty()) {
            indent += lengthCss("margin-left", xpathNumber(firstOf(indents, "left", "start")));
            indent += lengthCss("margin-right", xpathNumber(firstOf(indents, "right", "end")));
            indent += lengthCss("text-indent", xpathNumber(firstOf(indents, "firstLine", nullptr)));
            // A hanging indent is a negative first-line indent: 360 gives -18pt. If firstLine is
            // given too, both declarations are written and this one, being later, wins in CSS.
            indent += lengthCss("text-indent", -xpathNumber(firstOf(indents, "hanging", nullptr)));
        }

        // A page break in one of its runs before any of its text is the paragraph's own.
        xmlNodePtr pageBreak = nullptr;
        for (xmlNodePtr r = p->children; r != nullptr && pageBreak == nullptr; r = r->next) {
            if (r->type != XML_ELEMENT_NODE || !isWord(r, "r"))
                continue;
            // Looks only at breaks directly inside the paragraph's own runs, and stops at the
            // first of type "page".
            for (xmlNodePtr br = r->children; br != nullptr && pageBreak == nullptr; br = br->next)
                if (br->type == XML_ELEMENT_NODE && isWord(br, "br") && wordAttribute(br, "type", value) && value == "page")
                    pageBreak = br;
        }
        bool breaks = pageBreakBefore;
        if (!breaks && pageBreak != nullptr) {
            xmlNodePtr start = firstText(p);
            // xmlXPathCmpNodes gives 1 when its first node comes earlier in the document, here
            // when text precedes the break. A paragraph without text counts as broken before.
            breaks = start == nullptr || xmlXPathCmpNodes(start, pageBreak) != 1;
        }
        const std::string page = breaks ? "page-break-before: always; " : "";

        set(p, "css", normalized(align + indent + page));
        // A list item carries both attributes; the page break is in each, so it is kept whichever
        // one is used.
        if (numbered)
            set(p, "item-css", normalized(align + page));
    }

    // The value of the first of the attributes `a` and `b` (null: only `a`) of `indents`, in
    // document order; empty when none has one.
    static std::string firstOf(const std::vector<xmlNodePtr>& indents, const char* a, const char* b)
    {
        std::string value;
        for (xmlNodePtr ind : indents)
            for (xmlAttrPtr attribute = ind->properties; attribute != nullptr; attribute = attribute->next) {
                const char* name = reinterpret_cast<const char*>(attribute->name);
                // The local name alone is not enough: an attribute of the same name in another
                // namespace, or in none, is passed over. The null test must come before href is
                // read.
                if ((std::strcmp(name, a) == 0 || (b != nullptr && std::strcmp(name, b) == 0)) && attribute->ns != nullptr &&
                    std::strcmp(reinterpret_cast<const char*>(attribute->ns->href), kWordNamespace) == 0 &&
                    wordAttribute(ind, name, value))
                    return value;
            }
        return "";
    }

    // The sheet's "length" template: twentieths of a point as points, to a tenth.
    static std::string lengthCss(const char* property, double twips)
    {
        // A missing or unreadable number (NaN) and a zero write no declaration.
        if (std::isnan(twips) || twips == 0)
            return "";
        // Halving gives tenths of a point, which are rounded and then divided by ten: 720 gives
        // 36pt, 725 gives 362.5, then 363, then 36.3pt. With halves going up, -725 gives -36.2pt.
        return std::string(property) + ": " + text(xpathRound(twips / 2) / 10) + "pt; ";
    }

    // The tags and CSS the sheet's formatted-run and run-css give a run with properties.
    void run(xmlNodePtr r)
    {
        bool properties = false, style = false, bold = false, italic = false, underline = false, struck = false;
        bool caps = false, smallCaps = false, note = false, shown = false;
        std::string vert, styleId, color, highlight, fill, size, value;
        bool vertFound = false, styleFound = false, colorFound = false, highlightFound = false, fillFound = false,
             sizeFound = false;
        children(r, [&](xmlNodePtr c) {
            // Noted wherever it stands among the run's children, because the tags are put together
            // only after all of them are read.
            if (isWord(c, "footnoteReference") || isWord(c, "endnoteReference"))
                note = true;
            if (!isWord(c, "rPr"))
                return;
            properties = true;
            children(c, [&](xmlNodePtr e) {
                // Checked once for all the names below, which are then compared by local name
                // only.
                if (e->ns == nullptr || std::strcmp(reinterpret_cast<const char*>(e->ns->href), kWordNamespace) != 0)
                    return;
                const char* name = reinterpret_cast<const char*>(e->name);
                // The element's presence counts here, not its value: a w:caps that is off still
                // sets this, though it adds no CSS.
                for (const char* css : {"color", "highlight", "shd", "sz", "caps", "smallCaps"})
                    shown = shown || std::strcmp(name, css) == 0;
                if (std::strcmp(name, "vertAlign") == 0) {
                    // Once a value is found, || skips the call, so the first one is kept and not
                    // overwritten. The other valued properties use the same pattern.
                    vertFound = vertFound || wordAttribute(e, "val", vert);
                } else if (std::strcmp(name, "rStyle") == 0) {
                    style = true;
                    styleFound = styleFound || wordAttribute(e, "val", styleId);
                } else if (std::strcmp(name, "b") == 0) {
                    bold = bold || on(e);
                } else if (std::strcmp(name, "i") == 0) {
                    italic = italic || on(e);
                } else if (std::strcmp(name, "u") == 0) {
                    // Any w:val but "none" underlines, and so does a w:u without one.
                    underline = underline || !wordAttribute(e, "val", value) || value != "none";
                } else if (std::strcmp(name, "strike") == 0 || std::strcmp(name, "dstrike") == 0) {
                    struck = struck || on(e);
                } else if (std::strcmp(name, "color") == 0) {
                    colorFound = colorFound || wordAttribute(e, "val", color);
                } else if (std::strcmp(name, "highlight") == 0) {
                    highlightFound = highlightFound || wordAttribute(e, "val", highlight);
                } else if (std::strcmp(name, "shd") == 0) {
                    fillFound = fillFound || wordAttribute(e, "fill", fill);
                } else if (std::strcmp(name, "sz") == 0) {
                    sizeFound = sizeFound || wordAttribute(e, "val", size);
                } else if (std::strcmp(name, "caps") == 0) {
                    caps = caps || on(e);
                } else if (std::strcmp(name, "smallCaps") == 0) {
                    smallCaps = smallCaps || on(e);
                }
            });
        });
        // A run without w:rPr gets no attributes.
        if (!properties)
            return;

        // CSS only for a run with one of the properties it comes from.
        std::string css;
        if (shown) {
            // Only a six-character value is written as a colour, so "auto" adds nothing.
            if (length(color) == 6)
                css += "color: #" + color + "; ";
            // A highlight takes precedence over shading. One that is not in the map, or has an
            // empty entry there, falls through to the fill.
            auto marker = m_map.highlights.find(highlight);
            if (marker != m_map.highlights.end() && !marker->second.empty())
                css += "background-color: " + marker->second + "; ";
            else if (length(fill) == 6)
                css += "background-color: #" + fill + "; ";
            const double points = xpathNumber(size);
            // w:sz counts half points, so 21 gives 10.5pt; no rounding is needed.
            if (!std::isnan(points))
                css += "font-size: " + text(points / 2) + "pt; ";
            if (caps)
                css += "text-transform: uppercase; ";
            if (smallCaps)
                css += "font-variant: small-caps; ";
        }

        // The names are added in a fixed order, whatever the order in the document, each with a
        // leading space that normalized() trims: a bold, coloured run gives "b span".
        std::string tags;
        if (style) {
            auto element = m_map.runStyles.find(styleId);
            if (element != m_map.runStyles.end() && !element->second.empty())
                tags += " " + element->second;
        }
        if (bold)
            tags += " b";
        if (italic)
            tags += " i";
        if (underline)
            tags += " u";
        if (struck)
            tags += " s";
        // A run holding a footnote or endnote reference gets no sup from its own formatting;
        // subscript has no such exception.
        if (vert == "superscript" && !note)
            tags += " sup";
        if (vert == "subscript")
            tags += " sub";
        // The span is there to carry the CSS, so it is added only when there is some.
        if (!css.empty())
            tags += " span";
        set(r, "tags", normalized(tags));
        set(r, "css", normalized(css));
    }

    xmlDocPtr m_document;
    const StyleMap& m_map;
    // Null until run() sets it; set() depends on it, so nothing may be written earlier.
    xmlNsPtr m_ns = nullptr;
};

}  // namespace

// Changes `document` itself and keeps no hold on it or on `map` after returning.
void annotateFormatting(xmlDocPtr document, const StyleMap& map)
{
    Pass(document, map).run();
}

}  // namespace docx2html
