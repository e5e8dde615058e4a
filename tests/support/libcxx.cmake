# libc++'s compiled part for the test programs of the MSVC-ABI build (GoogleTest, threads and
# std::recursive_mutex need it; the DLLs do not). Debian packages no libc++ for Windows, so its
# sources come from Debian's llvm-toolchain-14 source package, which ./dev fetches and unpacks
# into the build tree (libcxx/src only), and are built here with the build's own compiler, in
# libc++'s vcruntime mode. Defines kavo_libcxx, once: kavo docx2html's converter links it too.
if(TARGET kavo_libcxx)
  return()
endif()
set(KAVO_LIBCXX_SOURCE_DIR "${PROJECT_SOURCE_DIR}/build/libcxx-source/libcxx/src" CACHE PATH
    "libc++'s src folder from Debian's llvm-toolchain-14 source package")
if(NOT EXISTS ${KAVO_LIBCXX_SOURCE_DIR}/hash.cpp)
  message(FATAL_ERROR "libc++'s sources are not in ${KAVO_LIBCXX_SOURCE_DIR}: ./dev test fetches them")
endif()
file(GLOB_RECURSE kavo_libcxx_sources CONFIGURE_DEPENDS ${KAVO_LIBCXX_SOURCE_DIR}/*.cpp)
# <format> is off in Debian's libc++ 14; the other platforms' support files are not Windows';
# no test uses <experimental/memory_resource>.
list(FILTER kavo_libcxx_sources EXCLUDE REGEX "/(format\\.cpp|support/(ibm|solaris)/.*|experimental/.*)$")
add_library(kavo_libcxx STATIC ${kavo_libcxx_sources})
target_include_directories(kavo_libcxx PRIVATE ${KAVO_LIBCXX_SOURCE_DIR})
target_compile_definitions(kavo_libcxx PRIVATE _LIBCPP_BUILDING_LIBRARY _CRTBLD)
target_compile_options(kavo_libcxx PRIVATE -w)
set_target_properties(kavo_libcxx PROPERTIES CXX_STANDARD 20)

# std::exception_ptr in vcruntime mode calls ten functions of msvcp140.dll, which wine's
# import library for it leaves out (they have C++ names): an import library for those ten.
set(kavo_msvcp140_lib ${CMAKE_CURRENT_BINARY_DIR}/msvcp140_exception_ptr.lib)
add_custom_command(OUTPUT ${kavo_msvcp140_lib}
  COMMAND llvm-dlltool-14 -m i386 -d ${CMAKE_CURRENT_LIST_DIR}/msvcp140_exception_ptr.def -l ${kavo_msvcp140_lib}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/msvcp140_exception_ptr.def VERBATIM)
add_custom_target(kavo_msvcp140_import DEPENDS ${kavo_msvcp140_lib})
add_dependencies(kavo_libcxx kavo_msvcp140_import)
target_link_libraries(kavo_libcxx INTERFACE ${kavo_msvcp140_lib})
