/* kavo docx2html as a library: a DOCX document, as bytes in memory, a file or a stream of
 * kavo's, to its HTML page in memory or in a file, with what the command does to it and
 * nothing less: the same caps on every size, the same deadline, the same checks of every
 * value the document gives, the same one-line messages.
 *
 *     kavo_docx2html_options options;
 *     kavo_docx2html_options_init(&options);
 *     options.pictures = KAVO_DOCX2HTML_PICTURES_EMBEDDED;
 *     kavo_docx2html* converter = kavo_docx2html_new(&options);
 *     kavo_docx2html_result* result = kavo_docx2html_convert(converter, bytes, size, "report.docx");
 *     if (result && !kavo_docx2html_result_failed(result))
 *         fwrite(kavo_docx2html_result_html(result, &size), 1, size, stdout);
 *     else
 *         fprintf(stderr, "%s\n", result ? kavo_docx2html_result_error(result) : "out of memory");
 *     kavo_docx2html_result_free(result);
 *     kavo_docx2html_free(converter);
 *
 * Link lib_kavo_docx2html (pkg-config kavo-docx2html, or kavo::docx2html from
 * find_package(kavo)); it uses lib_kavo, which loads lib_zlib from its own folder.
 *
 * Threads: every function may be called from any thread. Conversions of one process run one
 * at a time, whichever converter they use, each holding kavo's own lock
 * (CFileCounter::getLock(), a recursive one) while it runs: libxml2's loaders and kavo's hook
 * (KavoFileNameUtf8, KavoFile), which a conversion sets and puts back, are the process's, and
 * so is the registry of files it opens. Calls from several threads wait for each other, and
 * so do the host's threads that open, close or register kavo files under that lock, as
 * kavo.h asks them to. A converter must not be freed while a conversion on it runs; a result
 * belongs to its caller alone. For conversions side by side, use processes (kavo docx2html
 * -j N).
 *
 * What a conversion leaves alone: the process's signals and timers (the deadline is a thread
 * of its own), the current folder, standard input and output, and every file but the page
 * and the picture folder it was asked to write. Warnings are in the result, not on standard
 * error. A file it writes goes under a temporary name first and is moved into place only
 * when complete; a failure leaves nothing. A process killed meanwhile may leave the
 * temporary names (NAME.tmp-XXXXXXXXXXXX) behind. */
#ifndef KAVO_DOCX2HTML_H
#define KAVO_DOCX2HTML_H

#include <stddef.h>
#include <stdio.h>

#if defined(_WIN32)
#  if defined(KAVO_DOCX2HTML_BUILDING)
#    define KAVO_DOCX2HTML_API __declspec(dllexport)
#  else
#    define KAVO_DOCX2HTML_API __declspec(dllimport)
#  endif
#else
#  define KAVO_DOCX2HTML_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What the page shows of tracked changes (the command's --track-changes). */
enum kavo_docx2html_changes {
    KAVO_DOCX2HTML_ACCEPT = 0, /* the document with the changes made */
    KAVO_DOCX2HTML_REJECT = 1, /* the document as it was before them */
    KAVO_DOCX2HTML_SHOW = 2    /* both, as ins and del with their authors and dates */
};

/* Where a conversion's pictures go. */
enum kavo_docx2html_pictures {
    /* Into the result (kavo_docx2html_result_picture_*), or handed to the options' picture
     * callback; the page links them by name after image_url ("image1.png"). Written into a
     * folder beside the page (PAGE_files) when the page is written to a file. */
    KAVO_DOCX2HTML_PICTURES_APART = 0,
    /* Inside the page as data: URIs (the command's --embed-images). */
    KAVO_DOCX2HTML_PICTURES_EMBEDDED = 1
};

typedef struct kavo_docx2html_options {
    /* Set by kavo_docx2html_options_init: what the library reads of this structure. */
    size_t size;
    /* Caps, in bytes: one XML part unpacked (256 MiB), one picture (64 MiB), every part
     * unpacked and its tree (1 GiB; also the most bytes read from a stream), the page
     * (1 GiB). 0 is the default. */
    unsigned long long max_part_size;
    unsigned long long max_image_size;
    unsigned long long max_total_size;
    unsigned long long max_page_size;
    /* The whole conversion, in seconds (300); 0 is the default. */
    double timeout;
    int track_changes; /* enum kavo_docx2html_changes */
    int pictures;      /* enum kavo_docx2html_pictures */
    /* Nonzero: the body's content alone, in one div with every element's look on its style
     * attribute, for a page of the caller's (the command's --fragment). */
    int fragment;
    /* A style map of the caller's, the name of a file in wvhtml.xml's format whose entries
     * come before the embedded ones (the command's --style-map), or null. Read and checked by
     * kavo_docx2html_new; a file that cannot be read or is not a style map fails every
     * conversion of the converter with its line. */
    const char* style_map;
    /* With KAVO_DOCX2HTML_PICTURES_APART: the folder the pictures are written to (the
     * command's --images-dir), or null. A folder that exists is replaced only when it holds
     * nothing but pictures of an earlier conversion. */
    const char* images_dir;
    /* What the page writes before a picture's file name ("https://cdn.example/doc/"), or
     * null: the way from the page to its picture folder, or nothing. */
    const char* image_url;
    /* With KAVO_DOCX2HTML_PICTURES_APART, a conversion in memory and no images_dir: called
     * once for each picture, in the order the page first links it, with its file name, its
     * media type ("image/png") and its bytes, which live until the callback returns; the
     * result then holds none. A nonzero return fails the conversion. */
    int (*picture)(void* context, const char* name, const char* type, const void* bytes, size_t size);
    void* picture_context;
} kavo_docx2html_options;

typedef struct kavo_docx2html kavo_docx2html;
typedef struct kavo_docx2html_result kavo_docx2html_result;

/* The defaults: every cap as the command's, changes accepted, pictures apart. */
KAVO_DOCX2HTML_API void kavo_docx2html_options_init(kavo_docx2html_options* options);

/* A converter with a copy of `options` (null: the defaults; the strings are copied), and the
 * style sheet compiled, which every conversion of the process shares. Null when out of
 * memory or when `options` was not set by kavo_docx2html_options_init. */
KAVO_DOCX2HTML_API kavo_docx2html* kavo_docx2html_new(const kavo_docx2html_options* options);
KAVO_DOCX2HTML_API void kavo_docx2html_free(kavo_docx2html* converter);

/* Conversions to a page in memory. Each gives a result, failed or not, to be freed; null only
 * when there is no memory for the result itself. `name` is what messages call the document
 * (null: "document"). */
KAVO_DOCX2HTML_API kavo_docx2html_result* kavo_docx2html_convert(kavo_docx2html* converter, const void* bytes,
                                                                 size_t size, const char* name);
KAVO_DOCX2HTML_API kavo_docx2html_result* kavo_docx2html_convert_file(kavo_docx2html* converter, const char* path);
/* A stream of kavo's (kaopen, or a file object of the host's entered with
 * kavolibRegisterFile), read from where it stands to its end, at most max_total_size bytes,
 * and left open. */
KAVO_DOCX2HTML_API kavo_docx2html_result* kavo_docx2html_convert_stream(kavo_docx2html* converter, FILE* stream,
                                                                        const char* name);

/* The conversion of the file `input` to the page `output`, as the command writes it: the
 * pictures in OUTPUT_files beside it (or images_dir, or inside the page). The result has no
 * page in memory; its warnings and its failure are as for the others. */
KAVO_DOCX2HTML_API kavo_docx2html_result* kavo_docx2html_write_file(kavo_docx2html* converter, const char* input,
                                                                    const char* output);

/* What a conversion gave. */
KAVO_DOCX2HTML_API int kavo_docx2html_result_failed(const kavo_docx2html_result* result);
/* Why it failed, in the one line the command shows after "kavo: "; null when it did not. */
KAVO_DOCX2HTML_API const char* kavo_docx2html_result_error(const kavo_docx2html_result* result);
/* The page, UTF-8, with a terminating NUL beyond `*size` bytes; null when it failed or was
 * written to a file. `size` may be null. */
KAVO_DOCX2HTML_API const char* kavo_docx2html_result_html(const kavo_docx2html_result* result, size_t* size);
/* The pictures kept in memory (KAVO_DOCX2HTML_PICTURES_APART without a folder or a callback). */
KAVO_DOCX2HTML_API size_t kavo_docx2html_result_picture_count(const kavo_docx2html_result* result);
KAVO_DOCX2HTML_API const char* kavo_docx2html_result_picture_name(const kavo_docx2html_result* result, size_t index);
KAVO_DOCX2HTML_API const char* kavo_docx2html_result_picture_type(const kavo_docx2html_result* result, size_t index);
KAVO_DOCX2HTML_API const void* kavo_docx2html_result_picture_bytes(const kavo_docx2html_result* result, size_t index,
                                                                   size_t* size);
/* The warnings, each a line as the command writes after "kavo: ": what the page shows by
 * its alt text alone, what it left out, what libxml2 and libxslt said. */
KAVO_DOCX2HTML_API size_t kavo_docx2html_result_warning_count(const kavo_docx2html_result* result);
KAVO_DOCX2HTML_API const char* kavo_docx2html_result_warning(const kavo_docx2html_result* result, size_t index);
/* What the page holds (KAVO_DOCX2HTML_PARAGRAPHS ...) and where the conversion's time went
 * (KAVO_DOCX2HTML_UNZIP ..., in milliseconds); 0 for a conversion that failed. */
enum kavo_docx2html_count {
    KAVO_DOCX2HTML_PARAGRAPHS = 0, /* p, h1-h6, li, pre, blockquote, address, caption, figcaption */
    KAVO_DOCX2HTML_TABLES = 1,
    KAVO_DOCX2HTML_PICTURES = 2,   /* img */
    KAVO_DOCX2HTML_WORDS = 3       /* of the body's text, between white space */
};
enum kavo_docx2html_step {
    KAVO_DOCX2HTML_UNZIP = 0,      /* the archive opened and its directory checked */
    KAVO_DOCX2HTML_PARSE = 1,      /* every part the page needs, parsed and prepared */
    KAVO_DOCX2HTML_TRANSFORM = 2,  /* the style sheet over them */
    KAVO_DOCX2HTML_WRITE = 3       /* the pictures and the page written */
};
KAVO_DOCX2HTML_API unsigned long long kavo_docx2html_result_count(const kavo_docx2html_result* result, int what);
KAVO_DOCX2HTML_API double kavo_docx2html_result_milliseconds(const kavo_docx2html_result* result, int step);
KAVO_DOCX2HTML_API void kavo_docx2html_result_free(kavo_docx2html_result* result);

/* "kavo docx2html 1.2.3 (libxml2 2.9.14, libxslt 1.1.35, libzip 1.7.3)", as --version says. */
KAVO_DOCX2HTML_API const char* kavo_docx2html_version(void);

#ifdef __cplusplus
}
#endif

#endif
