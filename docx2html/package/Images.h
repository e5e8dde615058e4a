// The pictures a page may carry beside it: only bytes of the formats below are written, each
// under a name of the converter's own with the extension of the format its bytes show, never
// a name or an extension the document chose.
#ifndef KAVO_DOCX2HTML_IMAGES_H
#define KAVO_DOCX2HTML_IMAGES_H

#include <string>

namespace docx2html {

// The extension for a picture's first bytes: "png", "jpg", "gif", "bmp", "tif", "wmf" or
// "emf"; "" for anything else (an SVG, HTML, a script, an unknown format).
std::string imageExtension(const std::string& head);

// Whether `extension` is one imageExtension gives.
bool isImageExtension(const std::string& extension);

// How many leading bytes imageExtension looks at.
constexpr size_t kImageHeadBytes = 44;

}  // namespace docx2html

#endif
