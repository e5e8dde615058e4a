// w:sym, a character of a symbol font, as the page can show it: the Unicode character it
// stands for when the font is Symbol or its code is one of the common Wingdings (bullets,
// boxes, ticks, faces, arrows); else the code point in the font's own encoding with the
// font's name, as attributes in kKavoNamespace for the style sheet to show.
#ifndef KAVO_DOCX2HTML_SYMBOLS_H
#define KAVO_DOCX2HTML_SYMBOLS_H

#include <string>

#include <libxml/tree.h>

#include "docx2html/word/WordWriter.h"

namespace docx2html {

// Replaces the w:sym `sym` with a w:t of the character it shows, or gives it kavo:char (the
// code point, in the private use area for a code below 0x100) and kavo:font (the font's
// name as a style attribute may carry it), in `host`, the host's namespace on the part. A
// code that is no character leaves it as it is.
void resolveSymbol(xmlNodePtr sym, const WordWriter& writer, xmlNsPtr host);

// `text` (UTF-8) in the font `font` as Unicode, each character mapped as a w:sym's code is
// (its code, or that less 0xF000, in the font's encoding); "" when the font is not Symbol or
// Wingdings or one of the characters has no mapping. A bullet's text (ListNumbers.h) is
// mapped here, the one table for both.
std::string symbolCharacters(const std::string& font, const std::string& text);

}  // namespace docx2html

#endif
