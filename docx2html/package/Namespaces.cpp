/*
 * Holds the namespace names as shared constants and rewrites a parsed tree that uses Strict names,
 * so that code comparing against the Transitional constants matches it too. The rewrite visits the
 * elements from the root and changes the declarations in place, within the caller's document.
 * Names outside the Strict prefix stay as they are, so a second run over the same tree finds
 * nothing to rename and returns false.
 */
#include "docx2html/package/Namespaces.h"

#include <cstring>
#include <stack>
#include <string>
#include <vector>

namespace docx2html {

const char* const kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kWord2010Namespace = "http://schemas.microsoft.com/office/word/2010/wordml";
const char* const kWord2012Namespace = "http://schemas.microsoft.com/office/word/2012/wordml";
const char* const kMathNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/math";
const char* const kDrawingNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char* const kRelationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kReferencesNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kKavoNamespace = "urn:kavo:docx2html";

bool transitionalNamespaces(xmlDocPtr doc)
{
    static const char* const kStrict = "http://purl.oclc.org/ooxml/";
    // These two gain a hyphen in the Transitional form, which the general rule below would not
    // add, so they are looked up first.
    static const struct {
        const char* strict;
        const char* transitional;
    } kRenamed[] = {
        {"officeDocument/extendedProperties", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"},
        {"officeDocument/customProperties", "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties"},
    };
    bool renamed = false;
    // An explicit stack keeps deeply nested documents from using up the call stack.
    std::vector<xmlNodePtr> stack;
    if (xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr)
        stack.push_back(root);
    while (!stack.empty()) {
        xmlNodePtr node = stack.back();
        stack.pop_back();
        // Elements and attributes point to the declaration they use, so changing its href here
        // renames them all without visiting each one.
        for (xmlNsPtr ns = node->nsDef; ns != nullptr; ns = ns->next) {
            const char* href = reinterpret_cast<const char*>(ns->href);
            if (href == nullptr || std::strncmp(href, kStrict, std::strlen(kStrict)) != 0)
                continue;
            // http://purl.oclc.org/ooxml/AREA/NAME is http://schemas.openxmlformats.org/AREA/2006/NAME
            std::string rest = href + std::strlen(kStrict);
            std::string transitional;
            for (const auto& r : kRenamed)
                if (rest == r.strict)
                    transitional = r.transitional;
            size_t slash = rest.find('/');
            // "wordprocessingml/main" splits at the first slash and becomes
            // "wordprocessingml/2006/main", the ending of kWordNamespace. A rest without a slash
            // has no twin and is left alone.
            if (transitional.empty() && slash != std::string::npos)
                transitional = "http://schemas.openxmlformats.org/" + rest.substr(0, slash) + "/2006" + rest.substr(slash);
            if (transitional.empty())
                continue;
            // The declaration owns its href and libxml2 frees it with the tree, so the replacement
            // must come from libxml2's allocator.
            xmlFree(const_cast<xmlChar*>(ns->href));
            ns->href = xmlStrdup(BAD_CAST transitional.c_str());
            renamed = true;
        }
        for (xmlNodePtr c = node->children; c != nullptr; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                stack.push_back(c);
    }
    return renamed;
}

}  // namespace docx2html
