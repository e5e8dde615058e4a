// How text looks: the face, size and colour of every run and paragraph, resolved in Word's
// order (the document defaults, the table style of a cell, the paragraph style through
// basedOn, the character style through basedOn, direct formatting; Styles.h) and written so
// that the page repeats no default:
//
//   - the page's base, the document defaults under the default paragraph style (Word's own
//     10 pt in Times New Roman where nothing sets them), goes on the main part's document
//     element as kavo:font (the face), kavo:family (fontTable.xml's w:family of that face),
//     kavo:sz (half points) and kavo:color (six hex digits; absent for auto), which the
//     sheet writes once, on the body;
//   - a paragraph whose styles give it another face, size or colour than the page's carries
//     the same attributes on its w:p, with kavo:look="1" beside any of them (the one the
//     sheet tests for all); a heading (h1 ... h6 by the map) carries its size and
//     its weight (kavo:b "1" or "0") always, and a preformatted paragraph (pre) its face and
//     size always, since a browser gives those elements looks of its own; a paragraph of
//     another style the map renders carries kavo:b "1", kavo:i "1", kavo:caps "1" and
//     kavo:smallCaps "1" where its styles make it bold, italic or capitals (the run pass
//     leaves those styles' switches to the map);
//   - a run carries w:rFonts (w:ascii the face, kavo:family its family), w:sz and w:color
//     only where they differ from its paragraph's; direct ones equal to the paragraph's are
//     taken away, and so is a w:sz that is no size (not 1 to 3276 half points); where every
//     run of a paragraph with text carries the same one (direct formatting repeated on each
//     run, as many documents have it), it goes on the paragraph instead (a colour only where
//     no run is in a link, which the page draws in a colour of its own);
//   - a run that is not bold in a bold heading (<w:b w:val="0"/>) carries kavo:normal in its
//     w:rPr;
//   - character spacing (w:spacing) and scaling (w:w) a style gives are written on the run
//     that has none of its own; w:lang stays on a run only where it differs from the document
//     defaults' language.
//
// The face of a run is the one of the slot its text's script takes: w:cs for a run with w:rtl
// or w:cs, else by the first letter of its text: an East Asian character (CJK, kana, Hangul,
// full-width forms) w:eastAsia, a Hebrew, Arabic, Syriac or Thaana one w:cs, another character
// past ASCII w:hAnsi (w:eastAsia with w:hint="eastAsia"), else w:ascii. A slot names a face
// (w:ascii ...) or a theme font (w:asciiTheme="minorHAnsi" ..., which wins), looked up in the
// theme's major and minor fonts (Themes.h); an empty slot takes the w:ascii slot's face. A
// paragraph's and the page's face is their w:ascii slot's. A complex-script run's size is
// its w:sz (w:szCs is not read).
#ifndef KAVO_DOCX2HTML_RUNLOOK_H
#define KAVO_DOCX2HTML_RUNLOOK_H

#include <map>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "docx2html/word/Styles.h"
#include "docx2html/word/Themes.h"
#include "docx2html/word/WordWriter.h"

namespace docx2html {

// fontTable.xml: each w:font's w:family (roman, swiss, modern, script, decorative) by its
// w:name, compared without case; the first of each name, names of at most 64 bytes, at most
// kMaxFonts fonts.
class FontTable {
public:
    static constexpr int kMaxFonts = 1024;

    FontTable() = default;
    explicit FontTable(xmlDocPtr fontTable);

    // The family of `face`, "" when the table does not say.
    std::string family(const std::string& face) const;

private:
    std::map<std::string, std::string> m_families;
};

// What the document says about its fonts beside the styles: the theme's and the font table's.
struct DocumentFonts {
    ThemeFonts theme;
    FontTable table;
};

// The face, size (half points) and colour ("" for auto) of a paragraph or of the page, and
// whether it is bold (for headings).
struct Look {
    std::string face;
    long size = 20;
    std::string color;
    bool bold = false;
};

class RunLook {
public:
    RunLook(const Styles& styles, const DocumentFonts& fonts, const WordWriter& writer, xmlNsPtr kavo);

    // The page's base on `document` (the main part's document element; nothing for another).
    void page(xmlNodePtr document) const;

    // The look of the paragraph `p`, whose styles give it `run` (the defaults, the cell's table
    // style and the paragraph style's chain); written on it where it differs from the page's.
    // `element` is the element the map makes it ("" for the default).
    Look paragraph(xmlNodePtr p, const RunProperties& run, const std::string& element) const;

    // Writes the face, size and colour of the run `r` (`run`: resolved through every layer)
    // where they differ from its paragraph's `look`, and its spacing, scaling and language;
    // true when it carries a face, size or colour of its own.
    bool run(xmlNodePtr r, const RunProperties& run, const Look& look, bool heading) const;

    // Where every run of `p` with text (`runs`: its runs, as run() left them) carries the same
    // face, size or colour, that goes on the paragraph instead, once.
    void hoist(xmlNodePtr p, const std::vector<xmlNodePtr>& runs) const;

private:
    std::string face(const RunProperties& run, int slot) const;
    void setFont(xmlNodePtr rPr, const std::string& face) const;

    const Styles& m_styles;
    const DocumentFonts& m_fonts;
    const WordWriter& m_writer;
    xmlNsPtr m_kavo;
    Look m_page;
    std::string m_lang;
};

}  // namespace docx2html

#endif
