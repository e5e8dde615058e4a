// A libzip source that reads its archive through the library: kaopen, karead, kaseek,
// katell and kaclose. Whatever kaopen can open (a disk file, an embedded file, the host's
// hook handle) can be read as a zip archive this way.
#ifndef KAVO_DOCX2HTML_KAZIPSOURCE_H
#define KAVO_DOCX2HTML_KAZIPSOURCE_H

#include <cstdio>

#include <zip.h>

namespace docx2html {

// Opens `path` with kaopen and gives a seekable, read-only source over it, or null with
// errno set by kaopen (and `error` set to ZIP_ER_OPEN) when it cannot be opened. The source
// closes the stream when libzip frees it; zip_open_from_source takes it over on success.
zip_source_t* kaZipSource(const char* path, zip_error_t* error);

// The same over a stream already open (kaopen, or a file object registered with the
// library), which the source takes over: closed when libzip frees the source, or here when
// no source is made.
zip_source_t* kaZipSource(FILE* file, zip_error_t* error);

}  // namespace docx2html

#endif
