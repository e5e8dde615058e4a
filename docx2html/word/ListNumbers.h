// The numbers Word shows for the items of its lists, counted in document order: the levels
// of each numbering instance of numbering.xml (start, format, text, suffix, legal numbering,
// overrides), for the numbered headings the paragraph pass writes as text ("2.1 ").
#ifndef KAVO_DOCX2HTML_LISTNUMBERS_H
#define KAVO_DOCX2HTML_LISTNUMBERS_H

#include <array>
#include <map>
#include <string>

#include <libxml/tree.h>

namespace docx2html {

struct Level {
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

class ListNumbers {
public:
    // The instances of the parsed numbering.xml (null: none), none of them counted yet.
    explicit ListNumbers(xmlDocPtr numbering);

    const Instance* instance(const std::string& numId) const;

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

    std::map<std::string, Instance> m_instances;
    std::map<std::string, Counters> m_counters;
};

}  // namespace docx2html

#endif
