// The numbers Word shows for the items of its lists, counted in document order: the levels
// of each numbering instance of numbering.xml (start, format, text, suffix, legal numbering,
// overrides), for the numbered headings the paragraph pass writes as text ("2.1 ").
//
// A number stays within what Word counts to, a signed 32-bit value: a start value past it
// (w:start, w:startOverride) is taken as the nearest bound, and a count that reaches the top
// stays there. A level's text (w:lvlText, "%1.%2.") is read up to Level::kMaxText bytes:
// every numbered heading writes it out, so a longer one would make the page, and the time
// taken, grow with the headings times its length.
#ifndef KAVO_DOCX2HTML_LISTNUMBERS_H
#define KAVO_DOCX2HTML_LISTNUMBERS_H

#include <array>
#include <map>
#include <string>

#include <libxml/tree.h>

namespace docx2html {

struct Level {
    static constexpr size_t kMaxText = 256;  // far past the "Chapter %1." of a real document

    long start = 1;
    std::string format = "decimal";
    std::string text;
    bool hasText = false;
    std::string suffix = "tab";
    bool legal = false;
    std::string pStyle;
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

// The items of one part, counted as they come.
class ListNumbers {
public:
    // None of the instances of `levels` counted yet; `levels` outlives this.
    explicit ListNumbers(const ListLevels& levels) : m_levels(levels) {}

    const Instance* instance(const std::string& numId) const { return m_levels.instance(numId); }

    // The level whose w:pStyle names `style`, or -1.
    long levelOfStyle(const std::string& numId, const std::string& style) const;

    // Counts one more item of (numId, level) and gives its number as Word shows it ("2.1 "),
    // "" when the level shows none.
    std::string next(const std::string& numId, long level);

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
