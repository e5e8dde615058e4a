/*
 * Tells a picture's format from its first bytes and turns the result into what a page needs: a
 * media type, a data URI or a reason for not showing it. The extension string that imageExtension
 * returns is the key the other functions compare against, so a new format has to be added to each
 * list that should know it. No state is kept between calls.
 */
#include "docx2html/package/Images.h"

namespace docx2html {

namespace {

// The length is passed because some signatures hold zero bytes, where a count by strlen would
// stop.
bool startsWith(const std::string& s, const char* prefix, size_t length)
{
    return s.size() >= length && s.compare(0, length, prefix, length) == 0;
}

}  // namespace

std::string imageExtension(const std::string& head)
{
    if (startsWith(head, "\x89PNG\r\n\x1a\n", 8))
        return "png";
    if (startsWith(head, "\xff\xd8\xff", 3))
        return "jpg";
    if (startsWith(head, "GIF87a", 6) || startsWith(head, "GIF89a", 6))
        return "gif";
    if (startsWith(head, "BM", 2) && head.size() >= 14)
        return "bmp";
    // RIFF also holds sound and video, so the type at byte 8 decides.
    if (startsWith(head, "RIFF", 4) && head.size() >= 12 && head.compare(8, 4, "WEBP") == 0)
        return "webp";
    if (startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4))
        return "tif";
    // A placeable metafile, or a plain one: in memory (1) or on disk (2), header of 9 words.
    if (startsWith(head, "\xd7\xcd\xc6\x9a", 4) || startsWith(head, "\x01\x00\x09\x00", 4) ||
        startsWith(head, "\x02\x00\x09\x00", 4))
        return "wmf";
    // An enhanced metafile: record type 1 (the header) with " EMF" at byte 40.
    if (startsWith(head, "\x01\x00\x00\x00", 4) && head.size() >= 44 && head.compare(40, 4, " EMF") == 0)
        return "emf";
    return "";
}

bool isImageExtension(const std::string& extension)
{
    for (const char* known : {"png", "jpg", "gif", "bmp", "webp", "tif", "wmf", "emf"})
        if (extension == known)
            return true;
    return false;
}

bool browserShows(const std::string& extension)
{
    for (const char* shown : {"png", "jpg", "gif", "bmp", "webp"})
        if (extension == shown)
            return true;
    return false;
}

std::string mediaType(const std::string& extension)
{
    // Only jpg differs from its media type's name.
    return "image/" + std::string(extension == "jpg" ? "jpeg" : extension);
}

std::string dataUri(const std::string& extension, const std::string& bytes)
{
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string uri = "data:" + mediaType(extension) + ";base64,";
    // Each started group of 3 bytes takes 4 digits: 4 bytes give (4 + 2) / 3 * 4 = 8.
    uri.reserve(uri.size() + (bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Without the casts a byte above 0x7F could be negative as a char and spoil the bits of
        // its neighbours.
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46: "TWFu".
        uri += kDigits[n >> 18 & 63], uri += kDigits[n >> 12 & 63], uri += kDigits[n >> 6 & 63], uri += kDigits[n & 63];
    }
    // One or two bytes are left over; missing ones count as zero bits and "=" fills the group: "M"
    // gives "TQ==", "Ma" gives "TWE=".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
        uri += kDigits[n >> 18 & 63], uri += kDigits[n >> 12 & 63];
        uri += two ? kDigits[n >> 6 & 63] : '=';
        uri += '=';
    }
    return uri;
}

std::string whyNotShown(const std::string& extension)
{
    if (extension == "emf" || extension == "wmf")
        return "a Windows metafile (" + std::string(extension == "emf" ? "EMF" : "WMF") + "), which browsers do not show";
    if (extension == "tif")
        return "a TIFF picture, which browsers other than Safari do not show";
    return "";
}

}  // namespace docx2html
