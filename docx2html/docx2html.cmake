# kavo docx2html: built where libzip, libxml2 and libxslt are found; without them kavo is
# built without the command (as on Windows, where the cross build has none of them).
#
# The converter is three layers, each a library that sees its own headers and those of the
# layers below it, never those above (docs/architecture.md):
#   docx2html/package/  the package: zip source, parts and their caps, XML parsing, pictures
#   docx2html/word/     what Word means, made explicit: one reading layer, then the passes
#   docx2html/html/     the transform, the page and its files, the links on it
# and the command on top (tools/docx2html/). Each layer's headers are found in an include
# root of its own, made in the build tree with links to the folders it may see.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(KAVO_LIBZIP QUIET IMPORTED_TARGET libzip)
endif()
find_package(LibXml2 QUIET)
find_package(LibXslt QUIET)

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
  kavo_docx2html_root(package Common.h package)
  kavo_docx2html_root(word Common.h package word)
  kavo_docx2html_root(html Common.h Docx2Html.h package word html)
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
  target_link_libraries(docx2html_package PUBLIC kavo::kavo PkgConfig::KAVO_LIBZIP LibXslt::LibXslt LibXml2::LibXml2)

  add_library(docx2html_word STATIC
    ${src}/word/DropCaps.cpp
    ${src}/word/Fields.cpp
    ${src}/word/ListNumbers.cpp
    ${src}/word/Normalise.cpp
    ${src}/word/NumberingPass.cpp
    ${src}/word/Paragraphs.cpp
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
    ${src}/html/Links.cpp
    ${src}/html/Output.cpp
    ${src}/html/Signals.cpp)
  target_include_directories(kavo_docx2html PUBLIC ${roots}/html)
  target_link_libraries(kavo_docx2html PUBLIC docx2html_word LibXslt::LibExslt)

  add_library(docx2html_command STATIC
    ${PROJECT_SOURCE_DIR}/tools/docx2html/Batch.cpp
    ${PROJECT_SOURCE_DIR}/tools/docx2html/Command.cpp)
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
