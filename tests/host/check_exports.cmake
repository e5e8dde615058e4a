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
  # "<address> <type> <name>": keep the name, which may contain blanks.
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  list(APPEND actual "${name}")
endforeach()
list(SORT actual)

file(STRINGS ${EXPECTED} expected REGEX "^[^#]")
list(SORT expected)
if(NOT actual STREQUAL expected)
  set(extra ${actual})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${actual})
  string(REPLACE ";" "\n  " actual_text "${actual}")
  message(FATAL_ERROR "exported symbols differ from ${EXPECTED}\n"
                      "not expected: ${extra}\nmissing: ${missing}\nactual:\n  ${actual_text}")
endif()
list(LENGTH actual count)
message(STATUS "${count} exported symbols, as expected")
