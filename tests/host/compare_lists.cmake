# kavo_compare_with_list(NAMES_VAR LIST_FILE RESULT_VAR): the names in NAMES_VAR, in any order,
# against the committed list LIST_FILE (a name a line; lines starting with # are comments).
# RESULT_VAR is empty when they agree, else says which names are not expected and which are
# missing. NAMES_VAR comes back sorted.
function(kavo_compare_with_list names_var list_file result_var)
  set(actual ${${names_var}})
  list(SORT actual)
  file(STRINGS ${list_file} expected REGEX "^[^#]")
  list(SORT expected)
  set(result "")
  if(NOT actual STREQUAL expected)
    set(extra ${actual})
    list(REMOVE_ITEM extra ${expected})
    set(missing ${expected})
    list(REMOVE_ITEM missing ${actual})
    set(result "not expected: ${extra}; missing: ${missing}")
  endif()
  set(${names_var} "${actual}" PARENT_SCOPE)
  set(${result_var} "${result}" PARENT_SCOPE)
endfunction()
