# kavo docx2html: built where libzip, libxml2 and libxslt are found; without them kavo is
# built without the command. On Linux they are Debian's packages; the Windows builds build
# their own from Debian's sources (cmake/windows-deps.cmake).
#
# The converter is three layers, each a library that sees its own headers and those of the
# layers below it, never those above (docs/architecture.md):
#   docx2html/package/  the package: zip source, parts and their caps, XML parsing, pictures
#   docx2html/word/     what Word means, made explicit: one reading layer, then the passes
#   docx2html/html/     the transform, the page and its files, the links on it
# and the command on top (tools/docx2html/). Each layer's headers are found in an include
# root of its own, made in the build tree with links to the folders it may see.
if(WIN32)
  # Windows: the libraries built for this toolchain from Debian's sources (cmake/windows-deps.cmake),
  # static: their headers are told so. libzip's package names no zlib; it is the one built beside it.
  include(${PROJECT_SOURCE_DIR}/cmake/windows-deps.cmake)
  if(KAVO_WINDOWS_DEPS_PREFIX)
    find_package(libzip CONFIG QUIET NO_DEFAULT_PATH PATHS ${KAVO_WINDOWS_DEPS_PREFIX})
    find_package(LibXml2 QUIET)
    find_package(LibXslt QUIET)
  endif()
  if(libzip_FOUND AND LibXml2_FOUND AND LibXslt_FOUND)
    set(KAVO_LIBZIP_FOUND ON)
    add_library(kavo_windows_zlib STATIC IMPORTED)
    set_target_properties(kavo_windows_zlib PROPERTIES IMPORTED_LOCATION ${zlib_library})
    add_library(kavo_libzip INTERFACE)
    target_link_libraries(kavo_libzip INTERFACE libzip::zip kavo_windows_zlib)
    set_property(TARGET libzip::zip PROPERTY INTERFACE_LINK_LIBRARIES "")
    set_property(TARGET LibXml2::LibXml2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBXML_STATIC)
    set_property(TARGET LibXml2::LibXml2 APPEND PROPERTY INTERFACE_LINK_LIBRARIES kavo_windows_zlib)
    set_property(TARGET LibXslt::LibXslt APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBXSLT_STATIC)
    set_property(TARGET LibXslt::LibExslt APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBEXSLT_STATIC)
    if(KAVO_MSVC_TARGET)
      # libzip's Windows file sources call advapi32 (random names, security descriptors); the
      # converter's C++ takes libc++'s compiled part, as the test programs do.
      target_link_libraries(kavo_libzip INTERFACE ${KAVO_WINE_LIBS}/libadvapi32.a)
      include(${PROJECT_SOURCE_DIR}/tests/support/libcxx.cmake)
    endif()
  endif()
else()
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(KAVO_LIBZIP QUIET IMPORTED_TARGET libzip)
  endif()
  find_package(LibXml2 QUIET)
  find_package(LibXslt QUIET)
  if(KAVO_LIBZIP_FOUND)
    add_library(kavo_libzip INTERFACE)
    target_link_libraries(kavo_libzip INTERFACE PkgConfig::KAVO_LIBZIP)
  endif()
endif()

if(KAVO_LIBZIP_FOUND AND LibXml2_FOUND AND LibXslt_FOUND)
  set(src ${CMAKE_CURRENT_LIST_DIR})
  set(roots ${PROJECT_BINARY_DIR}/docx2html-roots)
  # kavo_docx2html_root(NAME ENTRY...): a root holding docx2html/ENTRY for each ENTRY.
  function(kavo_docx2html_root name)
    file(MAKE_DIRECTORY ${roots}/${name}/docx2html)
    foreach(entry ${ARGN})
      file(CREATE_LINK ${src}/${entry} ${roots}/${name}/docx2html/${entry} SYMBOLIC)
    endforeach()
  endfunction()
  kavo_docx2html_root(package Common.h Platform.h package)
  kavo_docx2html_root(word Common.h Platform.h package word)
  kavo_docx2html_root(html Common.h Platform.h Docx2Html.h package word html)
  file(MAKE_DIRECTORY ${roots}/command/tools)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/tools/docx2html ${roots}/command/tools/docx2html SYMBOLIC)

  add_library(docx2html_package STATIC
    ${src}/Common.cpp
    ${src}/package/CMemoryFile.cpp
    ${src}/package/Images.cpp
    ${src}/package/KaZipSource.cpp
    ${src}/package/Namespaces.cpp
    ${src}/package/Package.cpp
    ${src}/package/XmlStreams.cpp)
  target_include_directories(docx2html_package PUBLIC ${roots}/package)
  target_link_libraries(docx2html_package PUBLIC kavo::kavo kavo_libzip LibXslt::LibXslt LibXml2::LibXml2
                                                $<TARGET_NAME_IF_EXISTS:kavo_libcxx>)

  add_library(docx2html_word STATIC
    ${src}/word/Captions.cpp
    ${src}/word/DropCaps.cpp
    ${src}/word/Fields.cpp
    ${src}/word/ListNumbers.cpp
    ${src}/word/Looks.cpp
    ${src}/word/Normalise.cpp
    ${src}/word/NumberingPass.cpp
    ${src}/word/ParagraphLook.cpp
    ${src}/word/Paragraphs.cpp
    ${src}/word/Pictures.cpp
    ${src}/word/Revisions.cpp
    ${src}/word/RunLook.cpp
    ${src}/word/Structure.cpp
    ${src}/word/Styles.cpp
    ${src}/word/Symbols.cpp
    ${src}/word/Tables.cpp
    ${src}/word/Themes.cpp
    ${src}/word/WordWriter.cpp
    ${src}/word/WordXml.cpp)
  target_include_directories(docx2html_word PRIVATE ${roots}/word)
  target_link_libraries(docx2html_word PUBLIC docx2html_package)

  # The converter's library: convert() and what it is made of, for the command and the tests.
  add_library(kavo_docx2html STATIC
    ${src}/html/Convert.cpp
    ${src}/html/Fragment.cpp
    ${src}/html/Links.cpp
    ${src}/html/Output.cpp
    ${src}/html/Signals.cpp
    ${src}/html/StyleMap.cpp)
  target_include_directories(kavo_docx2html PUBLIC ${roots}/html)
  find_package(Threads REQUIRED)  # the deadline's timer
  target_link_libraries(kavo_docx2html PUBLIC docx2html_word LibXslt::LibExslt Threads::Threads)
  target_compile_definitions(kavo_docx2html PRIVATE KAVO_VERSION="${PROJECT_VERSION}")

  # The converter's C library (include/kavo/docx2html.h), lib_kavo_docx2html (Windows:
  # _kavo_docx2html.dll): the layers above linked in, and the header's functions alone
  # exported (a version script on Linux; on Windows the header's dllexport).
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" OR WIN32)
    set_target_properties(docx2html_package docx2html_word kavo_docx2html PROPERTIES POSITION_INDEPENDENT_CODE ON)
    add_library(_kavo_docx2html SHARED ${src}/library/Library.cpp)
    add_library(kavo::docx2html ALIAS _kavo_docx2html)
    target_include_directories(_kavo_docx2html PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_link_libraries(_kavo_docx2html PRIVATE kavo_docx2html kavo_build_flags)
    target_compile_definitions(_kavo_docx2html PRIVATE KAVO_DOCX2HTML_BUILDING)
    set_target_properties(_kavo_docx2html PROPERTIES EXPORT_NAME docx2html VERSION ${PROJECT_VERSION} SOVERSION 0)
    if(WIN32)
      set_target_properties(_kavo_docx2html PROPERTIES PREFIX "")  # _kavo_docx2html.dll, beside _kavo.dll
    else()
      target_link_options(_kavo_docx2html PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/kavo_docx2html.map"
                                                  $<$<NOT:$<BOOL:${KAVO_RUNTIME_IN_PROGRAM}>>:LINKER:--no-undefined>)
      set_property(TARGET _kavo_docx2html APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/kavo_docx2html.map)
    endif()
  endif()

  add_library(docx2html_command STATIC
    ${PROJECT_SOURCE_DIR}/tools/docx2html/Batch.cpp
    ${PROJECT_SOURCE_DIR}/tools/docx2html/Command.cpp
    ${PROJECT_SOURCE_DIR}/tools/docx2html/Report.cpp
    ${PROJECT_SOURCE_DIR}/tools/docx2html/Workers.cpp)
  target_include_directories(docx2html_command PUBLIC ${roots}/command)
  target_link_libraries(docx2html_command PUBLIC kavo_docx2html)


  foreach(layer docx2html_package docx2html_word kavo_docx2html docx2html_command)
    target_link_libraries(${layer} PRIVATE kavo_build_flags)
  endforeach()
  target_link_libraries(kavo PRIVATE docx2html_command)
  target_compile_definitions(kavo PRIVATE KAVO_HAVE_DOCX2HTML)
  set(KAVO_HAVE_DOCX2HTML ON)
else()
  message(STATUS "kavo: libzip, libxml2 or libxslt not found; kavo is built without docx2html")
  set(KAVO_HAVE_DOCX2HTML OFF)
endif()
