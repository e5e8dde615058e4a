/*
 * Works out the alignment, spacing, indents, borders and shading of a paragraph and rewrites its
 * w:pPr to match. Values are layered in ParagraphValues, made plain numbers in Flat, and compared
 * with a base that the constructor works out and writeDefaults puts once under the document
 * element, so alignment, spacing and indents are written only where they differ from it.
 * Paragraphs go through apply in the order they follow one another, with one Placed carried along,
 * because a paragraph can still change what was written for the one before it.
 */
#include "docx2html/word/ParagraphLook.h"

#include <algorithm>
#include <cstring>

#include "docx2html/word/NumberingPass.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// Word's largest spacing and indentation, 1584 pt in twips.
const long kMostTwips = 31680;
// Word's auto spacing (w:beforeAutospacing, w:afterAutospacing): 14 pt.
const long kAutoSpacing = 280;
// A line of w:beforeLines and w:afterLines without a document grid: 12 pt.
const long kLineTwips = 240;

long clamp(long value, long low, long high)
{
    return std::min(std::max(value, low), high);
}

// @w:NAME of `e` as a whole number into `n`; untouched when it has none or it is no number.
void readNumber(xmlNodePtr e, const char* name, long& n)
{
    std::string text;
    long value;
    if (wordAttribute(e, name, text) && parseInt(text, value))
        n = value;
}

// @w:NAME of `e` as on/off: -1 absent, 0 "0", "false", "off", 1 else.
int readSwitch(xmlNodePtr e, const char* name)
{
    std::string text;
    if (!wordAttribute(e, name, text))
        return -1;
    return text == "0" || text == "false" || text == "off" ? 0 : 1;
}

void drop(xmlNodePtr node)
{
    // The unlinking has to come first: xmlFreeNode frees the node and its children but leaves the
    // parent and siblings pointing at it.
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// Removes every w:NAME child of `parent`.
void dropAll(xmlNodePtr parent, const char* name)
{
    for (xmlNodePtr c = parent ? firstElement(parent->children) : nullptr; c != nullptr;) {
        // The next element is taken before the drop, since c may be freed by then.
        xmlNodePtr next = nextElement(c);
        if (isWord(c, name))
            drop(c);
        c = next;
    }
}

// Whether a border element draws a line: a w:val other than nil and none.
bool draws(xmlNodePtr border)
{
    if (border == nullptr)
        return false;
    // A border without a w:val counts as not drawn, the same as nil and none.
    std::string val = wordValue(border);
    return !val.empty() && val != "nil" && val != "none";
}

// The sides of a w:pBdr the page draws, as (name written, border), and its w:between.
struct Sides {
    xmlNodePtr top = nullptr, left = nullptr, bottom = nullptr, right = nullptr, between = nullptr;

    explicit Sides(xmlNodePtr pBdr)
    {
        if (pBdr == nullptr)
            return;
        // w:start is preferred to w:left and w:end to w:right. The choice is made before looking
        // at whether the border draws, so a w:start of "none" hides a w:left that would draw.
        top = wordChild(pBdr, "top");
        left = wordChild(pBdr, "start");
        if (left == nullptr)
            left = wordChild(pBdr, "left");
        bottom = wordChild(pBdr, "bottom");
        right = wordChild(pBdr, "end");
        if (right == nullptr)
            right = wordChild(pBdr, "right");
        between = wordChild(pBdr, "between");
        for (xmlNodePtr* side : {&top, &left, &bottom, &right, &between})
            if (!draws(*side))
                *side = nullptr;
    }

    // What makes two paragraphs' borders the same, "" for none.
    std::string key() const
    {
        // Each side that draws adds its letter and four attributes, such as "t|single|4|auto|1;"
        // for a top border. The between border counts too, so paragraphs that differ only in it
        // are not the same, and one with nothing but a between border has a key although write
        // makes no w:pBdr for it.
        std::string k;
        const char* names[] = {"t", "l", "b", "r", "m"};
        int i = 0;
        for (xmlNodePtr side : {top, left, bottom, right, between}) {
            const char* name = names[i++];
            if (side == nullptr)
                continue;
            k += name;
            for (const char* a : {"val", "sz", "color", "space"})
                k += "|" + wordAttribute(side, a);
            k += ";";
        }
        return k;
    }
};

}  // namespace

// Reads one w:pPr over what is already held: what it lacks stays as it was. Spacing and indents
// merge attribute by attribute, while borders and shading are replaced whole. jc, pBdr and shd are
// kept as pointers into the tree, not copies, so they hold only as long as those nodes do.
void ParagraphValues::read(xmlNodePtr pPr)
{
    if (pPr == nullptr)
        return;
    if (xmlNodePtr j = wordChild(pPr, "jc"))
        jc = j;
    readSpacing(wordChild(pPr, "spacing"));
    readInd(wordChild(pPr, "ind"));
    if (int c = onOff(pPr, "contextualSpacing"); c >= 0)
        contextual = c;
    if (xmlNodePtr b = wordChild(pPr, "pBdr"))
        pBdr = b;
    if (xmlNodePtr s = wordChild(pPr, "shd"))
        shd = s;
}

void ParagraphValues::readSpacing(xmlNodePtr spacing)
{
    if (spacing == nullptr)
        return;
    readNumber(spacing, "before", before);
    readNumber(spacing, "after", after);
    readNumber(spacing, "beforeLines", beforeLines);
    readNumber(spacing, "afterLines", afterLines);
    // An explicit "0" is stored too, so that a later layer can turn off the auto spacing of an
    // earlier one.
    if (int a = readSwitch(spacing, "beforeAutospacing"); a >= 0)
        beforeAuto = a;
    if (int a = readSwitch(spacing, "afterAutospacing"); a >= 0)
        afterAuto = a;
    readNumber(spacing, "line", line);
    std::string rule;
    if (wordAttribute(spacing, "lineRule", rule))
        lineRule = rule;
}

void ParagraphValues::readInd(xmlNodePtr ind)
{
    if (ind == nullptr)
        return;
    // w:start is read after w:left into the same field, and w:end after w:right, so the newer name
    // wins when both are there.
    readNumber(ind, "left", left);
    readNumber(ind, "start", left);
    readNumber(ind, "right", right);
    readNumber(ind, "end", right);
    long firstLine = kUnset, hanging = kUnset;
    readNumber(ind, "firstLine", firstLine);
    readNumber(ind, "hanging", hanging);
    // One signed number holds both kinds of first line, negative for hanging, and hanging wins:
    // hanging 360 with firstLine 720 gives -360. It is clamped here because flatten takes it as it
    // is.
    if (hanging != kUnset)
        first = -clamp(hanging, -kMostTwips, kMostTwips);
    else if (firstLine != kUnset)
        first = clamp(firstLine, -kMostTwips, kMostTwips);
}

void ParagraphValues::overlay(const ParagraphValues& over)
{
    // In each group a value of `over` wins only when it is set; unset is null for nodes, kUnset
    // for numbers, negative for switches and empty for the line rule.
    for (auto [to, from] : {std::make_pair(&jc, over.jc), std::make_pair(&pBdr, over.pBdr), std::make_pair(&shd, over.shd)})
        if (from != nullptr)
            *to = from;
    for (auto [to, from] : {std::make_pair(&before, over.before), std::make_pair(&after, over.after),
                            std::make_pair(&beforeLines, over.beforeLines), std::make_pair(&afterLines, over.afterLines),
                            std::make_pair(&line, over.line), std::make_pair(&left, over.left),
                            std::make_pair(&right, over.right), std::make_pair(&first, over.first)})
        if (from != kUnset)
            *to = from;
    for (auto [to, from] : {std::make_pair(&beforeAuto, over.beforeAuto), std::make_pair(&afterAuto, over.afterAuto),
                            std::make_pair(&contextual, over.contextual)})
        if (from >= 0)
            *to = from;
    // The rule is laid over apart from the line height, so a layer that sets only w:line keeps the
    // rule of the layer below.
    if (!over.lineRule.empty())
        lineRule = over.lineRule;
}

ParagraphLook::ParagraphLook(const WordWriter& writer, const Styles& styles)
    : m_writer(writer), m_styles(styles), m_host(hostNamespace(writer.part()))
{
    m_defaults.read(styles.paragraphDefaults());
    // The base is what a paragraph of the default style has outside a table with nothing set on
    // it: the document defaults with the default style's chain on top.
    ParagraphValues base = m_defaults;
    base.overlay(styleLayer(m_styles.defaultParagraph()));
    m_base = flatten(base);
}

// The values a style and the styles it is based on set together, worked out once per id and then
// kept. The document defaults are left out, so that resolve can put a table cell's values between
// the two.
const ParagraphValues& ParagraphLook::styleLayer(const std::string& id) const
{
    auto known = m_layers.find(id);
    if (known != m_layers.end())
        return known->second;
    ParagraphValues v;
    const std::vector<const Style*>* chain = &m_styles.paragraphChain(id);
    if (chain->empty())
        chain = &m_styles.paragraphChain(m_styles.defaultParagraph());  // as Word takes an unknown style
    // The chain starts with the style itself, so it is walked from the back: the most basic style
    // is laid down first and the style's own values win.
    for (auto s = chain->rbegin(); s != chain->rend(); ++s) {
        ParagraphValues layer;
        layer.read(wordChild((*s)->node, "pPr"));
        v.overlay(layer);
    }
    return m_layers.emplace(id, v).first->second;
}

ParagraphValues ParagraphLook::resolve(const std::string& styleId, const CellStyle* cell, xmlNodePtr pPr) const
{
    // Later layers win: document defaults, then the cell's table style, then the paragraph style,
    // then the paragraph's own w:pPr. A spacing set by the default paragraph style therefore beats
    // one from the table style.
    ParagraphValues v = m_defaults;
    if (cell != nullptr) {
        ParagraphValues table;
        table.jc = cell->jc;
        table.readSpacing(cell->spacing);
        table.readInd(cell->ind);
        v.overlay(table);
    }
    v.overlay(styleLayer(styleId));
    ParagraphValues direct;
    direct.read(pPr);
    v.overlay(direct);
    return v;
}

namespace {

// The spacing before or after in twips: auto spacing, else lines, else twips, else none.
long spacingTwips(int autospacing, long lines, long twips)
{
    if (autospacing == 1)
        return kAutoSpacing;
    // Lines come in hundredths, so 50 gives 50 * 240 / 100 = 120 twips. The upper bound of 13200
    // is the same limit as kMostTwips: 13200 * 240 / 100 = 31680.
    if (lines != ParagraphValues::kUnset)
        return clamp(lines, 0, 13200) * kLineTwips / 100;
    if (twips != ParagraphValues::kUnset)
        return clamp(twips, 0, kMostTwips);
    return 0;
}

}  // namespace

ParagraphLook::Flat ParagraphLook::flatten(const ParagraphValues& v)
{
    Flat f;
    f.jc = wordValue(v.jc);
    f.before = spacingTwips(v.beforeAuto, v.beforeLines, v.before);
    f.after = spacingTwips(v.afterAuto, v.afterLines, v.after);
    // The rule is looked at only when a line height is set, and a rule other than "exact" or
    // "atLeast" leaves the one Flat starts with.
    if (v.line != ParagraphValues::kUnset) {
        f.line = clamp(v.line, 12, kMostTwips);
        if (v.lineRule == "exact" || v.lineRule == "atLeast")
            f.rule = v.lineRule;
    }
    f.left = v.left == ParagraphValues::kUnset ? 0 : clamp(v.left, -kMostTwips, kMostTwips);
    f.right = v.right == ParagraphValues::kUnset ? 0 : clamp(v.right, -kMostTwips, kMostTwips);
    f.first = v.first == ParagraphValues::kUnset ? 0 : v.first;
    return f;
}

void ParagraphLook::writeSpacing(xmlNodePtr pPr, const Flat& flat, Placed& placed) const
{
    // An element written earlier for this paragraph is reused, so that when apply corrects the
    // spacing after the fact there is still only one w:spacing. All four values are written,
    // including those equal to the base's.
    xmlNodePtr e = placed.spacing ? placed.spacing : xmlNewChild(pPr, m_writer.w(), BAD_CAST "spacing", nullptr);
    xmlSetNsProp(e, m_writer.w(), BAD_CAST "before", BAD_CAST std::to_string(flat.before).c_str());
    xmlSetNsProp(e, m_writer.w(), BAD_CAST "after", BAD_CAST std::to_string(flat.after).c_str());
    xmlSetNsProp(e, m_writer.w(), BAD_CAST "line", BAD_CAST std::to_string(flat.line).c_str());
    xmlSetNsProp(e, m_writer.w(), BAD_CAST "lineRule", BAD_CAST flat.rule.c_str());
    placed.spacing = e;
}

// Replaces the look elements of `p` with the resolved ones and leaves in `placed` the new
// w:spacing and w:pBdr, null where none was written, for the next apply to correct. With
// `betweenTop` the paragraph continues the border box of the one before.
void ParagraphLook::write(xmlNodePtr p, const ParagraphValues& v, const Flat& flat, const Flat& reference,
                          bool betweenTop, Placed& placed) const
{
    xmlNodePtr pPr = wordChild(p, "pPr");
    const bool jc = flat.jc != reference.jc;
    const bool spacing = !flat.sameSpacing(reference), ind = !flat.sameIndents(reference);
    placed.spacing = placed.pBdr = nullptr;
    if (pPr == nullptr && !jc && !spacing && !ind && v.shd == nullptr && v.pBdr == nullptr)
        return;  // most paragraphs: nothing of their own, and their look the page's default
    pPr = m_writer.properties(p, "pPr");
    // New elements are made before the old ones go: a value may be one of them.
    xmlNodePtr shd = v.shd ? xmlDocCopyNode(v.shd, m_writer.part(), 1) : nullptr;
    Sides sides(v.pBdr);
    xmlNodePtr pBdr = nullptr;
    if (sides.top || sides.left || sides.bottom || sides.right) {
        pBdr = m_writer.newW("pBdr");
        auto add = [&](const char* name, xmlNodePtr from) {
            if (from == nullptr)
                return;
            xmlNodePtr side = xmlDocCopyNode(from, m_writer.part(), 1);
            xmlNodeSetName(side, BAD_CAST name);
            xmlAddChild(pBdr, side);
        };
        // Inside a joined box the between border takes the place of the top one, under the name
        // "top"; without a between border no line is drawn there.
        add("top", betweenTop ? sides.between : sides.top);
        add("left", sides.left);
        add("bottom", sides.bottom);
        add("right", sides.right);
    }
    // The old elements go even when nothing replaces them, since the base covers values equal to
    // it. v.shd, v.pBdr and the borders in `sides` may be among the nodes freed here, so none of
    // them may be used below; the copies are not attached yet and survive.
    for (const char* name : {"jc", "spacing", "ind", "contextualSpacing", "pBdr", "shd"})
        dropAll(pPr, name);

    if (jc) {
        xmlNodePtr e = xmlNewChild(pPr, m_writer.w(), BAD_CAST "jc", nullptr);
        // An empty alignment that differs from the base's has to be spelled out as "left" to
        // override it.
        m_writer.setVal(e, flat.jc.empty() ? "left" : flat.jc);
    }
    if (spacing)
        writeSpacing(pPr, flat, placed);
    if (ind) {
        xmlNodePtr e = xmlNewChild(pPr, m_writer.w(), BAD_CAST "ind", nullptr);
        xmlSetNsProp(e, m_writer.w(), BAD_CAST "left", BAD_CAST std::to_string(flat.left).c_str());
        xmlSetNsProp(e, m_writer.w(), BAD_CAST "right", BAD_CAST std::to_string(flat.right).c_str());
        // The sign picks the attribute: 360 becomes firstLine="360", -360 becomes hanging="360",
        // and 0 writes neither.
        if (flat.first != 0)
            xmlSetNsProp(e, m_writer.w(), BAD_CAST(flat.first > 0 ? "firstLine" : "hanging"),
                         BAD_CAST std::to_string(flat.first > 0 ? flat.first : -flat.first).c_str());
    }
    if (shd)
        xmlAddChild(pPr, shd);
    placed.pBdr = pBdr;
    if (pBdr)
        xmlAddChild(pPr, pBdr);
}

// Resolves and writes one paragraph, after settling with `previous`, the paragraph before it, what
// depends on both: contextual spacing and joined borders. `previous` then becomes this one, so its
// nodes must stay in the tree until the next call.
void ParagraphLook::apply(xmlNodePtr p, const std::string& styleId, const CellStyle* cell, Placed& previous)
{
    const ParagraphValues v = resolve(styleId, cell, wordChild(p, "pPr"));
    Placed placed;
    placed.any = true;
    placed.p = p;
    // An unknown style counts as the default one, so the comparison of neighbours below agrees
    // with the values styleLayer gave it.
    placed.style = m_styles.paragraphChain(styleId).empty() ? m_styles.defaultParagraph() : styleId;
    placed.contextual = v.contextual == 1;
    placed.flat = flatten(v);
    Sides sides(v.pBdr);
    placed.borders = sides.key();

    const bool sameStyle = previous.any && previous.style == placed.style;
    // Contextual spacing takes away only the paragraph's own space towards a neighbour of the same
    // style. The space after can be settled only now, when the previous paragraph is already
    // written. With 160 after both there and in the base it had no w:spacing, and gets one with 0;
    // with a base of 0 its w:spacing may have become needless and is removed.
    if (sameStyle && previous.contextual && previous.flat.after != 0) {
        previous.flat.after = 0;
        if (!previous.flat.sameSpacing(m_base)) {
            writeSpacing(m_writer.properties(previous.p, "pPr"), previous.flat, previous);
        } else if (previous.spacing != nullptr) {  // now the page's default
            xmlUnlinkNode(previous.spacing);
            xmlFreeNode(previous.spacing);
            previous.spacing = nullptr;
        }
    }
    if (sameStyle && placed.contextual)
        placed.flat.before = 0;
    // Neighbours share one box when their borders and their left and right indents agree; the
    // first line does not matter. Of three such paragraphs the first keeps its top, the last its
    // bottom, and the between border is drawn at the top of the second and third.
    const bool joined = previous.any && !placed.borders.empty() && previous.borders == placed.borders &&
                        previous.flat.left == placed.flat.left && previous.flat.right == placed.flat.right;
    if (joined && previous.pBdr)
        dropAll(previous.pBdr, "bottom");
    write(p, v, placed.flat, m_base, joined, placed);
    previous = placed;
}

void ParagraphLook::nameParagraph(xmlNodePtr p, const std::string& id) const
{
    const std::vector<const Style*>& chain = m_styles.paragraphChain(id);
    // The name comes from the style itself, the front of the chain. An unknown id gets no name
    // here, although its look is the default style's.
    if (!chain.empty() && !chain.front()->name.empty() && m_host)
        xmlSetNsProp(p, m_host, BAD_CAST "style", BAD_CAST chain.front()->name.c_str());
}

void ParagraphLook::nameRun(xmlNodePtr r) const
{
    xmlNodePtr rStyle = wordChild(wordChild(r, "rPr"), "rStyle");
    if (rStyle == nullptr)
        return;
    const std::string name = m_styles.characterName(wordValue(rStyle));
    if (!name.empty() && m_host)
        xmlSetNsProp(r, m_host, BAD_CAST "style", BAD_CAST name.c_str());
}

void ParagraphLook::writeDefaults(xmlNodePtr root) const
{
    if (!isWord(root, "document") || m_host == nullptr)
        return;
    xmlNodePtr defaults = xmlNewChild(root, m_host, BAD_CAST "paragraph-defaults", nullptr);
    // A temporary paragraph lets write produce the defaults by the same path as any other
    // paragraph; only its w:pPr is kept.
    xmlNodePtr p = xmlNewChild(defaults, m_writer.w(), BAD_CAST "p", nullptr);
    Placed none;
    // Against Word's own (no alignment, no spacing, single lines, no indents); borders and
    // shading are drawn on each paragraph, never as the page's default.
    write(p, ParagraphValues(), m_base, Flat(), false, none);
    xmlNodePtr pPr = wordChild(p, "pPr");
    // When the base equals Flat's starting values write makes nothing, so an empty w:pPr is added
    // and the defaults element has one either way.
    if (pPr == nullptr)
        pPr = xmlNewChild(p, m_writer.w(), BAD_CAST "pPr", nullptr);
    // The w:pPr is moved out before the temporary paragraph is freed, as xmlFreeNode would take it
    // along.
    xmlUnlinkNode(pPr);
    xmlAddChild(defaults, pPr);
    xmlUnlinkNode(p);
    xmlFreeNode(p);
}

}  // namespace docx2html
