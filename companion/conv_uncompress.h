/* The companion library _zlib: expands the zlib streams that kavo embeds.
 *
 * conv_uncompress has the contract of zlib's uncompress: on entry *destLen is the number of
 * bytes available at dest; on return it is the number of bytes written there. The result is
 * 0 (Z_OK) on success, or a negative zlib status: Z_DATA_ERROR (-3) for a damaged or
 * truncated stream, Z_BUF_ERROR (-5) when the output does not fit, Z_MEM_ERROR (-4) when the
 * decompressor cannot be allocated. After a failure *destLen is 0 or the bytes written
 * before the fault was found. */
#ifndef KAVO_COMPANION_CONV_UNCOMPRESS_H
#define KAVO_COMPANION_CONV_UNCOMPRESS_H

#include <stdint.h>

/* On Windows the import side is a plain declaration: the call goes through the import
 * library's thunk, and a program that links a double of the function in its place needs no
 * import table entry for it. */
#if defined(_WIN32)
#  if defined(KAVO_ZLIB_BUILDING)
#    define KAVO_ZLIB_API __declspec(dllexport)
#  else
#    define KAVO_ZLIB_API
#  endif
#else
#  define KAVO_ZLIB_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

KAVO_ZLIB_API int conv_uncompress(unsigned char* dest, uint32_t* destLen, const unsigned char* source,
                                  uint32_t sourceLen);

#ifdef __cplusplus
}
#endif

#endif
