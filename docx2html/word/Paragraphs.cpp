#include "docx2html/word/Paragraphs.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "docx2html/word/ParagraphLook.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// Whether the element the map gives a style is a heading: "h1" ... "h6".
bool isHeadingElement(const std::string& element)
{
    return element.size() == 2 && element[0] == 'h' && element[1] >= '1' && element[1] <= '6';
}

// The on/off properties the page shows, in their containers: w:NAME with w:val, and Office
// Math's m:degHide with m:val. Absent, each is off once its paragraph and runs are resolved.
const char* const kWordSwitches[] = {"b", "i", "strike", "dstrike", "caps", "smallCaps", "rtl",
                                     "bidi", "pageBreakBefore", "titlePg", "tblHeader"};

bool isSwitch(const xmlNode* e)
{
    const char* name = reinterpret_cast<const char*>(e->name);
    if (e->ns == nullptr)
        return false;
    const char* ns = reinterpret_cast<const char*>(e->ns->href);
    if (std::strcmp(ns, kWordNamespace) == 0) {
        for (const char* s : kWordSwitches)
            if (std::strcmp(name, s) == 0)
                return true;
        return false;
    }
    return std::strcmp(ns, kMathNamespace) == 0 && std::strcmp(name, "degHide") == 0;
}

// Whether the switch `e` says off: its val, in its own namespace, is "0", "false" or "off".
bool switchedOff(const xmlNode* e)
{
    for (const xmlAttr* a = e->properties; a != nullptr; a = a->next) {
        if (a->ns == nullptr || std::strcmp(reinterpret_cast<const char*>(a->name), "val") != 0 ||
            std::strcmp(reinterpret_cast<const char*>(a->ns->href), reinterpret_cast<const char*>(e->ns->href)) != 0)
            continue;
        xmlChar* v = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
        const char* value = reinterpret_cast<const char*>(v);
        const bool off = value && (std::strcmp(value, "0") == 0 || std::strcmp(value, "false") == 0 ||
                                   std::strcmp(value, "off") == 0);
        xmlFree(v);
        return off;
    }
    return false;
}

// Removes the switches that say off from `properties` and the containers inside it (a
// paragraph's section and paragraph-mark run properties), so that what is left says on by
// being there: <w:b w:val="0"/> goes, <w:b/> and <w:b w:val="1"/> stay. The sheet tests presence.
void dropSwitchedOff(xmlNodePtr properties)
{
    for (xmlNodePtr c = firstElement(properties->children); c != nullptr;) {
        xmlNodePtr next = nextElement(c);
        if (isProperties(c)) {
            dropSwitchedOff(c);
        } else if (c->properties != nullptr && isSwitch(c) && switchedOff(c)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }
}

bool isMathRadical(const xmlNode* node)
{
    return node->ns != nullptr && std::strcmp(reinterpret_cast<const char*>(node->name), "radPr") == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), kMathNamespace) == 0;
}

class Paragraphs {
public:
    Paragraphs(const WordWriter& writer, const Styles& styles, const TableStyles& cells, ListNumbers& numbering,
               const StyleMap& map, const RunLook& runLook, PassClock& clock, xmlNsPtr host)
        : m_writer(writer), m_styles(styles), m_cells(cells), m_numbering(numbering), m_map(map), m_runLook(runLook),
          m_clock(clock), m_host(host), m_paragraphLook(writer, styles)
    {
    }

    void paragraphs(xmlNodePtr node)
    {
        ParagraphLook::Placed previous;  // the paragraph before, for joining borders and spacing
        for (xmlNodePtr n = node->children; n != nullptr;) {
            xmlNodePtr next = n->next;
            if (n->type == XML_ELEMENT_NODE)
                m_clock.tick();
            if (n->type == XML_ELEMENT_NODE && !isWord(n, "p") && !betweenParagraphs(n))
                previous = ParagraphLook::Placed();
            if (n->type == XML_ELEMENT_NODE && isWord(n, "p") && !paragraph(n, previous)) {
                xmlUnlinkNode(n);
                xmlFreeNode(n);
            } else if (n->type == XML_ELEMENT_NODE) {
                // A paragraph is resolved before the walk enters it: the properties it meets are final.
                if (isProperties(n) || isMathRadical(n)) {
                    dropSwitchedOff(n);
                } else if (isWord(n, "tc")) {
                    // A cell's paragraphs take its table style; a table inside it, its own.
                    const CellStyle* outer = m_cell;
                    m_cell = m_cells.cell(n);
                    paragraphs(n);
                    m_cell = outer;
                } else {
                    paragraphs(n);
                    joinRuns(n);
                }
            }
            n = next;
        }
    }

    // The document's paragraph defaults, in the main part.
    void defaults(xmlNodePtr root) const { m_paragraphLook.writeDefaults(root); }

private:
    // Whether `r` is a run of text alone: a w:r whose elements are a w:rPr (first, if any)
    // and one or more w:t, with no other content but white space, which the sheet strips.
    static bool textRun(xmlNodePtr r)
    {
        if (!isWord(r, "r"))
            return false;
        bool text = false;
        for (xmlNodePtr c = r->children; c != nullptr; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) {
                if (isWord(c, "t"))
                    text = true;
                else if (!isWord(c, "rPr") || text || c != firstElement(r->children))
                    return false;
            } else if (c->type != XML_TEXT_NODE || !xmlIsBlankNode(c)) {
                return false;
            }
        }
        return text;
    }

    // Whether two attributes lists say the same, leaving out Word's revision ids (w:rsidR
    // ...), which only tell editing sessions apart.
    static bool sameAttributes(const xmlNode* a, const xmlNode* b)
    {
        auto next = [](const xmlAttr* at) {
            while (at != nullptr && at->ns != nullptr && at->ns->href != nullptr &&
                   std::strcmp(reinterpret_cast<const char*>(at->ns->href), kWordNamespace) == 0 &&
                   std::strncmp(reinterpret_cast<const char*>(at->name), "rsid", 4) == 0)
                at = at->next;
            return at;
        };
        const xmlAttr* x = next(a->properties);
        const xmlAttr* y = next(b->properties);
        for (; x != nullptr && y != nullptr; x = next(x->next), y = next(y->next)) {
            if (!xmlStrEqual(x->name, y->name) || (x->ns == nullptr) != (y->ns == nullptr) ||
                (x->ns != nullptr && !xmlStrEqual(x->ns->href, y->ns->href)))
                return false;
            const xmlChar* u = x->children ? x->children->content : nullptr;
            const xmlChar* v = y->children ? y->children->content : nullptr;
            if (!xmlStrEqual(u, v))
                return false;
        }
        return x == nullptr && y == nullptr;
    }

    // Whether two elements are the same: names, attributes and elements, in order.
    static bool sameElement(const xmlNode* a, const xmlNode* b)
    {
        if (!xmlStrEqual(a->name, b->name) || (a->ns == nullptr) != (b->ns == nullptr) ||
            (a->ns != nullptr && !xmlStrEqual(a->ns->href, b->ns->href)) || !sameAttributes(a, b))
            return false;
        const xmlNode* x = firstElement(a->children);
        const xmlNode* y = firstElement(b->children);
        for (; x != nullptr && y != nullptr; x = nextElement(const_cast<xmlNode*>(x)), y = nextElement(const_cast<xmlNode*>(y)))
            if (!sameElement(x, y))
                return false;
        return x == nullptr && y == nullptr;
    }

    // Runs of text side by side with the same properties (and attributes) are one run, as
    // Word shows them: many documents have a run for every word (pandoc writes them so),
    // and the sheet then draws each word as a run of its own. The second run's w:t go to
    // the end of the first, its text into the first's last w:t where both hold text alone.
    // Only runs with nothing between them but white space are joined, after their
    // properties are final.
    static void joinRuns(xmlNodePtr parent)
    {
        xmlNodePtr previous = nullptr;
        for (xmlNodePtr n = parent->children, next; n != nullptr; n = next) {
            next = n->next;
            if (n->type == XML_TEXT_NODE && xmlIsBlankNode(n))
                continue;
            if (!textRun(n)) {
                previous = nullptr;
                continue;
            }
            xmlNodePtr ownProperties = wordChild(n, "rPr");
            xmlNodePtr previousProperties = previous ? wordChild(previous, "rPr") : nullptr;
            if (previous == nullptr || !sameAttributes(previous, n) || (ownProperties == nullptr) != (previousProperties == nullptr) ||
                (ownProperties != nullptr && !sameElement(ownProperties, previousProperties))) {
                previous = n;
                continue;
            }
            xmlNodePtr last = previous->last;
            while (last != nullptr && last->type != XML_ELEMENT_NODE)
                last = last->prev;
            for (xmlNodePtr t = n->children, after; t != nullptr; t = after) {
                after = t->next;
                if (!isWord(t, "t"))
                    continue;
                if (onlyText(t) && onlyText(last)) {
                    if (t->children != nullptr)
                        xmlNodeAddContent(last->children ? last->children : last, t->children->content);
                } else {
                    xmlUnlinkNode(t);
                    xmlAddChild(previous, t);
                    last = t;
                }
            }
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        }
    }

    // Whether a w:t holds one text node or nothing.
    static bool onlyText(const xmlNode* t)
    {
        return t->children == nullptr || (t->children == t->last && t->children->type == XML_TEXT_NODE);
    }

    // Marks between paragraphs that keep them next to each other, as Word joins them.
    static bool betweenParagraphs(const xmlNode* n)
    {
        for (const char* name : {"bookmarkStart", "bookmarkEnd", "commentRangeStart", "commentRangeEnd", "proofErr",
                                 "permStart", "permEnd", "moveFromRangeStart", "moveFromRangeEnd", "moveToRangeStart",
                                 "moveToRangeEnd"})
            if (isWord(n, name))
                return true;
        return false;
    }

    struct Context {
        RunProperties base;  // defaults, the table style and the paragraph style, as runs inherit them
        const CellStyle* cell = nullptr;  // the table style's, for a paragraph in a styled cell
        int hidden = -1;      // whether the defaults and the paragraph style hide text
        bool framed = false;  // a frame (a drop cap): no raising or lowering
        RunProperties text;   // defaults, the table style and the paragraph style, mapped or not (RunLook.h)
        Look look;            // the paragraph's face, size and colour as written
        bool heading = false;
    };

    // Resolves the paragraph `p`; false when nothing of it is left to show: its text was all
    // hidden and so is its mark, which Word then does not show as a line of its own.
    bool paragraph(xmlNodePtr p, ParagraphLook::Placed& previous)
    {
        xmlNodePtr pPr = wordChild(p, "pPr");
        xmlNodePtr pStyle = wordChild(pPr, "pStyle");
        std::string id = pStyle ? wordValue(pStyle) : m_styles.defaultParagraph();
        if (pStyle)
            m_paragraphLook.nameParagraph(p, id);
        long outline = 9;
        std::string mapped = m_styles.mappedParagraph(id, &outline);
        long direct;
        if (xmlNodePtr o = wordChild(pPr, "outlineLvl"); o && parseInt(wordValue(o), direct)) {
            std::string heading = m_styles.headingForLevel(direct);
            if (!heading.empty())
                mapped = heading;
            else if (isHeadingElement(elementOf(mapped)))
                mapped.clear();
        }
        if (!mapped.empty() && mapped != id && !m_map.paragraphStyles.count(id)) {
            if (pStyle == nullptr) {
                pPr = m_writer.properties(p, "pPr");
                pStyle = m_writer.newW("pStyle");
                if (pPr->children)
                    xmlAddPrevSibling(pPr->children, pStyle);
                else
                    xmlAddChild(pPr, pStyle);
            }
            m_writer.setVal(pStyle, mapped);
        }
        const bool heading = isHeadingElement(elementOf(mapped));
        numbering(p, id, heading);
        direction(p, id);

        Context context;
        context.base = m_styles.defaults();
        context.cell = m_cell;
        if (m_cell)
            context.base.overlay(m_cell->run);
        // A style the document does not define is its default paragraph style, as in Word.
        context.text = context.base;
        context.text.overlay(m_styles.paragraphRun(m_styles.paragraphChain(id).empty() ? m_styles.defaultParagraph() : id));
        if (mapped.empty())
            context.base.overlay(m_styles.paragraphRun(id));
        context.look = m_runLook.paragraph(p, context.text, elementOf(mapped));
        context.heading = heading;
        context.hidden = m_styles.paragraphHidden(id);
        context.framed = wordChild(wordChild(p, "pPr"), "framePr") != nullptr;
        m_runs.clear();
        m_runsCarry = false;
        const bool hadRuns = runs(p, context);
        if (hadRuns && onlyProperties(p) && markHidden(p, context))
            return false;
        // The two looks side by side: the runs' faces, sizes and colours, then the
        // paragraph's alignment, spacing, indents, borders and shading.
        if (m_runsCarry)
            m_runLook.hoist(p, m_runs);
        m_paragraphLook.apply(p, id, m_cell, previous);
        return true;
    }

    // Whether the mark of `p` is hidden: w:vanish (or w:specVanish) in its run properties,
    // else through the paragraph style and the defaults.
    bool markHidden(xmlNodePtr p, const Context& context) const
    {
        xmlNodePtr rPr = wordChild(wordChild(p, "pPr"), "rPr");
        if (onOff(rPr, "specVanish") == 1)
            return true;
        int direct = onOff(rPr, "vanish");
        return direct >= 0 ? direct == 1 : context.hidden == 1;
    }

    // Whether `p` holds nothing but its properties and marks of no content (proofing marks)
    // and its list marker: Word hides the number of a paragraph it hides.
    bool onlyProperties(xmlNodePtr p) const
    {
        for (xmlNodePtr n = firstElement(p->children); n != nullptr; n = nextElement(n))
            if (!isWord(n, "pPr") && !isWord(n, "proofErr") && !isMarker(n))
                return false;
        return true;
    }

    // Whether `r` is a marker run the numbering below put there.
    bool isMarker(xmlNodePtr r) const
    {
        for (xmlAttrPtr a = r->properties; a != nullptr; a = a->next)
            if (a->ns == m_host && m_host != nullptr && std::strcmp(reinterpret_cast<const char*>(a->name), "marker") == 0)
                return true;
        return false;
    }

    // Puts `r` first in `p`, after its properties.
    static void putFirst(xmlNodePtr p, xmlNodePtr r)
    {
        if (xmlNodePtr pPr = wordChild(p, "pPr"))
            xmlAddNextSibling(pPr, r);
        else if (p->children)
            xmlAddPrevSibling(p->children, r);
        else
            xmlAddChild(p, r);
    }

    // The marker of a list item as a run of its own, first in the paragraph, marked
    // kavo:marker="1" for the sheet: the marker's text, then its suffix (a w:tab for "tab",
    // a space for "space", nothing for "nothing"), in the run properties of the paragraph
    // mark with the level's over them (without the font when the text is a symbol font's
    // character written as Unicode). The paragraph's style applies to it as to the
    // paragraph's own runs.
    void insertMarker(xmlNodePtr p, const Marker& marker)
    {
        if (marker.text.empty() || marker.level == nullptr || m_host == nullptr)
            return;
        xmlNodePtr r = m_writer.newW("r");
        xmlSetNsProp(r, m_host, BAD_CAST "marker", BAD_CAST "1");
        xmlNodePtr mark = wordChild(wordChild(p, "pPr"), "rPr");
        if (!marker.level->run.empty() || mark != nullptr) {
            xmlNodePtr rPr = xmlNewChild(r, m_writer.w(), BAD_CAST "rPr", nullptr);
            // The paragraph mark's run properties, where the level has none of the name:
            // not whether the mark is hidden, deleted or inserted, nor its history.
            static const char* const kNotForTheNumber[] = {"vanish", "specVanish", "ins", "del", "moveFrom",
                                                           "moveTo", "rPrChange", "webHidden"};
            for (xmlNodePtr e = firstElement(mark ? mark->children : nullptr); e != nullptr; e = nextElement(e)) {
                if (e->ns == nullptr || std::strcmp(reinterpret_cast<const char*>(e->ns->href), kWordNamespace) != 0)
                    continue;
                const char* name = reinterpret_cast<const char*>(e->name);
                bool skip = std::any_of(std::begin(kNotForTheNumber), std::end(kNotForTheNumber),
                                        [&](const char* n) { return std::strcmp(n, name) == 0; });
                for (const RunProperty& property : marker.level->run)
                    skip = skip || property.name == name;
                if (!skip && !(marker.symbol && std::strcmp(name, "rFonts") == 0))
                    xmlAddChild(rPr, xmlDocCopyNode(e, m_writer.part(), 1));
            }
            for (const RunProperty& property : marker.level->run) {
                if (marker.symbol && property.name == "rFonts")
                    continue;
                xmlNodePtr e = xmlNewChild(rPr, m_writer.w(), BAD_CAST property.name.c_str(), nullptr);
                for (const auto& [name, value] : property.attributes)
                    xmlSetNsProp(e, m_writer.w(), BAD_CAST name.c_str(), BAD_CAST value.c_str());
            }
        }
        xmlNodePtr t = xmlNewChild(r, m_writer.w(), BAD_CAST "t", nullptr);
        xmlNodeSetSpacePreserve(t, 1);
        xmlNodeAddContent(t, BAD_CAST(marker.suffix == "space" ? marker.text + " " : marker.text).c_str());
        if (marker.suffix != "space" && marker.suffix != "nothing")
            xmlNewChild(r, m_writer.w(), BAD_CAST "tab", nullptr);
        putFirst(p, r);
    }

    // A right-to-left paragraph by its style (w:bidi in the style or one it is based on)
    // says so on the paragraph, where the sheet reads it.
    void direction(xmlNodePtr p, const std::string& styleId)
    {
        if (onOff(wordChild(p, "pPr"), "bidi") != -1)
            return;
        for (const Style* s : m_styles.paragraphChain(styleId)) {
            if (s->bidi == -1)
                continue;
            if (s->bidi == 1)
                xmlAddChild(m_writer.properties(p, "pPr"), m_writer.newW("bidi"));
            return;
        }
    }

    std::string elementOf(const std::string& id) const
    {
        auto f = m_map.paragraphStyles.find(id);
        return f == m_map.paragraphStyles.end() ? "" : f->second;
    }

    // Numbering from the style onto the paragraph; a heading's number as its text.
    void numbering(xmlNodePtr p, const std::string& styleId, bool heading)
    {
        xmlNodePtr pPr = wordChild(p, "pPr");
        xmlNodePtr numPr = wordChild(pPr, "numPr");
        std::string numId, carrier;
        long ilvl = 0;
        bool hasIlvl = false;
        bool fromStyle = m_styles.paragraphNumbering(styleId, numId, ilvl, hasIlvl, carrier);
        bool directNumId = false;
        if (xmlNodePtr d = wordChild(numPr, "numId"))
            numId = wordValue(d), directNumId = true;
        long directIlvl;
        if (xmlNodePtr l = wordChild(numPr, "ilvl"); l && parseInt(wordValue(l), directIlvl))
            ilvl = directIlvl, hasIlvl = true;
        if (!directNumId && !fromStyle)
            return;
        if (numId.empty() || numId == "0")
            return;
        if (!hasIlvl && !directNumId) {
            long l = m_numbering.levelOfStyle(numId, carrier);
            ilvl = l >= 0 ? l : 0;
        }
        if (ilvl < 0 || ilvl > 8)
            ilvl = 0;
        const Marker marker = m_numbering.next(numId, ilvl);
        if (heading) {
            // A heading stays a heading, its number before its text and a space.
            if (numPr) {
                xmlUnlinkNode(numPr);
                xmlFreeNode(numPr);
            }
            if (!marker.text.empty()) {
                xmlNodePtr r = m_writer.newW("r");
                xmlNodePtr t = xmlNewChild(r, m_writer.w(), BAD_CAST "t", nullptr);
                xmlNodeSetSpacePreserve(t, 1);
                xmlNodeAddContent(t, BAD_CAST(marker.suffix == "nothing" ? marker.text : marker.text + " ").c_str());
                putFirst(p, r);
            }
            return;
        }
        insertMarker(p, marker);
        if (directNumId && wordChild(numPr, "ilvl"))
            return;
        pPr = m_writer.properties(p, "pPr");
        numPr = m_writer.properties(pPr, "numPr");
        if (xmlNodePtr pStyle = wordChild(pPr, "pStyle")) {
            // w:numPr follows w:pStyle (and w:keepNext ...); the sheet reads it anywhere.
            xmlUnlinkNode(numPr);
            xmlAddNextSibling(pStyle, numPr);
        }
        if (!wordChild(numPr, "ilvl")) {
            xmlNodePtr l = m_writer.newW("ilvl");
            m_writer.setVal(l, std::to_string(ilvl));
            if (numPr->children)
                xmlAddPrevSibling(numPr->children, l);
            else
                xmlAddChild(numPr, l);
        }
        if (!wordChild(numPr, "numId")) {
            xmlNodePtr n = m_writer.newW("numId");
            m_writer.setVal(n, numId);
            xmlAddChild(numPr, n);
        }
    }

    // Resolves the runs under `node`; true when some were hidden and removed.
    bool runs(xmlNodePtr node, const Context& context)
    {
        bool removed = false;
        for (xmlNodePtr n = node->children; n != nullptr;) {
            xmlNodePtr next = n->next;
            if (n->type != XML_ELEMENT_NODE || isWord(n, "pPr")) {
                n = next;
                continue;
            }
            if (isWord(n, "r")) {
                if (hidden(n, context)) {
                    xmlUnlinkNode(n);
                    xmlFreeNode(n);
                    removed = true;
                } else {
                    m_paragraphLook.nameRun(n);  // before its style id is mapped
                    runFormatting(n, context);
                    m_runs.push_back(n);
                }
            } else if (!isWord(n, "p") && !isWord(n, "txbxContent") && !isWord(n, "tbl")) {
                removed |= runs(n, context);  // hyperlinks, smart tags, insertions, content controls
            }
            n = next;
        }
        return removed;
    }

    // Whether the run `r` is hidden text (w:vanish directly, else through its character style
    // over the paragraph style and the defaults, combined as toggles; w:specVanish): what the
    // author hid goes with its run, pictures and note references included, before any walk
    // or template reads its text.
    bool hidden(xmlNodePtr r, const Context& context) const
    {
        xmlNodePtr rPr = wordChild(r, "rPr");
        if (rPr == nullptr)
            return context.hidden == 1;
        if (onOff(rPr, "specVanish") == 1)
            return true;
        if (int direct = onOff(rPr, "vanish"); direct >= 0)
            return direct == 1;
        int hidden = context.hidden;
        if (xmlNodePtr rStyle = wordChild(rPr, "rStyle"); rStyle && m_styles.characterHidden(wordValue(rStyle)) == 1)
            hidden = hidden == 1 ? 0 : 1;
        return hidden == 1;
    }

    void runFormatting(xmlNodePtr r, const Context& context)
    {
        xmlNodePtr rPr = wordChild(r, "rPr");
        RunProperties resolved = context.base;
        // A run without properties looks as its paragraph: nothing to copy.
        RunProperties own;
        if (rPr)
            own = context.text;
        if (xmlNodePtr rStyle = wordChild(rPr, "rStyle")) {
            std::string mappedId;
            const RunProperties character = m_styles.characterRun(wordValue(rStyle), &mappedId);
            resolved.combine(character);
            own.overlay(m_styles.characterText(wordValue(rStyle)));
            if (!mappedId.empty())
                m_writer.setVal(rStyle, mappedId);
        }
        RunProperties direct;
        direct.read(rPr);
        own.overlay(direct);
        m_runsCarry |= m_runLook.run(r, rPr ? own : context.text, context.look, context.heading);
        rPr = wordChild(r, "rPr");
        auto add = [&](const char* name, const std::string& value) {
            rPr = m_writer.properties(r, "rPr");
            xmlNodePtr e = xmlNewChild(rPr, m_writer.w(), BAD_CAST name, nullptr);
            if (!value.empty())
                m_writer.setVal(e, value);
        };
        for (int t = 0; t < RunProperties::kToggles; ++t)
            if (direct.toggle[t] < 0 && resolved.toggle[t] == 1)
                add(RunProperties::kToggleNames[t], "");
        if (!direct.hasUnderline && resolved.hasUnderline && resolved.underline != "none")
            add("u", resolved.underline);
        if (!direct.hasVertAlign) {
            if (resolved.hasVertAlign && (resolved.vertAlign == "superscript" || resolved.vertAlign == "subscript")) {
                add("vertAlign", resolved.vertAlign);
            } else if (!context.framed && !(resolved.hasVertAlign && resolved.vertAlign == "baseline")) {
                // Raised or lowered text, as LibreOffice writes superscript and subscript.
                long position = direct.hasPosition ? direct.position : resolved.hasPosition ? resolved.position : 0;
                if (position != 0 && wordChild(r, "t"))
                    add("vertAlign", position > 0 ? "superscript" : "subscript");
            }
        }
    }

    const WordWriter& m_writer;
    const Styles& m_styles;
    const TableStyles& m_cells;
    const CellStyle* m_cell = nullptr;  // the table style's for the cell the walk is in
    ListNumbers& m_numbering;
    const StyleMap& m_map;
    const RunLook& m_runLook;
    std::vector<xmlNodePtr> m_runs;  // the runs of the paragraph being resolved
    bool m_runsCarry = false;        // whether one of them carries a face, size or colour
    PassClock& m_clock;
    xmlNsPtr m_host;  // the host's namespace on the part, for the marker runs
    ParagraphLook m_paragraphLook;
};

}  // namespace

void normaliseParagraphs(xmlNodePtr root, const WordWriter& writer, const Styles& styles, const TableStyles& cells,
                         ListNumbers& numbers, const StyleMap& map, const RunLook& runLook, PassClock& clock,
                         xmlNsPtr host)
{
    Paragraphs walk(writer, styles, cells, numbers, map, runLook, clock, host);
    walk.paragraphs(root);
    walk.defaults(root);
}

}  // namespace docx2html
