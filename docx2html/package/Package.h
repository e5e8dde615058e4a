// A DOCX package read on demand: the archive's directory is read and checked when the package
// is opened, and a part's bytes only when the conversion asks for that part, within the caps
// of Limits. A package with a 2 GiB entry that the page never needs costs nothing.
#ifndef KAVO_DOCX2HTML_PACKAGE_H
#define KAVO_DOCX2HTML_PACKAGE_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <zip.h>

#include "docx2html/Common.h"

namespace docx2html {

// A part whose bytes cannot be unpacked (bad CRC, broken data, encryption, an unknown method):
// the caller may do without a part the page can spare.
class UnpackError : public Error {
public:
    using Error::Error;
};

class Package {
public:
    enum class Kind { Xml, Image };

    // Opens `path` through the library (kaopen) and checks the archive's layout; throws
    // Error for a missing or unreadable file, a file that is not a zip archive and a damaged
    // or inconsistent one. With `bytes`, the archive is those bytes (in memory, never copied,
    // outliving the package) and `path` only names it in messages.
    Package(const std::string& path, const Limits& limits, std::optional<std::string_view> bytes = std::nullopt);
    // A package without parts, for reading the library's embedded files alone.
    Package();
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    // Whether the archive holds a part of that name (a file, not a folder entry).
    bool has(const std::string& part) const;

    // The bytes of `part`, unpacked on the first call and kept until release(). Throws Error
    // when the part is missing, larger than the cap of its kind (declared or actual), would
    // take the package's total (bytes unpacked and trees parsed) past its cap, or fails to unpack (bad CRC, broken data,
    // encryption, unknown method; UnpackError for these four).
    const std::string& read(const std::string& part, Kind kind);

    // The first `count` bytes of `part` (fewer when it is shorter), unpacked for a look at
    // them and not kept: what a picture's format is, before the picture itself is read. Throws
    // Error when the part is missing, UnpackError when its bytes fail to unpack.
    std::string head(const std::string& part, size_t count);

    // Frees a part's bytes; a later read() unpacks it again (and counts again).
    void release(const std::string& part);

    // Bytes unpacked so far, for the total cap.
    std::uint64_t unpacked() const { return m_unpacked; }

    // Counts `bytes` of a tree parsed from a part against the total cap, as the parts' own
    // bytes count: a part of a few megabytes can parse into gigabytes. False, and nothing
    // counted, when they would take the total past its cap. What is counted stays counted
    // when the part or its tree is freed, as the bytes unpacked do.
    bool charge(std::uint64_t bytes);

    // Bytes unpacked and parsed so far, and the cap on them (--max-total-size).
    std::uint64_t used() const { return m_unpacked + m_parsed; }
    std::uint64_t totalCap() const { return m_limits.maxTotalBytes; }

    const std::string& path() const { return m_path; }

private:
    // The archive's bytes opened afresh through the library: the file, or the bytes in memory
    // as a file object the library's kaclose frees.
    FILE* open() const;

    std::string m_path;
    std::optional<std::string_view> m_archiveBytes;  // the archive in memory, or none for the file m_path
    const Limits& m_limits;
    zip_t* m_archive = nullptr;
    std::map<std::string, zip_uint64_t> m_index;  // part name -> entry index
    std::map<std::string, std::string> m_bytes;   // parts unpacked and not released
    std::uint64_t m_unpacked = 0;
    std::uint64_t m_parsed = 0;  // trees parsed from parts, as charge() counts them
};

}  // namespace docx2html

#endif
