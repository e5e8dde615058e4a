// The numbers Word shows for the items of its lists, counted in document order: the levels
// of each numbering instance of numbering.xml (start, format, text, suffix, legal numbering,
// restarts, the marker's run properties, overrides), for every numbered paragraph: a list
// item's marker (the paragraph pass writes it as a run of its own, Paragraphs.h) and a
// numbered heading's number as text ("2.1 ").
//
// A marker is the level's w:lvlText with each "%N" the current value of level N in level
// N's w:numFmt (all in decimal under w:isLgl): decimal, upperRoman, lowerRoman (1 to 3999),
// upperLetter, lowerLetter (the letter repeated, "aa" after "z"), ordinal ("1st"),
// cardinalText ("One"), ordinalText ("First") in English (the document's language is not
// consulted), decimalZero ("01" below 10), decimalEnclosedCircle (1 to 20), decimalFullWidth,
// chineseCounting, chineseCountingThousand, ideographTraditional (1 to 10), japaneseCounting,
// koreanDigital, hebrew1 (1 to 9999), arabicAlpha, thaiNumbers, hex (upper case), none (no
// number); a value outside a format's range, and a format not named here, in decimal. A
// bullet's marker is the level's text itself, a character of the Symbol or Wingdings font
// mapped to Unicode (Symbols.h), whose font the marker then leaves out.
//
// Counting: a level counts its items from its start (w:startOverride of the instance over
// w:start), and starts again after an item of a level above it: any level above (no
// w:lvlRestart), one up to level N (w:lvlRestart N, 1-based), or never (0). A level that
// has no item yet shows its start value in another level's text.
//
// A number stays within what Word counts to, a signed 32-bit value: a start value past it
// (w:start, w:startOverride) is taken as the nearest bound, and a count that reaches the top
// stays there. A level's text (w:lvlText, "%1.%2.") is read up to Level::kMaxText bytes, and
// a marker is cut at Level::kMaxMarker bytes: every numbered paragraph writes its marker
// out, so a longer one would make the page, and the time taken, grow with the items times
// its length. A level's run properties are kept up to kMaxProperties elements of
// kMaxAttributes attributes, each value up to kMaxText bytes; the levels of an abstract
// numbering are read once, however many instances name it and however many w:lvl it has
// (levels past 8 are not Word's and are skipped).
#ifndef KAVO_DOCX2HTML_LISTNUMBERS_H
#define KAVO_DOCX2HTML_LISTNUMBERS_H

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <libxml/tree.h>

namespace docx2html {

// One run property of a level's w:rPr: its local name and its w: attributes.
struct RunProperty {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
};

struct Level {
    static constexpr size_t kMaxText = 256;     // far past the "Chapter %1." of a real document
    static constexpr size_t kMaxMarker = 128;   // a marker's bytes
    static constexpr size_t kMaxProperties = 16;
    static constexpr size_t kMaxAttributes = 8;

    long start = 1;
    std::string format = "decimal";
    std::string text;
    bool hasText = false;
    std::string suffix = "tab";
    bool legal = false;
    long restart = -1;  // w:lvlRestart: -1 after any level above, 0 never, N after levels 1 to N
    std::string pStyle;
    std::string font;   // w:rPr/w:rFonts' w:ascii (else w:hAnsi): a bullet's font
    std::vector<RunProperty> run;  // w:rPr, for the marker
};

struct Instance {
    std::array<Level, 9> levels;
    std::array<bool, 9> startOverride{};
    std::array<long, 9> startValue{};
};

// The instances of a parsed numbering.xml, read once for every part of the package.
class ListLevels {
public:
    static constexpr long kSmallest = -2147483647L - 1;
    static constexpr long kLargest = 2147483647L;

    // From the parsed numbering.xml (null: none).
    explicit ListLevels(xmlDocPtr numbering);

    const Instance* instance(const std::string& numId) const;

private:
    std::map<std::string, Instance> m_instances;
};

// What one numbered paragraph shows before its text.
struct Marker {
    std::string text;             // as Word shows it ("2.1.", "Article 3:", "•"); "" for none
    std::string suffix = "tab";   // w:suff: "tab", "space" or "nothing"
    bool symbol = false;          // text is a symbol font's character mapped to Unicode
    const Level* level = nullptr; // the paragraph's level; null when the numbering has none
};

// A number in one of Word's formats (above), as UTF-8.
std::string formatNumber(long n, const std::string& format);

// The items of one part, counted as they come.
class ListNumbers {
public:
    // None of the instances of `levels` counted yet; `levels` outlives this.
    explicit ListNumbers(const ListLevels& levels) : m_levels(levels) {}

    const Instance* instance(const std::string& numId) const { return m_levels.instance(numId); }

    // The level whose w:pStyle names `style`, or -1.
    long levelOfStyle(const std::string& numId, const std::string& style) const;

    // Counts one more item of (numId, level) and gives its marker as Word shows it.
    Marker next(const std::string& numId, long level);

private:
    struct Counters {
        std::array<long, 9> value{};
        std::array<bool, 9> used{};
    };

    const ListLevels& m_levels;
    std::map<std::string, Counters> m_counters;
};

}  // namespace docx2html

#endif
