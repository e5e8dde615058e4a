#include "docx2html/word/Normalise.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// How many styles a basedOn chain may pass through before it is taken for a loop.
const int kMaxChain = 32;

const char* nameOf(xmlNodePtr node)
{
    return reinterpret_cast<const char*>(node->name);
}

void appendUtf8(std::string& out, unsigned long c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// ---------------------------------------------------------------------------------------
// Styles

// The run properties the pass resolves: toggles and underline, vertical alignment, position.
struct RunProperties {
    static constexpr int kToggles = 6;
    static constexpr const char* kToggleNames[kToggles] = {"b", "i", "strike", "dstrike", "caps", "smallCaps"};
    std::array<int, kToggles> toggle{{-1, -1, -1, -1, -1, -1}};  // -1 not set, 0 off, 1 on
    bool hasUnderline = false;
    std::string underline;
    bool hasVertAlign = false;
    std::string vertAlign;
    bool hasPosition = false;
    long position = 0;

    void read(xmlNodePtr rPr)
    {
        if (rPr == nullptr)
            return;
        for (int t = 0; t < kToggles; ++t)
            toggle[t] = onOff(rPr, kToggleNames[t]);
        if (xmlNodePtr u = wordChild(rPr, "u")) {
            hasUnderline = true;
            underline = wordValue(u);
            if (underline.empty())
                underline = "single";
        }
        if (xmlNodePtr v = wordChild(rPr, "vertAlign")) {
            hasVertAlign = true;
            vertAlign = wordValue(v);
        }
        if (xmlNodePtr p = wordChild(rPr, "position"))
            hasPosition = parseInt(wordValue(p), position);
    }

    // Within one chain of styles the derived style's values win.
    void overlay(const RunProperties& over)
    {
        for (int t = 0; t < kToggles; ++t)
            if (over.toggle[t] >= 0)
                toggle[t] = over.toggle[t];
        if (over.hasUnderline)
            hasUnderline = true, underline = over.underline;
        if (over.hasVertAlign)
            hasVertAlign = true, vertAlign = over.vertAlign;
        if (over.hasPosition)
            hasPosition = true, position = over.position;
    }

    // A character style over a paragraph style: a toggle it turns on flips the value.
    void combine(const RunProperties& character)
    {
        for (int t = 0; t < kToggles; ++t)
            if (character.toggle[t] == 1)
                toggle[t] = toggle[t] == 1 ? 0 : 1;
        RunProperties rest = character;
        rest.toggle.fill(-1);
        overlay(rest);
    }
};
constexpr const char* RunProperties::kToggleNames[];

struct Style {
    std::string id, name, basedOn;
    xmlNodePtr node = nullptr;
    RunProperties run;
    bool hasOutline = false;
    long outline = 9;
    bool hasNumId = false, hasIlvl = false;
    std::string numId;
    long ilvl = 0;
    int bidi = -1;  // right-to-left paragraph: absent -1, off 0, on 1
};

// Word's built-in style names written as Word writes their ids: "heading 1" gives
// "Heading1", "Block Text" "BlockText", "HTML Preformatted" "HTMLPreformatted".
std::string canonicalId(const std::string& name)
{
    std::string id;
    bool start = true;
    for (char c : name) {
        if (c == ' ') {
            start = true;
            continue;
        }
        id += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        start = false;
    }
    return id;
}

bool isHeadingElement(const std::string& element)
{
    return element.size() == 2 && element[0] == 'h' && element[1] >= '1' && element[1] <= '6';
}

class Styles {
public:
    Styles(xmlDocPtr styles, const StyleMap& map) : m_map(map)
    {
        xmlNodePtr root = styles ? xmlDocGetRootElement(styles) : nullptr;
        if (root == nullptr)
            return;
        if (xmlNodePtr defaults = wordChild(root, "docDefaults"))
            m_defaults.read(wordChild(wordChild(defaults, "rPrDefault"), "rPr"));
        for (xmlNodePtr n = root->children; n != nullptr; n = n->next) {
            if (!isWord(n, "style"))
                continue;
            Style s;
            s.node = n;
            s.id = wordAttribute(n, "styleId");
            s.name = wordValue(wordChild(n, "name"));
            s.basedOn = wordValue(wordChild(n, "basedOn"));
            s.run.read(wordChild(n, "rPr"));
            xmlNodePtr pPr = wordChild(n, "pPr");
            if (xmlNodePtr o = wordChild(pPr, "outlineLvl"))
                s.hasOutline = parseInt(wordValue(o), s.outline);
            s.bidi = onOff(pPr, "bidi");
            if (xmlNodePtr numPr = wordChild(pPr, "numPr")) {
                if (xmlNodePtr id = wordChild(numPr, "numId"))
                    s.hasNumId = true, s.numId = wordValue(id);
                if (xmlNodePtr l = wordChild(numPr, "ilvl"))
                    s.hasIlvl = parseInt(wordValue(l), s.ilvl);
            }
            std::string type = wordAttribute(n, "type");
            auto& table = type == "character" ? m_character : type == "numbering" ? m_numbering : type == "paragraph" ? m_paragraph : m_other;
            table.emplace(s.id, s);  // the first of an id wins, as in Word
            std::string isDefault = wordAttribute(n, "default");
            if (type == "paragraph" && (isDefault == "1" || isDefault == "true" || isDefault == "on") && m_defaultParagraph.empty())
                m_defaultParagraph = s.id;
        }
    }

    const RunProperties& defaults() const { return m_defaults; }
    const std::string& defaultParagraph() const { return m_defaultParagraph; }
    const Style* numberingStyle(const std::string& id) const { return find(m_numbering, id); }

    // The paragraph style `id` and those it is based on, nearest first.
    const std::vector<const Style*>& paragraphChain(const std::string& id) const { return chain(m_paragraph, id); }

    // The id in the map a paragraph style renders as ("" for none): its own, or that of the
    // nearest style in its chain whose id or built-in name the map knows, or a heading by the
    // nearest outline level. `outline` is the chain's outline level (9: body text).
    std::string mappedParagraph(const std::string& id, long* outline = nullptr) const
    {
        long level = 9;
        bool levelFound = false, bodyLevel = false;
        std::string mapped;
        for (const Style* s : paragraphChain(id)) {
            if (!levelFound && s->hasOutline)
                level = s->outline, levelFound = true;
            if (!mapped.empty())
                continue;
            if (m_map.paragraphStyles.count(s->id)) {
                mapped = s->id;
            } else if (m_map.paragraphStyles.count(canonicalId(headingName(s->name)))) {
                mapped = canonicalId(headingName(s->name));
            } else if (s->hasOutline && !bodyLevel) {
                // Body text by its outline level is no heading by a level further up; a
                // style based on a heading by name still looks like one ("TOC Heading").
                mapped = headingForLevel(s->outline);
                bodyLevel = mapped.empty();
            }
        }
        if (outline)
            *outline = level;
        if (mapped.empty() && m_map.paragraphStyles.count(id))
            mapped = id;  // a mapped id that styles.xml does not define
        return mapped;
    }

    // The id of the heading the map gives outline level `level` (0 for level 1), or "".
    std::string headingForLevel(long level) const
    {
        if (level < 0 || level > 8)
            return "";
        std::string id = "Heading" + std::to_string(level > 5 ? 6 : level + 1);
        return m_map.paragraphStyles.count(id) ? id : "";
    }

    // The run properties of a paragraph style's chain.
    RunProperties paragraphRun(const std::string& id) const
    {
        RunProperties run;
        std::vector<const Style*> c = paragraphChain(id);
        for (auto s = c.rbegin(); s != c.rend(); ++s)
            run.overlay((*s)->run);
        return run;
    }

    // The run properties of a character style's chain; none for a style the map renders,
    // for links and for note references, whose looks the page gives them its own way.
    RunProperties characterRun(const std::string& id, std::string* mappedId) const
    {
        RunProperties run;
        std::vector<const Style*> c = chain(m_character, id);
        if (c.empty()) {
            // Word's built-in Strong and Emphasis by id, where styles.xml leaves them out.
            if (id == "Strong")
                run.toggle[0] = 1;
            else if (id == "Emphasis")
                run.toggle[1] = 1;
            return run;
        }
        const std::string name = lowerCase(c.front()->name);
        if (name == "hyperlink" || name == "followedhyperlink" || name == "footnote reference" ||
            name == "endnote reference" || name == "annotation reference")
            return run;
        if (!m_map.runStyles.count(id) && m_map.runStyles.count(canonicalId(c.front()->name)))
            *mappedId = canonicalId(c.front()->name);
        if (m_map.runStyles.count(id) || !mappedId->empty())
            return run;
        for (auto s = c.rbegin(); s != c.rend(); ++s)
            run.overlay((*s)->run);
        return run;
    }

    // The numbering a paragraph style gives: numId, ilvl, and the style that named the numId.
    bool paragraphNumbering(const std::string& id, std::string& numId, long& ilvl, bool& hasIlvl, std::string& carrier) const
    {
        bool found = false;
        hasIlvl = false;
        for (const Style* s : paragraphChain(id)) {
            if (!hasIlvl && s->hasIlvl)
                ilvl = s->ilvl, hasIlvl = true;
            if (!found && s->hasNumId)
                numId = s->numId, carrier = s->id, found = true;
        }
        return found;
    }

private:
    // "Heading 4" and "heading 4" alike: Word's built-in names are matched without case.
    static std::string headingName(const std::string& name)
    {
        std::string l = lowerCase(name);
        if (l.compare(0, 8, "heading ") == 0 || l == "title" || l == "subtitle")
            return l;
        return name;
    }

    static const Style* find(const std::map<std::string, Style>& table, const std::string& id)
    {
        auto f = table.find(id);
        return f == table.end() ? nullptr : &f->second;
    }

    // Kept by table and id: a document asks for the same few styles on every paragraph and run.
    const std::vector<const Style*>& chain(const std::map<std::string, Style>& table, const std::string& id) const
    {
        auto key = std::make_pair(&table, id);
        auto known = m_chains.find(key);
        if (known != m_chains.end())
            return known->second;
        std::vector<const Style*> c;
        std::set<std::string> seen;
        for (const Style* s = find(table, id); s != nullptr && c.size() < kMaxChain && seen.insert(s->id).second;
             s = find(table, s->basedOn))
            c.push_back(s);
        return m_chains.emplace(std::move(key), std::move(c)).first->second;
    }

    const StyleMap& m_map;
    RunProperties m_defaults;
    std::string m_defaultParagraph;
    std::map<std::string, Style> m_paragraph, m_character, m_numbering, m_other;
    mutable std::map<std::pair<const std::map<std::string, Style>*, std::string>, std::vector<const Style*>> m_chains;
};

// ---------------------------------------------------------------------------------------
// Numbering: the levels of each numbering instance, for the numbers of headings.

struct Level {
    long start = 1;
    std::string format = "decimal";
    std::string text;
    bool hasText = false;
    std::string suffix = "tab";
    bool legal = false;
    std::string pStyle;
};

struct Instance {
    std::array<Level, 9> levels;
    std::array<bool, 9> startOverride{};
    std::array<long, 9> startValue{};
};

class Numbering {
public:
    explicit Numbering(xmlDocPtr numbering)
    {
        xmlNodePtr root = numbering ? xmlDocGetRootElement(numbering) : nullptr;
        if (root == nullptr)
            return;
        std::map<std::string, xmlNodePtr> abstracts;
        for (xmlNodePtr n = root->children; n != nullptr; n = n->next)
            if (isWord(n, "abstractNum"))
                abstracts.emplace(wordAttribute(n, "abstractNumId"), n);
        for (xmlNodePtr n = root->children; n != nullptr; n = n->next) {
            if (!isWord(n, "num"))
                continue;
            Instance instance;
            auto a = abstracts.find(wordValue(wordChild(n, "abstractNumId")));
            if (a != abstracts.end())
                readLevels(a->second, instance.levels);
            for (xmlNodePtr o = n->children; o != nullptr; o = o->next) {
                long l;
                if (!isWord(o, "lvlOverride") || !parseInt(wordAttribute(o, "ilvl"), l) || l < 0 || l > 8)
                    continue;
                if (xmlNodePtr s = wordChild(o, "startOverride"))
                    instance.startOverride[l] = parseInt(wordValue(s), instance.startValue[l]);
                if (xmlNodePtr lvl = wordChild(o, "lvl"))
                    readLevel(lvl, instance.levels[l]);
            }
            m_instances.emplace(wordAttribute(n, "numId"), instance);
        }
    }

    const Instance* instance(const std::string& numId) const
    {
        auto f = m_instances.find(numId);
        return f == m_instances.end() ? nullptr : &f->second;
    }

    // The level whose w:pStyle names `style`, or -1.
    long levelOfStyle(const std::string& numId, const std::string& style) const
    {
        if (const Instance* i = instance(numId))
            for (long l = 0; l < 9; ++l)
                if (i->levels[l].pStyle == style)
                    return l;
        return -1;
    }

    // Counts one more item of (numId, level) and gives its number as Word shows it ("2.1 "),
    // "" when the level shows none.
    std::string next(const std::string& numId, long level)
    {
        const Instance* inst = instance(numId);
        if (inst == nullptr || level < 0 || level > 8)
            return "";
        Counters& c = m_counters[numId];
        auto startOf = [&](long l) { return inst->startOverride[l] ? inst->startValue[l] : inst->levels[l].start; };
        c.value[level] = c.used[level] ? c.value[level] + 1 : startOf(level);
        c.used[level] = true;
        for (long deeper = level + 1; deeper < 9; ++deeper)
            c.used[deeper] = false;
        const Level& lvl = inst->levels[level];
        if (lvl.format == "bullet" || lvl.format == "none" || !lvl.hasText)
            return "";
        std::string label;
        for (size_t i = 0; i < lvl.text.size(); ++i) {
            char d = i + 1 < lvl.text.size() ? lvl.text[i + 1] : '\0';
            if (lvl.text[i] == '%' && d >= '1' && d <= '9') {
                long l = d - '1';
                long value = c.used[l] ? c.value[l] : startOf(l);
                label += format(value, lvl.legal ? "decimal" : inst->levels[l].format);
                ++i;
            } else {
                label += lvl.text[i];
            }
        }
        if (!label.empty() && lvl.suffix != "nothing")
            label += ' ';
        return label;
    }

private:
    struct Counters {
        std::array<long, 9> value{};
        std::array<bool, 9> used{};
    };

    static void readLevels(xmlNodePtr abstract, std::array<Level, 9>& levels)
    {
        for (xmlNodePtr l = abstract->children; l != nullptr; l = l->next) {
            long i;
            if (isWord(l, "lvl") && parseInt(wordAttribute(l, "ilvl"), i) && i >= 0 && i <= 8)
                readLevel(l, levels[i]);
        }
    }

    static void readLevel(xmlNodePtr lvl, Level& level)
    {
        if (xmlNodePtr s = wordChild(lvl, "start"))
            parseInt(wordValue(s), level.start);
        if (xmlNodePtr f = wordChild(lvl, "numFmt"))
            level.format = wordValue(f);
        if (xmlNodePtr t = wordChild(lvl, "lvlText"))
            level.hasText = wordValue(t, level.text);
        if (xmlNodePtr s = wordChild(lvl, "suff"))
            level.suffix = wordValue(s);
        if (xmlNodePtr p = wordChild(lvl, "pStyle"))
            level.pStyle = wordValue(p);
        level.legal = onOff(lvl, "isLgl") == 1;
    }

    static std::string roman(long n, bool upper)
    {
        static const struct {
            long value;
            const char* digits;
        } table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                     {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
        std::string s;
        for (const auto& r : table)
            for (; n >= r.value && s.size() < 64; n -= r.value)
                s += r.digits;
        if (upper)
            for (char& c : s)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    static std::string format(long n, const std::string& f)
    {
        if (n > 0 && n < 4000 && (f == "lowerRoman" || f == "upperRoman"))
            return roman(n, f == "upperRoman");
        if (n > 0 && (f == "lowerLetter" || f == "upperLetter")) {
            // a ... z, aa ... zz, as Word repeats the letter
            char c = static_cast<char>((f == "upperLetter" ? 'A' : 'a') + (n - 1) % 26);
            return std::string(static_cast<size_t>(std::min<long>((n - 1) / 26 + 1, 64)), c);
        }
        if (f == "decimalZero" && n >= 0 && n < 10)
            return "0" + std::to_string(n);
        return std::to_string(n);
    }

    std::map<std::string, Instance> m_instances;
    std::map<std::string, Counters> m_counters;
};

// ---------------------------------------------------------------------------------------
// Symbols

// The Symbol font's characters from 0x20 to 0xFF as Unicode (0: none).
const unsigned short kSymbol[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212,
    0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399,
    0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5,
    0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80 - 0x9F: nothing
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191,
    0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283,
    0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211,
    0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0,      0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0};

// The Wingdings characters documents use most: bullets, boxes, ticks, faces, arrows.
const struct {
    unsigned char code;
    unsigned long unicode;
} kWingdings[] = {{0x4A, 0x263A}, {0x4B, 0x1F610}, {0x4C, 0x2639}, {0x6C, 0x25CF}, {0x6E, 0x25A0}, {0x6F, 0x25A1},
                  {0x71, 0x2751}, {0x72, 0x2752}, {0x75, 0x25C6}, {0x76, 0x2756}, {0x9F, 0x2022}, {0xA1, 0x25CB},
                  {0xA7, 0x25AA}, {0xA8, 0x25FB}, {0xD8, 0x27A2}, {0xE0, 0x2192}, {0xE8, 0x2794}, {0xF0, 0x21E8},
                  {0xFB, 0x2717}, {0xFC, 0x2713}, {0xFD, 0x2612}, {0xFE, 0x2611}};

// The character a w:sym shows, as UTF-8; "" when its font has no mapping here.
std::string symbolText(const std::string& font, unsigned long code)
{
    if (code >= 0xF000 && code <= 0xF0FF)
        code -= 0xF000;
    std::string out;
    std::string f = lowerCase(font);
    if (f == "symbol" && code >= 0x20 && code <= 0xFF && kSymbol[code - 0x20] != 0) {
        appendUtf8(out, kSymbol[code - 0x20]);
    } else if (f.compare(0, 9, "wingdings") == 0 && f.size() == 9) {
        for (const auto& w : kWingdings)
            if (w.code == code)
                appendUtf8(out, w.unicode);
    }
    return out;
}

// A font name as a style attribute may carry it: letters, digits, spaces and hyphens.
std::string safeFontName(const std::string& font)
{
    std::string s;
    for (char c : font)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_')
            s += c;
    return s;
}

// ---------------------------------------------------------------------------------------
// The pass

class Pass {
public:
    Pass(xmlDocPtr part, const Styles& styles, Numbering& numbering, const StyleMap& map, FieldLinks* links)
        : m_doc(part), m_styles(styles), m_numbering(numbering), m_map(map), m_links(links)
    {
        xmlNodePtr root = xmlDocGetRootElement(part);
        m_w = root ? xmlSearchNsByHref(part, root, BAD_CAST kWordNamespace) : nullptr;
    }

    void run()
    {
        xmlNodePtr root = xmlDocGetRootElement(m_doc);
        if (root == nullptr || m_w == nullptr)
            return;
        structure(root);
        fields(root);
        for (xmlNodePtr n : m_doomed) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        }
        m_doomed.clear();
        paragraphs(root);
    }

private:
    xmlNodePtr newW(const char* name) { return xmlNewNode(m_w, BAD_CAST name); }

    void setVal(xmlNodePtr node, const std::string& value) { xmlSetNsProp(node, m_w, BAD_CAST "val", BAD_CAST value.c_str()); }

    // A property container (w:pPr, w:rPr) of `owner`, made its first child when missing.
    xmlNodePtr properties(xmlNodePtr owner, const char* name)
    {
        if (xmlNodePtr p = wordChild(owner, name))
            return p;
        xmlNodePtr p = newW(name);
        if (owner->children)
            xmlAddPrevSibling(owner->children, p);
        else
            xmlAddChild(owner, p);
        return p;
    }

    // Content controls and custom XML around rows and cells, drawing layout values and
    // symbols: all that does not depend on styles or on order.
    void structure(xmlNodePtr node)
    {
        for (xmlNodePtr n = node->children; n != nullptr;) {
            xmlNodePtr next = n->next;
            if (n->type != XML_ELEMENT_NODE) {
                n = next;
                continue;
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
                layoutValues(n);
            } else if (isWord(n, "txbxContent")) {
                // The sheet writes a text box's paragraphs as lines with breaks between them;
                // one more, empty, breaks the line after the last, so the words of the box
                // and of what follows it (another box) stay apart.
                xmlAddChild(n, newW("p"));
            } else if (isWord(n, "sym")) {
                symbol(n);
                n = next;
                continue;
            }
            if (!isProperties(n))
                structure(n);
            n = next;
        }
    }

    // Text inside a drawing that is not inside WordprocessingML text: the positions, sizes
    // and alignments of DrawingML and VML, which are numbers and keywords for the layout.
    void layoutValues(xmlNodePtr node)
    {
        for (xmlNodePtr n = node->children; n != nullptr;) {
            xmlNodePtr next = n->next;
            if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && !inWord(node)) {
                xmlUnlinkNode(n);
                xmlFreeNode(n);
            } else if (n->type == XML_ELEMENT_NODE && !isWord(n, "txbxContent")) {
                layoutValues(n);
            }
            n = next;
        }
    }

    void symbol(xmlNodePtr sym)
    {
        std::string font = wordAttribute(sym, "font");
        unsigned long code = std::strtoul(wordAttribute(sym, "char").c_str(), nullptr, 16);
        std::string text = symbolText(font, code);
        if (!text.empty()) {
            xmlNodePtr t = newW("t");
            xmlNodeAddContent(t, BAD_CAST text.c_str());
            xmlReplaceNode(sym, t);
            xmlFreeNode(sym);
            return;
        }
        // The code point in the font's own encoding, with the font, for the sheet to show.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return;
        if (code < 0x100)
            code += 0xF000;
        std::string c;
        appendUtf8(c, code);
        xmlNsPtr kavo = xmlSearchNsByHref(m_doc, xmlDocGetRootElement(m_doc), BAD_CAST kKavoNamespace);
        if (kavo == nullptr)
            kavo = xmlNewNs(xmlDocGetRootElement(m_doc), BAD_CAST kKavoNamespace, BAD_CAST "kavo");
        xmlSetNsProp(sym, kavo, BAD_CAST "char", BAD_CAST c.c_str());
        xmlSetNsProp(sym, kavo, BAD_CAST "font", BAD_CAST safeFontName(font).c_str());
    }

    // ---- complex fields

    struct Field {
        std::string code;
        bool result = false;  // past "separate"
        bool link = false;    // a link field, past "separate"
        xmlNodePtr separateRun = nullptr;
    };

    void fields(xmlNodePtr node)
    {
        for (xmlNodePtr n = node->children; n != nullptr; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            if (isWord(n, "r"))
                fieldRun(n);
            else if (!(isWord(n, "pPr") || isWord(n, "rPr") || isWord(n, "sectPr") || isWord(n, "del") || isWord(n, "moveFrom")))
                fields(n);
        }
    }

    void fieldRun(xmlNodePtr run)
    {
        for (xmlNodePtr c = run->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE || isWord(c, "rPr"))
                continue;
            if (isWord(c, "fldChar")) {
                std::string type = wordAttribute(c, "fldCharType");
                if (type == "begin") {
                    m_fields.emplace_back();
                    ++m_inCode;
                } else if (type == "separate" && !m_fields.empty() && !m_fields.back().result) {
                    Field& f = m_fields.back();
                    f.result = true;
                    f.separateRun = run;
                    --m_inCode;
                    f.link = isLink(f.code);
                    m_inLinks += f.link;
                } else if (type == "end" && !m_fields.empty()) {
                    Field f = std::move(m_fields.back());
                    m_fields.pop_back();
                    m_inCode -= !f.result;
                    m_inLinks -= f.link;
                    // A field's code is known to be one once the outermost field has ended.
                    if (m_fields.empty()) {
                        m_doomed.insert(m_doomed.end(), m_code.begin(), m_code.end());
                        m_code.clear();
                    }
                    if (f.link && m_inCode == 0 && m_inLinks == 0)
                        link(f, run);
                }
            } else if (isWord(c, "instrText")) {
                if (!m_fields.empty() && !m_fields.back().result) {
                    xmlChar* text = xmlNodeGetContent(c);
                    if (text && m_fields.back().code.size() < 4096)
                        m_fields.back().code += reinterpret_cast<char*>(text);
                    xmlFree(text);
                }
            } else if (m_inCode > 0 && !isWord(c, "delInstrText")) {
                m_code.push_back(c);
            }
        }
    }

    static std::string fieldName(const std::string& code)
    {
        size_t start = code.find_first_not_of(" \t\r\n");
        if (start == std::string::npos)
            return "";
        size_t end = code.find_first_of(" \t\r\n\"", start);
        std::string name = code.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (char& ch : name)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return name;
    }

    static bool isLink(const std::string& code)
    {
        std::string name = fieldName(code);
        return name == "HYPERLINK" || ((name == "REF" || name == "PAGEREF") && hasSwitch(code, 'h'));
    }

    // The words of a field code: quoted arguments without their quotes, switches as "\x".
    static std::vector<std::string> words(const std::string& code)
    {
        std::vector<std::string> out;
        size_t i = 0;
        while (i < code.size()) {
            while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i])))
                ++i;
            if (i >= code.size())
                break;
            std::string w;
            if (code[i] == '"') {
                size_t end = code.find('"', i + 1);
                w = code.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
                i = end == std::string::npos ? code.size() : end + 1;
            } else {
                while (i < code.size() && !std::isspace(static_cast<unsigned char>(code[i])))
                    w += code[i++];
            }
            out.push_back(w);
        }
        return out;
    }

    static bool hasSwitch(const std::string& code, char s)
    {
        for (const std::string& w : words(code))
            if (w.size() == 2 && w[0] == '\\' && std::tolower(static_cast<unsigned char>(w[1])) == s)
                return true;
        return false;
    }

    // A HYPERLINK, or a REF or PAGEREF with \h, whose result lies between two runs of one
    // parent: the result goes into a w:hyperlink (or a w:fldSimple for an external address
    // when there are no relationships to add it to).
    void link(const Field& f, xmlNodePtr endRun)
    {
        xmlNodePtr separate = f.separateRun;
        if (separate == nullptr || separate == endRun || separate->parent != endRun->parent)
            return;
        for (xmlNodePtr a = endRun->parent; a != nullptr; a = a->parent)
            if (isWord(a, "hyperlink") || isWord(a, "fldSimple"))
                return;
        bool follows = false;
        for (xmlNodePtr n = separate->next; n != nullptr && !follows; n = n->next)
            follows = n == endRun;
        if (!follows || separate->next == endRun)
            return;
        std::vector<std::string> w = words(f.code);
        std::string name = fieldName(f.code);
        std::string target, anchor, tooltip;
        if (name == "HYPERLINK") {
            for (size_t i = 1; i < w.size(); ++i) {
                if (w[i] == "\\l" && i + 1 < w.size())
                    anchor = w[++i];
                else if (w[i] == "\\o" && i + 1 < w.size())
                    tooltip = w[++i];
                else if ((w[i] == "\\t" || w[i] == "\\m") && i + 1 < w.size())
                    ++i;
                else if (!w[i].empty() && w[i][0] != '\\' && target.empty())
                    target = w[i];
            }
        } else if ((name == "REF" || name == "PAGEREF") && hasSwitch(f.code, 'h') && w.size() > 1 && w[1][0] != '\\') {
            anchor = w[1];
        } else {
            return;
        }
        if (target.empty() && anchor.empty())
            return;
        xmlNodePtr wrapper;
        if (!target.empty() && m_links == nullptr) {
            wrapper = newW("fldSimple");
            std::string instr = "HYPERLINK \"" + target + (anchor.empty() ? "" : "#" + anchor) + "\"";
            xmlSetNsProp(wrapper, m_w, BAD_CAST "instr", BAD_CAST instr.c_str());
        } else {
            wrapper = newW("hyperlink");
            if (!target.empty()) {
                std::string id = "kavoField" + std::to_string(m_links->size() + 1);
                m_links->emplace_back(id, target);
                xmlNsPtr r = xmlSearchNsByHref(m_doc, xmlDocGetRootElement(m_doc), BAD_CAST kReferencesNamespace);
                if (r == nullptr)
                    r = xmlNewNs(xmlDocGetRootElement(m_doc), BAD_CAST kReferencesNamespace, BAD_CAST "r");
                xmlSetNsProp(wrapper, r, BAD_CAST "id", BAD_CAST id.c_str());
            }
            if (!anchor.empty())
                xmlSetNsProp(wrapper, m_w, BAD_CAST "anchor", BAD_CAST anchor.c_str());
            if (!tooltip.empty())
                xmlSetNsProp(wrapper, m_w, BAD_CAST "tooltip", BAD_CAST tooltip.c_str());
        }
        xmlAddNextSibling(separate, wrapper);
        for (xmlNodePtr n = wrapper->next; n != nullptr && n != endRun;) {
            xmlNodePtr next = n->next;
            xmlUnlinkNode(n);
            xmlAddChild(wrapper, n);
            n = next;
        }
    }

    // ---- paragraphs and runs

    void paragraphs(xmlNodePtr node)
    {
        for (xmlNodePtr n = node->children; n != nullptr; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            if (isWord(n, "p")) {
                paragraph(n);
            }
            if (!isWord(n, "pPr") && !isWord(n, "rPr"))
                paragraphs(n);
        }
    }

    struct Context {
        RunProperties base;  // defaults and the paragraph style, as runs inherit them
        bool framed = false;  // a frame (a drop cap): no raising or lowering
    };

    void paragraph(xmlNodePtr p)
    {
        xmlNodePtr pPr = wordChild(p, "pPr");
        xmlNodePtr pStyle = wordChild(pPr, "pStyle");
        std::string id = pStyle ? wordValue(pStyle) : m_styles.defaultParagraph();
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
                pPr = properties(p, "pPr");
                pStyle = newW("pStyle");
                if (pPr->children)
                    xmlAddPrevSibling(pPr->children, pStyle);
                else
                    xmlAddChild(pPr, pStyle);
            }
            setVal(pStyle, mapped);
        }
        const bool heading = isHeadingElement(elementOf(mapped));
        numbering(p, id, heading);
        direction(p, id);

        Context context;
        context.base = m_styles.defaults();
        if (mapped.empty())
            context.base.overlay(m_styles.paragraphRun(id));
        context.framed = wordChild(wordChild(p, "pPr"), "framePr") != nullptr;
        runs(p, context);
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
                xmlAddChild(properties(p, "pPr"), newW("bidi"));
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
        std::string label = m_numbering.next(numId, ilvl);
        if (heading) {
            // A heading stays a heading, its number before its text.
            if (numPr) {
                xmlUnlinkNode(numPr);
                xmlFreeNode(numPr);
            }
            if (!label.empty()) {
                xmlNodePtr r = newW("r");
                xmlNodePtr t = xmlNewChild(r, m_w, BAD_CAST "t", nullptr);
                xmlNodeSetSpacePreserve(t, 1);
                xmlNodeAddContent(t, BAD_CAST label.c_str());
                if (pPr)
                    xmlAddNextSibling(pPr, r);
                else if (p->children)
                    xmlAddPrevSibling(p->children, r);
                else
                    xmlAddChild(p, r);
            }
            return;
        }
        if (directNumId && wordChild(numPr, "ilvl"))
            return;
        pPr = properties(p, "pPr");
        numPr = properties(pPr, "numPr");
        if (xmlNodePtr pStyle = wordChild(pPr, "pStyle")) {
            // w:numPr follows w:pStyle (and w:keepNext ...); the sheet reads it anywhere.
            xmlUnlinkNode(numPr);
            xmlAddNextSibling(pStyle, numPr);
        }
        if (!wordChild(numPr, "ilvl")) {
            xmlNodePtr l = newW("ilvl");
            setVal(l, std::to_string(ilvl));
            if (numPr->children)
                xmlAddPrevSibling(numPr->children, l);
            else
                xmlAddChild(numPr, l);
        }
        if (!wordChild(numPr, "numId")) {
            xmlNodePtr n = newW("numId");
            setVal(n, numId);
            xmlAddChild(numPr, n);
        }
    }

    void runs(xmlNodePtr node, const Context& context)
    {
        for (xmlNodePtr n = node->children; n != nullptr; n = n->next) {
            if (n->type != XML_ELEMENT_NODE || isWord(n, "pPr"))
                continue;
            if (isWord(n, "r"))
                runFormatting(n, context);
            else if (!isWord(n, "p") && !isWord(n, "txbxContent") && !isWord(n, "tbl"))
                runs(n, context);  // hyperlinks, smart tags, insertions, content controls
        }
    }

    void runFormatting(xmlNodePtr r, const Context& context)
    {
        xmlNodePtr rPr = wordChild(r, "rPr");
        RunProperties resolved = context.base;
        if (xmlNodePtr rStyle = wordChild(rPr, "rStyle")) {
            std::string mappedId;
            resolved.combine(m_styles.characterRun(wordValue(rStyle), &mappedId));
            if (!mappedId.empty())
                setVal(rStyle, mappedId);
        }
        RunProperties direct;
        direct.read(rPr);
        auto add = [&](const char* name, const std::string& value) {
            rPr = properties(r, "rPr");
            xmlNodePtr e = xmlNewChild(rPr, m_w, BAD_CAST name, nullptr);
            if (!value.empty())
                setVal(e, value);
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

    xmlDocPtr m_doc;
    const Styles& m_styles;
    Numbering& m_numbering;
    const StyleMap& m_map;
    FieldLinks* m_links;
    xmlNsPtr m_w = nullptr;
    std::vector<Field> m_fields;     // the fields open here, innermost last
    int m_inCode = 0;                // how many of them are before their "separate"
    int m_inLinks = 0;               // how many are link fields past it
    std::vector<xmlNodePtr> m_code;  // what their code holds besides instructions
    std::vector<xmlNodePtr> m_doomed;
};

}  // namespace

StyleMap readStyleMap(xmlDocPtr settings)
{
    StyleMap map;
    auto attribute = [](xmlNodePtr node, const char* name) {
        xmlChar* value = xmlGetProp(node, BAD_CAST name);
        std::string s = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return s;
    };
    xmlNodePtr root = settings ? xmlDocGetRootElement(settings) : nullptr;
    for (xmlNodePtr list = root ? root->children : nullptr; list != nullptr; list = list->next) {
        if (list->type != XML_ELEMENT_NODE)
            continue;
        const bool paragraphs = std::strcmp(nameOf(list), "styles") == 0;
        const bool runs = std::strcmp(nameOf(list), "run-styles") == 0;
        for (xmlNodePtr s = list->children; s != nullptr && (paragraphs || runs); s = s->next) {
            if (s->type != XML_ELEMENT_NODE || std::strcmp(nameOf(s), "style") != 0 || !xmlHasProp(s, BAD_CAST "id"))
                continue;
            (paragraphs ? map.paragraphStyles : map.runStyles).emplace(attribute(s, "id"), attribute(s, "element"));
        }
    }
    return map;
}

namespace {

// A drop cap is a framed paragraph of its own holding the first letter (or word) of the next
// paragraph; a page without frames shows it as a paragraph "D" before "rop caps ...". Its
// runs go to the front of the paragraph they begin, without the size and the lowering that
// place the letter in its frame. Runs after the pass above, which leaves framed runs alone.
void joinDropCaps(xmlNodePtr node)
{
    for (xmlNodePtr n = node ? node->children : nullptr, next; n != nullptr; n = next) {
        next = n->next;
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (!isWord(n, "p")) {
            if (!isWord(n, "r") && !isProperties(n))
                joinDropCaps(n);
            continue;
        }
        const std::string drop = wordAttribute(wordChild(wordChild(n, "pPr"), "framePr"), "dropCap");
        if (drop != "drop" && drop != "margin")
            continue;
        xmlNodePtr target = nextElement(n);
        if (!isWord(target, "p"))
            continue;
        xmlNodePtr at = wordChild(target, "pPr");  // the moved runs go after it
        for (xmlNodePtr c = n->children, following; c != nullptr; c = following) {
            following = c->next;
            if (isWord(c, "pPr"))
                continue;
            xmlUnlinkNode(c);
            if (isWord(c, "r")) {
                xmlNodePtr rPr = wordChild(c, "rPr");
                for (const char* placing : {"position", "sz", "szCs"})
                    if (xmlNodePtr e = wordChild(rPr, placing)) {
                        xmlUnlinkNode(e);
                        xmlFreeNode(e);
                    }
            }
            if (at != nullptr)
                at = xmlAddNextSibling(at, c);
            else if (target->children != nullptr)
                at = xmlAddPrevSibling(target->children, c);
            else
                at = xmlAddChild(target, c);
        }
        xmlUnlinkNode(n);
        xmlFreeNode(n);
    }
}

}  // namespace

void normaliseDocument(xmlDocPtr part, xmlDocPtr styles, xmlDocPtr numbering, const StyleMap& map, FieldLinks* links)
{
    if (part == nullptr)
        return;
    Styles table(styles, map);
    Numbering lists(numbering);
    Pass(part, table, lists, map, links).run();
    joinDropCaps(xmlDocGetRootElement(part));
}

void resolveNumberingLinks(xmlDocPtr numbering, xmlDocPtr styles)
{
    xmlNodePtr root = numbering ? xmlDocGetRootElement(numbering) : nullptr;
    if (root == nullptr)
        return;
    StyleMap none;
    Styles table(styles, none);
    std::map<std::string, xmlNodePtr> abstracts, nums, linked;
    for (xmlNodePtr n = root->children; n != nullptr; n = n->next) {
        if (isWord(n, "abstractNum")) {
            abstracts.emplace(wordAttribute(n, "abstractNumId"), n);
            if (xmlNodePtr link = wordChild(n, "styleLink"); link && wordChild(n, "lvl"))
                linked.emplace(wordValue(link), n);
        } else if (isWord(n, "num")) {
            nums.emplace(wordAttribute(n, "numId"), n);
        }
    }
    // The abstract numbering that defines the list style `name`: the one with its styleLink,
    // else the one its numId leads to.
    auto definition = [&](const std::string& name) -> xmlNodePtr {
        auto found = linked.find(name);
        if (found != linked.end())
            return found->second;
        const Style* s = table.numberingStyle(name);
        if (s == nullptr || !s->hasNumId)
            return nullptr;
        auto num = nums.find(s->numId);
        if (num == nums.end())
            return nullptr;
        auto a = abstracts.find(wordValue(wordChild(num->second, "abstractNumId")));
        return a == abstracts.end() || !wordChild(a->second, "lvl") ? nullptr : a->second;
    };
    for (const auto& a : abstracts) {
        xmlNodePtr link = wordChild(a.second, "numStyleLink");
        if (link == nullptr || wordChild(a.second, "lvl"))
            continue;
        xmlNodePtr source = definition(wordValue(link));
        if (source == nullptr || source == a.second)
            continue;
        // Word's nine levels, and no more however many the source repeats.
        int copied = 0;
        for (xmlNodePtr l = source->children; l != nullptr && copied < 9; l = l->next)
            if (isWord(l, "lvl") && ++copied)
                xmlAddChild(a.second, xmlDocCopyNode(l, numbering, 1));
    }
}

}  // namespace docx2html

