/*
 * Turns characters coded in a symbol font's own encoding into Unicode, either from one w:sym
 * element or from a whole UTF-8 string. Both entry points go through symbolText, so they share its
 * two constant tables and treat a code alike. An empty result means there is no mapping:
 * symbolCharacters then gives up the whole string, while resolveSymbol keeps the element and
 * records its code and font as attributes. Nothing is stored between calls.
 */
#include "docx2html/word/Symbols.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "docx2html/Common.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// The Symbol font's characters from 0x20 to 0xFF as Unicode (0: none).
const unsigned short kSymbol[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212,
    0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399,
    0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5,
    0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80 - 0x9F: nothing
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191,
    0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283,
    0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211,
    0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0,      0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0};

// The Wingdings characters documents use most: bullets, boxes, ticks, faces, arrows.
const struct {
    unsigned char code;
    // Wider than the entries of kSymbol because some targets lie above 0xFFFF, such as 0x1F610.
    unsigned long unicode;
} kWingdings[] = {{0x4A, 0x263A}, {0x4B, 0x1F610}, {0x4C, 0x2639}, {0x6C, 0x25CF}, {0x6E, 0x25A0}, {0x6F, 0x25A1},
                  {0x71, 0x2751}, {0x72, 0x2752}, {0x75, 0x25C6}, {0x76, 0x2756}, {0x9F, 0x2022}, {0xA1, 0x25CB},
                  {0xA7, 0x25AA}, {0xA8, 0x25FB}, {0xD8, 0x27A2}, {0xE0, 0x2192}, {0xE8, 0x2794}, {0xF0, 0x21E8},
                  {0xFB, 0x2717}, {0xFC, 0x2713}, {0xFD, 0x2612}, {0xFE, 0x2611}};

// The character a w:sym shows, as UTF-8; "" when its font has no mapping here.
std::string symbolText(const std::string& font, unsigned long code)
{
    // Symbol codes may come moved up into the private use area: 0xF0B7 becomes 0xB7, which in
    // Symbol is entry 0x97 of the table, the bullet 0x2022.
    if (code >= 0xF000 && code <= 0xF0FF)
        code -= 0xF000;
    std::string out;
    std::string f = lowerCase(font);
    // The lower bound keeps the index from wrapping below zero. A 0 entry leaves `out` empty,
    // which callers read as no mapping.
    if (f == "symbol" && code >= 0x20 && code <= 0xFF && kSymbol[code - 0x20] != 0) {
        appendUtf8(out, kSymbol[code - 0x20]);
    } else if (f.compare(0, 9, "wingdings") == 0 && f.size() == 9) {
        for (const auto& w : kWingdings)
            if (w.code == code)
                appendUtf8(out, w.unicode);
    }
    return out;
}

// A font name as a style attribute may carry it: letters, digits, spaces and hyphens.
std::string safeFontName(const std::string& font)
{
    // Other characters are dropped, not replaced, so a quote or semicolon cannot end the style
    // value early. An underscore is kept too.
    std::string s;
    for (char c : font)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_')
            s += c;
    return s;
}

// The next character of `text` from `at` (moved past it), decoded from UTF-8; 0 when it is
// not a well-formed character.
unsigned long nextCharacter(const std::string& text, size_t& at)
{
    // `at` must be inside the text. It moves on even when the lead byte is bad, so a caller's loop
    // always ends.
    const unsigned char lead = static_cast<unsigned char>(text[at++]);
    // The number of bytes that follow the lead; -1 for a byte that cannot start a character.
    const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0)
        return 0;
    // Keeps the lead's payload bits: 5, 4 or 3 of them for 1, 2 or 3 following bytes. EF 82 B7
    // gives 0xF, then 0x3C2, then 0xF0B7.
    unsigned long c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i, ++at) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
    }
    return c;
}

}  // namespace

std::string symbolCharacters(const std::string& font, const std::string& text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        // A malformed character decodes to 0, which neither table maps, so it also ends the loop
        // with "".
        const std::string c = symbolText(font, nextCharacter(text, at));
        if (c.empty())
            return "";
        out += c;
    }
    return out;
}

void resolveSymbol(xmlNodePtr sym, const WordWriter& writer, xmlNsPtr host)
{
    std::string font = wordAttribute(sym, "font");
    // Without hex digits this is 0, and a number too large becomes the largest unsigned long;
    // neither has a mapping, and the range test further down leaves such an element unchanged.
    unsigned long code = std::strtoul(wordAttribute(sym, "char").c_str(), nullptr, 16);
    std::string text = symbolText(font, code);
    if (!text.empty()) {
        xmlNodePtr t = writer.newW("t");
        xmlNodeAddContent(t, BAD_CAST text.c_str());
        xmlReplaceNode(sym, t);
        // xmlReplaceNode only unlinks the old node, so it is freed here. The caller's `sym` is
        // invalid afterwards, and a walk over siblings must not continue from it.
        xmlFreeNode(sym);
        return;
    }
    // The code point in the font's own encoding, with the font, for the sheet to show.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
        return;
    // The reverse of symbolText's shift: 0x4A becomes 0xF04A, so the value cannot be taken for the
    // ordinary letter J.
    if (code < 0x100)
        code += 0xF000;
    std::string c;
    appendUtf8(c, code);
    // Only the attributes need `host`; a mapped symbol has already been replaced without it.
    if (host == nullptr)
        return;
    xmlSetNsProp(sym, host, BAD_CAST "char", BAD_CAST c.c_str());
    xmlSetNsProp(sym, host, BAD_CAST "font", BAD_CAST safeFontName(font).c_str());
}

}  // namespace docx2html
