# Installation: the library, the public headers, a CMake package (find_package(kavo) gives
# kavo::kavo) and a pkg-config file.
include(CMakePackageConfigHelpers)

# An installed lib_kavo finds its companion lib_zlib beside it.
if(NOT WIN32)
  set_target_properties(_kavo PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(TARGETS _kavo _zlib EXPORT kavoTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS kavo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The converter's library, where it is built, in the same package (kavo::docx2html).
if(TARGET _kavo_docx2html)
  if(NOT WIN32)
    set_target_properties(_kavo_docx2html PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  install(TARGETS _kavo_docx2html EXPORT kavoTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/kavo-docx2html.pc.in ${CMAKE_CURRENT_BINARY_DIR}/kavo-docx2html.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kavo-docx2html.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  set(docx2html_header "")
else()
  set(docx2html_header PATTERN docx2html.h EXCLUDE)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/kavo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} ${docx2html_header})

set(KAVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kavo)
install(EXPORT kavoTargets NAMESPACE kavo:: DESTINATION ${KAVO_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/kavoConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/kavoConfig.cmake INSTALL_DESTINATION ${KAVO_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kavoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kavoConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/kavoConfigVersion.cmake
  DESTINATION ${KAVO_CMAKE_DIR})

configure_file(${CMAKE_CURRENT_LIST_DIR}/kavo.pc.in ${CMAKE_CURRENT_BINARY_DIR}/kavo.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kavo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/resources/data/FONTS.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
