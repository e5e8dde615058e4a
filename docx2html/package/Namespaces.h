// The namespaces the converter reads and writes, one definition each, and the renaming of
// Strict OOXML's namespaces to their Transitional twins.
#ifndef KAVO_DOCX2HTML_NAMESPACES_H
#define KAVO_DOCX2HTML_NAMESPACES_H

#include <libxml/tree.h>

namespace docx2html {

extern const char* const kWordNamespace;           // WordprocessingML, w:
extern const char* const kWord2010Namespace;       // Word 2010's additions, w14: (check box controls)
extern const char* const kWord2012Namespace;       // Word 2013's, w15: (replies to comments)
extern const char* const kMathNamespace;           // Office Math, m:
extern const char* const kDrawingNamespace;        // DrawingML, a: (the theme part)
extern const char* const kRelationshipsNamespace;  // a package's relationships parts
extern const char* const kReferencesNamespace;     // r:id and the like on elements of a part
extern const char* const kKavoNamespace;           // what the host adds to the parts the style sheet reads

// Strict OOXML names its namespaces under http://purl.oclc.org/ooxml/; they are renamed to
// their Transitional twins, which is what the rest of the converter reads. True when any was.
// XmlStreams::parse does it for every part it reads that declares such a namespace.
bool transitionalNamespaces(xmlDocPtr doc);

}  // namespace docx2html

#endif
