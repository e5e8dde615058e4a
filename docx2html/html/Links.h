// What a link in the page may point at. Documents give link targets and picture addresses
// as they like (relationships, HYPERLINK fields), so the finished page is walked once and
// every href and src is checked against an allow-list of schemes, after taking out control
// characters and white space and folding case, as browsers do before they act on a URL. This
// is the one check of the page's addresses: relationship targets, HYPERLINK fields (simple and
// complex) and picture sources all reach the page as an a's or area's href or an img's src.
#ifndef KAVO_DOCX2HTML_LINKS_H
#define KAVO_DOCX2HTML_LINKS_H

#include <string>

#include <libxml/tree.h>

namespace docx2html {

// Whether a browser following `href` stays away from script and from hosts the page did not
// name: http, https, mailto, ftp, a relative reference or a "#" anchor. A network-path
// reference ("//host/share", "\\host\share") is not relative: it names a host of its own.
bool isSafeLink(const std::string& href);

// Whether a picture may be loaded from `src`: http or https, or one of the converter's own
// pictures after `images` ("report_files/"; null when there is none), or with
// `embedded` a picture inside the page as the converter writes one (a base64 data: URI of a
// PNG, JPEG, GIF, BMP or WebP). Never file:, nor a network path.
bool isSafeImageSource(const std::string& src, const std::string* images, bool embedded = false);

// Takes out of `page` every link whose href is not safe (its text stays, without the link)
// and every picture whose src is not safe (its alt text stays). Gives how many it took out.
// `images`: what the converter's own pictures' names follow ("report_files/", or "" for
// bare names), or null when the page links none.
int removeUnsafeLinks(xmlDocPtr page, const std::string* images, bool embedded = false);

}  // namespace docx2html

#endif
