// libxml2's file access routed through the library.
//
// While an XmlStreams object lives, every file libxml2 or libxslt opens for reading is
// opened with kaopen, read with karead and closed with kaclose: the style sheet and the
// wvhtml.xml it loads come from the library's embedded files, other names from the disk.
// Names under "docx:/" are the parts of one unpacked package, served from memory by
// CMemoryFile objects in one of two ways the library offers a host:
//
//   - the main part is the hook handle: KavoFileNameUtf8 names it and KavoFile is a
//     CMemoryFile, so kaopen itself gives it out and kaclose leaves it open;
//   - every other part is a fresh CMemoryFile entered with kavolibRegisterFile, which
//     kaclose takes out of the registry and destroys like any handle.
//
// Only one XmlStreams may live at a time; it is not for use from several threads.
#ifndef KAVO_DOCX2HTML_XMLSTREAMS_H
#define KAVO_DOCX2HTML_XMLSTREAMS_H

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <libxml/xmlIO.h>

#include "tools/docx2html/CMemoryFile.h"

namespace docx2html {

// The parts of a package by their names in the zip ("word/document.xml").
using Parts = std::map<std::string, std::string>;

class XmlStreams {
public:
    static constexpr const char* kScheme = "docx:/";

    // Serves `parts` (which must outlive this object) with `mainPart` as the hook handle;
    // the hook the host had set is put back when the object goes.
    XmlStreams(const Parts& parts, const std::string& mainPart);
    ~XmlStreams();
    XmlStreams(const XmlStreams&) = delete;
    XmlStreams& operator=(const XmlStreams&) = delete;

    // The name libxml2 opens a part under: "docx:/word/document.xml".
    static std::string uri(const std::string& part) { return kScheme + part; }

    // The part behind a "docx:/" name, or null.
    const std::string* find(const std::string& uri) const;

    const std::string& hookName() const { return m_hookName; }

private:
    const Parts& m_parts;
    std::string m_hookName;               // what KavoFileNameUtf8 points at
    std::unique_ptr<CMemoryFile> m_main;  // the hook handle; the library never destroys it
    char* m_previousHookName;             // the host's hook before ours, put back at the end
    FILE* m_previousHook;
};

// An output buffer that writes with kawrite to a stream from kaopen. The stream stays the
// caller's: closing the buffer flushes it but does not close the stream.
xmlOutputBufferPtr kaOutputBuffer(FILE* stream);

}  // namespace docx2html

#endif
