#include "docx2html/word/Fields.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "docx2html/word/NumberingPass.h"
#include "docx2html/word/WordXml.h"

namespace docx2html {

namespace {

class Fields {
public:
    Fields(const WordWriter& writer, FieldLinks* links, PassClock& clock) : m_writer(writer), m_links(links), m_clock(clock) {}

    // The walk; then the codes, known once their outermost field has ended, leave the tree.
    void run(xmlNodePtr root)
    {
        fields(root);
        for (xmlNodePtr n : m_doomed) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        }
        m_doomed.clear();
    }

private:
    struct Field {
        std::string code;
        bool result = false;  // past "separate"
        bool link = false;    // a link field, past "separate"
        xmlNodePtr separateRun = nullptr;
        xmlNodePtr begin = nullptr;  // its w:fldChar "begin", which holds a form field's w:ffData
    };

    void fields(xmlNodePtr node)
    {
        for (xmlNodePtr n = node->children; n != nullptr; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            m_clock.tick();
            if (isWord(n, "r"))
                fieldRun(n);
            else if (!(isWord(n, "pPr") || isWord(n, "rPr") || isWord(n, "sectPr") || isWord(n, "del") || isWord(n, "moveFrom")))
                fields(n);
        }
    }

    void fieldRun(xmlNodePtr run)
    {
        for (xmlNodePtr c = run->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE || isWord(c, "rPr"))
                continue;
            if (isWord(c, "fldChar")) {
                std::string type = wordAttribute(c, "fldCharType");
                if (type == "begin") {
                    m_fields.emplace_back();
                    m_fields.back().begin = c;
                    ++m_inCode;
                } else if (type == "separate" && !m_fields.empty() && !m_fields.back().result) {
                    Field& f = m_fields.back();
                    f.result = true;
                    f.separateRun = run;
                    --m_inCode;
                    f.link = isLink(f.code);
                    m_inLinks += f.link;
                } else if (type == "end" && !m_fields.empty()) {
                    Field f = std::move(m_fields.back());
                    m_fields.pop_back();
                    m_inCode -= !f.result;
                    m_inLinks -= f.link;
                    // A field's code is known to be one once the outermost field has ended.
                    if (m_fields.empty()) {
                        m_doomed.insert(m_doomed.end(), m_code.begin(), m_code.end());
                        m_code.clear();
                    }
                    if (f.link && m_inCode == 0 && m_inLinks == 0)
                        link(f, run);
                    if (m_inCode == 0)
                        formField(f, run);
                    if (fieldName(f.code) == "SEQ")
                        markSequence(run);
                }
            } else if (isWord(c, "instrText")) {
                if (!m_fields.empty() && !m_fields.back().result) {
                    xmlChar* text = xmlNodeGetContent(c);
                    if (text && m_fields.back().code.size() < 4096)
                        m_fields.back().code += reinterpret_cast<char*>(text);
                    xmlFree(text);
                }
            } else if (m_inCode > 0 && !isWord(c, "delInstrText")) {
                m_code.push_back(c);
            }
        }
    }

    static std::string fieldName(const std::string& code)
    {
        size_t start = code.find_first_not_of(" \t\r\n");
        if (start == std::string::npos)
            return "";
        size_t end = code.find_first_of(" \t\r\n\"", start);
        std::string name = code.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (char& ch : name)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return name;
    }

    static bool isLink(const std::string& code)
    {
        std::string name = fieldName(code);
        return name == "HYPERLINK" || ((name == "REF" || name == "PAGEREF") && hasSwitch(code, 'h'));
    }

    // The words of a field code: quoted arguments without their quotes, switches as "\x".
    static std::vector<std::string> words(const std::string& code)
    {
        std::vector<std::string> out;
        size_t i = 0;
        while (i < code.size()) {
            while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i])))
                ++i;
            if (i >= code.size())
                break;
            std::string w;
            if (code[i] == '"') {
                size_t end = code.find('"', i + 1);
                w = code.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
                i = end == std::string::npos ? code.size() : end + 1;
            } else {
                while (i < code.size() && !std::isspace(static_cast<unsigned char>(code[i])))
                    w += code[i++];
            }
            out.push_back(w);
        }
        return out;
    }

    static bool hasSwitch(const std::string& code, char s)
    {
        for (const std::string& w : words(code))
            if (w.size() == 2 && w[0] == '\\' && std::tolower(static_cast<unsigned char>(w[1])) == s)
                return true;
        return false;
    }

    // A HYPERLINK, or a REF or PAGEREF with \h, whose result lies between two runs of one
    // parent: the result goes into a w:hyperlink (or a w:fldSimple for an external address
    // when there are no relationships to add it to).
    void link(const Field& f, xmlNodePtr endRun)
    {
        xmlNodePtr separate = f.separateRun;
        if (separate == nullptr || separate == endRun || separate->parent != endRun->parent)
            return;
        for (xmlNodePtr a = endRun->parent; a != nullptr; a = a->parent)
            if (isWord(a, "hyperlink") || isWord(a, "fldSimple"))
                return;
        bool follows = false;
        for (xmlNodePtr n = separate->next; n != nullptr && !follows; n = n->next)
            follows = n == endRun;
        if (!follows || separate->next == endRun)
            return;
        std::vector<std::string> w = words(f.code);
        std::string name = fieldName(f.code);
        std::string target, anchor, tooltip;
        if (name == "HYPERLINK") {
            for (size_t i = 1; i < w.size(); ++i) {
                if (w[i] == "\\l" && i + 1 < w.size())
                    anchor = w[++i];
                else if (w[i] == "\\o" && i + 1 < w.size())
                    tooltip = w[++i];
                else if ((w[i] == "\\t" || w[i] == "\\m") && i + 1 < w.size())
                    ++i;
                else if (!w[i].empty() && w[i][0] != '\\' && target.empty())
                    target = w[i];
            }
        } else if ((name == "REF" || name == "PAGEREF") && hasSwitch(f.code, 'h') && w.size() > 1 && w[1][0] != '\\') {
            anchor = w[1];
        } else {
            return;
        }
        if (target.empty() && anchor.empty())
            return;
        xmlNodePtr wrapper;
        if (!target.empty() && m_links == nullptr) {
            wrapper = m_writer.newW("fldSimple");
            std::string instr = "HYPERLINK \"" + target + (anchor.empty() ? "" : "#" + anchor) + "\"";
            xmlSetNsProp(wrapper, m_writer.w(), BAD_CAST "instr", BAD_CAST instr.c_str());
        } else {
            wrapper = m_writer.newW("hyperlink");
            if (!target.empty()) {
                const std::string& id = m_links->add(target);
                xmlSetNsProp(wrapper, references(), BAD_CAST "id", BAD_CAST id.c_str());
            }
            if (!anchor.empty())
                xmlSetNsProp(wrapper, m_writer.w(), BAD_CAST "anchor", BAD_CAST anchor.c_str());
            if (!tooltip.empty())
                xmlSetNsProp(wrapper, m_writer.w(), BAD_CAST "tooltip", BAD_CAST tooltip.c_str());
        }
        xmlAddNextSibling(separate, wrapper);
        for (xmlNodePtr n = wrapper->next; n != nullptr && n != endRun;) {
            xmlNodePtr next = n->next;
            xmlUnlinkNode(n);
            xmlAddChild(wrapper, n);
            n = next;
        }
    }

    // A legacy form field's control, in its own run before the field's end (`endRun`): a
    // FORMCHECKBOX's box, checked as its w:ffData/w:checkBox says (w:checked, else
    // w:default), a FORMDROPDOWN's chosen entry (w:ddList's w:result, else w:default, an
    // index into its w:listEntry; the first without either).
    void formField(const Field& f, xmlNodePtr endRun)
    {
        const std::string name = fieldName(f.code);
        if (name != "FORMCHECKBOX" && name != "FORMDROPDOWN")
            return;
        xmlNodePtr data = wordChild(f.begin, "ffData");
        if (name == "FORMCHECKBOX") {
            xmlNodePtr box = wordChild(data, "checkBox");
            const int checked = onOff(box, "checked");
            addControl(endRun, "checkbox", checked == 1 || (checked == -1 && onOff(box, "default") == 1), "");
            return;
        }
        xmlNodePtr list = wordChild(data, "ddList");
        std::vector<std::string> entries;
        for (xmlNodePtr e = firstElement(list ? list->children : nullptr); e != nullptr; e = nextElement(e))
            if (isWord(e, "listEntry"))
                entries.push_back(wordValue(e));
        long index = 0;
        if (!parseInt(wordValue(wordChild(list, "result")), index) && !parseInt(wordValue(wordChild(list, "default")), index))
            index = 0;
        if (index >= 0 && static_cast<size_t>(index) < entries.size())
            addControl(endRun, "dropdown", false, entries[static_cast<size_t>(index)]);
    }

    // The paragraph of a SEQ field (a caption's number, Captions.h): kavo:seq="1" on it.
    void markSequence(xmlNodePtr run)
    {
        for (xmlNodePtr p = run->parent; p != nullptr && p->type == XML_ELEMENT_NODE; p = p->parent) {
            if (isWord(p, "p")) {
                xmlSetNsProp(p, host(), BAD_CAST "seq", BAD_CAST "1");
                return;
            }
        }
    }

    // kavo:NAME (kavo:checked="1" when `checked`, `text` its text) in a run of its own before `at`.
    void addControl(xmlNodePtr at, const char* name, bool checked, const std::string& text)
    {
        xmlNodePtr run = m_writer.newW("r");
        xmlAddPrevSibling(at, run);
        xmlNodePtr control = xmlNewChild(run, host(), BAD_CAST name, nullptr);
        if (checked)
            xmlSetNsProp(control, host(), BAD_CAST "checked", BAD_CAST "1");
        if (!text.empty())
            xmlNodeAddContent(control, BAD_CAST text.c_str());
    }

    xmlNsPtr host()
    {
        if (m_host == nullptr)
            m_host = hostNamespace(m_writer.part());
        return m_host;
    }

    // The relationships' namespace on the part, declared the first time a link needs it.
    // Looked up once: the document element may declare any number of namespaces.
    xmlNsPtr references()
    {
        if (m_references == nullptr) {
            m_references = declaredNamespace(m_writer.part(), kReferencesNamespace, "r");
        }
        return m_references;
    }

    const WordWriter& m_writer;
    FieldLinks* m_links;
    PassClock& m_clock;
    xmlNsPtr m_references = nullptr;
    xmlNsPtr m_host = nullptr;
    std::vector<Field> m_fields;     // the fields open here, innermost last
    int m_inCode = 0;                // how many of them are before their "separate"
    int m_inLinks = 0;               // how many are link fields past it
    std::vector<xmlNodePtr> m_code;  // what their code holds besides instructions
    std::vector<xmlNodePtr> m_doomed;
};

}  // namespace

void linkFields(xmlNodePtr root, const WordWriter& writer, FieldLinks* links, PassClock& clock)
{
    Fields(writer, links, clock).run(root);
}

}  // namespace docx2html
