// Writing WordprocessingML into one parsed part, in the binding of the Word namespace on its
// document element, as the passes of Normalise.h write what they make explicit.
#ifndef KAVO_DOCX2HTML_WORDWRITER_H
#define KAVO_DOCX2HTML_WORDWRITER_H

#include <string>

#include <libxml/tree.h>

namespace docx2html {

class WordWriter {
public:
    // `w` is the Word namespace as `part`'s document element binds it.
    WordWriter(xmlDocPtr part, xmlNsPtr w) : m_part(part), m_w(w) {}

    xmlDocPtr part() const { return m_part; }
    xmlNsPtr w() const { return m_w; }

    // A new element w:NAME, not yet in the tree.
    xmlNodePtr newW(const char* name) const { return xmlNewNode(m_w, BAD_CAST name); }

    // Sets @w:val of `node`.
    void setVal(xmlNodePtr node, const std::string& value) const { xmlSetNsProp(node, m_w, BAD_CAST "val", BAD_CAST value.c_str()); }

    // A property container (w:pPr, w:rPr) of `owner`, made its first child when missing.
    xmlNodePtr properties(xmlNodePtr owner, const char* name) const;

private:
    xmlDocPtr m_part;
    xmlNsPtr m_w;
};

}  // namespace docx2html

#endif
