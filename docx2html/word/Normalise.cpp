#include "docx2html/word/Normalise.h"

#include <cstring>

#include "docx2html/word/DropCaps.h"
#include "docx2html/word/Fields.h"
#include "docx2html/word/ListNumbers.h"
#include "docx2html/word/Paragraphs.h"
#include "docx2html/word/Structure.h"
#include "docx2html/word/Styles.h"
#include "docx2html/word/WordWriter.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

const char* nameOf(xmlNodePtr node)
{
    return reinterpret_cast<const char*>(node->name);
}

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

void normaliseDocument(xmlDocPtr part, xmlDocPtr styles, xmlDocPtr numbering, const StyleMap& map, FieldLinks* links)
{
    if (part == nullptr)
        return;
    Styles table(styles, map);
    ListNumbers lists(numbering);
    xmlNodePtr root = xmlDocGetRootElement(part);
    xmlNsPtr w = root ? xmlSearchNsByHref(part, root, BAD_CAST kWordNamespace) : nullptr;
    if (w != nullptr) {
        // Each walk takes the tree as the one before it left it: the fields' code is gone
        // before paragraphs and runs are resolved.
        const WordWriter writer(part, w);
        normaliseStructure(root, writer);
        linkFields(root, writer, links);
        normaliseParagraphs(root, writer, table, lists, map);
    }
    joinDropCaps(root);  // after the paragraphs, which leave framed runs alone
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
