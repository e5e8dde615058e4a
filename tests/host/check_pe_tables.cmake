cmake_minimum_required(VERSION 3.25)

# Reads the import and export tables of _kavo.dll and _zlib.dll (objdump -p) and checks them:
# _kavo.dll exports exactly the committed list, imports conv_uncompress from _zlib.dll by name
# and otherwise only from the runtime and system DLLs named in RUNTIME_DLLS; _zlib.dll exports
# conv_uncompress alone, plain (a __stdcall function would carry "@16"), carries zlib inside
# it and imports from RUNTIME_DLLS alone. With CXXFILT the exports are demangled (GCC's names)
# before they are compared; without it the list holds the names as they are (Microsoft's).
#   cmake -DOBJDUMP=... [-DCXXFILT=...] -DKAVO_DLL=... -DZLIB_DLL=... -DEXPECTED=...
#         -DRUNTIME_DLLS=a.dll,b.dll -P check_pe_tables.cmake

# Gives <prefix>_exports (names) and <prefix>_imports (a list of "DLL:name") of one DLL.
function(read_tables dll prefix)
  execute_process(COMMAND ${OBJDUMP} -p ${dll} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${dll}")
  endif()
  string(REPLACE ";" "\\;" dump "${dump}")
  string(REPLACE "\n" ";" lines "${dump}")
  set(exports "")
  set(imports "")
  set(section "")
  set(dll_name "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^The Import Tables")
      set(section imports)
    elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(section exports)
    elseif(line MATCHES "^The Export Tables" OR line MATCHES "^PE File Base Relocations")
      set(section "")
    elseif(section STREQUAL "imports" AND line MATCHES "^\tDLL Name: (.+)$")
      set(dll_name ${CMAKE_MATCH_1})
    elseif(section STREQUAL "imports" AND dll_name AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+  ([^ ]+)")
      list(APPEND imports "${dll_name}:${CMAKE_MATCH_1}")
    elseif(section STREQUAL "exports" AND line MATCHES "^\t\\[ *[0-9]+\\] (.+)$")
      list(APPEND exports "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${prefix}_exports "${exports}" PARENT_SCOPE)
  set(${prefix}_imports "${imports}" PARENT_SCOPE)
endfunction()

set(errors "")
read_tables(${KAVO_DLL} kavo)
read_tables(${ZLIB_DLL} zlib)

# _kavo.dll's exports, demangled if they are GCC's, against the list.
if(CXXFILT)
  execute_process(COMMAND ${CXXFILT} -n ${kavo_exports} OUTPUT_VARIABLE demangled)
  string(REGEX REPLACE "\n$" "" demangled "${demangled}")
  string(REPLACE "\n" ";" actual "${demangled}")
else()
  set(actual ${kavo_exports})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/compare_lists.cmake)
kavo_compare_with_list(actual ${EXPECTED} difference)
if(difference)
  string(APPEND errors "_kavo.dll exports differ from ${EXPECTED}: ${difference}\n")
endif()

# _kavo.dll's imports: by name from _zlib.dll, otherwise only the runtimes and the system.
# DLL names compare without regard to case, as Windows compares them.
string(TOLOWER "${RUNTIME_DLLS}" runtime_dlls)
string(REPLACE "," ";" runtime_dlls "${runtime_dlls}")
set(from_zlib "")
set(kavo_dlls "")
foreach(entry IN LISTS kavo_imports)
  string(REGEX REPLACE ":.*" "" dll "${entry}")
  string(TOLOWER "${dll}" dll_lower)
  list(APPEND kavo_dlls ${dll})
  if(NOT dll_lower IN_LIST runtime_dlls AND NOT dll STREQUAL "_zlib.dll")
    string(APPEND errors "_kavo.dll imports from ${dll}: ${entry}\n")
  endif()
  if(dll STREQUAL "_zlib.dll")
    list(APPEND from_zlib "${entry}")
  endif()
endforeach()
if(NOT from_zlib STREQUAL "_zlib.dll:conv_uncompress")
  string(APPEND errors "_kavo.dll should import conv_uncompress alone from _zlib.dll, by name; it imports: ${from_zlib}\n")
endif()

# _zlib.dll: one plain cdecl export, and no zlib1.dll behind it.
if(NOT zlib_exports STREQUAL "conv_uncompress")
  string(APPEND errors "_zlib.dll should export conv_uncompress alone, undecorated; it exports: ${zlib_exports}\n")
endif()
set(zlib_dlls "")
foreach(entry IN LISTS zlib_imports)
  string(REGEX REPLACE ":.*" "" dll "${entry}")
  string(TOLOWER "${dll}" dll_lower)
  list(APPEND zlib_dlls ${dll})
  if(NOT dll_lower IN_LIST runtime_dlls OR dll_lower MATCHES "^lib(gcc|stdc|winpthread)")
    string(APPEND errors "_zlib.dll imports from ${dll}: ${entry}\n")
  endif()
endforeach()

if(errors)
  message(FATAL_ERROR "${errors}")
endif()
list(LENGTH actual count)
list(LENGTH kavo_imports import_count)
list(REMOVE_DUPLICATES kavo_dlls)
list(REMOVE_DUPLICATES zlib_dlls)
message(STATUS "_kavo.dll: ${count} exports as listed, ${import_count} imports from ${kavo_dlls}; "
               "_zlib.dll imports from ${zlib_dlls}")
