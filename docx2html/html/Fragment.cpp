/*
 * Turns a page's style sheet into inline style attributes and replaces the root element with a
 * div. parseRules reads each style element under the head into one vector of Rule, so that the
 * order runs across sheets; Index then looks those rules up by element name or class. makeFragment
 * walks the body, giving each element its declarations, and afterwards builds the div, moves the
 * body's children into it and swaps it in as root. The vector must be complete before Index is
 * built, and attributes and children must leave the old root before it is freed.
 */
#include "docx2html/html/Fragment.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// One selector of a rule: an element's name, a class, or both ("" for what is not given).
struct Selector {
    std::string element;
    std::string cls;
    // "p" weighs 1, ".note" 10 and "p.note" 11. With at most one element and one class in a
    // selector, the sums keep the order CSS gives them.
    int specificity() const { return (element.empty() ? 0 : 1) + (cls.empty() ? 0 : 10); }
};

struct Rule {
    std::vector<Selector> selectors;
    std::string declarations;  // "a: b; c: d;"
};

std::string trimmed(const std::string& s)
{
    const size_t start = s.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return "";
    return s.substr(start, s.find_last_not_of(" \t\r\n") - start + 1);
}

bool isNameChar(char c, bool first)
{
    // A digit may not come first, so "h1" passes and "1h" fails. A dot, colon, star or blank fails
    // in any place, which is how other kinds of selector are turned away.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' || (!first && c >= '0' && c <= '9');
}

// "E", ".c" or "E.c", as the converter writes them; false for anything else.
bool parseSelector(const std::string& text, Selector& selector)
{
    const size_t dot = text.find('.');
    // Without a dot, substr takes the whole text as the element. "a.b.c" splits into "a" and
    // "b.c", and the second dot then fails isNameChar.
    selector.element = text.substr(0, dot);
    selector.cls = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (selector.element.empty() && selector.cls.empty())
        return false;
    for (const std::string* part : {&selector.element, &selector.cls})
        for (size_t i = 0; i < part->size(); ++i)
            if (!isNameChar((*part)[i], i == 0))
                return false;
    // Catches "p.", whose empty class would otherwise pass as plain "p".
    if (dot != std::string::npos && selector.cls.empty())
        return false;
    // Matches the lower-case name makeFragment looks up. The class keeps its case, since it is
    // compared exactly.
    std::transform(selector.element.begin(), selector.element.end(), selector.element.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return true;
}

// The rules of a style element's text; `skipped` counts those with another kind of selector.
// Comments are left out, and braces inside strings are the strings'.
void parseRules(const std::string& css, std::vector<Rule>& rules, int& skipped)
{
    std::string selectors, block;
    bool inBlock = false;
    char quote = 0;
    for (size_t i = 0; i < css.size(); ++i) {
        const char c = css[i];
        if (quote == 0 && c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const size_t end = css.find("*/", i + 2);
            // Stops on the closing '/', which the loop's ++i then steps over; an unclosed comment
            // ends the scan.
            i = end == std::string::npos ? css.size() : end + 1;
            continue;
        }
        std::string& into = inBlock ? block : selectors;
        if (quote != 0) {
            into += c;
            // Takes the character after a backslash unseen, so an escaped quote does not end the
            // string.
            if (c == '\\' && i + 1 < css.size())
                into += css[++i];
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c, into += c;
        } else if (!inBlock && c == '{') {
            inBlock = true;
        } else if (inBlock && c == '}') {
            Rule rule;
            bool understood = true;
            // The added comma lets the loop handle the last selector like the others: "h1, .x"
            // becomes "h1, .x," and gives "h1" and ".x".
            std::string list = selectors + ",";
            for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
                Selector selector;
                if (parseSelector(trimmed(list.substr(start, comma - start)), selector))
                    rule.selectors.push_back(selector);
                else
                    understood = false;
            }
            rule.declarations = trimmed(block);
            // Closes the last declaration, because declarations from several rules and the
            // element's own style are later joined into one string.
            if (!rule.declarations.empty() && rule.declarations.back() != ';')
                rule.declarations += ';';
            // One selector that fails drops the whole rule, and it counts once: "p, a:hover" does
            // not reach p either.
            if (understood && !rule.selectors.empty())
                rules.push_back(rule);
            else
                ++skipped;
            selectors.clear(), block.clear(), inBlock = false;
        } else {
            into += c;
        }
    }
}

bool named(xmlNodePtr node, const char* name)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, BAD_CAST name) == 0;
}

xmlNodePtr child(xmlNodePtr parent, const char* name)
{
    for (xmlNodePtr node = parent ? parent->children : nullptr; node != nullptr; node = node->next)
        if (named(node, name))
            return node;
    return nullptr;
}

// The rules for each element name and each class, with their order among all the rules.
struct Index {
    struct Match {
        int specificity;
        size_t order;
        const std::string* declarations;
    };
    // The values point into the vector given to the constructor, so it must outlive the Index and
    // not change meanwhile. A selector with a class is filed under the class even if it names an
    // element too.
    std::multimap<std::string, std::pair<size_t, const Selector*>> byElement, byClass;

    explicit Index(const std::vector<Rule>& rules) : m_rules(rules)
    {
        for (size_t r = 0; r < rules.size(); ++r)
            for (const Selector& s : rules[r].selectors)
                (s.cls.empty() ? byElement : byClass).emplace(s.cls.empty() ? s.element : s.cls, std::make_pair(r, &s));
    }

    // The declarations for an element named `element` of the classes `classes`, as a
    // browser would apply them: by specificity, then in the order of the rules.
    std::string declarationsFor(const std::string& element, const std::vector<std::string>& classes) const
    {
        std::vector<Match> matches;
        auto range = byElement.equal_range(element);
        for (auto it = range.first; it != range.second; ++it)
            matches.push_back({it->second.second->specificity(), it->second.first, &m_rules[it->second.first].declarations});
        for (const std::string& cls : classes) {
            range = byClass.equal_range(cls);
            // "p.note" is found under "note", so its element still has to be compared here.
            for (auto it = range.first; it != range.second; ++it)
                if (it->second.second->element.empty() || it->second.second->element == element)
                    matches.push_back({it->second.second->specificity(), it->second.first, &m_rules[it->second.first].declarations});
        }
        // Weakest first, because in a style attribute the later of two equal properties wins. With
        // ".n { color: red }" before "p { color: blue }", a p of class n gets "color: blue; color:
        // red;" and shows red.
        std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
            return a.specificity != b.specificity ? a.specificity < b.specificity : a.order < b.order;
        });
        std::string css;
        for (const Match& m : matches)
            css += (css.empty() ? "" : " ") + *m.declarations;
        return css;
    }

private:
    const std::vector<Rule>& m_rules;
};

std::vector<std::string> classesOf(xmlNodePtr node)
{
    std::vector<std::string> classes;
    const std::string value = plainAttribute(node, "class");
    for (size_t start = 0; start < value.size();) {
        // The last class has no separator after it, so the end of the value stands in. A run of
        // blanks gives end equal to start and adds nothing.
        const size_t end = std::min(value.find_first_of(" \t\r\n\f", start), value.size());
        if (end > start)
            classes.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return classes;
}

// Puts `css` before the element's own style.
void prependStyle(xmlNodePtr node, const std::string& css)
{
    if (css.empty())
        return;
    const std::string own = plainAttribute(node, "style");
    const std::string style = own.empty() ? css : css + " " + own;
    xmlSetProp(node, BAD_CAST "style", BAD_CAST style.c_str());
}

}  // namespace

int makeFragment(xmlDocPtr page)
{
    xmlNodePtr html = page ? xmlDocGetRootElement(page) : nullptr;
    xmlNodePtr head = child(html, "head"), body = child(html, "body");
    if (html == nullptr || body == nullptr)
        return 0;
    std::vector<Rule> rules;
    int skipped = 0;
    for (xmlNodePtr node = head ? head->children : nullptr; node != nullptr; node = node->next) {
        if (!named(node, "style"))
            continue;
        // The content comes back as a copy that the caller must free; parseRules has taken what it
        // needs by then.
        xmlChar* text = xmlNodeGetContent(node);
        if (text != nullptr)
            parseRules(reinterpret_cast<const char*>(text), rules, skipped);
        xmlFree(text);
    }
    const Index index(rules);

    // Every element under the body, in document order, without recursion.
    for (xmlNodePtr node = body->children; node != nullptr && node != body;) {
        if (node->type == XML_ELEMENT_NODE) {
            std::string name = reinterpret_cast<const char*>(node->name);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            prependStyle(node, index.declarationsFor(name, classesOf(node)));
            if (node->children != nullptr) {
                node = node->children;
                continue;
            }
        }
        // At the end of a list of siblings, climbs until a parent has a next one. Reaching body
        // ends the walk, so its own siblings are not touched.
        while (node != body && node->next == nullptr)
            node = node->parent;
        if (node != body)
            node = node->next;
    }

    // The div in the html element's place, with the body's content.
    xmlNodePtr div = xmlNewDocNode(page, nullptr, BAD_CAST "div", nullptr);
    if (div == nullptr)
        return skipped;
    // Testing for the attribute first keeps an absent one from being written as an empty one.
    for (const char* name : {"lang", "dir"})
        if (xmlHasProp(html, BAD_CAST name))
            xmlSetProp(div, BAD_CAST name, BAD_CAST plainAttribute(html, name).c_str());
    if (xmlHasProp(body, BAD_CAST "class"))
        xmlSetProp(div, BAD_CAST "class", BAD_CAST plainAttribute(body, "class").c_str());
    const std::string own = plainAttribute(body, "style");
    // Body's declarations follow html's whatever their specificity, as body is the inner element:
    // "margin: 0;" from html and "margin: 1em;" from body leave 1em. The body's own style comes
    // last and wins over both.
    const std::string wrapper = index.declarationsFor("html", {}) + " " + index.declarationsFor("body", classesOf(body));
    if (!trimmed(wrapper).empty() || !own.empty())
        xmlSetProp(div, BAD_CAST "style", BAD_CAST trimmed(trimmed(wrapper) + " " + own).c_str());
    // Unlinking the first child brings the next to the front, so order is kept and the loop ends.
    // xmlAddChild may merge a text node into the one before and free it, so node is not used
    // afterwards.
    while (xmlNodePtr node = body->children) {
        xmlUnlinkNode(node);
        xmlAddChild(div, node);
    }
    // The old root is handed back detached and is the caller's to free; the head and the emptied
    // body go with it.
    xmlNodePtr old = xmlDocSetRootElement(page, div);
    xmlFreeNode(old);
    return skipped;
}

}  // namespace docx2html
