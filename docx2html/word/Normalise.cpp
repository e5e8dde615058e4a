#include "docx2html/word/Normalise.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <set>

#include "docx2html/word/Captions.h"
#include "docx2html/word/DropCaps.h"
#include "docx2html/word/Fields.h"
#include "docx2html/word/ListNumbers.h"
#include "docx2html/word/NumberingPass.h"
#include "docx2html/word/Revisions.h"
#include "docx2html/word/Paragraphs.h"
#include "docx2html/word/RunLook.h"
#include "docx2html/word/Structure.h"
#include "docx2html/word/Styles.h"
#include "docx2html/word/Tables.h"
#include "docx2html/word/Themes.h"
#include "docx2html/word/WordWriter.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

const char* nameOf(xmlNodePtr node)
{
    return reinterpret_cast<const char*>(node->name);
}

void drop(xmlNodePtr node)
{
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// Keeps, of `parent`'s children, the first w:NAME of each of `names`; the rest go.
void keepFirst(xmlNodePtr parent, std::initializer_list<const char*> names)
{
    std::set<const char*> seen;
    for (xmlNodePtr c = parent->children, next; c != nullptr; c = next) {
        next = c->next;
        const char* kept = nullptr;
        for (const char* name : names)
            if (isWord(c, name))
                kept = name;
        if (kept == nullptr || !seen.insert(kept).second)
            drop(c);
    }
}

// The level (0 to 8) a w:lvl or w:lvlOverride is for, as the sheet compares its w:ilvl
// (number()); -1 for any other.
int levelOf(xmlNodePtr element)
{
    std::string value;
    if (!wordAttribute(element, "ilvl", value))
        return -1;
    const double level = xpathNumber(value);
    return level >= 0 && level <= 8 && level == std::floor(level) ? static_cast<int>(level) : -1;
}

// A level's settings, as Word, the sheet and ListNumbers read them.
void keepLevelSettings(xmlNodePtr lvl)
{
    keepFirst(lvl, {"start", "numFmt", "lvlText", "suff", "lvlRestart", "pStyle", "isLgl", "rPr"});
}

// Keeps, of `parent`'s children, the first w:NAME for each of the nine levels, and what
// `keep` keeps besides (which it may trim); the rest go.
template <class Keep>
void keepLevels(xmlNodePtr parent, const char* name, Keep keep)
{
    bool seen[9] = {};
    for (xmlNodePtr c = parent->children, next; c != nullptr; c = next) {
        next = c->next;
        if (isWord(c, name)) {
            const int level = levelOf(c);
            if (level < 0 || seen[level]) {
                drop(c);
                continue;
            }
            seen[level] = true;
            if (std::strcmp(name, "lvl") == 0) {
                keepLevelSettings(c);
            } else {
                keepFirst(c, {"startOverride", "lvl"});
                if (xmlNodePtr lvl = wordChild(c, "lvl"))
                    keepLevelSettings(lvl);
            }
        } else if (!keep(c)) {
            drop(c);
        }
    }
}

// What resolveNumberingLinks leaves of a numbering part (Normalise.h), with each abstract
// numbering's first w:styleLink and w:numStyleLink for the linking that follows. Gives the
// abstract numberings kept that had a w:lvl of any kind: those define their levels.
std::set<xmlNodePtr> keepWhatWordReads(xmlNodePtr root)
{
    std::set<xmlNodePtr> defining;
    std::set<std::string> nums, abstracts;
    std::string id;
    for (xmlNodePtr n = root->children, next; n != nullptr; n = next) {
        next = n->next;
        if (isWord(n, "num") && wordAttribute(n, "numId", id) && nums.insert(id).second) {
            bool reference = false;
            keepLevels(n, "lvlOverride", [&](xmlNodePtr c) {
                const bool first = !reference && isWord(c, "abstractNumId");
                reference = reference || first;
                return first;
            });
        } else if (isWord(n, "abstractNum") && wordAttribute(n, "abstractNumId", id) && abstracts.insert(id).second) {
            if (wordChild(n, "lvl"))
                defining.insert(n);
            bool style = false, numStyle = false;
            keepLevels(n, "lvl", [&](xmlNodePtr c) {
                bool& seen = isWord(c, "styleLink") ? style : numStyle;
                const bool first = (isWord(c, "styleLink") || isWord(c, "numStyleLink")) && !seen;
                seen = seen || first;
                return first;
            });
        } else {
            drop(n);
        }
    }
    return defining;
}

}  // namespace

std::string freeStem(const std::vector<std::string>& taken)
{
    // "kavo" NUMBER "_" is ruled out by a string that begins with it; one string rules out
    // one number at most.
    std::set<unsigned long> ruledOut;
    for (const std::string& s : taken) {
        if (s.compare(0, 4, "kavo") != 0)
            continue;
        size_t end = 4;
        while (end < s.size() && end < 24 && s[end] >= '0' && s[end] <= '9')
            ++end;
        if (end > 4 && end < 24 && end < s.size() && s[end] == '_')
            ruledOut.insert(std::stoul(s.substr(4, end - 4)));
    }
    unsigned long n = 1;
    while (ruledOut.count(n))
        ++n;
    return "kavo" + std::to_string(n) + "_";
}

WordTables::WordTables(xmlDocPtr styles, xmlDocPtr numbering, const StyleMap& map, const ThemeColours& theme,
                       int compatibilityMode, const DocumentFonts* fonts)
    : styles(std::make_unique<const Styles>(styles, map)), levels(std::make_unique<const ListLevels>(numbering)), map(map),
      theme(std::make_unique<const ThemeColours>(theme)), compatibilityMode(compatibilityMode),
      fonts(std::make_unique<const DocumentFonts>(fonts ? *fonts : DocumentFonts()))
{
}

WordTables::~WordTables() = default;

StyleMap readStyleMap(xmlDocPtr settings)
{
    StyleMap map;
    xmlNodePtr root = settings ? xmlDocGetRootElement(settings) : nullptr;
    for (xmlNodePtr list = root ? root->children : nullptr; list != nullptr; list = list->next) {
        if (list->type != XML_ELEMENT_NODE)
            continue;
        const bool paragraphs = std::strcmp(nameOf(list), "styles") == 0;
        const bool runs = std::strcmp(nameOf(list), "run-styles") == 0;
        for (xmlNodePtr s = list->children; s != nullptr && (paragraphs || runs); s = s->next) {
            if (s->type != XML_ELEMENT_NODE || std::strcmp(nameOf(s), "style") != 0 || !xmlHasProp(s, BAD_CAST "id"))
                continue;
            (paragraphs ? map.paragraphStyles : map.runStyles).emplace(plainAttribute(s, "id"), plainAttribute(s, "element"));
        }
    }
    return map;
}

void normaliseDocument(xmlDocPtr part, const WordTables& tables, FieldLinks* links, PassClock& clock, Pictures* pictures)
{
    if (part == nullptr)
        return;
    ListNumbers numbers(*tables.levels);
    xmlNodePtr root = xmlDocGetRootElement(part);
    xmlNsPtr w = root ? xmlSearchNsByHref(part, root, BAD_CAST kWordNamespace) : nullptr;
    if (w != nullptr) {
        // Each walk takes the tree as the one before it left it: the fields' code is gone
        // before paragraphs and runs are resolved.
        const WordWriter writer(part, w);
        xmlNsPtr host = hostNamespace(part);
        resolveRevisions(root, tables.changes, clock, host);  // before any walk reads a property or a field
        resolveColours(root, *tables.theme, clock);  // before any walk reads a colour
        normaliseStructure(root, writer, host, clock, pictures);
        linkFields(root, writer, links, clock);
        TableStyles cells;
        resolveTables(root, writer, *tables.styles, tables.compatibilityMode, cells, clock);
        const RunLook runLook(*tables.styles, *tables.fonts, writer, host);
        runLook.page(root);
        normaliseParagraphs(root, writer, *tables.styles, cells, numbers, tables.map, runLook, clock, host);
    }
    joinDropCaps(root, clock);  // after the paragraphs, which leave framed runs alone
    if (root != nullptr)
        bindCaptions(root, hostNamespace(part), clock);  // once paragraphs have their styles' names
}

void resolveNumberingLinks(xmlDocPtr numbering, xmlDocPtr styles)
{
    xmlNodePtr root = numbering ? xmlDocGetRootElement(numbering) : nullptr;
    if (!isWord(root, "numbering"))
        return;
    // What is left is a few elements for each numbering: linking copies no more than that.
    std::set<xmlNodePtr> defining = keepWhatWordReads(root);
    StyleMap none;
    Styles table(styles, none);
    std::map<std::string, xmlNodePtr> abstracts, nums, linked;
    for (xmlNodePtr n = root->children; n != nullptr; n = n->next) {
        if (isWord(n, "abstractNum")) {
            abstracts.emplace(wordAttribute(n, "abstractNumId"), n);
            if (xmlNodePtr link = wordChild(n, "styleLink"); link && defining.count(n))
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
        return a == abstracts.end() || !defining.count(a->second) ? nullptr : a->second;
    };
    for (const auto& a : abstracts) {
        xmlNodePtr link = wordChild(a.second, "numStyleLink");
        if (link == nullptr || defining.count(a.second))
            continue;
        xmlNodePtr source = definition(wordValue(link));
        if (source == nullptr || source == a.second)
            continue;
        // The source's levels, one of each of Word's nine at most; with them it defines its
        // own, for a list style linked to it in turn.
        for (xmlNodePtr l = source->children; l != nullptr; l = l->next)
            if (isWord(l, "lvl") && xmlAddChild(a.second, xmlDocCopyNode(l, numbering, 1)))
                defining.insert(a.second);
    }
}

}  // namespace docx2html
