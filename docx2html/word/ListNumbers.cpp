#include "docx2html/word/ListNumbers.h"

#include <algorithm>
#include <cctype>

#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// A start value as Word counts it: within a signed 32-bit value.
bool readStart(xmlNodePtr element, long& start)
{
    if (!parseInt(wordValue(element), start))
        return false;
    start = std::clamp(start, ListLevels::kSmallest, ListLevels::kLargest);
    return true;
}

void readLevel(xmlNodePtr lvl, Level& level)
{
    if (xmlNodePtr s = wordChild(lvl, "start"))
        readStart(s, level.start);
    if (xmlNodePtr f = wordChild(lvl, "numFmt"))
        level.format = wordValue(f);
    if (xmlNodePtr t = wordChild(lvl, "lvlText"))
        if ((level.hasText = wordValue(t, level.text)) && level.text.size() > Level::kMaxText) {
            // Cut where a UTF-8 character begins.
            size_t end = Level::kMaxText;
            while (end > 0 && (static_cast<unsigned char>(level.text[end]) & 0xC0) == 0x80)
                --end;
            level.text.resize(end);
        }
    if (xmlNodePtr s = wordChild(lvl, "suff"))
        level.suffix = wordValue(s);
    if (xmlNodePtr p = wordChild(lvl, "pStyle"))
        level.pStyle = wordValue(p);
    level.legal = onOff(lvl, "isLgl") == 1;
}

void readLevels(xmlNodePtr abstract, std::array<Level, 9>& levels)
{
    for (xmlNodePtr l = abstract->children; l != nullptr; l = l->next) {
        long i;
        if (isWord(l, "lvl") && parseInt(wordAttribute(l, "ilvl"), i) && i >= 0 && i <= 8)
            readLevel(l, levels[i]);
    }
}

std::string roman(long n, bool upper)
{
    static const struct {
        long value;
        const char* digits;
    } table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                 {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    std::string s;
    for (const auto& r : table)
        for (; n >= r.value && s.size() < 64; n -= r.value)
            s += r.digits;
    if (upper)
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string numberText(long n, const std::string& f)
{
    if (n > 0 && n < 4000 && (f == "lowerRoman" || f == "upperRoman"))
        return roman(n, f == "upperRoman");
    if (n > 0 && (f == "lowerLetter" || f == "upperLetter")) {
        // a ... z, aa ... zz, as Word repeats the letter
        char c = static_cast<char>((f == "upperLetter" ? 'A' : 'a') + (n - 1) % 26);
        return std::string(static_cast<size_t>(std::min<long>((n - 1) / 26 + 1, 64)), c);
    }
    if (f == "decimalZero" && n >= 0 && n < 10)
        return "0" + std::to_string(n);
    return std::to_string(n);
}

}  // namespace

ListLevels::ListLevels(xmlDocPtr numbering)
{
    xmlNodePtr root = numbering ? xmlDocGetRootElement(numbering) : nullptr;
    if (root == nullptr)
        return;
    std::map<std::string, xmlNodePtr> abstracts;
    for (xmlNodePtr n = root->children; n != nullptr; n = n->next)
        if (isWord(n, "abstractNum"))
            abstracts.emplace(wordAttribute(n, "abstractNumId"), n);
    for (xmlNodePtr n = root->children; n != nullptr; n = n->next) {
        if (!isWord(n, "num"))
            continue;
        Instance instance;
        auto a = abstracts.find(wordValue(wordChild(n, "abstractNumId")));
        if (a != abstracts.end())
            readLevels(a->second, instance.levels);
        for (xmlNodePtr o = n->children; o != nullptr; o = o->next) {
            long l;
            if (!isWord(o, "lvlOverride") || !parseInt(wordAttribute(o, "ilvl"), l) || l < 0 || l > 8)
                continue;
            if (xmlNodePtr s = wordChild(o, "startOverride"))
                instance.startOverride[l] = readStart(s, instance.startValue[l]);
            if (xmlNodePtr lvl = wordChild(o, "lvl"))
                readLevel(lvl, instance.levels[l]);
        }
        m_instances.emplace(wordAttribute(n, "numId"), instance);
    }
}

const Instance* ListLevels::instance(const std::string& numId) const
{
    auto f = m_instances.find(numId);
    return f == m_instances.end() ? nullptr : &f->second;
}

long ListNumbers::levelOfStyle(const std::string& numId, const std::string& style) const
{
    if (const Instance* i = instance(numId))
        for (long l = 0; l < 9; ++l)
            if (i->levels[l].pStyle == style)
                return l;
    return -1;
}

std::string ListNumbers::next(const std::string& numId, long level)
{
    const Instance* inst = instance(numId);
    if (inst == nullptr || level < 0 || level > 8)
        return "";
    Counters& c = m_counters[numId];
    auto startOf = [&](long l) { return inst->startOverride[l] ? inst->startValue[l] : inst->levels[l].start; };
    // Word's counter stops at its largest value.
    c.value[level] = !c.used[level] ? startOf(level) : c.value[level] < ListLevels::kLargest ? c.value[level] + 1 : ListLevels::kLargest;
    c.used[level] = true;
    for (long deeper = level + 1; deeper < 9; ++deeper)
        c.used[deeper] = false;
    const Level& lvl = inst->levels[level];
    if (lvl.format == "bullet" || lvl.format == "none" || !lvl.hasText)
        return "";
    std::string label;
    for (size_t i = 0; i < lvl.text.size(); ++i) {
        char d = i + 1 < lvl.text.size() ? lvl.text[i + 1] : '\0';
        if (lvl.text[i] == '%' && d >= '1' && d <= '9') {
            long l = d - '1';
            long value = c.used[l] ? c.value[l] : startOf(l);
            label += numberText(value, lvl.legal ? "decimal" : inst->levels[l].format);
            ++i;
        } else {
            label += lvl.text[i];
        }
    }
    if (!label.empty() && lvl.suffix != "nothing")
        label += ' ';
    return label;
}

}  // namespace docx2html
