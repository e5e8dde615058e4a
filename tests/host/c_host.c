/* A host written in C: the public header compiles as C, and the functions link and behave.
 * Exit status 0 on success, otherwise the number of the first failed check. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "kavo/kavo.h"

#define CHECK(n, condition) \
    do { \
        if (!(condition)) { \
            fprintf(stderr, "c_host: check %d failed: %s\n", n, #condition); \
            return n; \
        } \
    } while (0)

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "c_host.tmp";
    char buffer[16] = {0};
    kavo_stat st;
    FILE* f;

    CHECK(1, kaopen(NULL, "r") == NULL && errno == EINVAL);
    f = kaopen(path, "w+b");
    CHECK(2, f != NULL && errno == 0);
    CHECK(3, kaprintf(f, "c%d", 99) == 3);
    CHECK(4, kawrite("!", 1, 1, f) == 1);
    CHECK(5, kaseek(f, 0, SEEK_SET) == 0 && katell(f) == 0);
    CHECK(6, karead(buffer, 1, sizeof buffer, f) == 4 && strcmp(buffer, "c99!") == 0);
    CHECK(7, kaeof(f) == 1 && kaferror(f) == 0);
    CHECK(8, kaclose(f) == 0 && errno == 0);
    CHECK(9, kastat(path, &st) == 0 && st.st_mode == 0x41FF);
    CHECK(10, kascanf(NULL, NULL) == 0);

    KavoFileNameUtf8 = (char*)"hooked";
    KavoFile = stdout;
    CHECK(11, kaopen("hooked", "r") == stdout);
    CHECK(12, kaclose(KavoFile) == 0);
    KavoFile = NULL;
    KavoFileNameUtf8 = NULL;

    remove(path);
    return 0;
}
