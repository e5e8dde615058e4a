# The embedded files: the packer reads the manifest (it is the only reader) and turns the
# files it names into the generated table the library is built from. Its depfile tells the
# build which sources the table comes from; the packer names a source it cannot read and
# tells where the fonts come from.

set(KAVO_FONT_AFM_DIR "/usr/share/fonts/type1/urw-base35" CACHE PATH
    "Folder of the URW base 35 font metrics (.afm), Debian's fonts-urw-base35")
set(KAVO_FONT_PFB_DIR "/usr/share/fonts/X11/Type1" CACHE PATH
    "Folder of the URW base 35 font outlines (.pfb), Debian's fonts-urw-base35")
set(KAVO_SCRAMBLE_KEY "0xA5" CACHE STRING "The byte every stored blob is XORed with (0 to 255)")
set(KAVO_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/data/manifest.txt)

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
# One line a file: the name kaopen takes and the source path (bench/ reads it).
set(KAVO_EMBEDDED_LIST ${KAVO_GENERATED_DIR}/kavo_embedded_files.txt)
set(KAVO_PACK_ARGS --manifest ${KAVO_MANIFEST} --data ${CMAKE_CURRENT_LIST_DIR}/data
    --afm ${KAVO_FONT_AFM_DIR} --pfb ${KAVO_FONT_PFB_DIR} --key ${KAVO_SCRAMBLE_KEY})
file(MAKE_DIRECTORY ${KAVO_GENERATED_DIR})
add_custom_command(
  OUTPUT ${KAVO_RESOURCE_TABLE} ${KAVO_EMBEDDED_LISTING} ${KAVO_EMBEDDED_LIST}
  COMMAND ${KAVO_PACK_EXECUTABLE} ${KAVO_PACK_ARGS} --cpp ${KAVO_RESOURCE_TABLE} --listing ${KAVO_EMBEDDED_LISTING}
          --list ${KAVO_EMBEDDED_LIST} --depfile ${KAVO_GENERATED_DIR}/ResourceData.d
  DEPENDS ${KAVO_PACK_DEPENDS} ${KAVO_MANIFEST}
  DEPFILE ${KAVO_GENERATED_DIR}/ResourceData.d
  COMMENT "Packing the embedded files"
  VERBATIM)
add_custom_target(kavo_embedded_listing DEPENDS ${KAVO_EMBEDDED_LISTING} ${KAVO_EMBEDDED_LIST})

set(KAVO_RESOURCE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CResCatalog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceExtraction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CResFile.cpp
  ${KAVO_RESOURCE_TABLE}
)
