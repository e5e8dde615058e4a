# Compares the dynamic symbol table of the library with the committed list.
#   cmake -DNM=... -DLIBRARY=... -DEXPECTED=... -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
                OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" table "${table}")
string(REPLACE "\n" ";" lines "${table}")
set(actual "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>": keep the name, which may contain blanks. A version script's
  # node is an absolute symbol (A), which GNU nm and llvm-nm print differently: not a symbol
  # of the library's.
  if(line MATCHES "^[0-9a-fA-F]* *A ")
    continue()
  endif()
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  list(APPEND actual "${name}")
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/compare_lists.cmake)
kavo_compare_with_list(actual ${EXPECTED} difference)
if(difference)
  string(REPLACE ";" "\n  " actual_text "${actual}")
  message(FATAL_ERROR "exported symbols differ from ${EXPECTED}\n${difference}\nactual:\n  ${actual_text}")
endif()
list(LENGTH actual count)
message(STATUS "${count} exported symbols, as expected")
