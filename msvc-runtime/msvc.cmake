# The stand-in for Microsoft's static runtime, linked into every module of the MSVC-ABI build
# (included by cmake/toolchains/i686-pc-windows-msvc.cmake right after project()). Three
# archives: what every module needs, a DLL's entry point with its own atexit table, a
# program's entry point. Each source says what it stands in for.
set(kavo_msvc_dir ${CMAKE_CURRENT_LIST_DIR}/runtime)
add_library(kavo_msvc_common STATIC
  ${kavo_msvc_dir}/initializers.c
  ${kavo_msvc_dir}/tls.c
  ${kavo_msvc_dir}/thread_safe_statics.cpp
  ${kavo_msvc_dir}/type_info.cpp
  ${kavo_msvc_dir}/new_delete.cpp
  ${kavo_msvc_dir}/nothrow.cpp
  ${kavo_msvc_dir}/next_prime.cpp)
add_library(kavo_msvc_dll STATIC ${kavo_msvc_dir}/dll_start.cpp)
add_library(kavo_msvc_exe STATIC ${kavo_msvc_dir}/exe_start.cpp)

# Every later program links the program's entry point, every later DLL the DLL's; both the
# common part.
set(kavo_type "$<TARGET_PROPERTY:TYPE>")
set(kavo_is_exe "$<STREQUAL:${kavo_type},EXECUTABLE>")
set(kavo_is_dll "$<OR:$<STREQUAL:${kavo_type},SHARED_LIBRARY>,$<STREQUAL:${kavo_type},MODULE_LIBRARY>>")
link_libraries("$<${kavo_is_exe}:kavo_msvc_exe>" "$<${kavo_is_dll}:kavo_msvc_dll>"
               "$<$<OR:${kavo_is_exe},${kavo_is_dll}>:kavo_msvc_common>")
# Without type information of its own: with it, clang names the vftable twice in this one file
# (the type descriptor of type_info points at it too) and leaves one name unresolved.
set_source_files_properties(${kavo_msvc_dir}/type_info.cpp PROPERTIES COMPILE_OPTIONS -fno-rtti)
