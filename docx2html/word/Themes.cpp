#include "docx2html/word/Themes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

// The theme's slots as a:clrScheme names them, and the same twelve as w:themeColor and
// w:clrSchemeMapping's values name them; then the four names that go through the mapping.
const char* const kSlots[12] = {"dk1",     "lt1",     "dk2",     "lt2",     "accent1", "accent2",
                                "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
const char* const kNames[16] = {"dark1",   "light1",  "dark2",   "light2",    "accent1",           "accent2",
                                "accent3", "accent4", "accent5", "accent6",   "hyperlink",         "followedHyperlink",
                                "background1", "text1", "background2", "text2"};
// The attribute of w:clrSchemeMapping that maps each name (none for the four dark and light).
const char* const kMappingAttributes[16] = {nullptr,   nullptr,   nullptr,   nullptr,     "accent1",           "accent2",
                                            "accent3", "accent4", "accent5", "accent6",   "hyperlink",         "followedHyperlink",
                                            "bg1",     "t1",      "bg2",     "t2"};
const int kDefaultMapping[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 0, 3, 2};

int nameIndex(const std::string& name)
{
    for (int i = 0; i < 16; ++i)
        if (name == kNames[i])
            return i;
    return -1;
}

int hexValue(const std::string& text, size_t digits)
{
    if (text.size() != digits)
        return -1;
    int value = 0;
    for (char c : text) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

bool isDrawing(const xmlNode* node, const char* name)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), kDrawingNamespace) == 0;
}

xmlNodePtr drawingChild(xmlNodePtr parent, const char* name)
{
    for (xmlNodePtr n = parent ? parent->children : nullptr; n != nullptr; n = n->next)
        if (isDrawing(n, name))
            return n;
    return nullptr;
}

// An attribute outside any namespace, as DrawingML writes them.
std::string localAttribute(xmlNodePtr element, const char* name)
{
    xmlAttrPtr a = xmlHasNsProp(element, BAD_CAST name, nullptr);
    if (a == nullptr || a->children == nullptr || a->children->type != XML_TEXT_NODE || a->children->content == nullptr)
        return "";
    return reinterpret_cast<const char*>(a->children->content);
}

void removeWordAttribute(xmlNodePtr element, const char* name)
{
    if (xmlAttrPtr a = xmlHasNsProp(element, BAD_CAST name, BAD_CAST kWordNamespace))
        xmlRemoveProp(a);
}

// HSL as Word's colour dialogs compute it, from 0 to 1.
void toHsl(int rgb, double& h, double& s, double& l)
{
    const double r = ((rgb >> 16) & 0xff) / 255.0, g = ((rgb >> 8) & 0xff) / 255.0, b = (rgb & 0xff) / 255.0;
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    l = (high + low) / 2;
    h = s = 0;
    if (high == low)
        return;
    const double d = high - low;
    s = l > 0.5 ? d / (2 - high - low) : d / (high + low);
    if (high == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (high == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h /= 6;
}

double hueChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

int fromHsl(double h, double s, double l)
{
    double r = l, g = l, b = l;
    if (s > 0) {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
        r = hueChannel(p, q, h + 1.0 / 3);
        g = hueChannel(p, q, h);
        b = hueChannel(p, q, h - 1.0 / 3);
    }
    auto channel = [](double c) { return static_cast<int>(std::clamp(std::floor(c * 255 + 1e-9), 0.0, 255.0)); };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

bool near(int a, int b)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(((a >> shift) & 0xff) - ((b >> shift) & 0xff)) > 2)
            return false;
    return true;
}

// Resolves the theme reference `themeAttribute` (with its tint and shade attributes) of
// `element` into its attribute `target`.
void resolveOne(xmlNodePtr element, const ThemeColours& theme, const char* themeAttribute, const char* tintAttribute,
                const char* shadeAttribute, const char* target)
{
    std::string name;
    if (!wordAttribute(element, themeAttribute, name))
        return;
    int colour = theme.colour(name);
    if (colour < 0)
        return;
    std::string tint, shade;
    const bool hasTint = wordAttribute(element, tintAttribute, tint), hasShade = wordAttribute(element, shadeAttribute, shade);
    colour = tintedColour(colour, hasTint ? hexValue(tint, 2) : -1, hasShade ? hexValue(shade, 2) : -1);
    const int written = hexValue(wordAttribute(element, target), 6);
    if (written < 0 || !near(written, colour)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(colour));
        xmlSetNsProp(element, element->ns, BAD_CAST target, BAD_CAST hex);
    }
    removeWordAttribute(element, themeAttribute);
    removeWordAttribute(element, tintAttribute);
    removeWordAttribute(element, shadeAttribute);
}

// The share of the pattern colour, in thousandths, that Word's pattern `val` draws over the
// fill; -1 for a value that is not a pattern (clear, nil, an unknown one). pctN is N percent
// (pct12, pct37, pct62 and pct87 are the eighths: 12.5 percent ...). A hatch is drawn as its
// ink's share of Word's 8 by 8 cell: a stripe of four rows or columns of eight, a thin one of
// two; a cross of two stripes (1 - 1/2 * 1/2), a thin cross of two thin ones (1 - 3/4 * 3/4).
int patternShare(const std::string& val)
{
    static const struct {
        const char* name;
        int share;
    } kPatterns[] = {{"solid", 1000},           {"pct5", 50},
                     {"pct10", 100},            {"pct12", 125},
                     {"pct15", 150},            {"pct20", 200},
                     {"pct25", 250},            {"pct30", 300},
                     {"pct35", 350},            {"pct37", 375},
                     {"pct40", 400},            {"pct45", 450},
                     {"pct50", 500},            {"pct55", 550},
                     {"pct60", 600},            {"pct62", 625},
                     {"pct65", 650},            {"pct70", 700},
                     {"pct75", 750},            {"pct80", 800},
                     {"pct85", 850},            {"pct87", 875},
                     {"pct90", 900},            {"pct95", 950},
                     {"horzStripe", 500},       {"vertStripe", 500},
                     {"diagStripe", 500},       {"reverseDiagStripe", 500},
                     {"horzCross", 750},        {"diagCross", 750},
                     {"thinHorzStripe", 250},   {"thinVertStripe", 250},
                     {"thinDiagStripe", 250},   {"thinReverseDiagStripe", 250},
                     {"thinHorzCross", 438},    {"thinDiagCross", 438}};
    for (const auto& p : kPatterns)
        if (val == p.name)
            return p.share;
    return -1;
}

// A pattern (w:shd/@w:val other than clear) as the one colour a browser paints: the pattern
// colour (w:color; auto is black) over the fill (w:fill; auto or none is white) at the
// pattern's share, channel by channel, rounded, written as the fill with w:val "clear". A
// colour that is neither auto nor six hex digits leaves the shading as it is.
void blendPattern(xmlNodePtr shd)
{
    const int share = patternShare(wordAttribute(shd, "val"));
    if (share < 0)
        return;
    auto colourOf = [](const std::string& text, int automatic) {
        return text.empty() || text == "auto" ? automatic : hexValue(text, 6);
    };
    const int ink = colourOf(wordAttribute(shd, "color"), 0x000000), fill = colourOf(wordAttribute(shd, "fill"), 0xFFFFFF);
    if (ink < 0 || fill < 0)
        return;
    int blend = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int a = (ink >> shift) & 0xff, b = (fill >> shift) & 0xff;
        blend |= ((a * share + b * (1000 - share) + 500) / 1000) << shift;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(blend));
    xmlSetNsProp(shd, shd->ns, BAD_CAST "fill", BAD_CAST hex);
    xmlSetNsProp(shd, shd->ns, BAD_CAST "val", BAD_CAST "clear");
}

}  // namespace

ThemeColours::ThemeColours(xmlDocPtr theme, xmlDocPtr settings)
{
    for (int i = 0; i < 16; ++i)
        m_mapping[i] = kDefaultMapping[i];
    xmlNodePtr root = theme ? xmlDocGetRootElement(theme) : nullptr;
    xmlNodePtr scheme = isDrawing(root, "theme") ? drawingChild(drawingChild(root, "themeElements"), "clrScheme") : nullptr;
    for (int i = 0; i < 12 && scheme; ++i) {
        xmlNodePtr slot = drawingChild(scheme, kSlots[i]);
        if (xmlNodePtr rgb = drawingChild(slot, "srgbClr"))
            m_slots[i] = hexValue(localAttribute(rgb, "val"), 6);
        else if (xmlNodePtr system = drawingChild(slot, "sysClr"))
            m_slots[i] = hexValue(localAttribute(system, "lastClr"), 6);
        m_empty = m_empty && m_slots[i] < 0;
    }
    xmlNodePtr settingsRoot = settings ? xmlDocGetRootElement(settings) : nullptr;
    xmlNodePtr mapping = isWord(settingsRoot, "settings") ? wordChild(settingsRoot, "clrSchemeMapping") : nullptr;
    for (int i = 0; i < 16 && mapping; ++i) {
        std::string to;
        if (kMappingAttributes[i] == nullptr || !wordAttribute(mapping, kMappingAttributes[i], to))
            continue;
        const int index = nameIndex(to);
        if (index >= 0 && index < 12)
            m_mapping[i] = index;
    }
}

ThemeFonts::ThemeFonts(xmlDocPtr theme)
{
    xmlNodePtr root = theme ? xmlDocGetRootElement(theme) : nullptr;
    xmlNodePtr scheme = isDrawing(root, "theme") ? drawingChild(drawingChild(root, "themeElements"), "fontScheme") : nullptr;
    const char* const fonts[2] = {"majorFont", "minorFont"};
    const char* const scripts[3] = {"latin", "ea", "cs"};
    for (int f = 0; f < 2 && scheme; ++f) {
        xmlNodePtr font = drawingChild(scheme, fonts[f]);
        for (int s = 0; s < 3 && font; ++s) {
            std::string face = localAttribute(drawingChild(font, scripts[s]), "typeface");
            if (face.size() <= 64)
                m_faces[3 * f + s] = face;
        }
    }
}

std::string ThemeFonts::face(const std::string& reference) const
{
    const bool major = reference.compare(0, 5, "major") == 0, minor = reference.compare(0, 5, "minor") == 0;
    if (!major && !minor)
        return "";
    const std::string script = reference.substr(5);
    const int s = script == "Ascii" || script == "HAnsi" ? 0 : script == "EastAsia" ? 1 : script == "Bidi" ? 2 : -1;
    return s < 0 ? "" : m_faces[3 * (major ? 0 : 1) + s];
}

int ThemeColours::colour(const std::string& name) const
{
    const int index = nameIndex(name);
    return index < 0 ? -1 : m_slots[m_mapping[index]];
}

int tintedColour(int colour, int tint, int shade)
{
    if (tint < 0 && shade < 0)
        return colour;
    double h, s, l;
    toHsl(colour, h, s, l);
    if (tint >= 0)
        l = l * tint / 255.0 + (1 - tint / 255.0);
    else
        l = l * shade / 255.0;
    return fromHsl(h, s, std::clamp(l, 0.0, 1.0));
}

void resolveColours(xmlNodePtr root, const ThemeColours& theme, PassClock& clock)
{
    if (root == nullptr)
        return;
    // Depth first without recursion: styles.xml and the parts nest as deep as libxml2 lets them.
    std::vector<xmlNodePtr> stack{root};
    while (!stack.empty()) {
        xmlNodePtr n = stack.back();
        stack.pop_back();
        clock.tick();
        if (n->properties != nullptr && inWord(n)) {
            if (!theme.empty()) {
                resolveOne(n, theme, "themeColor", "themeTint", "themeShade", isWord(n, "color") ? "val" : "color");
                resolveOne(n, theme, "themeFill", "themeFillTint", "themeFillShade", "fill");
            }
            if (isWord(n, "shd"))
                blendPattern(n);  // of the colours the theme gave
        }
        for (xmlNodePtr c = n->last; c != nullptr; c = c->prev)
            if (c->type == XML_ELEMENT_NODE)
                stack.push_back(c);
    }
}

}  // namespace docx2html
