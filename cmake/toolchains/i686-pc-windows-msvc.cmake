# Cross build for 32-bit Windows in Microsoft's ABI, on the UCRT, with Debian's packages alone:
# clang-14 for i686-pc-windows-msvc, lld-link, wine's UCRT and Windows headers and its import
# libraries for ucrtbase.dll, vcruntime140.dll, kernel32.dll and ntdll.dll (libwine-dev:i386),
# libc++-14's headers in their vcruntime mode. What Microsoft's static runtime and its
# vcruntime headers would give is stood in for by msvc-runtime/ at the top of the tree (see
# msvc-runtime/README.md). The tests run under wine through cmake/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(KAVO_MSVC_TARGET i686-pc-windows-msvc)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${KAVO_MSVC_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${KAVO_MSVC_TARGET})
set(CMAKE_RC_COMPILER llvm-rc-14)
set(CMAKE_AR llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib-14 CACHE FILEPATH "")
set(CMAKE_MT "" CACHE FILEPATH "")

set(KAVO_WINE_INCLUDE /usr/include/wine/wine CACHE PATH "wine's C runtime and Windows headers")
set(KAVO_WINE_LIBS /usr/lib/i386-linux-gnu/wine/i386-windows CACHE PATH "wine's 32-bit import libraries")
set(KAVO_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1 CACHE PATH "libc++'s headers")
set(KAVO_MSVC_STANDIN ${CMAKE_CURRENT_LIST_DIR}/../../msvc-runtime)

# Only our headers: libc++, the stand-ins, wine's UCRT and Windows headers, clang's own. The
# C runtime's headers declare what ucrtbase.dll exports (_MSVCR_VER 140 is their default).
set(kavo_includes "-nostdlibinc -isystem ${KAVO_MSVC_STANDIN}/include -isystem ${KAVO_WINE_INCLUDE}/msvcrt -isystem ${KAVO_WINE_INCLUDE}/windows")
set(kavo_defines "-DNOMINMAX -DWINE_UNICODE_NATIVE -D_CRT_SECURE_NO_WARNINGS -D_LIBCPP_DISABLE_VISIBILITY_ANNOTATIONS -D_LIBCPP_DISABLE_EXTERN_TEMPLATE")
# Visual Studio 2019's language level (thread-safe statics as it makes them); no automatic
# /DEFAULTLIB directives for Microsoft's own static runtime, which is not there.
set(kavo_common "-fms-compatibility-version=19.29 -fno-autolink ${kavo_includes} ${kavo_defines}")
set(CMAKE_C_FLAGS_INIT "${kavo_common}")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${KAVO_LIBCXX_INCLUDE} ${kavo_common} -fexceptions -fcxx-exceptions")

# lld-link, no default libraries; a module imports from ucrtbase, vcruntime140, kernel32 and
# ntdll (64-bit division helpers) what it calls, and nothing else of the runtime's (the DLLs
# need no ntdll; the test programs that link libc++ also take msvcp140's exception_ptr
# functions, tests/support/libcxx.cmake). wine's import libraries carry no SafeSEH tables.
set(kavo_link "-fuse-ld=lld -nostdlib -Xlinker /nodefaultlib -Xlinker /safeseh:no")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${kavo_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${kavo_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${kavo_link}")
set(kavo_imports "${KAVO_WINE_LIBS}/libvcruntime140.a ${KAVO_WINE_LIBS}/libucrtbase.a ${KAVO_WINE_LIBS}/libkernel32.a ${KAVO_WINE_LIBS}/libntdll.a")
set(CMAKE_C_STANDARD_LIBRARIES "${kavo_imports}" CACHE STRING "" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "${kavo_imports}" CACHE STRING "" FORCE)
# The compiler checks cannot link before the stand-in for the start-up code is built.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# So checks that need a link cannot fail: there are no pthreads (Windows threads it is).
set(CMAKE_HAVE_LIBC_PTHREAD FALSE CACHE INTERNAL "")
set(CMAKE_HAVE_PTHREADS_CREATE FALSE CACHE INTERNAL "")
set(CMAKE_HAVE_PTHREAD_CREATE FALSE CACHE INTERNAL "")
set(THREADS_HAVE_PTHREAD_ARG FALSE CACHE INTERNAL "")

# The stand-in's start-up code, built first and linked into every module (msvc-runtime/).
set(CMAKE_PROJECT_kavo_INCLUDE ${KAVO_MSVC_STANDIN}/msvc.cmake)
set(KAVO_WINDOWS_DEF ${CMAKE_CURRENT_LIST_DIR}/../kavo.msvc.def)

set(CMAKE_FIND_ROOT_PATH /nonexistent)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh)
set(ENV{PKG_CONFIG_LIBDIR} /nonexistent)
set(ENV{PKG_CONFIG_PATH} "")

# zlib for _zlib.dll: the static, plain-C libz.a of libz-mingw-w64-dev links with lld-link as
# it is. Its two headers are copied into a folder of their own: beside them lie mingw-w64's C
# headers, which must not shadow wine's.
set(kavo_zlib_include ${CMAKE_BINARY_DIR}/zlib-include)
file(COPY /usr/i686-w64-mingw32/include/zlib.h /usr/i686-w64-mingw32/include/zconf.h DESTINATION ${kavo_zlib_include})
set(ZLIB_INCLUDE_DIR ${kavo_zlib_include} CACHE PATH "")
set(ZLIB_LIBRARY /usr/i686-w64-mingw32/lib/libz.a CACHE FILEPATH "")
