/*
 * Turns resolved run properties into the fewest marks that still give the right look, by comparing
 * each level with the one above it. The constructor fixes the page's look, which stays unchanged
 * afterwards; paragraph() compares a paragraph with it and returns that paragraph's own look;
 * run() compares a run with the look it is handed. hoist() must come after run() on the
 * paragraph's runs, because it reads the w:rFonts, w:sz and w:color that run() has left. The
 * methods are const towards this object but edit the XML tree in place, freeing nodes as they go.
 */
#include "docx2html/word/RunLook.h"

#include <cstring>
#include <initializer_list>

#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// Word's own face and size where nothing sets them.
const char* const kWordFace = "Times New Roman";
const long kWordSize = 20;

// Accepts null, so a lookup's result can be passed straight in. The node is unlinked first because
// xmlFreeNode does not detach it from its parent and siblings; pointers to it are dead afterwards.
void drop(xmlNodePtr node)
{
    if (node) {
        xmlUnlinkNode(node);
        xmlFreeNode(node);
    }
}

// The next character of the UTF-8 text at `s` (moved past it); 0xFFFD for a broken one.
unsigned long nextCharacter(const unsigned char*& s)
{
    unsigned long c = *s++;
    // The lead byte gives the number of continuation bytes. For E4 B8 AD that is 2: the mask
    // leaves 4, then 4<<6|0x38 is 0x138, and 0x138<<6|0x2D is 0x4E2D.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && more == 0)
        return 0xFFFD;
    c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
    for (; more > 0; --more) {
        // The closing zero byte fails this test too, so a character cut short at the end of the
        // text never moves `s` past the terminator.
        if ((*s & 0xC0) != 0x80)
            return 0xFFFD;
        c = c << 6 | (*s++ & 0x3F);
    }
    return c;
}

bool eastAsian(unsigned long c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xA960 && c <= 0xA97F) ||
           (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool complexScript(unsigned long c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// The slot (RunProperties::FontSlot) the text of `r` takes (RunLook.h).
int slotOf(xmlNodePtr r, const RunProperties& run)
{
    xmlNodePtr rPr = wordChild(r, "rPr");
    // These switches are read from the run's own w:rPr, not from the resolved `run`, and they win
    // over whatever the text holds.
    if (onOff(rPr, "rtl") == 1 || onOff(rPr, "cs") == 1)
        return RunProperties::kCs;
    for (xmlNodePtr t = firstElement(r->children); t != nullptr; t = nextElement(t)) {
        if (!isWord(t, "t"))
            continue;
        for (xmlNodePtr text = t->children; text != nullptr; text = text->next) {
            if (text->type != XML_TEXT_NODE || text->content == nullptr)
                continue;
            for (const unsigned char* s = text->content; *s != 0;) {
                const unsigned long c = nextCharacter(s);
                // ASCII digits, spaces and punctuation decide nothing, so "12 " followed by U+4E2D
                // takes the East Asian slot. A run of such characters alone falls through to
                // kAscii at the end.
                if (c < 0x80) {
                    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
                        return RunProperties::kAscii;
                    continue;
                }
                if (eastAsian(c))
                    return RunProperties::kEastAsia;
                if (complexScript(c))
                    return RunProperties::kCs;
                // U+00A0 to U+00BF count only with the East Asian hint; without it they are passed
                // over like punctuation. A broken character arrives as 0xFFFD and is decided here
                // as well.
                if (c >= 0xC0 || (c >= 0xA0 && run.hint == "eastAsia"))
                    return run.hint == "eastAsia" ? RunProperties::kEastAsia : RunProperties::kHAnsi;
            }
        }
    }
    return RunProperties::kAscii;
}

// Whether two faces are the same, as Word compares them: without case (ASCII letters).
bool sameFace(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Setting bit 0x20 folds case: 'T' (0x54) becomes 't' (0x74). The letter range keeps pairs
        // such as '@' and '`', which also differ only in that bit, apart.
        if (x != y && !((x | 0x20) == (y | 0x20) && (x | 0x20) >= 'a' && (x | 0x20) <= 'z'))
            return false;
    }
    return true;
}

std::string sizeValue(long size)
{
    return std::to_string(size);
}

// Sets kavo:NAME; on a paragraph also kavo:look, the one attribute the sheet tests for all of them.
void setKavo(xmlNodePtr element, xmlNsPtr kavo, const char* name, const std::string& value)
{
    xmlSetNsProp(element, kavo, BAD_CAST name, BAD_CAST value.c_str());
    if (isWord(element, "p"))
        xmlSetNsProp(element, kavo, BAD_CAST "look", BAD_CAST "1");
}

// Auto and unset both become "", so they compare equal; where "" must override another colour, the
// callers write 000000.
std::string colourOf(const std::string& color)
{
    return color == "auto" ? "" : color;
}

}  // namespace

FontTable::FontTable(xmlDocPtr fontTable)
{
    xmlNodePtr root = fontTable ? xmlDocGetRootElement(fontTable) : nullptr;
    if (!isWord(root, "fonts"))
        return;
    int count = 0;
    for (xmlNodePtr f = firstElement(root->children); f != nullptr && count < kMaxFonts; f = nextElement(f)) {
        if (!isWord(f, "font"))
            continue;
        // Counted before the name is checked, so skipped fonts use up the limit too and it bounds
        // the walk itself.
        ++count;
        std::string name = wordAttribute(f, "name");
        if (name.empty() || name.size() > 64)
            continue;
        // emplace leaves an existing entry alone, which is what keeps the first font of each name.
        m_families.emplace(lowerCase(name), wordValue(wordChild(f, "family")));
    }
}

std::string FontTable::family(const std::string& face) const
{
    auto found = m_families.find(lowerCase(face));
    return found == m_families.end() ? "" : found->second;
}

RunLook::RunLook(const Styles& styles, const DocumentFonts& fonts, const WordWriter& writer, xmlNsPtr kavo)
    : m_styles(styles), m_fonts(fonts), m_writer(writer), m_kavo(kavo)
{
    // A copy, so overlaying the default paragraph style does not touch the defaults that m_lang is
    // read from below.
    RunProperties base = styles.defaults();
    base.overlay(styles.paragraphRun(styles.defaultParagraph()));
    m_page.face = face(base, RunProperties::kAscii);
    m_page.size = base.size > 0 ? base.size : kWordSize;
    m_page.color = colourOf(base.color);
    m_lang = lowerCase(styles.defaults().lang);
}

std::string RunLook::face(const RunProperties& run, int slot) const
{
    // Falls back in order: the slot's theme font, the slot's named face, then the same two of the
    // ASCII slot. A theme reference that resolves to nothing does not hide the face named beside
    // it.
    for (int s : {slot, static_cast<int>(RunProperties::kAscii)}) {
        const RunProperties::Font& f = run.font[s];
        if (!f.theme.empty()) {
            std::string themed = m_fonts.theme.face(f.theme);
            if (!themed.empty())
                return themed;
        }
        if (!f.face.empty())
            return f.face;
    }
    return kWordFace;
}

void RunLook::page(xmlNodePtr document) const
{
    if (m_kavo == nullptr || !isWord(document, "document"))
        return;
    setKavo(document, m_kavo, "font", m_page.face);
    const std::string family = m_fonts.table.family(m_page.face);
    if (!family.empty())
        setKavo(document, m_kavo, "family", family);
    setKavo(document, m_kavo, "sz", sizeValue(m_page.size));
    if (!m_page.color.empty())
        setKavo(document, m_kavo, "color", m_page.color);
}

Look RunLook::paragraph(xmlNodePtr p, const RunProperties& run, const std::string& element) const
{
    Look look;
    look.face = face(run, RunProperties::kAscii);
    look.size = run.size > 0 ? run.size : kWordSize;
    look.color = colourOf(run.color);
    look.bold = run.toggle[0] == 1;
    const bool italic = run.toggle[1] == 1;
    // With no namespace to write in, the paragraph can carry nothing, so its runs are to be
    // compared with the page's look instead.
    if (m_kavo == nullptr)
        return m_page;
    const bool heading = element.size() == 2 && element[0] == 'h' && element[1] >= '1' && element[1] <= '6';
    const bool pre = element == "pre";
    if (pre || !sameFace(look.face, m_page.face)) {
        setKavo(p, m_kavo, "font", look.face);
        const std::string family = m_fonts.table.family(look.face);
        if (!family.empty())
            setKavo(p, m_kavo, "family", family);
    }
    if (heading || pre || look.size != m_page.size)
        setKavo(p, m_kavo, "sz", sizeValue(look.size));
    // On a page coloured FF0000 an auto paragraph has to say 000000, since leaving the attribute
    // out means the page's colour.
    if (look.color != m_page.color)
        setKavo(p, m_kavo, "color", look.color.empty() ? "000000" : look.color);
    // The map renders its styles' bold and italic itself: the paragraph says them.
    if (heading || (!element.empty() && look.bold))
        setKavo(p, m_kavo, "b", look.bold ? "1" : "0");
    if (!element.empty() && italic)
        setKavo(p, m_kavo, "i", "1");
    if (!element.empty() && run.toggle[4] == 1)
        setKavo(p, m_kavo, "caps", "1");
    if (!element.empty() && run.toggle[5] == 1)
        setKavo(p, m_kavo, "smallCaps", "1");
    return look;
}

// The whole w:rFonts is replaced, its hint and other slots included, so the run's slot must be
// worked out beforehand. The face goes into w:ascii whichever slot it came from.
void RunLook::setFont(xmlNodePtr rPr, const std::string& face) const
{
    drop(wordChild(rPr, "rFonts"));
    xmlNodePtr fonts = xmlNewChild(rPr, m_writer.w(), BAD_CAST "rFonts", nullptr);
    xmlSetNsProp(fonts, m_writer.w(), BAD_CAST "ascii", BAD_CAST face.c_str());
    const std::string family = m_fonts.table.family(face);
    if (!family.empty() && m_kavo)
        setKavo(fonts, m_kavo, "family", family);
}

bool RunLook::run(xmlNodePtr r, const RunProperties& run, const Look& look, bool heading) const
{
    bool carries = false;
    xmlNodePtr rPr = wordChild(r, "rPr");
    // `direct` holds the run's own w:rPr alone, while `run` has every layer; comparing them below
    // shows what only a style gives.
    RunProperties direct;
    direct.read(rPr);
    // The face of the run's script, where it is not the paragraph's.
    const std::string runFace = face(run, slotOf(r, run));
    if (!sameFace(runFace, look.face))
        setFont(rPr = m_writer.properties(r, "rPr"), runFace), carries = true;
    else
        drop(wordChild(rPr, "rFonts"));
    const long size = run.size > 0 ? run.size : kWordSize;
    // The old w:sz always goes and a new one is made only on a difference: in a paragraph of 24, a
    // direct 24 disappears and a 28 is written afresh.
    drop(wordChild(rPr, "sz"));
    if (size != look.size) {
        m_writer.setVal(xmlNewChild(rPr = m_writer.properties(r, "rPr"), m_writer.w(), BAD_CAST "sz", nullptr), sizeValue(size));
        carries = true;
    }
    const std::string color = colourOf(run.color);
    drop(wordChild(rPr, "color"));
    if (color != look.color) {
        m_writer.setVal(xmlNewChild(rPr = m_writer.properties(r, "rPr"), m_writer.w(), BAD_CAST "color", nullptr),
                        color.empty() ? "000000" : color);
        carries = true;
    }
    // A heading's weight is its paragraph's: a run it is switched off in says so.
    if (heading && look.bold && direct.toggle[0] == 0 && m_kavo)
        xmlNewChild(rPr, m_kavo, BAD_CAST "normal", nullptr);
    if (!direct.hasSpacing && run.hasSpacing && run.spacing != 0)
        m_writer.setVal(xmlNewChild(rPr = m_writer.properties(r, "rPr"), m_writer.w(), BAD_CAST "spacing", nullptr),
                        std::to_string(run.spacing));
    if (!direct.hasScale && run.hasScale && run.scale != 100)
        m_writer.setVal(xmlNewChild(rPr = m_writer.properties(r, "rPr"), m_writer.w(), BAD_CAST "w", nullptr),
                        std::to_string(run.scale));
    if (xmlNodePtr lang = wordChild(rPr, "lang"); lang && (direct.lang.empty() || lowerCase(direct.lang) == m_lang))
        drop(lang);
    // Spacing, scaling and language do not count here.
    return carries;
}

void RunLook::hoist(xmlNodePtr p, const std::vector<xmlNodePtr>& runs) const
{
    if (m_kavo == nullptr)
        return;
    static const char* const kNames[3] = {"rFonts", "sz", "color"};
    for (int k = 0; k < 3; ++k) {
        const char* const attribute = k == 0 ? "ascii" : "val";
        std::string shared;
        bool any = false, same = true;
        for (xmlNodePtr r : runs) {
            if (!wordChild(r, "t"))
                continue;
            std::string value;
            // run() removed what equals the paragraph's look, so a text run without the element
            // relies on the paragraph's present value; hoisting another would change that run.
            if (!wordAttribute(wordChild(wordChild(r, "rPr"), kNames[k]), attribute, value) || (any && value != shared)) {
                same = false;
                break;
            }
            shared = value, any = true;
        }
        // A link's colour stays on its runs: the page's links have a colour of their own.
        for (xmlNodePtr r : runs)
            same = same && (k != 2 || r->parent == p);
        if (!any || !same)
            continue;
        // Runs without text had no say above, but lose the element too if it holds the shared
        // value. With text runs at 28 and a tab run at 20, the paragraph gets 28 and the tab keeps
        // its 20.
        for (xmlNodePtr r : runs) {
            xmlNodePtr e = wordChild(wordChild(r, "rPr"), kNames[k]);
            if (e != nullptr && wordAttribute(e, attribute) == shared)
                drop(e);
        }
        // The new face replaces any that paragraph() wrote, so a family left from the old face
        // must be overwritten or removed.
        if (k == 0) {
            setKavo(p, m_kavo, "font", shared);
            const std::string family = m_fonts.table.family(shared);
            if (!family.empty())
                setKavo(p, m_kavo, "family", family);
            else if (xmlAttrPtr a = xmlHasNsProp(p, BAD_CAST "family", m_kavo->href))
                xmlRemoveProp(a);
        } else {
            setKavo(p, m_kavo, kNames[k] == std::string("sz") ? "sz" : "color", shared);
        }
    }
}

}  // namespace docx2html
