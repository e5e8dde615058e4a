/*
 * Turns a numbering part into list markers. The ListLevels constructor reads the w:abstractNum
 * elements into nine levels each, then gives every w:num a copy of its own with the overrides
 * applied. ListNumbers::next advances the counters kept for one numId and writes the marker's text
 * from the level's pattern, with formatNumber spelling out each number. Each call changes those
 * counters, so the calls must come in the order the paragraphs are numbered.
 */
#include "docx2html/word/ListNumbers.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "docx2html/Common.h"
#include "docx2html/word/Symbols.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// `text` cut to at most `size` bytes where a UTF-8 character begins.
void cutUtf8(std::string& text, size_t size)
{
    if (text.size() <= size)
        return;
    size_t end = size;
    // text[end] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the
    // cut would split a character, so it moves back: "aé" (61 C3 A9) cut to 2 bytes steps from A9
    // to C3 and leaves "a".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

// A start value as Word counts it: within a signed 32-bit value.
bool readStart(xmlNodePtr element, long& start)
{
    if (!parseInt(wordValue(element), start))
        return false;
    start = std::clamp(start, ListLevels::kSmallest, ListLevels::kLargest);
    return true;
}

// The level's w:rPr, element by element, as far as Level's bounds keep it.
void readRun(xmlNodePtr rPr, Level& level)
{
    for (xmlNodePtr e = firstElement(rPr->children); e != nullptr; e = nextElement(e)) {
        if (e->ns == nullptr || e->ns->href == nullptr || std::strcmp(reinterpret_cast<const char*>(e->ns->href), kWordNamespace) != 0)
            continue;
        // Elements of other namespaces were skipped above and do not count here. The loop ends at
        // the bound, so a w:rFonts after it sets no font either.
        if (level.run.size() >= Level::kMaxProperties)
            break;
        RunProperty property;
        property.name = reinterpret_cast<const char*>(e->name);
        for (xmlAttrPtr a = e->properties; a != nullptr && property.attributes.size() < Level::kMaxAttributes; a = a->next) {
            if (a->ns == nullptr || std::strcmp(reinterpret_cast<const char*>(a->ns->href), kWordNamespace) != 0)
                continue;
            std::string value;
            if (!wordAttribute(e, reinterpret_cast<const char*>(a->name), value))
                continue;
            cutUtf8(value, Level::kMaxText);
            property.attributes.emplace_back(reinterpret_cast<const char*>(a->name), value);
        }
        // The first slot with a name wins, w:ascii before w:hAnsi. next passes this font to
        // symbolCharacters to map a bullet's text.
        if (property.name == "rFonts") {
            for (const char* slot : {"ascii", "hAnsi"})
                if (level.font.empty())
                    level.font = wordAttribute(e, slot);
            cutUtf8(level.font, Level::kMaxText);
        }
        // The move empties `property`, so it has to stay after the last use of its name.
        level.run.push_back(std::move(property));
    }
}

// Sets only what `lvl` states and leaves the rest of `level` as it was, so the caller passes a
// fresh Level when nothing older may show through.
void readLevel(xmlNodePtr lvl, Level& level)
{
    if (xmlNodePtr s = wordChild(lvl, "start"))
        readStart(s, level.start);
    if (xmlNodePtr f = wordChild(lvl, "numFmt"))
        level.format = wordValue(f);
    if (xmlNodePtr t = wordChild(lvl, "lvlText"))
        if ((level.hasText = wordValue(t, level.text)))
            cutUtf8(level.text, Level::kMaxText);
    if (xmlNodePtr s = wordChild(lvl, "suff"))
        level.suffix = wordValue(s);
    if (xmlNodePtr r = wordChild(lvl, "lvlRestart")) {
        // next resets a level when the counted level is below this number. Counted levels there
        // are at most 7, so 9 does the same as any larger value. A negative or unreadable value
        // leaves the field alone.
        long restart;
        if (parseInt(wordValue(r), restart) && restart >= 0)
            level.restart = std::min<long>(restart, 9);
    }
    if (xmlNodePtr p = wordChild(lvl, "pStyle"))
        level.pStyle = wordValue(p);
    if (xmlNodePtr r = wordChild(lvl, "rPr"))
        readRun(r, level);
    level.legal = onOff(lvl, "isLgl") == 1;
}

void readLevels(xmlNodePtr abstract, std::array<Level, 9>& levels)
{
    std::array<bool, 9> read{};
    for (xmlNodePtr l = abstract->children; l != nullptr; l = l->next) {
        // The range test comes before read[i] in the condition below, because i comes from the
        // document and indexes both arrays. A level without a w:lvl keeps its defaults.
        long i;
        // The first w:lvl of each level, as the sheet's paths find it.
        if (isWord(l, "lvl") && parseInt(wordAttribute(l, "ilvl"), i) && i >= 0 && i <= 8 && !read[i]) {
            read[i] = true;
            readLevel(l, levels[i]);
        }
    }
}

// Takes the largest value that still fits, again and again, so the table must stay in descending
// order with pairs such as "cm" in their place: 1994 gives m, cm, xc, iv. Each further thousand
// adds an "m"; formatNumber keeps n below 4000.
std::string roman(long n, bool upper)
{
    static const struct {
        long value;
        const char* digits;
    } table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                 {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    std::string s;
    for (const auto& r : table)
        for (; n >= r.value; n -= r.value)
            s += r.digits;
    if (upper)
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const char* const kOnes[] = {"zero",    "one",     "two",       "three",    "four",     "five",    "six",
                             "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
                             "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
// The first two entries are placeholders: belowThousand takes numbers under 20 from kOnes.
const char* const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// 0 <= n < 1000, in English words: "one hundred twenty-three".
std::string belowThousand(long n)
{
    std::string s;
    if (n >= 100) {
        s = std::string(kOnes[n / 100]) + " hundred";
        n %= 100;
        // A round hundred ends here, otherwise 300 would read "three hundred zero". A plain 0
        // still reaches kOnes and gives "zero".
        if (n == 0)
            return s;
        s += ' ';
    }
    if (n < 20)
        return s + kOnes[n];
    s += kTens[n / 10];
    if (n % 10 != 0)
        s += std::string("-") + kOnes[n % 10];
    return s;
}

// 0 <= n, in English words.
std::string cardinal(long n)
{
    if (n < 1000)
        return belowThousand(n);
    static const struct {
        long value;
        const char* name;
    } groups[] = {{1000000000L, " billion"}, {1000000L, " million"}, {1000L, " thousand"}};
    std::string s;
    // Each group's count goes through belowThousand and so must be under 1000. 1002003 becomes
    // "one million", " two thousand", and the rest adds " three" after the loop; a group with a
    // count of 0 is left out.
    for (const auto& g : groups) {
        if (n >= g.value) {
            s += (s.empty() ? "" : " ") + belowThousand(n / g.value) + g.name;
            n %= g.value;
        }
    }
    if (n > 0)
        s += " " + belowThousand(n);
    return s;
}

// The cardinal words with their last word as an ordinal: "twenty-first", "one hundredth".
std::string ordinalWords(long n)
{
    std::string s = cardinal(n);
    // Only the word after the last space or hyphen changes: "twenty-one" splits before "one" and
    // becomes "twenty-first". "forty" goes through the y rule to "fortieth", and "one hundred"
    // just takes "th".
    size_t start = s.find_last_of(" -");
    start = start == std::string::npos ? 0 : start + 1;
    const std::string last = s.substr(start);
    static const struct {
        const char* cardinal;
        const char* ordinal;
    } irregular[] = {{"one", "first"},  {"two", "second"}, {"three", "third"}, {"five", "fifth"},
                     {"eight", "eighth"}, {"nine", "ninth"}, {"twelve", "twelfth"}};
    for (const auto& i : irregular)
        if (last == i.cardinal)
            return s.substr(0, start) + i.ordinal;
    if (last.back() == 'y')
        return s.substr(0, s.size() - 1) + "ieth";
    return s + "th";
}

// Raises the first letter only, so 21 reads "Twenty-one". It works on one byte, which is enough
// for the English words it is given.
std::string capitalised(std::string s)
{
    if (!s.empty())
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// n's decimal digits, each as the character `digits[d]`.
std::string eachDigit(long n, const unsigned long* digits)
{
    std::string out;
    // n must not be negative: a minus sign would index before the table. formatNumber tests this
    // before each call.
    for (char c : std::to_string(n))
        appendUtf8(out, digits[c - '0']);
    return out;
}

// Indexed by digit. The entry for 0 is used by eachDigit only, since counting skips zero digits
// and writes its own `zero`.
const unsigned long kChineseDigits[] = {0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};

// Chinese and Japanese counting with ten, hundred, thousand and ten thousand, up to
// 99999999: 10 十, 21 二十一, 110 一百一十, 101 一百零一 (`zero` in a gap; none in Japanese
// counting, which also leaves out the one before ten, hundred and thousand: 百, 千).
std::string counting(long n, unsigned long zero, bool japanese)
{
    static const unsigned long units[] = {0, 0x5341, 0x767E, 0x5343};  // 十 百 千
    static const long powers[] = {1, 10, 100, 1000};
    // Writes one group of four digits from thousands down to ones; `leading` says that nothing
    // stands before the group.
    auto group = [&](long g, bool leading) {  // 0 < g < 10000
        std::string out;
        bool gap = false;
        for (int place = 3; place >= 0; --place) {
            const long d = g / powers[place] % 10;
            if (d == 0) {
                // A gap counts only after something was written, and its sign waits for the next
                // digit that is not 0. So 1001 gets one zero for its two empty places (一千零一), and
                // 110 gets none at its end.
                gap = gap || !out.empty();
                continue;
            }
            if (gap && zero != 0)
                appendUtf8(out, zero);
            gap = false;
            // Chinese counting drops the one only before a ten that opens the number: 10 is 十, but
            // 110 is 一百一十. Japanese counting drops it before every unit, never in the ones place.
            const bool omitOne = d == 1 && place > 0 && (japanese || (place == 1 && out.empty() && leading));
            if (!omitOne)
                appendUtf8(out, kChineseDigits[d]);
            if (place > 0)
                appendUtf8(out, units[place]);
        }
        return out;
    };
    // From here n splits into two groups of four digits, so it must stay under 100000000 for the
    // upper group to fit.
    if (n < 10000)
        return group(n, true);
    std::string out = group(n / 10000, true);
    appendUtf8(out, 0x4E07);  // 万
    const long low = n % 10000;
    if (low != 0) {
        // group does not show zeros at its own front, so an empty thousands place is marked here:
        // 10500 is 一万零五百. The lower group is not leading, which keeps its one before ten: 100010
        // is 十万零一十.
        if (low < 1000 && zero != 0)
            appendUtf8(out, zero);
        out += group(low, false);
    }
    return out;
}

// a ... z, aa ... zz: the letter repeated, as Word writes it (at most 64 times)
std::string letters(long n, const char* alphabet, long count)
{
    // n must be at least 1. With 26 letters, 26 gives "z", 27 gives (27 - 1) / 26 + 1 = 2 times
    // "a", and 53 gives "aaa".
    const long repeat = std::min<long>((n - 1) / count + 1, 64);
    return std::string(static_cast<size_t>(repeat), alphabet[(n - 1) % count]);
}

}  // namespace

// Each case tests its own range, and whatever no case takes falls through to plain decimal digits
// at the end. That covers "decimal", unknown formats and numbers out of range: 4000 in upperRoman
// gives "4000", 0 in lowerLetter gives "0".
std::string formatNumber(long n, const std::string& f)
{
    if (f == "none")
        return "";
    if (n > 0 && n < 4000 && (f == "lowerRoman" || f == "upperRoman"))
        return roman(n, f == "upperRoman");
    if (n > 0 && (f == "lowerLetter" || f == "upperLetter"))
        return letters(n, f == "upperLetter" ? "ABCDEFGHIJKLMNOPQRSTUVWXYZ" : "abcdefghijklmnopqrstuvwxyz", 26);
    if (n >= 0 && f == "ordinal") {
        // 11, 12 and 13 take "th" in every hundred, so the last two digits are tested before the
        // last one: 111 gives "111th", 121 gives "121st".
        const long tens = n % 100, ones = n % 10;
        const char* suffix = tens >= 11 && tens <= 13 ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
        return std::to_string(n) + suffix;
    }
    if (n >= 0 && f == "cardinalText")
        return capitalised(cardinal(n));
    if (n > 0 && f == "ordinalText")
        return capitalised(ordinalWords(n));
    if (f == "decimalZero" && n >= 0 && n < 10)
        return "0" + std::to_string(n);
    std::string out;
    if (n > 0 && n <= 20 && f == "decimalEnclosedCircle") {
        // The circled numbers 1 to 20 follow one another from U+2460, so n - 1 is the offset.
        appendUtf8(out, 0x2460 + n - 1);
        return out;
    }
    if (n >= 0 && (f == "decimalFullWidth" || f == "decimalFullWidth2")) {
        static const unsigned long digits[] = {0xFF10, 0xFF11, 0xFF12, 0xFF13, 0xFF14, 0xFF15, 0xFF16, 0xFF17, 0xFF18, 0xFF19};
        return eachDigit(n, digits);
    }
    if (n >= 0 && f == "thaiNumbers") {
        static const unsigned long digits[] = {0x0E50, 0x0E51, 0x0E52, 0x0E53, 0x0E54, 0x0E55, 0x0E56, 0x0E57, 0x0E58, 0x0E59};
        return eachDigit(n, digits);
    }
    if (n >= 0 && f == "koreanDigital") {
        static const unsigned long digits[] = {0xC601, 0xC77C, 0xC774, 0xC0BC, 0xC0AC, 0xC624, 0xC721, 0xCE60, 0xD314, 0xAD6C};
        return eachDigit(n, digits);
    }
    if (n == 0 && (f == "chineseCounting" || f == "chineseCountingThousand" || f == "japaneseCounting")) {
        appendUtf8(out, 0x3007);
        return out;
    }
    if (n > 0 && n < 100000000L && f == "chineseCountingThousand")
        return counting(n, 0x96F6, false);  // 零 in the gaps
    if (n > 0 && n < 100000000L && f == "japaneseCounting")
        return counting(n, 0, true);
    if (n > 0 && f == "chineseCounting")
        // up to 99 with ten (十, 二十一), above that digit by digit (一〇一)
        return n < 100 ? counting(n, 0, false) : eachDigit(n, kChineseDigits);
    if (n > 0 && n <= 10 && f == "ideographTraditional") {
        static const unsigned long stems[] = {0x7532, 0x4E59, 0x4E19, 0x4E01, 0x620A, 0x5DF1, 0x5E9A, 0x8F9B, 0x58EC, 0x7678};
        appendUtf8(out, stems[n - 1]);
        return out;
    }
    if (n > 0 && n < 10000 && f == "hebrew1") {
        static const unsigned long hundreds[] = {0, 0x05E7, 0x05E8, 0x05E9, 0x05EA};  // ק ר ש ת
        static const unsigned long tens[] = {0, 0x05D9, 0x05DB, 0x05DC, 0x05DE, 0x05E0, 0x05E1, 0x05E2, 0x05E4, 0x05E6};
        long rest = n;
        // Hundreds above 400 are built by repeating the sign for 400: 715 gives 400, then 300,
        // then the special pair for 15. The limit on n keeps this to 24 repeats.
        for (; rest >= 400; rest -= 400)
            appendUtf8(out, hundreds[4]);
        if (rest >= 100)
            appendUtf8(out, hundreds[rest / 100]), rest %= 100;
        if (rest == 15 || rest == 16) {  // 9 + 6, 9 + 7: not the letters of the Name
            appendUtf8(out, 0x05D8);
            appendUtf8(out, rest == 15 ? 0x05D5 : 0x05D6);
            return out;
        }
        if (rest >= 10)
            appendUtf8(out, tens[rest / 10]), rest %= 10;
        if (rest > 0)
            appendUtf8(out, 0x05D0 + rest - 1);  // א ... ט
        return out;
    }
    if (n > 0 && f == "arabicAlpha") {
        static const unsigned long alphabet[] = {0x0623, 0x0628, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E,
                                                 0x062F, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635,
                                                 0x0636, 0x0637, 0x0638, 0x0639, 0x063A, 0x0641, 0x0642,
                                                 0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648, 0x064A};
        // Repeats like letters(), but each letter takes more than one byte in UTF-8 and is
        // appended as a code point. With 28 letters, 29 is the first letter twice.
        const long repeat = std::min<long>((n - 1) / 28 + 1, 64);
        for (long i = 0; i < repeat; ++i)
            appendUtf8(out, alphabet[(n - 1) % 28]);
        return out;
    }
    if (n >= 0 && f == "hex") {
        static const char digits[] = "0123456789ABCDEF";
        // The digits come lowest first and are put at the front: 26 gives "A", then "1A". The
        // out.empty() test lets 0 through once, for "0".
        for (unsigned long v = static_cast<unsigned long>(n); out.empty() || v > 0; v /= 16)
            out.insert(out.begin(), digits[v % 16]);
        return out;
    }
    return std::to_string(n);
}

ListLevels::ListLevels(xmlDocPtr numbering)
{
    xmlNodePtr root = numbering ? xmlDocGetRootElement(numbering) : nullptr;
    if (root == nullptr)
        return;
    // Each abstract numbering's levels, read once however many instances name it.
    std::map<std::string, std::array<Level, 9>> abstracts;
    for (xmlNodePtr n = root->children; n != nullptr; n = n->next)
        if (isWord(n, "abstractNum")) {
            // With a repeated w:abstractNumId the first one stands; later ones are not read.
            auto [at, fresh] = abstracts.try_emplace(wordAttribute(n, "abstractNumId"));
            if (fresh)
                readLevels(n, at->second);
        }
    // A second walk, so that a w:num finds its w:abstractNum wherever it stands under the root.
    for (xmlNodePtr n = root->children; n != nullptr; n = n->next) {
        if (!isWord(n, "num"))
            continue;
        Instance instance;
        auto a = abstracts.find(wordValue(wordChild(n, "abstractNumId")));
        // A w:num that names no known abstract numbering is still kept, with default levels that
        // its overrides may fill.
        if (a != abstracts.end())
            instance.levels = a->second;
        std::array<bool, 9> overridden{};
        for (xmlNodePtr o = n->children; o != nullptr; o = o->next) {
            long l;
            if (!isWord(o, "lvlOverride") || !parseInt(wordAttribute(o, "ilvl"), l) || l < 0 || l > 8 || overridden[l])
                continue;
            overridden[l] = true;
            // The start override is stored apart from the level, so replacing the level below does
            // not lose it. An unreadable value leaves the flag false, and the level's own start
            // counts.
            if (xmlNodePtr s = wordChild(o, "startOverride"))
                instance.startOverride[l] = readStart(s, instance.startValue[l]);
            if (xmlNodePtr lvl = wordChild(o, "lvl")) {
                // The instance's own level in place of the abstract numbering's.
                instance.levels[l] = Level();
                // The level was reset first, so what this w:lvl leaves out falls back to the
                // defaults, not to the abstract numbering's values.
                readLevel(lvl, instance.levels[l]);
            }
        }
        // emplace does not replace, so the first w:num with a given id is the one used.
        m_instances.emplace(wordAttribute(n, "numId"), std::move(instance));
    }
}

// Null for an id without a w:num. The pointer leads into m_instances and must not outlive this
// object.
const Instance* ListLevels::instance(const std::string& numId) const
{
    auto f = m_instances.find(numId);
    return f == m_instances.end() ? nullptr : &f->second;
}

// The lowest level tied to the paragraph style `style`, or -1 when the list is unknown or no level
// names it.
long ListNumbers::levelOfStyle(const std::string& numId, const std::string& style) const
{
    if (const Instance* i = instance(numId))
        for (long l = 0; l < 9; ++l)
            if (i->levels[l].pStyle == style)
                return l;
    return -1;
}

Marker ListNumbers::next(const std::string& numId, long level)
{
    Marker marker;
    const Instance* inst = instance(numId);
    // An unknown list or level yields an empty marker, before any counter is touched.
    if (inst == nullptr || level < 0 || level > 8)
        return marker;
    // Counters belong to the numId, so two w:num that share one abstract numbering count
    // separately.
    Counters& c = m_counters[numId];
    auto startOf = [&](long l) { return inst->startOverride[l] ? inst->startValue[l] : inst->levels[l].start; };
    // Word's counter stops at its largest value.
    c.value[level] = !c.used[level] ? startOf(level) : c.value[level] < ListLevels::kLargest ? c.value[level] + 1 : ListLevels::kLargest;
    // `used` decides between starting and going on. Starting from 1, paragraphs at levels 0, 1, 1,
    // 0, 1 count 1, 1, 2, 2, 1: the second one at level 0 cleared level 1.
    c.used[level] = true;
    // The levels below start again, each after the levels its w:lvlRestart names.
    for (long deeper = level + 1; deeper < 9; ++deeper) {
        // A negative value resets after any higher level, 0 never resets, 1 resets after level 0
        // only, and 2 after level 0 or 1. Clearing `used` is enough, as the next paragraph there
        // takes the start value again.
        const long restart = inst->levels[deeper].restart;
        if (restart < 0 || level < restart)
            c.used[deeper] = false;
    }
    const Level& lvl = inst->levels[level];
    // Set before the return below, so that a marker without text still carries its level. It
    // points into the instance held by this object.
    marker.level = &lvl;
    marker.suffix = lvl.suffix;
    if (!lvl.hasText)
        return marker;
    if (lvl.format == "bullet") {
        marker.text = lvl.text;
        if (!lvl.font.empty()) {
            // An empty result means no mapping, and the level's own text stays, with `symbol` not
            // set.
            std::string mapped = symbolCharacters(lvl.font, lvl.text);
            if (!mapped.empty())
                marker.text = mapped, marker.symbol = true;
        }
        cutUtf8(marker.text, Level::kMaxMarker);
        return marker;
    }
    std::string& label = marker.text;
    // Replaces %1 to %9 by the numbers of levels 0 to 8 and copies all else: "%1.%2)" with counts
    // 2 and 3 gives "2.3)". The size test ends the loop once the label passes the limit; the cut
    // after it trims the excess.
    for (size_t i = 0; i < lvl.text.size() && label.size() <= Level::kMaxMarker; ++i) {
        // The '\0' after the last character makes a closing "%" plain text.
        char d = i + 1 < lvl.text.size() ? lvl.text[i + 1] : '\0';
        if (lvl.text[i] == '%' && d >= '1' && d <= '9') {
            long l = d - '1';
            // A level not counted yet shows its start value without being marked used, so its own
            // first paragraph still gets that same number.
            long value = c.used[l] ? c.value[l] : startOf(l);
            // A legal level writes every number in its label as decimal, whatever the levels'
            // formats: "II.1" becomes "2.1".
            label += formatNumber(value, lvl.legal ? "decimal" : inst->levels[l].format);
            ++i;
        } else {
            label += lvl.text[i];
        }
    }
    cutUtf8(label, Level::kMaxMarker);
    return marker;
}

}  // namespace docx2html
