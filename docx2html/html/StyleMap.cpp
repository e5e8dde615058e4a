/*
 * Parses an XML style map, checks it in full against fixed rules and then grafts its lists into an
 * already parsed settings tree. mergeStyleMap reads the bytes with libxml2 and walks the root's
 * children, handing each list to one Checker, whose throw ends the work at the first breach. A
 * second walk over the same children calls mergeList, so the settings are not touched before the
 * last check has passed. With no settings tree the second walk has nothing to do. loadStyleMapFile
 * gets the bytes from disk, under a size cap of its own.
 */
#include "docx2html/html/StyleMap.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include <libxml/parser.h>

#include "kavo/kavo.h"
#include "docx2html/Common.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// Counted over the whole map, not per list: 6000 styles and then 4001 fonts are refused at the
// last font, the 10001st entry.
const size_t kMaxEntries = 10000;  // of all the lists together
const size_t kMaxValue = 256;      // bytes of a name, a class, a face

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

const char* nameOf(xmlNodePtr node)
{
    return reinterpret_cast<const char*>(node->name);
}

bool oneOf(const std::string& value, std::initializer_list<const char*> allowed)
{
    for (const char* a : allowed)
        if (value == a)
            return true;
    return false;
}

// The first character may be neither a digit nor a hyphen: "h-2" passes, "2h" and "-h" do not. The
// letter ranges are spelled out, so the process's locale has no say in them.
bool isName(const std::string& s)
{
    if (s.empty() || s.size() > kMaxValue || (s[0] >= '0' && s[0] <= '9') || s[0] == '-')
        return false;
    for (unsigned char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// One or more names separated by single spaces.
bool isClassList(const std::string& s)
{
    if (s.empty() || s.size() > kMaxValue)
        return false;
    // The loop runs while start <= size, not <, so that a trailing space is caught. For "a " the
    // first piece is "a" and start becomes 2, the size; the piece there is empty and isName()
    // refuses it. Two spaces in a row leave an empty piece too. For "a b" start goes 0, 2, 4 and
    // the loop ends.
    for (size_t start = 0; start <= s.size();) {
        const size_t end = std::min(s.find(' ', start), s.size());
        if (!isName(s.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

// Text that may stand in a style id or a face's name: no control character, not too long.
bool isPlainText(const std::string& s)
{
    if (s.empty() || s.size() > kMaxValue)
        return false;
    // The bytes are compared as unsigned: as signed chars, those of a UTF-8 letter outside ASCII
    // would be negative, fall below 0x20 and be refused.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// Seven characters starting with '#' must go on in six hex digits. Whatever else comes must be 1
// to 20 ASCII letters, so "#fff" fails at its '#'. Names are not looked up in a list of colours: a
// made-up word of letters passes.
bool isColour(const std::string& s)
{
    if (s.size() == 7 && s[0] == '#')
        return s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (s.empty() || s.size() > 20)
        return false;
    for (unsigned char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

const std::initializer_list<const char*> kParagraphElements = {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6",
                                                                "blockquote", "pre", "address"};
const std::initializer_list<const char*> kRunElements = {"code", "kbd", "samp", "var", "cite", "q", "small", "mark",
                                                         "em", "strong", "dfn", "abbr"};
const std::initializer_list<const char*> kGenerics = {"serif", "sans-serif", "monospace", "cursive", "fantasy"};

// What one attribute of an entry must be.
enum class Kind { Required, Optional };
// One rule of an entry: `valid` is asked about the value only when the attribute is there, so an
// optional one may be missing but not malformed.
struct Attribute {
    const char* name;
    Kind kind;
    bool (*valid)(const std::string&);
};

bool paragraphElement(const std::string& s) { return oneOf(s, kParagraphElements); }
bool runElement(const std::string& s) { return oneOf(s, kRunElements); }
bool generic(const std::string& s) { return oneOf(s, kGenerics); }

// Carries the name for the messages and the running count of entries. One object must serve a
// whole map, or the limit on entries would start afresh at each list. It keeps a reference to the
// name, so the caller's string has to outlive it.
class Checker {
public:
    explicit Checker(const std::string& name) : m_name(name) {}

    [[noreturn]] void refuse(const std::string& why) const { throw Error(shown(m_name) + ": not a style map: " + why); }

    // `node`'s attributes: each one of `allowed`, each required one there, each valid.
    void attributes(xmlNodePtr node, std::initializer_list<Attribute> allowed) const
    {
        // First pass, over what the node has: an attribute with a namespace is unknown even when
        // its local name matches a rule, so xml:id does not pass as id.
        for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
            bool known = false;
            for (const Attribute& rule : allowed)
                known = known || (a->ns == nullptr && std::strcmp(reinterpret_cast<const char*>(a->name), rule.name) == 0);
            if (!known)
                refuse(std::string("<") + nameOf(node) + "> has no attribute " + shown(reinterpret_cast<const char*>(a->name), 40));
        }
        // Second pass, over what the rules ask: this finds the required attributes that are
        // missing, which the first pass cannot see.
        for (const Attribute& rule : allowed) {
            const bool there = xmlHasNsProp(node, BAD_CAST rule.name, nullptr) != nullptr;
            if (!there && rule.kind == Kind::Required)
                refuse(std::string("<") + nameOf(node) + "> needs " + rule.name + "=");
            if (there && !rule.valid(plainAttribute(node, rule.name)))
                refuse(std::string("<") + nameOf(node) + " " + rule.name + "=\"" + shown(plainAttribute(node, rule.name), 60) +
                       "\"> is not one the settings allow");
        }
    }

    // The element children of `list`, each named `entry`; text only as white space.
    void entries(xmlNodePtr list, const char* entry, std::initializer_list<Attribute> allowed)
    {
        for (xmlNodePtr node = list->children; node != nullptr; node = node->next) {
            if (node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE || blank(node))
                continue;
            if (node->type != XML_ELEMENT_NODE || node->ns != nullptr || std::strcmp(nameOf(node), entry) != 0)
                refuse(std::string("<") + nameOf(list) + "> holds only <" + entry + "> elements");
            // Stricter than for the list itself: even white space or a comment between an entry's
            // tags is refused.
            if (node->children != nullptr)
                refuse(std::string("<") + entry + "> is empty");
            attributes(node, allowed);
            // Counted before the comparison, so entry 10000 passes and entry 10001 is refused.
            if (++m_entries > kMaxEntries)
                refuse("more than " + std::to_string(kMaxEntries) + " entries");
        }
    }

    // Tells the indentation between elements from real text. Only a text node can be blank, and
    // one with null or empty content is.
    static bool blank(xmlNodePtr node)
    {
        if (node->type != XML_TEXT_NODE)
            return false;
        for (const xmlChar* c = node->content; c && *c; ++c)
            if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n')
                return false;
        return true;
    }

private:
    const std::string& m_name;
    size_t m_entries = 0;
};

// The first child element of that name without a namespace, or null; a second list of the same
// name is never reached.
xmlNodePtr childNamed(xmlNodePtr parent, const char* name)
{
    for (xmlNodePtr node = parent->children; node != nullptr; node = node->next)
        if (node->type == XML_ELEMENT_NODE && node->ns == nullptr && std::strcmp(nameOf(node), name) == 0)
            return node;
    return nullptr;
}

// Puts the checked list `list` of a style map into the settings' root `target`: its entries
// before the embedded list's (the first match wins), its attributes over theirs; a tab in
// place of theirs; a list they lack at their end.
void mergeList(xmlNodePtr target, xmlNodePtr list, xmlDocPtr settings)
{
    xmlNodePtr into = childNamed(target, nameOf(list));
    const bool tab = std::strcmp(nameOf(list), "tab") == 0;
    // libxml2's copy modes: 1 takes the node with its attributes and children, for a list that
    // goes in whole; 2 takes the attributes without the children, which are copied one by one
    // below. The copy belongs to `settings`, because the style map's own document is freed when
    // mergeStyleMap ends.
    xmlNodePtr copy = xmlDocCopyNode(list, settings, into == nullptr || tab ? 1 : 2);
    if (copy == nullptr)
        throw Error("out of memory");
    if (into == nullptr) {
        xmlAddChild(target, copy);
        return;
    }
    if (tab) {
        // xmlReplaceNode only unlinks the old tab, so it has to be freed here.
        xmlReplaceNode(into, copy);
        xmlFreeNode(into);
        return;
    }
    // Only attributes the style map gives are set; others of the embedded list stay. A <styles>
    // without default= thus keeps the embedded default element.
    for (xmlAttrPtr a = copy->properties; a != nullptr; a = a->next)
        xmlSetProp(into, a->name, BAD_CAST plainAttribute(copy, reinterpret_cast<const char*>(a->name)).c_str());
    // This copy was never linked into the settings and served for its attributes alone.
    xmlFreeNode(copy);
    // The anchor is fixed before the loop, and each entry goes right before it, which keeps the
    // map's order: A and B before an embedded X give A, B, X. Taking into->children anew each time
    // would give B, A, X, and a different first match. With an empty list there is no anchor, and
    // appending keeps the order as well.
    xmlNodePtr anchor = into->children;
    for (xmlNodePtr entry = list->children; entry != nullptr; entry = entry->next) {
        if (entry->type != XML_ELEMENT_NODE)
            continue;
        xmlNodePtr added = xmlDocCopyNode(entry, settings, 1);
        if (added == nullptr)
            throw Error("out of memory");
        if (anchor != nullptr)
            xmlAddPrevSibling(anchor, added);
        else
            xmlAddChild(into, added);
    }
}

}  // namespace

void mergeStyleMap(xmlDocPtr settings, const std::string& bytes, const std::string& name)
{
    Checker check(name);
    // xmlCtxtReadMemory takes the length as an int; a larger size would not survive the cast
    // below.
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        check.refuse("too large");
    // No network, no DTD (refused below), no entities expanded: a style map is a small file.
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> parser(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!parser)
        throw Error("out of memory");
    // NOCDATA turns CDATA sections into text nodes, so the checks below need to know text only.
    // NOERROR and NOWARNING keep libxml2 from printing; the reason is taken from the parser's last
    // error instead.
    std::unique_ptr<xmlDoc, DocFree> map(xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), "style-map.xml",
                                                           nullptr, XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!map) {
        const xmlError* error = xmlCtxtGetLastError(parser.get());
        // libxml2 ends its messages with a newline, which would break the one-line message built
        // here.
        std::string why = error && error->message ? error->message : "not well-formed XML";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        check.refuse("not well-formed XML: " + shown(why, 200) + (error ? " (line " + std::to_string(error->line) + ")" : ""));
    }
    if (map->intSubset != nullptr || map->extSubset != nullptr)
        check.refuse("a DOCTYPE, which a style map has no use for");
    xmlNodePtr root = xmlDocGetRootElement(map.get());
    if (root == nullptr || root->ns != nullptr || std::strcmp(nameOf(root), "wvhtml") != 0)
        check.refuse("its root element is not <wvhtml>");
    // Compared as text: "1" passes, "1.0" and " 1" do not.
    check.attributes(root, {{"version", Kind::Required, [](const std::string& v) { return v == "1"; }}});

    // Checks every list and changes nothing; the walk that merges starts only once this one has
    // ended without a throw.
    for (xmlNodePtr list = root->children; list != nullptr; list = list->next) {
        if (list->type == XML_COMMENT_NODE || list->type == XML_PI_NODE || Checker::blank(list))
            continue;
        if (list->type != XML_ELEMENT_NODE || list->ns != nullptr)
            check.refuse("<wvhtml> holds only styles, run-styles, highlights, fonts and tab");
        const std::string what = nameOf(list);
        if (what == "styles") {
            check.attributes(list, {{"default", Kind::Optional, paragraphElement}});
            check.entries(list, "style", {{"id", Kind::Required, isPlainText}, {"element", Kind::Required, paragraphElement},
                                          {"class", Kind::Optional, isClassList}});
        } else if (what == "run-styles") {
            check.attributes(list, {});
            check.entries(list, "style", {{"id", Kind::Required, isPlainText}, {"element", Kind::Required, runElement}});
        } else if (what == "highlights") {
            check.attributes(list, {});
            check.entries(list, "highlight", {{"name", Kind::Required, isName}, {"color", Kind::Required, isColour}});
        } else if (what == "fonts") {
            check.attributes(list, {});
            check.entries(list, "font", {{"name", Kind::Required, isPlainText}, {"substitute", Kind::Optional, isPlainText},
                                         {"generic", Kind::Optional, generic}});
        } else if (what == "tab") {
            // One class name here, where a paragraph style may have a list of them.
            check.attributes(list, {{"class", Kind::Optional, isName}});
            for (xmlNodePtr text = list->children; text != nullptr; text = text->next)
                if (text->type != XML_TEXT_NODE && text->type != XML_COMMENT_NODE)
                    check.refuse("<tab> holds text alone");
            if (xmlStrlen(list->children ? list->children->content : nullptr) > static_cast<int>(kMaxValue))
                check.refuse("<tab> is too long");
        } else {
            check.refuse("<" + shown(what, 40) + "> is not an element of a style map (styles, run-styles, highlights, fonts, tab)");
        }
    }

    // Null settings leave `target` null, the loop has no first node, and the call was a check
    // only.
    xmlNodePtr target = settings ? xmlDocGetRootElement(settings) : nullptr;
    for (xmlNodePtr list = target ? root->children : nullptr; list != nullptr; list = list->next) {
        // What is skipped here can only be comments, processing instructions and white space: the
        // first walk refused the rest.
        if (list->type != XML_ELEMENT_NODE)
            continue;
        mergeList(target, list, settings);
    }
}

std::string loadStyleMapFile(const std::string& path)
{
    const size_t cap = 16u << 20;
    // Asked before the open, since opening a FIFO, for one, can block until a writer comes. An
    // empty answer lets the path through.
    if (const char* kind = specialFile(path); *kind != '\0')
        throw Error("cannot read " + shown(path) + ": it is " + std::string(kind) + ", not a regular file");
    FILE* file = kaopen(path.c_str(), "rb");
    if (file == nullptr)
        throw Error("cannot read " + shown(path) + ": " + std::strerror(errno));
    std::string bytes;
    const ReadWhole read = readWhole(file, cap, bytes);
    // Saved before the close, which may change errno. The outcome is looked at only after the
    // close, so both failures leave no open file behind.
    const int error = errno;
    kaclose(file);
    if (read == ReadWhole::PastCap)
        throw Error(shown(path) + ": not a style map: larger than 16 MiB");
    if (read == ReadWhole::Failed)
        throw Error("cannot read " + shown(path) + ": " + std::strerror(error));
    return bytes;
}

}  // namespace docx2html
