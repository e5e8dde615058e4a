// Theme colours and pattern shading made explicit: a colour that names a slot of the
// document's theme (w:themeColor, w:themeFill) gets the hex value Word draws, and a shading
// pattern the colour it blends to, so that every later reader (the table pass, the run
// formatting, the style sheet) reads one plain colour.
//
// The theme is the part the main part's relationship of type .../theme names (in Word
// word/theme/theme1.xml), parsed as every part is parsed (the same caps); its a:clrScheme
// gives the twelve slots dk1 lt1 dk2 lt2 accent1-6 hlink folHlink, each an a:srgbClr/@val or
// an a:sysClr/@lastClr of six hex digits (any other value leaves its slot unknown).
// w:themeColor names dark1 light1 dark2 light2 accent1-6 hyperlink followedHyperlink directly;
// background1, text1, background2 and text2 (and the accents and links, if it says so) go
// through w:clrSchemeMapping in word/settings.xml (@w:bg1 @w:t1 @w:bg2 @w:t2 ..., by default
// bg1 light1, t1 dark1, bg2 light2, t2 dark2).
//
// A tint or shade (w:themeTint, w:themeShade; w:themeFillTint, w:themeFillShade: two hex
// digits, 00-FF) changes the slot's luminance in HSL, as Word documents it (Office's notes on
// the standard, for w:color, w:shd and the borders): a shade s multiplies it by s/255, a tint t
// takes it to L * t/255 + (1 - t/255); with both, the tint alone counts, as Word does.
//
// Written: w:color/@w:val (runs), @w:color of a border (w:top ... w:insideV, w:bdr, w:pBdr's)
// and of w:shd (its pattern colour), w:shd/@w:fill; the theme attributes that were resolved
// are then removed. Word writes the colour it worked out beside the theme reference; where
// that value is six hex digits within two steps of ours in each channel it is kept (it is
// Word's own rounding of the same computation), else ours replaces it. A reference to an
// unknown slot, or any colour at all when the document has no theme (or a theme that is not
// well-formed), stays as it was: the written value, if any, is what Word showed last.
// Every value read is checked: one that is not hex of the right length counts as absent.
//
// Then, in the same walk and of the colours the theme gave, pattern shading: a w:shd whose
// w:val is a pattern Word draws as the pattern colour (w:color) over the fill (w:fill) is made
// the one colour a browser can paint, the blend, written as w:fill with w:val "clear": pctN at
// N percent (pct12, pct37, pct62, pct87 at 12.5, 37.5, 62.5 and 87.5), solid at 100; the
// hatches by the share of ink in Word's 8 by 8 cell (horzStripe, vertStripe, diagStripe,
// reverseDiagStripe at 50 percent, their thin forms at 25; horzCross and diagCross at 75, their
// thin forms at 43.75). An auto (or absent) pattern colour is black, an auto fill white; each
// channel is rounded to the nearest. clear, nil, a value Word does not know and a colour that
// is neither auto nor six hex digits leave the shading as it is. This holds for every w:shd:
// cells', paragraphs', runs', and those of styles.xml (table styles' parts, paragraph and
// character styles), so every reader after this sees the colour Word shows.
#ifndef KAVO_DOCX2HTML_THEMES_H
#define KAVO_DOCX2HTML_THEMES_H

#include <array>
#include <string>

#include <libxml/tree.h>

#include "docx2html/word/Normalise.h"

namespace docx2html {

class ThemeColours {
public:
    // No theme: nothing resolves.
    ThemeColours() = default;

    // From the parsed theme part and settings.xml (either may be null).
    ThemeColours(xmlDocPtr theme, xmlDocPtr settings);

    // The colour (0xRRGGBB) a w:themeColor value names, -1 when unknown.
    int colour(const std::string& name) const;

    bool empty() const { return m_empty; }

private:
    std::array<int, 12> m_slots{{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};
    std::array<int, 16> m_mapping{};  // the slot each w:themeColor name goes to
    bool m_empty = true;
};

// The theme's fonts (its a:fontScheme): the major (headings) and minor (body) fonts' faces
// for Latin text (a:latin), East Asian text (a:ea) and complex scripts (a:cs), each its
// @typeface, at most 64 bytes (a longer one, or an empty one, counts as none).
class ThemeFonts {
public:
    ThemeFonts() = default;
    explicit ThemeFonts(xmlDocPtr theme);

    // The face a theme font reference names: majorAscii, majorHAnsi, majorEastAsia,
    // majorBidi and their minor forms; "" when unknown or the theme has none.
    std::string face(const std::string& reference) const;

private:
    std::array<std::string, 6> m_faces;  // major latin ea cs, minor latin ea cs
};

// `colour` with the tint or shade (0-255; -1 for none) applied as Word applies it.
int tintedColour(int colour, int tint, int shade);

// Resolves every theme colour under `root` (the element itself included; none when `theme`
// is empty), then blends every pattern shading there; linear in the elements, ticking `clock`.
void resolveColours(xmlNodePtr root, const ThemeColours& theme, PassClock& clock);

}  // namespace docx2html

#endif
