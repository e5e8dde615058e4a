#include "tools/docx2html/XmlStreams.h"

#include <cerrno>
#include <cstring>

#include <libxml/parser.h>
#include <libxml/uri.h>

#include "kavo/CFileCounter.h"
#include "kavo/kavo.h"

namespace docx2html {

namespace {

XmlStreams* g_streams = nullptr;  // the live object, for libxml2's plain C callbacks

bool startsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Every name is ours: nothing may reach the disk behind the library's back.
int matchAny(const char*)
{
    return 1;
}

// A file: URI as libxml2 builds it from a base path becomes the path it names.
std::string diskName(const std::string& uri)
{
    std::string path = uri;
    if (startsWith(path, "file://localhost/"))
        path.erase(0, std::strlen("file://localhost"));
    else if (startsWith(path, "file:///"))
        path.erase(0, std::strlen("file://"));
    else
        return path;
    if (char* unescaped = xmlURIUnescapeString(path.c_str(), 0, nullptr)) {
        path = unescaped;
        xmlFree(unescaped);
    }
    return path;
}

void* openStream(const char* name)
{
    std::string uri = name;
    if (!startsWith(uri, XmlStreams::kScheme))
        return kaopen(diskName(uri).c_str(), "rb");
    if (uri == g_streams->hookName()) {
        // The hook handle is handed out again for every open: start it from the top.
        FILE* f = kaopen(uri.c_str(), "rb");
        if (f != nullptr)
            kaseek(f, 0, SEEK_SET);
        return f;
    }
    const std::string* part = g_streams->find(uri);
    if (part == nullptr) {
        errno = ENOENT;
        return nullptr;
    }
    IFile* file = new CMemoryFile(uri, part->data(), part->size());
    kavolibRegisterFile(file);
    return reinterpret_cast<FILE*>(file);
}

int readStream(void* context, char* buffer, int length)
{
    if (length <= 0)
        return 0;
    size_t n = karead(buffer, 1, static_cast<size_t>(length), static_cast<FILE*>(context));
    return n == 0 && errno != 0 ? -1 : static_cast<int>(n);
}

int closeStream(void* context)
{
    return kaclose(static_cast<FILE*>(context)) == 0 ? 0 : -1;
}

int writeStream(void* context, const char* buffer, int length)
{
    if (length <= 0)
        return 0;
    size_t n = kawrite(buffer, 1, static_cast<size_t>(length), static_cast<FILE*>(context));
    return n == static_cast<size_t>(length) ? length : -1;
}

}  // namespace

XmlStreams::XmlStreams(const Parts& parts, const std::string& mainPart)
    : m_parts(parts), m_hookName(uri(mainPart)), m_previousHookName(KavoFileNameUtf8), m_previousHook(KavoFile)
{
    g_streams = this;
    if (const std::string* main = find(m_hookName)) {
        m_main = std::make_unique<CMemoryFile>(m_hookName, main->data(), main->size());
        KavoFileNameUtf8 = const_cast<char*>(m_hookName.c_str());
        KavoFile = reinterpret_cast<FILE*>(m_main.get());
    }
    // libxml2 tries the callbacks it knows in turn when one fails to open a name, so its
    // own are taken away: ours are the only way in.
    xmlInitParser();
    xmlCleanupInputCallbacks();
    xmlRegisterInputCallbacks(matchAny, openStream, readStream, closeStream);
}

XmlStreams::~XmlStreams()
{
    xmlCleanupInputCallbacks();
    xmlRegisterDefaultInputCallbacks();
    if (KavoFile == reinterpret_cast<FILE*>(m_main.get())) {
        KavoFileNameUtf8 = m_previousHookName;
        KavoFile = m_previousHook;
    }
    g_streams = nullptr;
}

const std::string* XmlStreams::find(const std::string& uri) const
{
    if (!startsWith(uri, kScheme))
        return nullptr;
    auto it = m_parts.find(uri.substr(std::strlen(kScheme)));
    return it == m_parts.end() ? nullptr : &it->second;
}

xmlOutputBufferPtr kaOutputBuffer(FILE* stream)
{
    return xmlOutputBufferCreateIO(writeStream, nullptr, stream, nullptr);
}

}  // namespace docx2html
