/* conv_uncompress on libdeflate where the build has it, on zlib otherwise. Both give zlib's
 * status values, so the library cannot tell them apart. */
#include "conv_uncompress.h"

#if defined(KAVO_COMPANION_LIBDEFLATE)

#include <libdeflate.h>

/* zlib's status values, without pulling in zlib.h. */
enum { Z_OK_ = 0, Z_DATA_ERROR_ = -3, Z_MEM_ERROR_ = -4, Z_BUF_ERROR_ = -5 };

int conv_uncompress(unsigned char* dest, uint32_t* destLen, const unsigned char* source, uint32_t sourceLen)
{
    struct libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (d == NULL) {
        *destLen = 0;
        return Z_MEM_ERROR_;
    }
    size_t in = 0, out = 0;
    enum libdeflate_result r = libdeflate_zlib_decompress_ex(d, source, sourceLen, dest, *destLen, &in, &out);
    libdeflate_free_decompressor(d);
    switch (r) {
    case LIBDEFLATE_SUCCESS:
        *destLen = (uint32_t)out;
        return Z_OK_;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        *destLen = 0;
        return Z_BUF_ERROR_;
    default:
        *destLen = 0;
        return Z_DATA_ERROR_;
    }
}

#else

#include <zlib.h>

int conv_uncompress(unsigned char* dest, uint32_t* destLen, const unsigned char* source, uint32_t sourceLen)
{
    uLongf out = *destLen;
    int status = uncompress(dest, &out, source, sourceLen);
    *destLen = (uint32_t)out;
    return status;
}

#endif
