#include "docx2html/package/KaZipSource.h"

#include <cerrno>
#include <cstdio>

#include "kavo/kavo.h"

namespace docx2html {

namespace {

// libzip seeks before nearly every read, often to where the stream already is; a seek of a
// disk file is a system call, so the source keeps its place itself and moves the stream only
// when a read starts somewhere else.
struct Stream {
    FILE* file;              // from kaopen; closed on ZIP_SOURCE_FREE
    zip_int64_t size;        // bytes in the archive, measured once at the start
    zip_error_t error;       // what the last failing command reports
    zip_int64_t at = 0;      // the source's place, as libzip sees it
    zip_int64_t streamAt = 0;  // the stream's place; -1 when unknown (after a failed read)
};

zip_int64_t fail(Stream* s, int zipError)
{
    zip_error_set(&s->error, zipError, errno);
    return -1;
}

zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    Stream* s = static_cast<Stream*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        s->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        if (s->streamAt != s->at) {
            if (kaseek(s->file, static_cast<long>(s->at), SEEK_SET) != 0) {
                s->streamAt = -1;
                return fail(s, ZIP_ER_SEEK);
            }
            s->streamAt = s->at;
        }
        errno = 0;
        size_t n = karead(data, 1, static_cast<size_t>(length), s->file);
        // A short read at the end leaves errno 0; anything else is a read error.
        if (n == 0 && length > 0 && errno != 0) {
            s->streamAt = -1;
            return fail(s, ZIP_ER_READ);
        }
        s->at += static_cast<zip_int64_t>(n);
        s->streamAt = s->at;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s->error);
        if (st == nullptr)
            return -1;
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(s->size);
        st->valid |= ZIP_STAT_SIZE;
        return sizeof *st;
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_SEEK: {
        zip_int64_t offset = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(s->at),
                                                            static_cast<zip_uint64_t>(s->size), data, length,
                                                            &s->error);
        if (offset < 0)
            return -1;
        s->at = offset;
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return s->at;
    case ZIP_SOURCE_FREE:
        kaclose(s->file);
        zip_error_fini(&s->error);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

}  // namespace

zip_source_t* kaZipSource(const char* path, zip_error_t* error)
{
    FILE* file = kaopen(path, "rb");
    if (file == nullptr) {
        zip_error_set(error, ZIP_ER_OPEN, errno);
        return nullptr;
    }
    return kaZipSource(file, error);
}

zip_source_t* kaZipSource(FILE* file, zip_error_t* error)
{
    long size = -1;
    if (kaseek(file, 0, SEEK_END) == 0)
        size = katell(file);
    if (size < 0 || kaseek(file, 0, SEEK_SET) != 0) {
        int reason = errno;
        kaclose(file);
        errno = reason;
        zip_error_set(error, ZIP_ER_SEEK, reason);
        return nullptr;
    }
    Stream* s = new Stream{file, size, {}};  // the stream is at 0
    zip_error_init(&s->error);
    zip_source_t* source = zip_source_function_create(callback, s, error);
    if (source == nullptr) {
        kaclose(file);
        zip_error_fini(&s->error);
        delete s;
    }
    return source;
}

}  // namespace docx2html
