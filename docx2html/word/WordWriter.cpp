#include "docx2html/word/WordWriter.h"

#include "docx2html/word/WordXml.h"

namespace docx2html {

xmlNodePtr WordWriter::properties(xmlNodePtr owner, const char* name) const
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

}  // namespace docx2html
