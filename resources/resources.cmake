# The embedded files: the manifest is read here to find the sources (a clear error names a
# missing one), and the packer turns them into the generated table the library is built from.

set(KAVO_FONT_AFM_DIR "/usr/share/fonts/type1/urw-base35" CACHE PATH
    "Folder of the URW base 35 font metrics (.afm), Debian's fonts-urw-base35")
set(KAVO_FONT_PFB_DIR "/usr/share/fonts/X11/Type1" CACHE PATH
    "Folder of the URW base 35 font outlines (.pfb), Debian's fonts-urw-base35")
set(KAVO_SCRAMBLE_KEY "0xA5" CACHE STRING "The byte every stored blob is XORed with (0 to 255)")

set(KAVO_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/data/manifest.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KAVO_MANIFEST})
file(STRINGS ${KAVO_MANIFEST} manifest_lines REGEX "^[^#]")
set(KAVO_RESOURCE_INPUTS "")
foreach(line IN LISTS manifest_lines)
  if(NOT line MATCHES "^([^ \t]+)[ \t]+(data|afm|pfb)/([^ \t]+)")
    continue()  # the packer reports malformed lines
  endif()
  set(kind ${CMAKE_MATCH_2})
  if(kind STREQUAL "data")
    set(path ${CMAKE_CURRENT_LIST_DIR}/data/${CMAKE_MATCH_3})
  elseif(kind STREQUAL "afm")
    set(path ${KAVO_FONT_AFM_DIR}/${CMAKE_MATCH_3})
  else()
    set(path ${KAVO_FONT_PFB_DIR}/${CMAKE_MATCH_3})
  endif()
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "kavo: the embedded file '${CMAKE_MATCH_1}' is taken from ${path}, which does not exist.\n"
      "Install Debian's fonts-urw-base35, or point KAVO_FONT_AFM_DIR and KAVO_FONT_PFB_DIR at the folders "
      "that hold the URW base 35 .afm and .pfb files.")
  endif()
  list(APPEND KAVO_RESOURCE_INPUTS ${path})
endforeach()

# The packer runs on the build machine. A cross build makes its own native build of it.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(KAVO_PACK_EXECUTABLE ${PROJECT_BINARY_DIR}/native-pack/kavo_pack)
  ExternalProject_Add(kavo_pack_native
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/pack
    BINARY_DIR ${PROJECT_BINARY_DIR}/native-pack
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${KAVO_PACK_EXECUTABLE})
  set(KAVO_PACK_DEPENDS kavo_pack_native ${KAVO_PACK_EXECUTABLE})
else()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tools/pack ${PROJECT_BINARY_DIR}/pack)
  set(KAVO_PACK_EXECUTABLE $<TARGET_FILE:kavo_pack>)
  set(KAVO_PACK_DEPENDS kavo_pack)
endif()

set(KAVO_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(KAVO_RESOURCE_TABLE ${KAVO_GENERATED_DIR}/ResourceData.cpp)
set(KAVO_EMBEDDED_LISTING ${KAVO_GENERATED_DIR}/kavo_embedded_files.h)
set(KAVO_PACK_ARGS --manifest ${KAVO_MANIFEST} --data ${CMAKE_CURRENT_LIST_DIR}/data
    --afm ${KAVO_FONT_AFM_DIR} --pfb ${KAVO_FONT_PFB_DIR} --key ${KAVO_SCRAMBLE_KEY})
file(MAKE_DIRECTORY ${KAVO_GENERATED_DIR})
add_custom_command(
  OUTPUT ${KAVO_RESOURCE_TABLE} ${KAVO_EMBEDDED_LISTING}
  COMMAND ${KAVO_PACK_EXECUTABLE} ${KAVO_PACK_ARGS} --cpp ${KAVO_RESOURCE_TABLE} --listing ${KAVO_EMBEDDED_LISTING}
  DEPENDS ${KAVO_PACK_DEPENDS} ${KAVO_MANIFEST} ${KAVO_RESOURCE_INPUTS}
  COMMENT "Packing the embedded files"
  VERBATIM)
add_custom_target(kavo_embedded_listing DEPENDS ${KAVO_EMBEDDED_LISTING})

set(KAVO_RESOURCE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CResCatalog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceExtraction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CResFile.cpp
  ${KAVO_RESOURCE_TABLE}
)
