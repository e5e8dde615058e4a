/* A C host of lib_kavo_docx2html: what include/kavo/docx2html.h promises, from C.
 *   docx2html_host FIXTURES WORKDIR
 * FIXTURES is tests/fixtures/docx; WORKDIR a folder for the files it writes. On Windows (the
 * DLL, under wine) the threads and the POSIX signals and timer are left out. */
#define _POSIX_C_SOURCE 200809L
#include <kavo/docx2html.h>
#include <kavo/kavo.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#endif

/* Set by the first check that fails and never cleared, so main can run every remaining check and
   still return 1 at the end. */
static int failed = 0;

/* Prints one line per check and carries on after a failure, so a single run reports them all.
   Because nothing stops here, conditions that depend on a pointer or a size test it first within
   the same expression. */
static void check(int ok, const char* what)
{
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        failed = 1;
}

/* Returns the whole file in a malloc'd buffer that the caller frees, with its length in *size. The
   allocation is one byte longer than the file, so an empty file still asks for a non-zero size;
   that extra byte is not set, so the buffer is not a string. Any failure ends the program with
   status 2, which keeps it apart from the 1 of a failed check. */
static char* readAll(const char* path, size_t* size)
{
    FILE* f = fopen(path, "rb");
    char* bytes = NULL;
    long n;
    /* The order matters: seeking to the end lets ftell give the length, and the seek back to the
       start must come before fread. */
    if (f == NULL || fseek(f, 0, SEEK_END) != 0 || (n = ftell(f)) < 0 || fseek(f, 0, SEEK_SET) != 0 ||
        (bytes = malloc((size_t)n + 1)) == NULL || fread(bytes, 1, (size_t)n, f) != (size_t)n) {
        fprintf(stderr, "cannot read %s\n", path);
        exit(2);
    }
    fclose(f);
    *size = (size_t)n;
    return bytes;
}

/* Filled from the command line at the start of main; fixture and worked build their paths from
   these, so neither may be called earlier. */
static char fixtures[4096], work[4096];

/* The result lies in a static buffer that the next call overwrites, so use or copy it before
   calling again. worked has a buffer of its own, which lets one call take a path from each. */
static const char* fixture(const char* name)
{
    static char path[8192];
    snprintf(path, sizeof path, "%s/%s", fixtures, name);
    return path;
}

static const char* worked(const char* name)
{
    static char path[8192];
    snprintf(path, sizeof path, "%s/%s", work, name);
    return path;
}

/* The picture callback: counts the pictures and checks each is a PNG's bytes. */
struct Seen {
    int count;
    int png;
    /* Returned by the callback as it stands: 0 accepts the picture, anything else refuses it. */
    int refuse;
};
static int onPicture(void* context, const char* name, const char* type, const void* bytes, size_t size)
{
    struct Seen* seen = context;
    ++seen->count;
    /* Adds 1 only when the type, the length, the leading bytes and the name all fit, so png equals
       count exactly when every picture passed. The length is tested before memcmp reads the first
       four bytes. */
    seen->png += strcmp(type, "image/png") == 0 && size > 8 && memcmp(bytes, "\x89PNG", 4) == 0 &&
                 strncmp(name, "image", 5) == 0;
    return seen->refuse;
}

/* The page the first conversion gives, which the others are held to. */
static const char* expected;
static size_t expectedSize;

#if !defined(_WIN32)
/* Conversions from several threads at once: each gives the page one conversion gives. */
static const char* shared;
/* Set together with shared before the threads start and only read by them, so no lock is needed. */
static size_t sharedSize;
/* Thread body. It returns its own argument as a non-null mark of success and NULL if any of its
   three pages differed; main only tests the pointer for null. */
static void* convertAlongside(void* converter)
{
    int i, same = 1;
    for (i = 0; i < 3; ++i) {
        kavo_docx2html_result* r = kavo_docx2html_convert(converter, shared, sharedSize, "shared.docx");
        size_t size = 0;
        const char* html = kavo_docx2html_result_html(r, &size);
        /* Once false, same stays false, but the loop goes on so that each result is still freed.
           The sizes are compared before memcmp, which keeps it within both pages. */
        same = same && html != NULL && size == expectedSize && memcmp(html, expected, size) == 0;
        kavo_docx2html_result_free(r);
    }
    return same ? converter : NULL;
}

/* Does nothing when called; its address is what the checks at the end of main look for. */
static void noted(int signal)
{
    (void)signal;
}
#endif

int main(int argc, char** argv)
{
    kavo_docx2html_options options;
    kavo_docx2html* converter;
    kavo_docx2html_result* r;
    size_t size, pictureSize, proseSize;
    char* prose;
    const char* html;
#if !defined(_WIN32)
    struct sigaction mine, after;
    struct itimerval timer, timerAfter;
#endif
    if (argc != 3)
        return 2;
    snprintf(fixtures, sizeof fixtures, "%s", argv[1]);
    snprintf(work, sizeof work, "%s", argv[2]);
    prose = readAll(fixture("prose/prose.docx"), &proseSize);

#if !defined(_WIN32)
    /* The host's own signals and timer, which conversions leave as they are. */
    memset(&mine, 0, sizeof mine);
    mine.sa_handler = noted;
    sigemptyset(&mine.sa_mask);
    sigaction(SIGALRM, &mine, NULL);
    sigaction(SIGINT, &mine, NULL);
    memset(&timer, 0, sizeof timer);
    /* The interval stays zero from the memset, so the timer would fire once, an hour from now,
       well after a normal run is over. */
    timer.it_value.tv_sec = 3600;
    setitimer(ITIMER_REAL, &timer, NULL);
#endif

    /* 15 is the length of the compared prefix including its trailing space, so the version that
       follows is left open. */
    check(strncmp(kavo_docx2html_version(), "kavo docx2html ", 15) == 0, "the version is the command's line");
    options.size = 0;
    check(kavo_docx2html_new(&options) == NULL, "options not set by kavo_docx2html_options_init give no converter");

    /* In memory, pictures apart: the page links them by bare name, the result holds them. */
    converter = kavo_docx2html_new(NULL);
    check(converter != NULL, "the defaults give a converter");
    r = kavo_docx2html_convert(converter, prose, proseSize, "prose.docx");
    html = kavo_docx2html_result_html(r, &size);
    check(!kavo_docx2html_result_failed(r) && kavo_docx2html_result_error(r) == NULL, "bytes in memory convert");
    /* Equal size and strlen show both that the terminator is not counted and that no NUL lies
       inside the page. */
    check(html != NULL && size == strlen(html) && strncmp(html, "<!DOCTYPE html>", 15) == 0, "... to an HTML5 page, NUL-terminated");
    check(strstr(html, "src=\"image1.png\"") != NULL, "... linking its pictures by name");
    check(kavo_docx2html_result_picture_count(r) >= 1 && strcmp(kavo_docx2html_result_picture_name(r, 0), "image1.png") == 0 &&
              strcmp(kavo_docx2html_result_picture_type(r, 0), "image/png") == 0,
          "... which the result holds, named and typed");
    {
        size_t expectedPicture;
        char* picture = readAll(fixture("prose/picture.png"), &expectedPicture);
        const void* bytes = kavo_docx2html_result_picture_bytes(r, 0, &pictureSize);
        check(pictureSize == expectedPicture && memcmp(bytes, picture, pictureSize) == 0, "... with the bytes of the document's picture");
        free(picture);
    }
    check(kavo_docx2html_result_warning_count(r) == 0 && kavo_docx2html_result_picture_name(r, 99) == NULL,
          "... no warnings, and nothing past the ends");
    check(kavo_docx2html_result_count(r, KAVO_DOCX2HTML_PARAGRAPHS) > 10 && kavo_docx2html_result_count(r, KAVO_DOCX2HTML_PICTURES) >= 1 &&
              kavo_docx2html_result_count(r, KAVO_DOCX2HTML_WORDS) > 50 && kavo_docx2html_result_count(r, 99) == 0,
          "... what the page holds counted");
    check(kavo_docx2html_result_milliseconds(r, KAVO_DOCX2HTML_TRANSFORM) > 0, "... and where its time went");
    /* expected points into r's page rather than at a copy, so r must stay alive until the last
       comparison, the threads' included. The length is saved because size is reused by later
       calls. */
    expected = html, expectedSize = size;

    /* The same page from the file, and from a stream of kavo's. */
    {
        kavo_docx2html_result* fromFile = kavo_docx2html_convert_file(converter, fixture("prose/prose.docx"));
        FILE* stream = kaopen(fixture("prose/prose.docx"), "rb");
        kavo_docx2html_result* fromStream = kavo_docx2html_convert_stream(converter, stream, "prose.docx");
        const char* page = kavo_docx2html_result_html(fromFile, &size);
        check(page != NULL && size == expectedSize && memcmp(page, expected, size) == 0, "a file name gives the same page");
        page = kavo_docx2html_result_html(fromStream, &size);
        check(page != NULL && size == expectedSize && memcmp(page, expected, size) == 0, "a stream of kavo's gives the same page");
        /* Checked after the conversion has finished: closing succeeds only if the stream is still
           open. */
        check(kaclose(stream) == 0, "... and is left open for its owner to close");
        kavo_docx2html_result_free(fromFile);
        kavo_docx2html_result_free(fromStream);
    }

#if !defined(_WIN32)
    /* Several threads at once, on one converter and on two. */
    {
        pthread_t threads[4];
        kavo_docx2html* second = kavo_docx2html_new(NULL);
        int i, all = 1;
        shared = prose, sharedSize = proseSize;
        /* Threads 0 and 2 share converter, 1 and 3 share second, so both sharing one and running
           two side by side are exercised. */
        for (i = 0; i < 4; ++i)
            pthread_create(&threads[i], NULL, convertAlongside, i % 2 ? second : converter);
        /* All four are joined before second is freed and before shared and expected can go away. */
        for (i = 0; i < 4; ++i) {
            void* back = NULL;
            pthread_join(threads[i], &back);
            all = all && back != NULL;
        }
        check(all, "conversions from four threads at once each give the page");
        kavo_docx2html_free(second);
    }
#endif

    /* Failures: the command's line, and no page. */
    {
        size_t bad;
        char* notZip = readAll(fixture("errors/not-a-zip.docx"), &bad);
        kavo_docx2html_result* failure = kavo_docx2html_convert(converter, notZip, bad, "upload.docx");
        check(kavo_docx2html_result_failed(failure) && strcmp(kavo_docx2html_result_error(failure), "upload.docx: not a DOCX document (not a zip archive)") == 0,
              "bytes that are not a zip archive fail with the command's line, named as the caller names them");
        /* size still holds the length of an earlier page, so finding 0 shows that the call wrote
           it. */
        check(kavo_docx2html_result_html(failure, &size) == NULL && size == 0, "... and no page");
        kavo_docx2html_result_free(failure);
        failure = kavo_docx2html_convert(NULL, notZip, bad, NULL);
        check(kavo_docx2html_result_failed(failure), "no converter is a failure, not a crash");
        kavo_docx2html_result_free(failure);
        failure = kavo_docx2html_convert(converter, NULL, 10, NULL);
        /* strstr returning the start of the message means that the message begins with "document:
           ". */
        check(kavo_docx2html_result_failed(failure) && strstr(kavo_docx2html_result_error(failure), "document: ") == kavo_docx2html_result_error(failure),
              "null bytes are a failure, under the name \"document\"");
        kavo_docx2html_result_free(failure);
        free(notZip);
    }

    kavo_docx2html_result_free(r);  /* the page the others were compared with */

    /* Warnings are the result's. */
    r = kavo_docx2html_convert_file(converter, fixture("real/damaged-part/damaged-part.docx"));
    check(!kavo_docx2html_result_failed(r) && kavo_docx2html_result_warning_count(r) == 1 &&
              strstr(kavo_docx2html_result_warning(r, 0), "cannot unpack word/theme/theme1.xml") != NULL,
          "a part that does not unpack is a warning of the result's");
    kavo_docx2html_result_free(r);
    kavo_docx2html_free(converter);

    /* Pictures embedded; pictures to a callback; a callback that refuses. */
    {
        struct Seen seen = {0, 0, 0};
        /* options.size was left at 0 by the refusal check near the top, so the structure has to be
           initialised before its fields are set. */
        kavo_docx2html_options_init(&options);
        options.pictures = KAVO_DOCX2HTML_PICTURES_EMBEDDED;
        converter = kavo_docx2html_new(&options);
        r = kavo_docx2html_convert(converter, prose, proseSize, NULL);
        html = kavo_docx2html_result_html(r, &size);
        check(html != NULL && strstr(html, "src=\"data:image/png;base64,") != NULL && kavo_docx2html_result_picture_count(r) == 0,
              "embedded pictures are data: URIs, none apart");
        kavo_docx2html_result_free(r);
        kavo_docx2html_free(converter);

        /* Initialised again so that the embedded setting above does not carry over. */
        kavo_docx2html_options_init(&options);
        options.picture = onPicture;
        /* The callback works on seen itself through this pointer, so seen has to outlive the
           conversions. */
        options.picture_context = &seen;
        options.image_url = "/media/42/";
        converter = kavo_docx2html_new(&options);
        r = kavo_docx2html_convert(converter, prose, proseSize, NULL);
        html = kavo_docx2html_result_html(r, &size);
        /* Requiring at least one picture keeps png == count from passing as 0 == 0. */
        check(seen.count >= 1 && seen.png == seen.count && kavo_docx2html_result_picture_count(r) == 0,
              "the callback is handed each picture, and the result keeps none");
        check(html != NULL && strstr(html, "src=\"/media/42/image1.png\"") != NULL, "... which the page links after image_url");
        kavo_docx2html_result_free(r);
        /* The converter is kept: the callback reads refuse through the context pointer, so the
           change applies to the next conversion. */
        seen.refuse = 1;
        r = kavo_docx2html_convert(converter, prose, proseSize, "refused.docx");
        check(kavo_docx2html_result_failed(r) && strstr(kavo_docx2html_result_error(r), "refused.docx: the picture callback refused image1.png") != NULL,
              "a callback that refuses fails the conversion");
        kavo_docx2html_result_free(r);
        kavo_docx2html_free(converter);
    }

    /* To a file, as the command writes it, pictures into a folder of the caller's. */
    {
        struct stat st;
        char pics[8192];
        kavo_docx2html_options_init(&options);
        /* Copied because the later calls of worked reuse the buffer that holds this path. */
        snprintf(pics, sizeof pics, "%s", worked("pics"));
        options.images_dir = pics;
        converter = kavo_docx2html_new(&options);
        r = kavo_docx2html_write_file(converter, fixture("prose/prose.docx"), worked("page.html"));
        check(!kavo_docx2html_result_failed(r) && kavo_docx2html_result_html(r, NULL) == NULL, "a page written to a file");
        /* The picture is examined last, so st describes it when the size is compared. pictureSize
           is still the length from the first, in-memory conversion. */
        check(stat(worked("page.html"), &st) == 0 && stat(worked("pics/image1.png"), &st) == 0 && (size_t)st.st_size == pictureSize,
              "... with its pictures in images_dir");
        kavo_docx2html_result_free(r);
        /* Removes what an earlier run may have left, since otherwise the stat below could find an
           old file and blame this conversion. */
        remove(worked("bad.html"));
        r = kavo_docx2html_write_file(converter, fixture("errors/malformed.docx"), worked("bad.html"));
        check(kavo_docx2html_result_failed(r) && stat(worked("bad.html"), &st) != 0, "a failure writes nothing");
        kavo_docx2html_result_free(r);
        kavo_docx2html_free(converter);
    }

#if !defined(_WIN32)
    /* A null new action makes sigaction only report the current one. */
    sigaction(SIGALRM, NULL, &after);
    check(after.sa_handler == noted, "SIGALRM's handler is the host's still");
    sigaction(SIGINT, NULL, &after);
    check(after.sa_handler == noted, "... and SIGINT's");
    getitimer(ITIMER_REAL, &timerAfter);
    /* The timer counts down from 3600 seconds: after a 10-second run about 3590 remain. The bound
       leaves ten minutes for slow machines, while a timer that was cleared would read 0. */
    check(timerAfter.it_value.tv_sec > 3000, "... and the host's real-time timer runs on");
#endif
    free(prose);
    return failed;
}
