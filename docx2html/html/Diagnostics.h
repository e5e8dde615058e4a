// What libxml2 and libxslt report while one of these lives: the converter's messages and
// the converter's tests read them.
#ifndef KAVO_DOCX2HTML_DIAGNOSTICS_H
#define KAVO_DOCX2HTML_DIAGNOSTICS_H

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <libxml/xmlerror.h>
#include <libxslt/xsltutils.h>

#include "docx2html/Common.h"

namespace docx2html {

// Every message, line by line. Installs itself as libxml2's and libxslt's error handlers
// and takes them away again.
class Diagnostics {
public:
    Diagnostics()
    {
        xmlSetStructuredErrorFunc(this, &Diagnostics::structured);
        xmlSetGenericErrorFunc(this, &Diagnostics::generic);
        xsltSetGenericErrorFunc(this, &Diagnostics::generic);
    }
    ~Diagnostics()
    {
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xsltSetGenericErrorFunc(nullptr, nullptr);
    }
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    // The first `count` messages on one line (libxslt names the place of a fault on one
    // line and says what went wrong on the next); empty when there was none.
    std::string first(int count = 1) const
    {
        std::string line;
        size_t start = 0;
        for (int taken = 0; taken < count && start < m_text.size();) {
            size_t end = m_text.find('\n', start);
            std::string part = m_text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            while (!part.empty() && (part.back() == ' ' || part.back() == '\r' || part.back() == '.'))
                part.pop_back();
            if (!part.empty()) {
                // libxml2 quotes names and text from the document in its messages.
                line += (taken++ ? ": " : "") + shown(part, 300);
            }
            start = end == std::string::npos ? m_text.size() : end + 1;
        }
        return line;
    }
    const std::string& text() const { return m_text; }
    void clear() { m_text.clear(); }

    // Whether libxml2 or libxslt ran out of memory: their result is then incomplete, even
    // where they carry on and call it a warning.
    bool outOfMemory() const { return m_outOfMemory; }

private:
    static void generic(void* self, const char* format, ...)
    {
        char line[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        Diagnostics* d = static_cast<Diagnostics*>(self);
        d->m_text += line;
        if (std::strstr(line, "malloc failed") || std::strstr(line, "out of memory") ||
            std::strstr(line, "Memory allocation failed"))
            d->m_outOfMemory = true;
    }
    static void structured(void* self, xmlErrorPtr error)
    {
        if (error == nullptr)
            return;
        Diagnostics* d = static_cast<Diagnostics*>(self);
        if (error->code == XML_ERR_NO_MEMORY || error->domain == XML_FROM_MEMORY)
            d->m_outOfMemory = true;
        if (error->message == nullptr)
            return;  // libxml2 could not allocate it
        std::string& text = d->m_text;
        if (error->line > 0)
            text += "line " + std::to_string(error->line) + ": ";
        text += error->message;
        if (text.back() != '\n')
            text += '\n';
    }

    std::string m_text;
    bool m_outOfMemory = false;
};

}  // namespace docx2html

#endif
