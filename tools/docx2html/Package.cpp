/*
 * Opens a zip archive through libzip and unpacks its entries on demand, within size limits. The
 * constructor opens the archive and maps entry names to indices in m_index; has and read look
 * names up there. What read unpacks is kept in m_bytes until release drops it, and its size is
 * added to m_unpacked, the running total for the limit on all parts together. Failures are thrown
 * as Error.
 */
#include "tools/docx2html/Package.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/docx2html/KaZipSource.h"

namespace docx2html {

namespace {

std::string sizeText(std::uint64_t bytes)
{
    return std::to_string(bytes) + " bytes";
}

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
    // ZIP_CHECKCONS compares every central directory entry with its local header, so an
    // archive whose two directories disagree (the usual shape of overlapping entries and of
    // sizes that lie) is refused before anything is unpacked.
    m_archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (m_archive == nullptr) {
        // On failure libzip leaves the source with the caller; after a successful open it belongs
        // to the archive and must not be freed here.
        zip_source_free(source);
        int code = zip_error_code_zip(&error), system = zip_error_code_system(&error);
        // Copied, since the text belongs to error and goes with the fini below.
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        if (code == ZIP_ER_NOZIP)
            throw Error(shown(path) + ": not a DOCX document (not a zip archive)");
        if (code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_TELL)
            throw Error("cannot read " + shown(path) + ": " + std::strerror(system));
        throw Error(shown(path) + ": damaged zip archive: " + why);
    }
    zip_error_fini(&error);

    zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), 0);
        // Folder entries end in a slash; with them and unnamed entries left out, has() answers for
        // files alone.
        if (name == nullptr || *name == '\0' || name[std::strlen(name) - 1] == '/')
            continue;
        m_index.emplace(name, static_cast<zip_uint64_t>(i));  // the first of duplicate names wins
    }
}

Package::~Package()
{
    if (m_archive != nullptr)
        zip_discard(m_archive);
}

bool Package::has(const std::string& part) const
{
    return m_index.count(part) != 0;
}

// The reference lies in m_bytes and must not be used after release(part). A part already held is
// returned whatever kind is passed, with no second check.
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
    // libzip sets the flag only if it knows the size; without it this early refusal is skipped and
    // the counting below decides alone.
    if (zip_stat_index(m_archive, entry->second, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > cap)
        throw Error(shown(m_path) + ": " + shown(part) + " unpacks to " + sizeText(st.size) +
                    ", more than the limit of " + sizeText(cap) + " (" + capName + ")");

    zip_file_t* file = zip_fopen_index(m_archive, entry->second, 0);
    if (file == nullptr)
        throw Error(shown(m_path) + ": cannot unpack " + shown(part) + ": " + zip_strerror(m_archive));
    std::string content;
    std::vector<char> buffer(1 << 16);
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) {
        // The declared size may lie: the bytes themselves are counted against both caps.
        if (content.size() + static_cast<std::uint64_t>(n) > cap) {
            zip_fclose(file);
            throw Error(shown(m_path) + ": " + shown(part) + " unpacks to more than the limit of " + sizeText(cap) +
                        " (" + capName + ")");
        }
        // With 900 bytes unpacked earlier, 80 in content and 30 just read, a limit of 1000
        // refuses, as 1010 is over it; exactly 1000 would pass.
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
        throw Error(shown(m_path) + ": cannot unpack " + shown(part) + ": " + why);
    }
    zip_fclose(file);
    if ((st.valid & ZIP_STAT_SIZE) && content.size() != st.size)
        throw Error(shown(m_path) + ": damaged zip archive: " + shown(part) + " unpacks to " + sizeText(content.size()) +
                    " where the archive says " + sizeText(st.size));
    // Counted after all the checks, so a failed read adds nothing.
    m_unpacked += content.size();
    return m_bytes.emplace(part, std::move(content)).first->second;
}

// m_unpacked stays as it is, so a part read again after its release counts twice toward the total.
void Package::release(const std::string& part)
{
    m_bytes.erase(part);
}

}  // namespace docx2html
