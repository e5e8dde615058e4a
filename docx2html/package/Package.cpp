#include "docx2html/package/Package.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "kavo/kavo.h"
#include "docx2html/package/KaZipSource.h"

namespace docx2html {

namespace {

std::string sizeText(std::uint64_t bytes)
{
    return std::to_string(bytes) + " bytes";
}

std::uint32_t le32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

unsigned le16(const unsigned char* p)
{
    return p[0] | p[1] << 8;
}

bool readAt(FILE* f, long offset, unsigned char* buffer, size_t size)
{
    return kaseek(f, offset, SEEK_SET) == 0 && karead(buffer, 1, size, f) == size;
}

// Where each entry's local header and data lie, from the central directory. Entries that
// share bytes are the shape of the non-recursive zip bombs; a real package never has them.
// libzip's own consistency check also compares each local header's time and extra fields
// with the central directory's, and editors that rewrite a package in place (Word among
// them) leave those different, so the check here looks at the layout alone. Returns the
// fault, or "" when the entries are disjoint or the layout is one this check does not read
// (Zip64, a directory comment that hides the end record): libzip's own reading stands then.
std::string overlappingEntries(const std::string& path)
{
    FILE* f = kaopen(path.c_str(), "rb");
    if (f == nullptr)
        return "";
    struct Closer {
        FILE* f;
        ~Closer() { kaclose(f); }
    } closer{f};
    if (kaseek(f, 0, SEEK_END) != 0)
        return "";
    const long size = katell(f);
    const long tailSize = std::min<long>(size, 22 + 65535);
    std::vector<unsigned char> tail(static_cast<size_t>(tailSize));
    if (tailSize < 22 || !readAt(f, size - tailSize, tail.data(), tail.size()))
        return "";
    long end = -1;
    for (long i = tailSize - 22; i >= 0; --i) {
        if (le32(&tail[i]) == 0x06054b50 && i + 22 + le16(&tail[i + 20]) == tailSize) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return "";
    const unsigned char* eocd = &tail[end];
    const std::uint32_t entries = le16(eocd + 10), dirSize = le32(eocd + 12), dirOffset = le32(eocd + 16);
    if (entries == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF)
        return "";
    if (static_cast<std::uint64_t>(dirOffset) + dirSize > static_cast<std::uint64_t>(size))
        return "";
    std::vector<unsigned char> dir(dirSize);
    if (!readAt(f, static_cast<long>(dirOffset), dir.data(), dir.size()))
        return "";

    struct Span {
        std::uint64_t begin, end;
    };
    std::vector<Span> spans;
    for (size_t at = 0; spans.size() < entries && at + 46 <= dir.size();) {
        const unsigned char* c = &dir[at];
        if (le32(c) != 0x02014b50)
            return "";
        const std::uint32_t compressed = le32(c + 20), local = le32(c + 42);
        if (compressed == 0xFFFFFFFF || local == 0xFFFFFFFF)
            return "";
        unsigned char header[30];
        if (!readAt(f, static_cast<long>(local), header, sizeof header) || le32(header) != 0x04034b50)
            return "";
        spans.push_back({local, std::uint64_t(local) + 30 + le16(header + 26) + le16(header + 28) + compressed});
        at += 46 + le16(c + 28) + le16(c + 30) + le16(c + 32);
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (size_t i = 0; i < spans.size(); ++i) {
        const std::uint64_t limit = i + 1 < spans.size() ? spans[i + 1].begin : dirOffset;
        if (spans[i].end > limit)
            return "entries overlap (the entry at byte " + std::to_string(spans[i].begin) + " runs into the next)";
    }
    return "";
}

}  // namespace

namespace {
const Limits kNoParts;  // the caps of a package that has no parts
}  // namespace

Package::Package(const std::string& path, const Limits& limits) : m_path(path), m_limits(limits)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = kaZipSource(path.c_str(), &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        throw Error("cannot open " + shown(path) + ": " + std::strerror(errno));
    }
    m_archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (m_archive == nullptr) {
        zip_source_free(source);
        int code = zip_error_code_zip(&error), system = zip_error_code_system(&error);
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        if (code == ZIP_ER_NOZIP)
            throw Error(shown(path) + ": not a DOCX document (not a zip archive)");
        if (code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_TELL)
            throw Error("cannot read " + shown(path) + ": " + std::strerror(system));
        throw Error(shown(path) + ": damaged zip archive: " + why);
    }
    zip_error_fini(&error);
    const std::string overlap = overlappingEntries(path);
    if (!overlap.empty()) {
        zip_discard(m_archive);
        throw Error(shown(path) + ": damaged zip archive: " + overlap);
    }

    zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), 0);
        if (name == nullptr || *name == '\0' || name[std::strlen(name) - 1] == '/')
            continue;
        m_index.emplace(name, static_cast<zip_uint64_t>(i));  // the first of duplicate names wins
    }
}

Package::Package() : m_limits(kNoParts) {}

Package::~Package()
{
    if (m_archive != nullptr)
        zip_discard(m_archive);
}

bool Package::has(const std::string& part) const
{
    return m_index.count(part) != 0;
}

const std::string& Package::read(const std::string& part, Kind kind)
{
    auto done = m_bytes.find(part);
    if (done != m_bytes.end())
        return done->second;
    auto entry = m_index.find(part);
    if (entry == m_index.end())
        throw Error(shown(m_path) + ": the package has no " + shown(part));

    const std::uint64_t cap = kind == Kind::Xml ? m_limits.maxPartBytes : m_limits.maxImageBytes;
    const char* capName = kind == Kind::Xml ? "--max-part-size" : "--max-image-size";
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_archive, entry->second, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > cap)
        throw Error(shown(m_path) + ": " + shown(part) + " unpacks to " + sizeText(st.size) +
                    ", more than the limit of " + sizeText(cap) + " (" + capName + ")");

    zip_file_t* file = zip_fopen_index(m_archive, entry->second, 0);
    if (file == nullptr)
        throw UnpackError(shown(m_path) + ": cannot unpack " + shown(part) + ": " + zip_strerror(m_archive));
    std::string content;
    // Room for what the archive declares, within the caps: a large part is then appended
    // without being copied again and again as the string grows. The bytes are still counted.
    if (st.valid & ZIP_STAT_SIZE)
        content.reserve(static_cast<size_t>(std::min({st.size, cap, m_limits.maxTotalBytes - std::min(m_unpacked, m_limits.maxTotalBytes)})));
    std::vector<char> buffer(1 << 16);
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) {
        // The declared size may lie: the bytes themselves are counted against both caps.
        if (content.size() + static_cast<std::uint64_t>(n) > cap) {
            zip_fclose(file);
            throw Error(shown(m_path) + ": " + shown(part) + " unpacks to more than the limit of " + sizeText(cap) +
                        " (" + capName + ")");
        }
        if (m_unpacked + content.size() + static_cast<std::uint64_t>(n) > m_limits.maxTotalBytes) {
            zip_fclose(file);
            throw Error(shown(m_path) + ": the parts unpack to more than the limit of " +
                        sizeText(m_limits.maxTotalBytes) + " in all (--max-total-size)");
        }
        content.append(buffer.data(), static_cast<size_t>(n));
    }
    if (n < 0) {
        // The message is taken while the entry still exists: libzip frees it on close.
        std::string why = zip_error_strerror(zip_file_get_error(file));
        zip_fclose(file);
        throw UnpackError(shown(m_path) + ": cannot unpack " + shown(part) + ": " + why);
    }
    zip_fclose(file);
    if ((st.valid & ZIP_STAT_SIZE) && content.size() != st.size)
        throw Error(shown(m_path) + ": damaged zip archive: " + shown(part) + " unpacks to " + sizeText(content.size()) +
                    " where the archive says " + sizeText(st.size));
    m_unpacked += content.size();
    return m_bytes.emplace(part, std::move(content)).first->second;
}

void Package::release(const std::string& part)
{
    m_bytes.erase(part);
}

}  // namespace docx2html
