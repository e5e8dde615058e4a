/* Stands in for the thread-local storage support of Microsoft's static runtime (tlssup): the
 * TLS directory, _tls_used, that the linker points the image's header at, with the bounds of
 * the module's thread_local data (.tls$ sections, which the linker sorts between these two)
 * and its index; and _tls_array, the offset of the thread's TLS array in its thread block
 * (fs:[0x2C]), which the compiler's code for thread_local reads. */
#include <windows.h>

#pragma section(".tls", read, write)
#pragma section(".tls$ZZZ", read, write)
#pragma section(".CRT$XLA", long, read)
#pragma section(".CRT$XLZ", long, read)

ULONG _tls_index = 0;
__declspec(allocate(".tls")) char _tls_start = 0;
__declspec(allocate(".tls$ZZZ")) char _tls_end = 0;
__declspec(allocate(".CRT$XLA")) PIMAGE_TLS_CALLBACK __xl_a = 0;
__declspec(allocate(".CRT$XLZ")) PIMAGE_TLS_CALLBACK __xl_z = 0;

const IMAGE_TLS_DIRECTORY32 _tls_used = {
    (DWORD)&_tls_start, (DWORD)&_tls_end, (DWORD)&_tls_index, (DWORD)(&__xl_a + 1), 0, 0,
};

__asm__(".globl __tls_array\n.set __tls_array, 44\n");
