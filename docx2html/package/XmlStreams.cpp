#include "docx2html/package/XmlStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <libxml/SAX2.h>
#include <libxml/globals.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxslt/documents.h>

#include "kavo/CFileCounter.h"
#include "kavo/kavo.h"
#include "docx2html/package/Namespaces.h"

namespace docx2html {

namespace {

XmlStreams* g_streams = nullptr;  // the live object, for libxml2's plain C callbacks
long g_totalRefusals = 0;

// The namespaces of the two elements whose text keeps its white space (local name "t").
const char* const kTextNamespaces[] = {kWordNamespace, kMathNamespace, "http://purl.oclc.org/ooxml/wordprocessingml/main",
                                       "http://purl.oclc.org/ooxml/officeDocument/math"};

// What one parse of a package part keeps track of in its SAX callbacks.
struct ParseState {
    bool sawDoctype = false;
    bool filter = false;  // markup the style sheet never reads is left out (a package part)
    bool strip = false;   // text of white space alone is left out but in w:t
    int skipping = 0;     // how deep inside an element left out of the tree the parser is
    bool strict = false;  // a namespace of Strict OOXML is declared in the tree
    Package* package = nullptr;  // whose total cap the tree counts against; null for an embedded file
    bool overCap = false;        // the tree would have taken the total past its cap: the parse stopped
    bool outOfMemory = false;    // libxml2 reported a memory error, or an error it had no memory to word
    std::uint64_t textLength = 0;  // of the text node the parser is adding to
    bool hugeText = false;       // a text node grew past libxml2's limit, which it reports as a memory error
    int errorLevel = XML_ERR_NONE;
    std::string error;           // the first of the gravest errors: "line 5: Opening and ending tag mismatch: p line 4 and body"
    const std::function<void()>* check = nullptr;  // XmlStreams::checkWhileParsing's, asked every kCheckEvery calls
    int untilCheck = 0;
    std::string stopped;         // what the check threw: the parse stopped there
};

constexpr int kCheckEvery = 4096;

// Counts one element or text of the parse, and every kCheckEvery asks the check, which stops
// the parse when it throws (the exception goes no further: libxml2 is C). False once the parse
// is stopped: the callback then leaves the element or text alone, as a stopped parse has freed
// the input its names and text point into.
bool tick(xmlParserCtxtPtr parser, ParseState& state)
{
    if (!state.stopped.empty())
        return false;
    if (state.check == nullptr || --state.untilCheck > 0)
        return true;
    state.untilCheck = kCheckEvery;
    try {
        (*state.check)();
        return true;
    } catch (const Error& e) {
        state.stopped = e.what();
        xmlStopParser(parser);
        return false;
    }
}

// What the tree builder allocates, as the total cap counts it: each block with malloc's
// bookkeeping, rounded as malloc rounds it (16 bytes, at least 32).
std::uint64_t block(std::uint64_t bytes)
{
    return std::max<std::uint64_t>(32, (bytes + 8 + 15) / 16 * 16);
}

// A string the tree keeps: one of under 16 bytes lives inside its node (XML_PARSE_COMPACT).
std::uint64_t stringBytes(std::uint64_t length)
{
    return length < 2 * sizeof(void*) ? 0 : block(length + 1);
}

std::uint64_t nameBytes(const xmlChar* name)
{
    return name ? block(std::strlen(reinterpret_cast<const char*>(name)) + 1) : 0;
}

const char* const kStrictNamespaces = "http://purl.oclc.org/ooxml/";

bool isWordName(const xmlChar* uri, const xmlChar* name, const char* wanted)
{
    return uri != nullptr && std::strcmp(reinterpret_cast<const char*>(name), wanted) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(uri), kWordNamespace) == 0;
}

// Markup the style sheet never reads, left out of the tree as it is built: in a long
// document these are a good share of its nodes. Revision-save ids (w:rsid...) on every
// paragraph and run, xml:space on w:t (the style sheet keeps the white space of every w:t
// anyway), the complex-script and proofing properties of runs (w:bCs, w:iCs, w:szCs,
// w:noProof; a run's face and language, w:rFonts and w:lang, are read, and so a list
// level's font, the font of its bullet's character), and the proofing
// marks between runs. None of them holds text. Also every attribute in kavo's own
// namespace: those are the converter's notes to the style sheet (list counts, picture file
// names, symbols), written after parsing, and a document must not bring its own.
bool leftOutAttribute(const xmlChar* element, const xmlChar* elementUri, const xmlChar* name, const xmlChar* prefix,
                      const xmlChar* uri)
{
    // Cheap tests first: this runs for every attribute of the part, and most are kept.
    if (uri != nullptr) {
        const char* href = reinterpret_cast<const char*>(uri);
        if (std::strncmp(reinterpret_cast<const char*>(name), "rsid", 4) == 0 && std::strcmp(href, kWordNamespace) == 0)
            return true;
        if (std::strcmp(href, kKavoNamespace) == 0)
            return true;
    }
    return prefix != nullptr && xmlStrEqual(prefix, BAD_CAST "xml") && xmlStrEqual(name, BAD_CAST "space") &&
           isWordName(elementUri, element, "t");
}

// Whether an element's white space is text: w:t and m:t (math), in Transitional or Strict
// namespaces (Strict ones are renamed only once the part is parsed).
bool keepsBlanks(xmlNodePtr element)
{
    if (element->type != XML_ELEMENT_NODE || element->ns == nullptr || element->ns->href == nullptr ||
        std::strcmp(reinterpret_cast<const char*>(element->name), "t") != 0)
        return false;
    const char* href = reinterpret_cast<const char*>(element->ns->href);
    for (const char* text : kTextNamespaces)
        if (std::strcmp(href, text) == 0)
            return true;
    return false;
}

// The text nodes of white space alone among the nodes that end `parent` so far, taken out as
// xsl:strip-space would: in every element but w:t and m:t. Called when an element starts and
// when one ends, so each text node is tested once, with the comments and processing
// instructions around it that came after the last element.
void stripTrailingBlanks(xmlNodePtr parent)
{
    if (parent == nullptr || parent->last == nullptr || parent->last->type == XML_ELEMENT_NODE)
        return;
    if (keepsBlanks(parent))
        return;
    for (xmlNodePtr node = parent->last; node != nullptr && node->type != XML_ELEMENT_NODE;) {
        xmlNodePtr before = node->prev;
        if (node->type == XML_TEXT_NODE && xmlIsBlankNode(node)) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        }
        node = before;
    }
}

bool leftOutElement(xmlNodePtr parent, const xmlChar* name, const xmlChar* uri)
{
    // The names first, the namespaces' long URIs only for a candidate: this runs for every
    // element of the part.
    if (parent == nullptr || parent->type != XML_ELEMENT_NODE || parent->ns == nullptr || uri == nullptr)
        return false;
    const char* within = reinterpret_cast<const char*>(parent->name);
    const char* local = reinterpret_cast<const char*>(name);
    bool candidate = false;
    if (std::strcmp(within, "rPr") == 0) {
        static const char* const unread[] = {"bCs", "iCs", "szCs", "noProof"};
        for (const char* unreadName : unread)
            candidate = candidate || std::strcmp(local, unreadName) == 0;
    } else {
        candidate = (std::strcmp(within, "p") == 0 && std::strcmp(local, "proofErr") == 0) ||
                    (std::strcmp(within, "r") == 0 && std::strcmp(local, "lastRenderedPageBreak") == 0);
    }
    return candidate && std::strcmp(reinterpret_cast<const char*>(parent->ns->href), kWordNamespace) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(uri), kWordNamespace) == 0;
}

// The two embedded files the conversion reads besides the package.
bool embeddedName(const std::string& uri)
{
    return uri == "docx2html_ie.xslt" || uri == "wvhtml.xml";
}

}  // namespace

// The callbacks reach the object's private members through this.
struct XmlStreamsAccess {
    static XmlStreams& self() { return *g_streams; }

    // Whether a name may be opened at all: a part of the package, or one of the two
    // embedded files. Decided on the name alone, so a refusal says nothing about the disk.
    static bool allowed(const std::string& uri)
    {
        std::string part = XmlStreams::partOf(uri);
        return part.empty() ? embeddedName(uri) : self().m_package.has(part);
    }

    static bool refuse()
    {
        ++self().m_refusals;
        ++g_totalRefusals;
        errno = ENOENT;
        return false;
    }

    // Every name is ours: nothing may reach the disk behind the library's back.
    static int matchAny(const char*) { return 1; }

    static void* open(const char* name)
    {
        XmlStreams& s = self();
        std::string uri = name;
        if (!allowed(uri)) {
            refuse();
            return nullptr;
        }
        try {
            std::string part = XmlStreams::partOf(uri);
            if (part.empty()) {
                // kaopen gives an embedded file a name and a disk file none: a name whose
                // embedded copy cannot be expanded is not looked for on the disk.
                FILE* f = kaopen(uri.c_str(), "rb");
                if (f != nullptr && reinterpret_cast<IFile*>(f)->getName()[0] == L'\0') {
                    kaclose(f);
                    refuse();
                    return nullptr;
                }
                return f;
            }
            const std::string& bytes = s.m_package.read(part, Package::Kind::Xml);
            if (uri == s.m_hookName && s.m_main) {
                // The hook handle is handed out again for every open: start it from the top.
                s.m_main->rebind(bytes.data(), bytes.size());
                return kaopen(uri.c_str(), "rb");
            }
            IFile* file = new CMemoryFile(uri, bytes.data(), bytes.size());
            kavolibRegisterFile(file);
            return reinterpret_cast<FILE*>(file);
        } catch (const Error& e) {
            // The package's messages name the package; failure() leaves that to its caller.
            std::string why = e.what();
            const std::string prefix = shown(s.m_package.path()) + ": ";
            s.fail(why.compare(0, prefix.size(), prefix) == 0 ? why.substr(prefix.size()) : why);
        } catch (const std::bad_alloc&) {
            s.fail("out of memory");
        }
        errno = ENOMEM;
        return nullptr;
    }

    static int read(void* context, char* buffer, int length)
    {
        if (length <= 0)
            return 0;
        size_t n = karead(buffer, 1, static_cast<size_t>(length), static_cast<FILE*>(context));
        return n == 0 && errno != 0 ? -1 : static_cast<int>(n);
    }

    static int close(void* context) { return kaclose(static_cast<FILE*>(context)) == 0 ? 0 : -1; }

    // External entities, DTDs and the parsers' own first opens all come here.
    static xmlParserInputPtr loadEntity(const char* url, const char* id, xmlParserCtxtPtr context)
    {
        if (url == nullptr || !allowed(url)) {
            refuse();
            return nullptr;
        }
        // Straight to the input callbacks: no catalogue is consulted, which would read
        // files of the machine's own.
        (void)id;
        return xmlNewInputFromFile(context, url);
    }

    // What libxslt loads: the style sheet when it is compiled, and every document() call.
    static xmlDocPtr loadDocument(const xmlChar* uri, xmlDictPtr dict, int, void*, xsltLoadType type)
    {
        std::string name = reinterpret_cast<const char*>(uri);
        std::string part = XmlStreams::partOf(name);
        bool isPart = !part.empty() && type == XSLT_LOAD_DOCUMENT;
        if (!(isPart ? self().m_package.has(part) : embeddedName(name))) {
            refuse();
            return nullptr;
        }
        auto prepared = type == XSLT_LOAD_DOCUMENT ? self().m_prepared.find(name) : self().m_prepared.end();
        if (prepared != self().m_prepared.end()) {
            // From here the transform's: libxslt frees what it loads.
            xmlDocPtr doc = prepared->second;
            self().m_prepared.erase(prepared);
            return doc;
        }
        // The style sheet itself keeps its white space (xsl:text); wvhtml.xml is stripped.
        xmlDocPtr doc = self().parse(name, dict, !isPart, self().m_stripBlanks && type == XSLT_LOAD_DOCUMENT);
        if (doc != nullptr && isPart) {
            try {
                if (self().m_onLoad)
                    self().m_onLoad(part, doc);
            } catch (const std::bad_alloc&) {
                self().fail("out of memory");
            }
        }
        return doc;
    }

    // Counts `bytes` of tree against the package's total cap; past it, the parse stops and
    // builds nothing more.
    static bool charge(xmlParserCtxtPtr parser, ParseState& state, std::uint64_t bytes)
    {
        if (state.overCap)
            return false;
        if (state.package == nullptr || state.package->charge(bytes))
            return true;
        state.overCap = true;
        xmlStopParser(parser);
        return false;
    }

    // The parser's errors: the first fatal one (or the first error, or warning, when there is
    // none) is kept for the message, and each goes on to the handler of the process
    // (Diagnostics) as it would without this one.
    static void reportError(void* context, xmlErrorPtr error)
    {
        xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
        ParseState* state = parser ? static_cast<ParseState*>(parser->_private) : nullptr;
        if (state != nullptr && error != nullptr) {
            if (error->level >= XML_ERR_ERROR && (error->code == XML_ERR_NO_MEMORY || error->message == nullptr))
                state->outOfMemory = true;
            if (error->level > state->errorLevel && error->message != nullptr) {
                state->errorLevel = error->level;
                try {
                    state->error = (error->line > 0 ? "line " + std::to_string(error->line) + ": " : std::string()) +
                                   error->message;
                } catch (const std::bad_alloc&) {
                    state->outOfMemory = true;
                }
            }
        }
        if (xmlStructuredError != nullptr)
            xmlStructuredError(xmlStructuredErrorContext, error);
    }

    // A DOCTYPE in a package part: the parse stops here, before any declaration in it counts.
    static void doctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
        static_cast<ParseState*>(parser->_private)->sawDoctype = true;
        xmlStopParser(parser);
    }

    // The tree builder's callbacks, with the markup nothing reads left out.
    static void startElement(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                             int namespaces, const xmlChar** spaces, int attributes, int defaulted,
                             const xmlChar** values)
    {
        xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
        ParseState& state = *static_cast<ParseState*>(parser->_private);
        if (!tick(parser, state))
            return;
        if (state.skipping == 0 && state.strip)
            stripTrailingBlanks(parser->node);
        if (state.skipping > 0 || (state.filter && leftOutElement(parser->node, name, uri))) {
            ++state.skipping;
            return;
        }
        if (!state.filter) {
            xmlSAX2StartElementNs(context, name, prefix, uri, namespaces, spaces, attributes, defaulted, values);
            return;
        }
        // Five pointers an attribute: name, prefix, namespace, start and end of the value.
        // Each kept one is a node with a text node in it; each declaration a namespace with
        // copies of its prefix and URI.
        std::uint64_t bytes = block(sizeof(xmlNode));
        int kept = 0;
        for (int i = 0; i < attributes; ++i) {
            const xmlChar** a = values + 5 * i;
            if (leftOutAttribute(name, uri, a[0], a[1], a[2]))
                continue;
            if (kept != i)
                std::memmove(values + 5 * kept, a, 5 * sizeof *values);
            ++kept;
            bytes += block(sizeof(xmlAttr)) + block(sizeof(xmlNode)) + stringBytes(static_cast<std::uint64_t>(a[4] - a[3]));
        }
        for (int i = 0; i < namespaces; ++i)
            bytes += block(sizeof(xmlNs)) + nameBytes(spaces[2 * i]) + nameBytes(spaces[2 * i + 1]);
        if (!charge(parser, state, bytes))
            return;
        for (int i = 0; i < namespaces && !state.strict; ++i) {
            const xmlChar* declared = spaces[2 * i + 1];
            state.strict = declared != nullptr && std::strncmp(reinterpret_cast<const char*>(declared), kStrictNamespaces,
                                                               std::strlen(kStrictNamespaces)) == 0;
        }
        // Defaulted attributes come from a DTD, which package parts never load.
        xmlSAX2StartElementNs(context, name, prefix, uri, namespaces, spaces, kept, kept < attributes ? 0 : defaulted,
                              values);
    }

    static void endElement(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri)
    {
        xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
        ParseState& state = *static_cast<ParseState*>(parser->_private);
        if (state.skipping > 0) {
            --state.skipping;
            return;
        }
        if (state.overCap)
            return;
        if (state.strip)
            stripTrailingBlanks(parser->node);
        xmlSAX2EndElementNs(context, name, prefix, uri);
    }

    static void characters(void* context, const xmlChar* text, int length)
    {
        xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
        ParseState& state = *static_cast<ParseState*>(parser->_private);
        if (!tick(parser, state) || state.skipping > 0)
            return;
        // Text comes in pieces, which go into one node: its buffer doubles as it grows.
        xmlNodePtr last = parser->node ? parser->node->last : nullptr;
        const bool adding = last != nullptr && last->type == XML_TEXT_NODE;
        const std::uint64_t bytes = adding ? 2 * static_cast<std::uint64_t>(length)
                                           : block(sizeof(xmlNode)) + stringBytes(static_cast<std::uint64_t>(length));
        state.textLength = (adding ? state.textLength : 0) + static_cast<std::uint64_t>(length);
        state.hugeText = state.hugeText || state.textLength > XML_MAX_TEXT_LENGTH;
        if (charge(parser, state, bytes))
            xmlSAX2Characters(context, text, length);
    }

    // Comments and processing instructions are kept as they come, inside a left-out element too.
    static void comment(void* context, const xmlChar* text)
    {
        xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
        ParseState& state = *static_cast<ParseState*>(parser->_private);
        if (charge(parser, state, block(sizeof(xmlNode)) + nameBytes(text)))
            xmlSAX2Comment(context, text);
    }

    static void instruction(void* context, const xmlChar* target, const xmlChar* data)
    {
        xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
        ParseState& state = *static_cast<ParseState*>(parser->_private);
        if (charge(parser, state, block(sizeof(xmlNode)) + nameBytes(data)))
            xmlSAX2ProcessingInstruction(context, target, data);
    }
};

long XmlStreams::totalRefusals()
{
    return g_totalRefusals;
}

std::string XmlStreams::partOf(const std::string& uri)
{
    return uri.compare(0, std::strlen(kScheme), kScheme) == 0 ? uri.substr(std::strlen(kScheme)) : std::string();
}

XmlStreams::XmlStreams(Package& package)
    : m_package(package), m_previousHookName(KavoFileNameUtf8), m_previousHook(KavoFile)
{
    g_streams = this;
    // libxml2 tries the callbacks it knows in turn when one fails to open a name, so its
    // own are taken away: ours are the only way in.
    xmlInitParser();
    xmlCleanupInputCallbacks();
    xmlRegisterInputCallbacks(XmlStreamsAccess::matchAny, XmlStreamsAccess::open, XmlStreamsAccess::read,
                              XmlStreamsAccess::close);
    m_previousEntityLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(XmlStreamsAccess::loadEntity);
    xsltSetLoaderFunc(XmlStreamsAccess::loadDocument);
}

XmlStreams::~XmlStreams()
{
    for (auto& [name, doc] : m_prepared)
        xmlFreeDoc(doc);
    xsltSetLoaderFunc(nullptr);
    xmlSetExternalEntityLoader(m_previousEntityLoader);
    xmlCleanupInputCallbacks();
    xmlRegisterDefaultInputCallbacks();
    if (m_main && KavoFile == reinterpret_cast<FILE*>(m_main.get())) {
        KavoFileNameUtf8 = m_previousHookName;
        KavoFile = m_previousHook;
    }
    g_streams = nullptr;
}

void XmlStreams::serveAsHook(const std::string& part)
{
    m_hookName = uri(part);
    m_main = std::make_unique<CMemoryFile>(m_hookName, "", 0);
    KavoFileNameUtf8 = const_cast<char*>(m_hookName.c_str());
    KavoFile = reinterpret_cast<FILE*>(m_main.get());
}

InitialBufferSize::InitialBufferSize(int bytes) : m_saved(xmlDefaultBufferSize)
{
    xmlDefaultBufferSize = bytes;
}

InitialBufferSize::~InitialBufferSize()
{
    xmlDefaultBufferSize = m_saved;
}

xmlDocPtr XmlStreams::parse(const std::string& uri, xmlDictPtr dict, bool trusted, bool strip)
{
    // Also when the style sheet loads a part while the transform runs with small buffers.
    InitialBufferSize parsing(BASE_BUFFER_SIZE);
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (parser == nullptr) {
        fail("out of memory");
        return nullptr;
    }
    if (dict != nullptr) {
        // libxslt wants the documents it loads to share its dictionary of names.
        xmlDictFree(parser->dict);
        parser->dict = dict;
        xmlDictReference(dict);
    }
    // No network, no DTD, no entity substitution; CDATA sections as text, as libxslt has them.
    // Short strings are kept inside their nodes (nothing here changes a parsed text node).
    xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_COMPACT);
    ParseState state;
    state.filter = !trusted;
    state.strip = strip;
    state.package = trusted ? nullptr : &m_package;
    state.check = m_check ? &m_check : nullptr;
    state.untilCheck = kCheckEvery;
    m_stopped.clear();
    parser->_private = &state;
    parser->sax->serror = XmlStreamsAccess::reportError;
    if (!trusted)
        parser->sax->internalSubset = XmlStreamsAccess::doctype;
    if (!trusted || strip) {
        parser->sax->startElementNs = XmlStreamsAccess::startElement;
        parser->sax->endElementNs = XmlStreamsAccess::endElement;
        parser->sax->characters = XmlStreamsAccess::characters;
        parser->sax->ignorableWhitespace = XmlStreamsAccess::characters;
        parser->sax->comment = XmlStreamsAccess::comment;
        parser->sax->processingInstruction = XmlStreamsAccess::instruction;
    }
    // The embedded files' comments are their documentation, which no reader of the trees
    // looks at: left out of them.
    if (trusted)
        parser->sax->comment = nullptr;
    m_parseError.clear();
    bool& sawDoctype = state.sawDoctype;
    xmlDocPtr doc = nullptr;
    bool dictionaryFull = false;
    xmlParserInputPtr input = xmlLoadExternalEntity(uri.c_str(), nullptr, parser);
    if (input != nullptr) {
        inputPush(parser, input);
        xmlParseDocument(parser);
        doc = parser->myDoc;
        parser->myDoc = nullptr;
        if (sawDoctype || state.overCap || !state.stopped.empty() || !parser->wellFormed) {
            xmlFreeDoc(doc);
            doc = nullptr;
        } else if (state.strict) {
            transitionalNamespaces(doc);  // Strict OOXML is read as Transitional
        }
        // Without XML_PARSE_HUGE libxml2 keeps at most XML_MAX_DICTIONARY_LIMIT bytes of
        // names (in its own dictionary, not in libxslt's), and says it is out of memory past them.
        dictionaryFull = dict == nullptr && parser->dict != nullptr && xmlDictGetUsage(parser->dict) >= XML_MAX_DICTIONARY_LIMIT;
    }
    xmlFreeParserCtxt(parser);
    std::string part = partOf(uri);
    if (!part.empty())
        m_package.release(part);
    // libxml2 reports two of its own limits as memory errors: they get messages of their own.
    if (!state.stopped.empty())
        m_stopped = state.stopped;
    else if (sawDoctype)
        fail(shown(part) + " has a DOCTYPE, which Word never writes: refused");
    else if (state.overCap)
        fail(shown(part) + " parses into more than the limit of " + std::to_string(m_package.totalCap()) +
             " bytes in all (--max-total-size)");
    else if (state.outOfMemory && dictionaryFull)
        fail(shown(part) + " has more distinct names than the parser keeps (" + std::to_string(XML_MAX_DICTIONARY_LIMIT) +
             " bytes of them)");
    else if (state.outOfMemory && state.hugeText)
        fail(shown(part) + " has a text longer than the parser keeps (" + std::to_string(XML_MAX_TEXT_LENGTH) + " bytes)");
    else if (state.outOfMemory)
        fail("out of memory");
    else if (doc == nullptr)
        m_parseError = state.errorLevel != XML_ERR_NONE ? state.error : "the parser gave no reason";
    return doc;
}

xmlDocPtr XmlStreams::parsePart(const std::string& part)
{
    xmlDocPtr doc = parse(uri(part), nullptr, false, m_stripBlanks);
    if (!m_stopped.empty())
        throw Error(m_stopped);
    if (doc == nullptr && !m_failure.empty())
        throw Error(m_package.path().empty() ? m_failure : shown(m_package.path()) + ": " + m_failure);
    return doc;
}

std::string XmlStreams::parseError() const
{
    // As Diagnostics shows libxml2's messages: without the trailing new line and full stop,
    // and its quotes of the document's text shown safely.
    std::string why = m_parseError;
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ' || why.back() == '.'))
        why.pop_back();
    return shown(why, 300);
}

xmlDocPtr XmlStreams::parseEmbedded(const std::string& name)
{
    return embeddedName(name) ? parse(name, nullptr, true, m_stripBlanks) : nullptr;
}

void XmlStreams::prepare(const std::string& uri, xmlDocPtr doc)
{
    if (doc == nullptr)
        return;
    xmlDocPtr& slot = m_prepared[uri];
    if (slot != nullptr && slot != doc)
        xmlFreeDoc(slot);
    slot = doc;
}

namespace {

struct PageSink {
    FILE* stream;
    std::uint64_t written;
    std::uint64_t cap;
    bool* overflowed;
};

int writeStream(void* context, const char* buffer, int length)
{
    PageSink* sink = static_cast<PageSink*>(context);
    if (length <= 0)
        return 0;
    if (sink->written + static_cast<std::uint64_t>(length) > sink->cap) {
        *sink->overflowed = true;
        return -1;
    }
    size_t n = kawrite(buffer, 1, static_cast<size_t>(length), sink->stream);
    sink->written += n;
    return n == static_cast<size_t>(length) ? length : -1;
}

int closeSink(void* context)
{
    delete static_cast<PageSink*>(context);
    return 0;
}

}  // namespace

xmlOutputBufferPtr kaOutputBuffer(FILE* stream, std::uint64_t cap, bool* overflowed)
{
    PageSink* sink = new PageSink{stream, 0, cap, overflowed};
    xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(writeStream, closeSink, sink, nullptr);
    if (buffer == nullptr)
        delete sink;
    return buffer;
}

}  // namespace docx2html
