# kavo docx2html's libraries for a Windows build: zlib, libzip, libxml2 and libxslt (with
# libexslt), built at configure time as static libraries with this build's own toolchain file,
# from Debian's source packages that `./dev` unpacks into KAVO_WINDOWS_DEPS_SOURCE (Debian
# packages none of them for mingw-w64 or Microsoft's ABI). Static, so kavo.exe carries them and
# they share its C runtime: one runtime's malloc and free on both sides of every xmlFree.
#
# The built libraries are kept in KAVO_WINDOWS_DEPS_PREFIX, outside the preset's build folder,
# with a stamp naming the sources, the toolchain file and the options: a later configure with
# the same three builds nothing. Sets KAVO_WINDOWS_DEPS_PREFIX for the find_package calls of
# docx2html.cmake, or leaves it empty when the sources are not there (kavo is then built
# without docx2html, as before).
#
# The options are Debian's own builds' where they apply, less what a converter of untrusted
# packages must not have or this platform has not: no network (libxml2 without FTP and HTTP),
# no iconv (libxml2 reads UTF-8 and UTF-16 itself, which is what a DOCX part is), no ICU, lzma,
# bzip2, crypto or Python; threads are Win32's; no programs, tests or documentation.
set(KAVO_WINDOWS_DEPS_SOURCE ${PROJECT_SOURCE_DIR}/build/windows-deps/source CACHE PATH
    "Unpacked Debian sources of zlib, libzip, libxml2 and libxslt for the Windows builds (./dev fetches them)")
if(KAVO_MSVC_TARGET)
  set(kavo_deps_abi msvc)
else()
  set(kavo_deps_abi mingw)
endif()
set(KAVO_WINDOWS_DEPS_DIR ${PROJECT_SOURCE_DIR}/build/windows-deps/${kavo_deps_abi} CACHE PATH
    "Where the Windows build's copies of docx2html's libraries are built and kept")
set(KAVO_WINDOWS_DEPS_PREFIX "")

set(kavo_deps_names zlib libzip libxml2 libxslt)
set(kavo_deps_ready ON)
foreach(name ${kavo_deps_names})
  if(NOT EXISTS ${KAVO_WINDOWS_DEPS_SOURCE}/${name}/.complete)
    set(kavo_deps_ready OFF)
  endif()
endforeach()
if(NOT kavo_deps_ready)
  message(STATUS "kavo: the sources of docx2html's libraries are not in ${KAVO_WINDOWS_DEPS_SOURCE} (./dev fetches them)")
  return()
endif()

set(prefix ${KAVO_WINDOWS_DEPS_DIR}/install)
set(work ${KAVO_WINDOWS_DEPS_DIR}/work)

# The sub-builds' toolchain: this build's, and for Microsoft's ABI link checks that really link
# (the toolchain builds its checks as static libraries, before the start-up code is there,
# so every check of a function would pass): a console program entered at main, enough for a
# check's program to resolve its calls against the runtime's import libraries or not.
set(toolchain ${work}/toolchain.cmake)
set(toolchain_text "include(\"${CMAKE_TOOLCHAIN_FILE}\")\n")
if(KAVO_MSVC_TARGET)
  string(APPEND toolchain_text "set(CMAKE_TRY_COMPILE_TARGET_TYPE EXECUTABLE)\n"
         "string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT \" -Xlinker /entry:main -Xlinker /subsystem:console\")\n")
endif()
# Both Windows toolchains answer only from their own root; the libraries built here are found
# through it too.
string(APPEND toolchain_text "list(APPEND CMAKE_FIND_ROOT_PATH \"${prefix}\")\n")

set(common -G Ninja --toolchain ${toolchain} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DCMAKE_INSTALL_PREFIX=${prefix} -DCMAKE_PREFIX_PATH=${prefix} -DBUILD_SHARED_LIBS=OFF)
if(KAVO_MSVC_TARGET)
  # The UCRT's formatted input and output are inline functions of its headers over
  # __stdio_common_*: a link check does not find them, but they are there.
  foreach(function snprintf vsnprintf printf fprintf sprintf vsprintf vfprintf sscanf)
    string(TOUPPER ${function} upper)
    list(APPEND common -DHAVE_${upper}=1)
  endforeach()
  # libzip takes _snprintf, which need not end the string, for snprintf where it finds it.
  # Windows's headers for the version resources (winver.h) are wine's.
  list(APPEND common -DHAVE__SNPRINTF=OFF -DCMAKE_PROJECT_INCLUDE=${CMAKE_CURRENT_LIST_DIR}/windows-deps/msvc-abi.cmake
       "-DCMAKE_RC_FLAGS=-I ${KAVO_WINE_INCLUDE}/windows -I ${KAVO_WINE_INCLUDE}/msvcrt")
  set(zlib_library ${prefix}/lib/zlibstatic.lib)
else()
  set(zlib_library ${prefix}/lib/libzlibstatic.a)
endif()
set(zlib_args)
set(with_zlib -DZLIB_INCLUDE_DIR=${prefix}/include -DZLIB_LIBRARY=${zlib_library})
set(libzip_args ${with_zlib} -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF
    -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF)
# libxml2: as Debian's main build (which adds readline history for xmllint and ICU), without
# FTP, HTTP, iconv, ICU, lzma and Python; its threads are Win32's also where mingw-w64 has
# pthread.h.
set(libxml2_args ${with_zlib} -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_ICONV=OFF
    -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_PROGRAMS=OFF
    -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_MODULES=OFF -DLIBXML2_WITH_ZLIB=ON -DLIBXML2_WITH_THREADS=ON
    -DHAVE_PTHREAD_H=OFF)
set(libxslt_args ${with_zlib} -DLIBXSLT_WITH_PYTHON=OFF -DLIBXSLT_WITH_TESTS=OFF -DLIBXSLT_WITH_CRYPTO=OFF
    -DLIBXSLT_WITH_MODULES=OFF -DLIBXSLT_WITH_PROGRAMS=OFF -DLIBXSLT_WITH_THREADS=ON -DHAVE_LIBPTHREAD=OFF)

# What the stamp names: the sources' Debian versions, the toolchain and the options.
set(stamp_text "${toolchain_text}")
foreach(name ${kavo_deps_names})
  file(READ ${KAVO_WINDOWS_DEPS_SOURCE}/${name}/debian/changelog changelog LIMIT 200)
  string(REGEX MATCH "^[^\n]*" head "${changelog}")
  string(APPEND stamp_text "${head}\n${${name}_args}\n")
endforeach()
file(READ ${CMAKE_TOOLCHAIN_FILE} toolchain_content)
foreach(file zlib/CMakeLists.txt msvc-abi.cmake)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/windows-deps/${file} content)
  string(APPEND stamp_text "${content}")
endforeach()
string(APPEND stamp_text "${toolchain_content}")
string(SHA256 stamp_hash "${stamp_text}")
set(stamp ${prefix}/.kavo-built)
if(EXISTS ${stamp})
  file(READ ${stamp} built_hash)
endif()

if(NOT built_hash STREQUAL stamp_hash)
  file(REMOVE_RECURSE ${work} ${prefix})
  file(WRITE ${toolchain} "${toolchain_text}")
  string(TIMESTAMP started "%s")
  foreach(name ${kavo_deps_names})
    message(STATUS "kavo: building ${name} for Windows (${kavo_deps_abi}) into ${prefix}")
    set(log ${work}/${name}.log)
    set(build ${work}/${name})
    # zlib through a CMakeLists.txt of our own (cmake/windows-deps/zlib), the others through theirs.
    if(name STREQUAL "zlib")
      set(source ${CMAKE_CURRENT_LIST_DIR}/windows-deps/zlib -DZLIB_SOURCE=${KAVO_WINDOWS_DEPS_SOURCE}/zlib)
    else()
      set(source ${KAVO_WINDOWS_DEPS_SOURCE}/${name})
    endif()
    execute_process(
      COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build} ${common} ${${name}_args}
      COMMAND_ECHO NONE OUTPUT_FILE ${log}.configure ERROR_FILE ${log}.configure RESULT_VARIABLE failed)
    # libxslt: its libraries without xsltproc (no option leaves it out), and their files.
    if(name STREQUAL "libxslt")
      set(steps "--build|${build}|--target|LibXslt|LibExslt" "--install|${build}|--component|runtime"
                "--install|${build}|--component|development")
    else()
      set(steps "--build|${build}|--target|install")
    endif()
    foreach(step IN LISTS steps)
      string(REPLACE "|" ";" step "${step}")
      if(NOT failed)
        execute_process(COMMAND ${CMAKE_COMMAND} ${step} OUTPUT_FILE ${log} ERROR_FILE ${log} RESULT_VARIABLE failed)
      endif()
    endforeach()
    if(failed)
      message(FATAL_ERROR "kavo: building ${name} for Windows failed; see ${log}.configure and ${log}")
    endif()
  endforeach()
  string(TIMESTAMP finished "%s")
  math(EXPR seconds "${finished} - ${started}")
  message(STATUS "kavo: docx2html's libraries for Windows built in ${seconds} s")
  file(WRITE ${stamp} "${stamp_hash}")
endif()
set(KAVO_WINDOWS_DEPS_PREFIX ${prefix})
list(APPEND CMAKE_FIND_ROOT_PATH ${prefix})
list(APPEND CMAKE_PREFIX_PATH ${prefix})
