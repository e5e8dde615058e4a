/*
 * Turns the parsed styles.xml into one table of Style records for each style type, then answers
 * lookups by walking basedOn chains in those tables. The Styles constructor does the reading: each
 * w:style is read into RunProperties, and a table style also into TableFormat entries. Lookups get
 * their chain, nearest style first, from Styles::chain, and either stop at the first style that
 * has a value or overlay run properties from the base up. Records keep pointers into the XML tree
 * and the style map is held by reference, so both must outlive the Styles object. Const lookups
 * fill mutable caches without a lock.
 */
#include "docx2html/word/Styles.h"

#include <cctype>
#include <cstring>
#include <set>

#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// How many styles a basedOn chain may pass through before it is taken for a loop.
const int kMaxChain = 32;

// Word's built-in style names written as Word writes their ids: "heading 1" gives
// "Heading1", "Block Text" "BlockText", "HTML Preformatted" "HTMLPreformatted".
std::string canonicalId(const std::string& name)
{
    std::string id;
    bool start = true;
    for (char c : name) {
        // Spaces are dropped and only the letter after one is raised; capitals inside a word stay
        // as they are. The cast to unsigned char is needed because toupper is undefined for
        // negative char values.
        if (c == ' ') {
            start = true;
            continue;
        }
        id += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        start = false;
    }
    return id;
}

// "Heading 4" and "heading 4" alike: Word's built-in names are matched without case.
std::string headingName(const std::string& name)
{
    std::string l = lowerCase(name);
    // Only these names are lowered. Lowering the rest would lose capitals that canonicalId keeps:
    // "HTML Preformatted" would end as "HtmlPreformatted" and miss its entry in the map.
    if (l.compare(0, 8, "heading ") == 0 || l == "title" || l == "subtitle")
        return l;
    return name;
}

const Style* findStyle(const std::map<std::string, Style>& table, const std::string& id)
{
    // The pointer stays good because std::map does not move its entries and the tables are filled
    // only in the constructor.
    auto f = table.find(id);
    return f == table.end() ? nullptr : &f->second;
}

}  // namespace

void RunProperties::read(xmlNodePtr rPr)
{
    // A null w:rPr leaves every field at its "not set" default, which overlay then skips.
    if (rPr == nullptr)
        return;
    for (int t = 0; t < kToggles; ++t)
        toggle[t] = onOff(rPr, kToggleNames[t]);
    if (xmlNodePtr u = wordChild(rPr, "u")) {
        hasUnderline = true;
        underline = wordValue(u);
        // A w:u without a value counts as a single line. "none" is kept as a value with the flag
        // set, so a derived style can take away its base's underline.
        if (underline.empty())
            underline = "single";
    }
    if (xmlNodePtr v = wordChild(rPr, "vertAlign")) {
        hasVertAlign = true;
        vertAlign = wordValue(v);
    }
    // The flag is the result of the parse, so a position that is not a number counts as not set.
    if (xmlNodePtr p = wordChild(rPr, "position"))
        hasPosition = parseInt(wordValue(p), position);
    hidden = onOff(rPr, "vanish");
    if (xmlNodePtr c = wordChild(rPr, "color")) {
        std::string value = wordValue(c);
        // Six characters, all hex digits, or "auto". Anything else, such as "red", leaves the
        // colour empty, so a base style's colour still shows through in overlay.
        bool hex = value.size() == 6;
        for (char ch : value)
            hex = hex && std::isxdigit(static_cast<unsigned char>(ch));
        if (hex || value == "auto")
            color = value;
    }
    long half = 0;
    // Parsed into a local first, so a rejected value never reaches `size`: 24 is stored, while 0
    // and 3277 leave it at 0, the mark for "not set".
    if (xmlNodePtr sz = wordChild(rPr, "sz"); sz && parseInt(wordValue(sz), half) && half >= 1 && half <= 3276)
        size = half;
    if (xmlNodePtr fonts = wordChild(rPr, "rFonts")) {
        static const char* const kFaces[kFontSlots] = {"ascii", "hAnsi", "eastAsia", "cs"};
        static const char* const kThemes[kFontSlots] = {"asciiTheme", "hAnsiTheme", "eastAsiaTheme", "cstheme"};
        for (int slot = 0; slot < kFontSlots; ++slot) {
            Font f;
            // Both attributes are read before the test. With the calls inside the `||`, a face
            // that was found would leave the theme font unread.
            const bool face = wordAttribute(fonts, kFaces[slot], f.face), theme = wordAttribute(fonts, kThemes[slot], f.theme);
            f.set = face || theme;
            if (f.set)
                font[slot] = std::move(f);
        }
        wordAttribute(fonts, "hint", hint);
    }
    // Zero spacing is a real value that can undo a base style's, so a flag and not the number
    // marks it as set.
    long value = 0;
    if (xmlNodePtr s = wordChild(rPr, "spacing"); s && parseInt(wordValue(s), value))
        hasSpacing = true, spacing = value;
    if (xmlNodePtr w = wordChild(rPr, "w"); w && parseInt(wordValue(w), value))
        hasScale = true, scale = value;
    if (xmlNodePtr l = wordChild(rPr, "lang"))
        lang = wordValue(l);
}

// Each field is copied only where `over` has it set, judged by that field's own mark: -1, a flag,
// an empty string or 0. An explicit off therefore wins: bold 1 below and 0 in `over` gives 0,
// while -1 keeps the 1. A new field has to be added here as well as in read, or it is lost between
// styles.
void RunProperties::overlay(const RunProperties& over)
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
    if (over.hidden >= 0)
        hidden = over.hidden;
    if (!over.color.empty())
        color = over.color;
    if (over.size > 0)
        size = over.size;
    // A slot is replaced whole: a layer that names only a theme font also clears the face named
    // below it, so the two never mix.
    for (int slot = 0; slot < kFontSlots; ++slot)
        if (over.font[slot].set)
            font[slot] = over.font[slot];
    if (!over.hint.empty())
        hint = over.hint;
    if (over.hasSpacing)
        hasSpacing = true, spacing = over.spacing;
    if (over.hasScale)
        hasScale = true, scale = over.scale;
    if (!over.lang.empty())
        lang = over.lang;
}

void RunProperties::combine(const RunProperties& character)
{
    // Bold over bold gives 0, bold over off or not set gives 1. A toggle the character style turns
    // off or leaves out keeps the paragraph's value.
    for (int t = 0; t < kToggles; ++t)
        if (character.toggle[t] == 1)
            toggle[t] = toggle[t] == 1 ? 0 : 1;
    // The copy's toggles are cleared so that overlay does not write the character style's values
    // over the ones just flipped. Hidden text is not among the toggles, so it is overlaid and not
    // flipped.
    RunProperties rest = character;
    rest.toggle.fill(-1);
    overlay(rest);
}

constexpr const char* RunProperties::kToggleNames[];

constexpr const char* BorderSet::kNameList[];
constexpr const char* TableFormat::kTablePropertyNames[];

void BorderSet::read(xmlNodePtr borders)
{
    for (xmlNodePtr c = borders ? borders->children : nullptr; c != nullptr; c = c->next) {
        // The names below are compared without their namespace, so elements from other namespaces
        // must be left out here.
        if (c->type != XML_ELEMENT_NODE || !inWord(c))
            continue;
        for (int i = 0; i < kNames; ++i)
            if (border[i] == nullptr && std::strcmp(reinterpret_cast<const char*>(c->name), kNameList[i]) == 0)
                border[i] = c, any = true;
    }
}

xmlNodePtr BorderSet::find(const char* first, const char* second) const
{
    // The order of the arguments decides, not that of the XML: with "start" and "left" both
    // present, find("start", "left") gives "start". A null name is skipped before strcmp could see
    // it.
    for (const char* name : {first, second})
        for (int i = 0; name != nullptr && i < kNames; ++i)
            if (border[i] != nullptr && std::strcmp(name, kNameList[i]) == 0)
                return border[i];
    return nullptr;
}

// The order must match enum TablePart: an index into this list is used as the part's number, as in
// Style::parts.
const char* const kTablePartNames[kTableParts] = {"wholeTable", "band1Horz", "band2Horz", "band1Vert", "band2Vert",
                                                  "firstCol",   "lastCol",   "firstRow",  "lastRow",   "nwCell",
                                                  "neCell",     "swCell",    "seCell"};

namespace {

// The containers of a table style or of one of its parts, each looked up once.
TableFormat tableFormat(xmlNodePtr node)
{
    TableFormat f;
    // Only direct children are looked at, so the containers inside a style's w:tblStylePr are not
    // taken for the style's own.
    for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
        xmlNodePtr* slot = isWord(c, "pPr")     ? &f.pPr
                           : isWord(c, "rPr")   ? &f.rPr
                           : isWord(c, "tblPr") ? &f.tblPr
                           : isWord(c, "trPr")  ? &f.trPr
                           : isWord(c, "tcPr")  ? &f.tcPr
                                                : nullptr;
        // The first container of a kind counts; a repeated one is ignored.
        if (slot && *slot == nullptr)
            *slot = c;
    }
    f.run.read(f.rPr);
    f.cellBorders.read(wordChild(f.tcPr, "tcBorders"));
    f.tableBorders.read(wordChild(f.tblPr, "tblBorders"));
    // Indexed like kTablePropertyNames, so the place in that list is how a property is found
    // again.
    for (xmlNodePtr c = f.tblPr ? f.tblPr->children : nullptr; c != nullptr; c = c->next)
        for (int i = 0; i < TableFormat::kTableProperties; ++i)
            if (f.tableProperties[i] == nullptr && isWord(c, TableFormat::kTablePropertyNames[i]))
                f.tableProperties[i] = c;
    return f;
}

}  // namespace

Styles::Styles(xmlDocPtr styles, const StyleMap& map) : m_map(map)
{
    xmlNodePtr root = styles ? xmlDocGetRootElement(styles) : nullptr;
    // Without a document the tables stay empty and lookups find no style.
    if (root == nullptr)
        return;
    if (xmlNodePtr defaults = wordChild(root, "docDefaults")) {
        m_defaults.read(wordChild(wordChild(defaults, "rPrDefault"), "rPr"));
        m_paragraphDefaults = wordChild(wordChild(defaults, "pPrDefault"), "pPr");
    }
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
            // The number's id and its level are noted separately, since a style may give one and
            // leave the other to its base; paragraphNumbering joins them again.
            if (xmlNodePtr id = wordChild(numPr, "numId"))
                s.hasNumId = true, s.numId = wordValue(id);
            if (xmlNodePtr l = wordChild(numPr, "ilvl"))
                s.hasIlvl = parseInt(wordValue(l), s.ilvl);
        }
        std::string type = wordAttribute(n, "type");
        if (type == "table") {
            // One look at the style's children, however many parts it repeats.
            s.table.push_back(tableFormat(n));
            for (xmlNodePtr c = n->children; c != nullptr; c = c->next) {
                if (!isWord(c, "tblStylePr"))
                    continue;
                const std::string part = wordAttribute(c, "type");
                // Testing `parts` first means a repeated part costs no second tableFormat call.
                for (int i = 0; i < kTableParts; ++i)
                    if (part == kTablePartNames[i] && s.parts[i] < 0) {
                        // The index is taken before the push. Entry 0 is the style's own
                        // formatting, so a style with firstRow and then band1Horz gets
                        // parts[kFirstRow] = 1 and parts[kBand1Horz] = 2. At most 13 parts keep
                        // the index well within a signed char.
                        s.parts[i] = static_cast<signed char>(s.table.size());
                        s.table.push_back(tableFormat(c));
                    }
            }
        }
        // One table for each type, so the same id may be used by a paragraph and a character style
        // without a clash. Styles of any other type are kept apart, where they cannot answer for
        // these.
        auto& table = type == "character" ? m_character : type == "numbering" ? m_numbering : type == "paragraph" ? m_paragraph
                     : type == "table"                                                    ? m_table
                                                                                          : m_other;
        table.emplace(s.id, s);  // the first of an id wins, as in Word
        std::string isDefault = wordAttribute(n, "default");
        // The first default style with an id is kept; later ones do not replace it.
        if (type == "paragraph" && (isDefault == "1" || isDefault == "true" || isDefault == "on") && m_defaultParagraph.empty())
            m_defaultParagraph = s.id;
        if (type == "table" && (isDefault == "1" || isDefault == "true" || isDefault == "on") && m_defaultTable.empty())
            m_defaultTable = s.id;
    }
}

const Style* Styles::numberingStyle(const std::string& id) const
{
    return findStyle(m_numbering, id);
}

std::string Styles::mappedParagraph(const std::string& id, long* outline) const
{
    long level = 9;
    bool levelFound = false, bodyLevel = false;
    std::string mapped;
    // One walk answers two questions, the nearest outline level and the nearest style the map
    // knows, so it goes on after either is found.
    for (const Style* s : paragraphChain(id)) {
        if (!levelFound && s->hasOutline)
            level = s->outline, levelFound = true;
        if (!mapped.empty())
            continue;
        // Within one style its id comes before its built-in name, and the name before its outline
        // level. A style with the id "Custom1" named "heading 1" becomes "Heading1" if the map has
        // that.
        if (m_map.paragraphStyles.count(s->id)) {
            mapped = s->id;
        } else if (m_map.paragraphStyles.count(canonicalId(headingName(s->name)))) {
            mapped = canonicalId(headingName(s->name));
        } else if (s->hasOutline && !bodyLevel) {
            // Body text by its outline level is no heading by a level further up; a
            // style based on a heading by name still looks like one ("TOC Heading").
            mapped = headingForLevel(s->outline);
            // Level 9 gives no heading, so the flag is set and a base's level 0 no longer makes
            // this "Heading1"; a base known by id or name still does. The flag is also set when
            // the map lacks the heading for the level.
            bodyLevel = mapped.empty();
        }
    }
    if (outline)
        *outline = level;
    if (mapped.empty() && m_map.paragraphStyles.count(id))
        mapped = id;  // a mapped id that styles.xml does not define
    return mapped;
}

std::string Styles::headingForLevel(long level) const
{
    if (level < 0 || level > 8)
        return "";
    // Levels 0 to 5 give Heading1 to Heading6, and 6 to 8 share Heading6. The result is empty if
    // the map does not have that id.
    std::string id = "Heading" + std::to_string(level > 5 ? 6 : level + 1);
    return m_map.paragraphStyles.count(id) ? id : "";
}

const RunProperties& Styles::paragraphRun(const std::string& id) const
{
    auto known = m_paragraphRuns.find(id);
    if (known != m_paragraphRuns.end())
        return known->second;
    RunProperties run;
    std::vector<const Style*> c = paragraphChain(id);
    // The chain runs nearest first, so it is overlaid backwards: the base goes down first and the
    // derived style last, where it wins. The document defaults are not included.
    for (auto s = c.rbegin(); s != c.rend(); ++s)
        run.overlay((*s)->run);
    return m_paragraphRuns.emplace(id, std::move(run)).first->second;
}

int Styles::paragraphHidden(const std::string& id) const
{
    int hidden = m_defaults.hidden;
    // The nearest style that says anything decides, also when it says off: a 0 here shows text
    // that a base or the defaults hide.
    for (const Style* s : paragraphChain(id))
        if (s->run.hidden >= 0)
            return s->run.hidden;
    return hidden;
}

int Styles::characterHidden(const std::string& id) const
{
    for (const Style* s : chain(m_character, id))
        if (s->run.hidden >= 0)
            return s->run.hidden;
    // The document defaults are not consulted here, so -1 tells the caller that the character
    // style has no say.
    return -1;
}

RunProperties Styles::characterRun(const std::string& id, std::string* mappedId) const
{
    RunProperties run;
    std::vector<const Style*> c = chain(m_character, id);
    // An id without a style never reaches the map checks, and `mappedId` is left as it was.
    // Toggles 0 and 1 are "b" and "i" in kToggleNames.
    if (c.empty()) {
        // Word's built-in Strong and Emphasis by id, where styles.xml leaves them out.
        if (id == "Strong")
            run.toggle[0] = 1;
        else if (id == "Emphasis")
            run.toggle[1] = 1;
        return run;
    }
    // Only the style's own name is tested, not those of its bases, so a style based on Hyperlink
    // still resolves its whole chain, Hyperlink's properties included.
    const std::string name = lowerCase(c.front()->name);
    if (name == "hyperlink" || name == "followedhyperlink" || name == "footnote reference" ||
        name == "endnote reference" || name == "annotation reference")
        return run;
    // The id itself has precedence; the name is tried only when the map lacks the id. `mappedId`
    // must be empty on entry, since the next test takes any text in it as a match and returns no
    // properties.
    if (!m_map.runStyles.count(id) && m_map.runStyles.count(canonicalId(c.front()->name)))
        *mappedId = canonicalId(c.front()->name);
    if (m_map.runStyles.count(id) || !mappedId->empty())
        return run;
    for (auto s = c.rbegin(); s != c.rend(); ++s)
        run.overlay((*s)->run);
    return run;
}

const RunProperties& Styles::characterText(const std::string& id) const
{
    auto known = m_characterTexts.find(id);
    if (known != m_characterTexts.end())
        return known->second;
    RunProperties run;
    // Refers to the cached chain instead of copying it; nothing in the loop adds to or removes
    // from that cache.
    const std::vector<const Style*>& c = chain(m_character, id);
    for (auto s = c.rbegin(); s != c.rend(); ++s)
        run.overlay((*s)->run);
    return m_characterTexts.emplace(id, std::move(run)).first->second;
}

xmlNodePtr Styles::paragraphProperty(const std::string& id, const char* name) const
{
    auto key = std::make_pair(id, std::string(name));
    auto known = m_paragraphProperties.find(key);
    if (known != m_paragraphProperties.end())
        return known->second;
    xmlNodePtr found = nullptr;
    // The nearest element is returned whole: attributes that only a base style's element has are
    // not merged into it.
    for (const Style* s : paragraphChain(id))
        if ((found = wordChild(wordChild(s->node, "pPr"), name)) != nullptr)
            break;
    // A null result is cached too, so a property that no style in the chain has is searched for
    // only once.
    return m_paragraphProperties.emplace(std::move(key), found).first->second;
}

std::string Styles::characterName(const std::string& id) const
{
    const Style* s = findStyle(m_character, id);
    return s ? s->name : "";
}

bool Styles::paragraphNumbering(const std::string& id, std::string& numId, long& ilvl, bool& hasIlvl,
                                std::string& carrier) const
{
    bool found = false;
    hasIlvl = false;
    // Level and number may come from different styles: a derived style with only ilvl 1 on a base
    // with numId 5 gives number 5 at level 1, with the base as carrier. When false is returned,
    // `numId` and `carrier` are unchanged, though `hasIlvl` may still be true.
    for (const Style* s : paragraphChain(id)) {
        if (!hasIlvl && s->hasIlvl)
            ilvl = s->ilvl, hasIlvl = true;
        if (!found && s->hasNumId)
            numId = s->numId, carrier = s->id, found = true;
    }
    return found;
}

// Kept by table and id: a document asks for the same few styles on every paragraph and run.
const std::vector<const Style*>& Styles::chain(const std::map<std::string, Style>& table, const std::string& id) const
{
    // The table's address is part of the key, so equal ids in different tables do not share a
    // chain.
    auto key = std::make_pair(&table, id);
    auto known = m_chains.find(key);
    if (known != m_chains.end())
        return known->second;
    std::vector<const Style*> c;
    std::set<std::string> seen;
    // The walk ends at an id the table lacks, at 32 styles, or at an id already seen: A based on B
    // based on A gives A, B. The null test must come first, as the insert reads the style.
    for (const Style* s = findStyle(table, id); s != nullptr && c.size() < kMaxChain && seen.insert(s->id).second;
         s = findStyle(table, s->basedOn))
        c.push_back(s);
    // An unknown id stores an empty chain. References handed out stay valid as others are added,
    // since std::map leaves its entries in place.
    return m_chains.emplace(std::move(key), std::move(c)).first->second;
}

}  // namespace docx2html
