// libxml2's and libxslt's file access, routed through the library and fenced in.
//
// While an XmlStreams object lives, every file libxml2 or libxslt opens is opened with
// kaopen, read with karead and closed with kaclose, and only these names open at all:
//
//   - "docx:/PART" for a part of the one package being converted, unpacked on demand from
//     its Package within the caps and served from memory by CMemoryFile objects in one of the
//     two ways the library offers a host: the main part is the hook handle (KavoFileNameUtf8
//     names it and KavoFile is a CMemoryFile, so kaopen itself gives it out and kaclose leaves
//     it open); every other part is a fresh CMemoryFile entered with kavolibRegisterFile,
//     which kaclose takes out of the registry and destroys like any handle;
//   - "docx2html_ie.xslt" and "wvhtml.xml", the library's embedded style sheet and its
//     settings, and only when kaopen serves them from the embedded store.
//
// Anything else (a file: URL in a relationship, an external entity, a DTD, /dev/stdin) is
// refused without touching the disk and counted, with the same outcome whether or not such
// a file exists. Package parts are parsed without network access, DTD loading or entity
// substitution, and one that carries a DOCTYPE (Word writes none) is refused.
//
// Only one XmlStreams may live at a time; it is not for use from several threads.
#ifndef KAVO_DOCX2HTML_XMLSTREAMS_H
#define KAVO_DOCX2HTML_XMLSTREAMS_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <libxml/parser.h>
#include <libxml/xmlIO.h>

#include "docx2html/package/CMemoryFile.h"
#include "docx2html/package/Package.h"

namespace docx2html {

class XmlStreams {
public:
    static constexpr const char* kScheme = "docx:/";

    // Serves the parts of `package` (which must outlive this object); the hook and the
    // loaders that were set before are put back when it goes.
    explicit XmlStreams(Package& package);
    ~XmlStreams();
    XmlStreams(const XmlStreams&) = delete;
    XmlStreams& operator=(const XmlStreams&) = delete;

    // The name libxml2 opens a part under: "docx:/word/document.xml".
    static std::string uri(const std::string& part) { return kScheme + part; }

    // The part a "docx:/" name stands for ("" for any other name).
    static std::string partOf(const std::string& uri);

    // Parses a package part as the style sheet's own loads are parsed; the part's bytes are
    // freed once parsed. Throws Error (a cap, a DOCTYPE, out of memory); null for XML that is
    // not well-formed, with parseError() saying why. The tree counts against the package's
    // total cap (Package::charge) as it is built: a part whose tree would take the total past
    // it stops the parse and throws, before the tree takes the memory.
    xmlDocPtr parsePart(const std::string& part);

    // Why the last part parsed was not well-formed XML, as libxml2 said it first ("line 5:
    // Opening and ending tag mismatch: p line 4 and body"), shown as messages show a
    // document's text.
    std::string parseError() const;

    // Parses one of the two embedded files ("wvhtml.xml") as the style sheet's loads do.
    xmlDocPtr parseEmbedded(const std::string& name);

    // `doc`, parsed above and prepared by the host, is what libxslt gets the first time it
    // loads `uri` (uri(part), or an embedded file's name); this object owns it until then and
    // frees it if it is never loaded. Every part the style sheet reads is prepared so before
    // the transform; the loader parses only what was not.
    void prepare(const std::string& uri, xmlDocPtr doc);

    // Whether parsing takes out every text node of white space alone but those in w:t and
    // m:t, as the style sheet's xsl:strip-space and xsl:preserve-space ask; the host turns it
    // on only for a sheet whose rules are exactly those, and then libxslt need not strip them.
    void stripBlanks(bool on) { m_stripBlanks = on; }

    // Called with a package part that libxslt loads and that was not prepared (one that
    // did not parse before, or one the host did not expect the sheet to read), once parsed,
    // to prepare it as the host prepares the others; running out of memory there fails the
    // conversion.
    using LoadHook = std::function<void(const std::string& part, xmlDocPtr doc)>;
    void onLoad(LoadHook hook) { m_onLoad = std::move(hook); }

    // Asked every few thousand elements and texts while a part parses: when it throws Error
    // (the conversion's time is up), the parse stops there and parsePart throws that Error.
    // Unset, parses run to their end.
    void checkWhileParsing(std::function<void()> check) { m_check = std::move(check); }

    // Names refused so far: outside the package, or a package name that is not a part.
    int refusals() const { return m_refusals; }

    // Names refused by every XmlStreams of the process so far.
    static long totalRefusals();

    // The first failure met inside libxml2's or libxslt's callbacks, where no exception may
    // pass (a cap reached while the style sheet loads a part, out of memory); empty if none.
    const std::string& failure() const { return m_failure; }

    // From now on `part` is served as the library's hook handle.
    void serveAsHook(const std::string& part);

private:
    friend struct XmlStreamsAccess;

    xmlDocPtr parse(const std::string& uri, xmlDictPtr dict, bool trusted, bool strip);
    void fail(const std::string& why)
    {
        if (m_failure.empty())
            m_failure = why;
    }

    Package& m_package;
    std::string m_hookName;               // what KavoFileNameUtf8 points at
    std::unique_ptr<CMemoryFile> m_main;  // the hook handle; the library never destroys it
    std::map<std::string, xmlDocPtr> m_prepared;  // by the name libxslt loads them under
    LoadHook m_onLoad;
    int m_refusals = 0;
    bool m_stripBlanks = false;
    std::string m_failure;
    std::string m_parseError;  // the last parse's, when its part was not well-formed
    std::function<void()> m_check;
    std::string m_stopped;  // why checkWhileParsing's check stopped the last parse
    char* m_previousHookName;  // the host's hook before ours, put back at the end
    FILE* m_previousHook;
    xmlExternalEntityLoader m_previousEntityLoader;
};

// The size libxml2 gives every growing buffer it starts (xmlDefaultBufferSize), for as long
// as the object lives. A transform takes the string value of a result tree fragment or an
// element many times for each paragraph, each time into a new buffer of libxml2's default
// 4 KiB, which malloc serves from its slow path and gives back at once; a few hundred bytes
// hold nearly all of them (a buffer grows as it must). Parsing wants its default.
class InitialBufferSize {
public:
    explicit InitialBufferSize(int bytes);
    ~InitialBufferSize();
    InitialBufferSize(const InitialBufferSize&) = delete;
    InitialBufferSize& operator=(const InitialBufferSize&) = delete;

private:
    int m_saved;
};

// An output buffer that writes with kawrite to a stream from kaopen, at most `cap` bytes; past
// them the buffer fails and *overflowed is set. The stream stays the caller's: closing the
// buffer flushes it but does not close the stream.
xmlOutputBufferPtr kaOutputBuffer(FILE* stream, std::uint64_t cap, bool* overflowed);

}  // namespace docx2html

#endif
