#include "docx2html/package/Package.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "kavo/CFileCounter.h"
#include "kavo/kavo.h"
#include "docx2html/package/CMemoryFile.h"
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

std::uint64_t le64(const unsigned char* p)
{
    return le32(p) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

const std::uint32_t kEndSignature = 0x06054b50, kZip64EndSignature = 0x06064b50, kZip64LocatorSignature = 0x07064b50,
                    kRecordSignature = 0x02014b50;
const std::uint32_t kMore32 = 0xFFFFFFFF;  // "the value is in the zip64 field"
const unsigned kMore16 = 0xFFFF;

// An archive's bytes, read at offsets from its directory.
class ArchiveFile {
public:
    explicit ArchiveFile(FILE* file) : m_file(file)
    {
        if (m_file != nullptr && kaseek(m_file, 0, SEEK_END) == 0)
            m_size = katell(m_file);
    }
    ~ArchiveFile()
    {
        if (m_file != nullptr)
            kaclose(m_file);
    }
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    std::uint64_t size() const { return m_size > 0 ? static_cast<std::uint64_t>(m_size) : 0; }
    bool empty() const { return m_size == 0; }  // opened, and holds no byte

    // The `count` bytes at `offset`, all of them within the file, or false.
    bool read(std::uint64_t offset, unsigned char* buffer, std::uint64_t count)
    {
        return offset <= size() && count <= size() - offset && kaseek(m_file, static_cast<long>(offset), SEEK_SET) == 0 &&
               karead(buffer, 1, static_cast<size_t>(count), m_file) == count;
    }

private:
    FILE* m_file;
    long m_size = -1;
};

// One directory that an end record in the archive's tail describes.
struct Directory {
    std::uint64_t offset, size;
};

// What the layout check finds: nothing, a directory that no reader would take (it is skipped:
// libzip does not take it either), or a fault that damages the archive as a whole.
struct Verdict {
    bool usable = true;
    std::string fault;
};

// The directory an end record at `at` (a file offset) describes: read as libzip reads it, from
// the zip64 end record when a zip64 locator stands right before it. `tail` holds the file's
// bytes from `tailStart`. The zip64 record's values win where the plain record has the marker;
// a plain value that is no marker and differs from the zip64 one is a fault, as the two
// readings would then name two directories.
Verdict directoryAt(ArchiveFile& file, const std::vector<unsigned char>& tail, std::uint64_t tailStart, std::uint64_t at,
                    Directory& dir)
{
    const unsigned char* end = &tail[at - tailStart];
    std::uint64_t entries = le16(end + 10);
    dir = {le32(end + 16), le32(end + 12)};
    if (at - tailStart >= 20 && le32(end - 20) == kZip64LocatorSignature) {
        const std::uint64_t recordAt = le64(end - 20 + 8);
        unsigned char record[56];
        if (recordAt > at - 20 || at - 20 - recordAt < sizeof record || !file.read(recordAt, record, sizeof record) ||
            le32(record) != kZip64EndSignature)
            return {false, ""};
        const std::uint64_t entries64 = le64(record + 32), size64 = le64(record + 40), offset64 = le64(record + 48);
        if ((entries != kMore16 && entries != entries64) || (dir.size != kMore32 && dir.size != size64) ||
            (dir.offset != kMore32 && dir.offset != offset64))
            return {true, "the zip64 end record and the end record name different directories"};
        dir = {offset64, size64};
    }
    // libzip reads no directory that runs into its end record.
    if (dir.offset > at || dir.size > at - dir.offset)
        return {false, ""};
    return {};
}

// Where each entry's local header and data lie, from one directory. Entries that share bytes
// are the shape of the non-recursive zip bombs; a real package never has them. libzip's own
// consistency check also compares each local header's time and extra fields with the
// directory's, and editors that rewrite a package in place (Word among them) leave those
// different, so the check here looks at the layout alone, as libzip reads it: sizes and
// offsets from an entry's zip64 field where the record has the marker, the data after the
// lengths in the 30 bytes at the entry's offset (libzip does not ask for their signature). An
// entry without those 30 bytes cannot be unpacked and takes no bytes.
Verdict overlapIn(ArchiveFile& file, const Directory& dir)
{
    // A stray end record's directory is seldom one at all: its first bytes tell before the rest
    // is read, as they tell libzip.
    unsigned char first[4];
    if (dir.size > 0 && (!file.read(dir.offset, first, sizeof first) || le32(first) != kRecordSignature))
        return {false, ""};
    std::vector<unsigned char> records(static_cast<size_t>(dir.size));
    if (!file.read(dir.offset, records.data(), records.size()))
        return {false, ""};
    struct Span {
        std::uint64_t begin, end;
    };
    std::vector<Span> spans;
    size_t at = 0;
    while (records.size() - at >= 46) {
        const unsigned char* r = &records[at];
        const size_t length = 46 + static_cast<size_t>(le16(r + 28)) + le16(r + 30) + le16(r + 32);
        if (le32(r) != kRecordSignature || length > records.size() - at)
            return {false, ""};  // libzip reads no directory with a broken record either
        std::uint64_t size = le32(r + 24), compressed = le32(r + 20), local = le32(r + 42);
        if (size == kMore32 || compressed == kMore32 || local == kMore32) {
            // The first zip64 field gives the values the record marks, in this order.
            const unsigned char* fields = r + 46 + le16(r + 28);
            const size_t fieldsSize = le16(r + 30);
            size_t field = 0;
            while (fieldsSize - field >= 4 && le16(fields + field) != 0x0001)
                field = std::min(fieldsSize, field + 4 + le16(fields + field + 2));
            if (fieldsSize - field >= 4 && le16(fields + field + 2) <= fieldsSize - field - 4) {
                size_t value = field + 4;
                const size_t valuesEnd = value + le16(fields + field + 2);
                for (std::uint64_t* v : {&size, &compressed, &local})
                    if (*v == kMore32 && valuesEnd - value >= 8)
                        *v = le64(fields + value), value += 8;
            }
        }
        unsigned char header[30];
        if (file.read(local, header, sizeof header)) {
            const std::uint64_t data = local + 30 + le16(header + 26) + le16(header + 28);
            spans.push_back({local, compressed > UINT64_MAX - data ? UINT64_MAX : data + compressed});
        }
        at += length;
    }
    if (at != records.size())
        return {false, ""};
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (size_t i = 0; i < spans.size(); ++i) {
        const std::uint64_t limit = i + 1 < spans.size() ? spans[i + 1].begin : dir.offset;
        if (spans[i].end > limit)
            return {true, "entries overlap (the entry at byte " + std::to_string(spans[i].begin) + " runs into the next)"};
    }
    return {};
}

// The archive's layout fault, "" when it has none. libzip looks for the end record among the
// last 64 KiB and 42 bytes, takes the first it can read a directory from, or the one of those
// its own consistency check likes best, and accepts bytes after it. So every end record in
// that tail is read here, wherever it lies, with the bytes after it or none, plain or zip64,
// and every directory one of them describes is checked: whichever libzip takes has been.
std::string layoutFault(FILE* opened)
{
    ArchiveFile file(opened);
    const std::uint64_t size = file.size();
    const std::uint64_t tailSize = std::min<std::uint64_t>(size, 65535 + 22 + 20 + 20);
    std::vector<unsigned char> tail(static_cast<size_t>(tailSize));
    if (tailSize < 22 || !file.read(size - tailSize, tail.data(), tail.size()))
        return "";
    const std::uint64_t tailStart = size - tailSize;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> checked;
    for (size_t i = 0; i + 22 <= tail.size(); ++i) {
        if (le32(&tail[i]) != kEndSignature)
            continue;
        Directory dir{};
        Verdict found = directoryAt(file, tail, tailStart, tailStart + i, dir);
        if (!found.fault.empty())
            return found.fault;
        if (!found.usable || std::find(checked.begin(), checked.end(), std::make_pair(dir.offset, dir.size)) != checked.end())
            continue;
        checked.emplace_back(dir.offset, dir.size);
        found = overlapIn(file, dir);
        if (!found.fault.empty())
            return found.fault;
    }
    return "";
}

// What an OLE compound file (the container of Word 97-2003 documents, and of DOCX packages
// that a password encrypts) holds, by the names in its directory: "encrypted" for an
// EncryptedPackage stream, "doc" for a WordDocument stream, "ole" for another compound file,
// "" for a file that is not one. The directory's sectors are followed through the first
// sectors of the allocation table the header lists, as far as the file and a bound go.
std::string compoundFileKind(FILE* opened)
{
    static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    ArchiveFile file(opened);
    unsigned char header[512];
    if (!file.read(0, header, sizeof header) || std::memcmp(header, kSignature, 8) != 0)
        return "";
    const unsigned shift = header[0x1E] | header[0x1F] << 8;
    if (shift != 9 && shift != 12)
        return "ole";
    const std::uint64_t sector = 1u << shift;
    const std::uint32_t fatSectors = static_cast<std::uint32_t>(le32(header + 0x2C));
    auto offsetOf = [&](std::uint32_t n) { return (static_cast<std::uint64_t>(n) + 1) * sector; };
    // The sector after `n` in its chain: the allocation table's sectors are the first 109
    // the header lists (enough for a directory in the first 7 MB, or 457 MB of 4 KB sectors).
    auto next = [&](std::uint32_t n, std::uint32_t& after) {
        const std::uint64_t perSector = sector / 4, index = n / perSector;
        if (index >= 109 || index >= fatSectors)
            return false;
        unsigned char entry[4];
        if (!file.read(offsetOf(static_cast<std::uint32_t>(le32(header + 0x4C + 4 * index))) + (n % perSector) * 4, entry, 4))
            return false;
        after = static_cast<std::uint32_t>(le32(entry));
        return true;
    };
    bool word = false;
    std::vector<unsigned char> buffer(sector);
    std::uint32_t at = static_cast<std::uint32_t>(le32(header + 0x30));
    for (int sectors = 0; at < 0xFFFFFFFA && sectors < 4096; ++sectors) {
        if (!file.read(offsetOf(at), buffer.data(), sector))
            break;
        for (std::uint64_t e = 0; e + 128 <= sector; e += 128) {
            const unsigned char* entry = buffer.data() + e;
            const unsigned length = entry[64] | entry[65] << 8;  // bytes, with the terminating 0
            if ((entry[66] != 1 && entry[66] != 2) || length < 2 || length > 64 || length % 2 != 0)
                continue;
            std::string name;
            for (unsigned i = 0; i < length - 2; i += 2)
                name += entry[i + 1] == 0 && entry[i] < 0x80 ? static_cast<char>(entry[i]) : '?';
            if (name == "EncryptedPackage")
                return "encrypted";
            word = word || name == "WordDocument";
        }
        if (!next(at, at))
            break;
    }
    return word ? "doc" : "ole";
}

}  // namespace

namespace {
const Limits kNoParts;  // the caps of a package that has no parts
}  // namespace

FILE* Package::open() const
{
    if (!m_archiveBytes)
        return kaopen(m_path.c_str(), "rb");
    IFile* file = new CMemoryFile(m_path, m_archiveBytes->data(), m_archiveBytes->size());
    kavolibRegisterFile(file);
    return reinterpret_cast<FILE*>(file);
}

Package::Package(const std::string& path, const Limits& limits, std::optional<std::string_view> bytes)
    : m_path(path), m_archiveBytes(bytes), m_limits(limits)
{
    if (const char* kind = bytes ? "" : specialFile(path); *kind != '\0')
        throw Error("cannot open " + shown(path) + ": it is " + std::string(kind) + ", not a regular file");
    zip_error_t error;
    zip_error_init(&error);
    FILE* file = open();
    if (file == nullptr)
        zip_error_set(&error, ZIP_ER_OPEN, errno);
    zip_source_t* source = file ? kaZipSource(file, &error) : nullptr;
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
        if (code == ZIP_ER_NOZIP) {
            // Word 97-2003 documents and password-protected packages are compound files.
            const std::string kind = compoundFileKind(open());
            if (kind == "encrypted")
                throw Error(shown(path) + ": encrypted: kavo cannot open password-protected documents");
            if (kind == "doc")
                throw Error(shown(path) + ": a Word 97-2003 document (.doc), not DOCX");
            if (kind == "ole")
                throw Error(shown(path) + ": an OLE compound file that is no Word document, not DOCX");
            throw Error(shown(path) + ": not a DOCX document (not a zip archive)");
        }
        if (code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_TELL)
            throw Error("cannot read " + shown(path) + ": " + std::strerror(system));
        throw Error(shown(path) + ": damaged zip archive: " + why);
    }
    zip_error_fini(&error);
    // libzip reads a file of no bytes as an archive of no entries.
    if (zip_get_num_entries(m_archive, 0) == 0 && ArchiveFile(open()).empty()) {
        zip_discard(m_archive);
        m_archive = nullptr;
        throw Error(shown(path) + ": not a DOCX document (an empty file)");
    }
    const std::string fault = layoutFault(open());
    if (!fault.empty()) {
        zip_discard(m_archive);
        throw Error(shown(path) + ": damaged zip archive: " + fault);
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
        content.reserve(static_cast<size_t>(std::min({st.size, cap, m_limits.maxTotalBytes - std::min(used(), m_limits.maxTotalBytes)})));
    std::vector<char> buffer(1 << 16);
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) {
        // The declared size may lie: the bytes themselves are counted against both caps.
        if (content.size() + static_cast<std::uint64_t>(n) > cap) {
            zip_fclose(file);
            throw Error(shown(m_path) + ": " + shown(part) + " unpacks to more than the limit of " + sizeText(cap) +
                        " (" + capName + ")");
        }
        if (used() + content.size() + static_cast<std::uint64_t>(n) > m_limits.maxTotalBytes) {
            zip_fclose(file);
            throw Error(shown(m_path) + (m_parsed > 0 ? ": the parts and their trees take more than the limit of "
                                                      : ": the parts unpack to more than the limit of ") +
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

std::string Package::head(const std::string& part, size_t count)
{
    auto done = m_bytes.find(part);
    if (done != m_bytes.end())
        return done->second.substr(0, count);
    auto entry = m_index.find(part);
    if (entry == m_index.end())
        throw Error(shown(m_path) + ": the package has no " + shown(part));
    zip_file_t* file = zip_fopen_index(m_archive, entry->second, 0);
    if (file == nullptr)
        throw UnpackError(shown(m_path) + ": cannot unpack " + shown(part) + ": " + zip_strerror(m_archive));
    std::string bytes(count, '\0');
    size_t got = 0;
    zip_int64_t n = 0;
    while (got < count && (n = zip_fread(file, &bytes[got], count - got)) > 0)
        got += static_cast<size_t>(n);
    if (n < 0) {
        std::string why = zip_error_strerror(zip_file_get_error(file));
        zip_fclose(file);
        throw UnpackError(shown(m_path) + ": cannot unpack " + shown(part) + ": " + why);
    }
    zip_fclose(file);
    bytes.resize(got);
    return bytes;
}

bool Package::charge(std::uint64_t bytes)
{
    if (bytes > m_limits.maxTotalBytes - std::min(used(), m_limits.maxTotalBytes))
        return false;
    m_parsed += bytes;
    return true;
}

void Package::release(const std::string& part)
{
    m_bytes.erase(part);
}

}  // namespace docx2html
