/* The one export macro of kavo.
 *
 * Everything the library defines is hidden unless it carries KAVO_API. Building the
 * library defines KAVO_BUILDING (the build system does this); a host leaves it undefined
 * and gets the import side on Windows. On Windows the export side is a list of its own,
 * cmake/kavo.def, as cmake/kavo.map pins the Linux library's symbols. */
#ifndef KAVO_EXPORT_H
#define KAVO_EXPORT_H

#if defined(_WIN32)
#  if defined(KAVO_BUILDING)
#    define KAVO_API  /* the DLL's export table is listed in cmake/kavo.def */
#  else
#    define KAVO_API __declspec(dllimport)
#  endif
#else
#  define KAVO_API __attribute__((visibility("default")))
#endif

#endif
