# kavo docx2html: built where libzip, libxml2 and libxslt are found; without them kavo is
# built without the command (as on Windows, where the cross build has none of them).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(KAVO_LIBZIP QUIET IMPORTED_TARGET libzip)
endif()
find_package(LibXml2 QUIET)
find_package(LibXslt QUIET)

if(KAVO_LIBZIP_FOUND AND LibXml2_FOUND AND LibXslt_FOUND)
  add_library(kavo_docx2html STATIC
    ${CMAKE_CURRENT_LIST_DIR}/CMemoryFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Images.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KaZipSource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Links.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Normalise.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NumberingPass.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Output.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Package.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WordXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XmlStreams.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Docx2Html.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Batch.cpp)
  # The converter names its headers "tools/docx2html/X.h": they are found in a root of its own
  # that holds that one folder, so the converter and its users see it and include/, nothing else.
  set(root ${PROJECT_BINARY_DIR}/docx2html-root)
  file(MAKE_DIRECTORY ${root}/tools)
  file(CREATE_LINK ${CMAKE_CURRENT_LIST_DIR} ${root}/tools/docx2html SYMBOLIC)
  target_include_directories(kavo_docx2html PUBLIC ${root})
  target_link_libraries(kavo_docx2html PUBLIC kavo::kavo PkgConfig::KAVO_LIBZIP LibXslt::LibExslt LibXslt::LibXslt LibXml2::LibXml2)
  target_link_libraries(kavo_docx2html PRIVATE kavo_build_flags)
  target_link_libraries(kavo PRIVATE kavo_docx2html)
  target_compile_definitions(kavo PRIVATE KAVO_HAVE_DOCX2HTML)
  set(KAVO_HAVE_DOCX2HTML ON)
else()
  message(STATUS "kavo: libzip, libxml2 or libxslt not found; kavo is built without docx2html")
  set(KAVO_HAVE_DOCX2HTML OFF)
endif()
