// The pictures a page may carry beside it: only bytes of the formats a browser shows are
// written, each under a name of the converter's own with the extension of the format its
// bytes show, never a name or an extension the document chose.
#ifndef KAVO_DOCX2HTML_IMAGES_H
#define KAVO_DOCX2HTML_IMAGES_H

#include <string>

namespace docx2html {

// The extension for a picture's first bytes: "png", "jpg", "gif", "bmp", "webp", "tif", "wmf"
// or "emf"; "" for anything else (an SVG, HTML, a script, an unknown format).
std::string imageExtension(const std::string& head);

// Whether `extension` is one imageExtension gives.
bool isImageExtension(const std::string& extension);

// Whether browsers show pictures of `extension` (one imageExtension gives): PNG, JPEG, GIF,
// BMP and WebP; not the Windows metafiles (WMF, EMF) nor TIFF, which only Safari shows.
// Only those are written beside the page.
bool browserShows(const std::string& extension);

// The media type of a picture of a format browserShows(): "image/png", "image/jpeg".
std::string mediaType(const std::string& extension);

// A picture of a format browserShows() as a data: URI, "data:image/png;base64,...".
std::string dataUri(const std::string& extension, const std::string& bytes);

// Why a picture of `extension` that imageExtension gives is not shown ("a Windows metafile
// (EMF), which browsers do not show"); "" for the formats browsers show and for "".
std::string whyNotShown(const std::string& extension);

// How many leading bytes imageExtension looks at.
constexpr size_t kImageHeadBytes = 44;

}  // namespace docx2html

#endif
