# Reliability: injected faults, the thread stress test and the fuzz targets (docs/reliability.md).

# With clang a sanitizer's runtime lives in the program, and the library's C++ checks need its
# C++ part: the C host is linked as C++ there.
if(KAVO_RUNTIME_IN_PROGRAM)
  set_target_properties(c_host PROPERTIES LINKER_LANGUAGE CXX)
endif()

# Running out of memory: the library's code compiled in, and the whole walk in one process, so
# that the first uses it walks are first uses. ThreadSanitizer's runtime brings an operator new
# of its own, which the walk's cannot replace.
if(NOT KAVO_INSTRUMENT STREQUAL "thread")
  kavo_gtest(alloc_failure_tests fault/alloc_failure_test.cpp LINK kavo_objects _zlib AS_ONE fault.allocation)
  if(MINGW)
    # The standard library's own code (std::wstring's members among it) must reach the walk's
    # operator new too, which it does not from a separate DLL.
    target_link_options(alloc_failure_tests PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endif()

# Disk faults. The permission cases need a user whom permissions refuse: ctest runs them as
# one (as user 65534 when it runs as root) and leaves them out of the ordinary run.
kavo_gtest(disk_fault_tests fault/disk_faults_test.cpp LINK kavo::kavo DISCOVER TEST_FILTER "-Permissions.*")
if(NOT WIN32)
  kavo_script_test(fault.permissions
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/run_unprivileged.sh $<TARGET_FILE:disk_fault_tests>
                   --gtest_filter=Permissions.*)
endif()

# Faults of the runtime itself: the library's code with stream/runtime.cpp replaced by a double
# that fails the calls a test asks for.
kavo_gtest(runtime_fault_tests fault/runtime_faults_test.cpp fault/runtime_double.cpp
           "$<FILTER:$<TARGET_OBJECTS:kavo_objects>,EXCLUDE,stream/runtime\\.cpp\\.o(bj)?$>"
           LINK kavo_internal _zlib)
add_dependencies(runtime_fault_tests kavo_objects)

# Answers only the library's own code can reach: a disk file object that did not open.
kavo_gtest(stream_internal_tests unit/closed_local_file_test.cpp LINK kavo_objects _zlib)

# Eight threads; each test in a process of its own, so the first uses are first.
kavo_gtest(thread_tests stress/threads_test.cpp LINK kavo_objects _zlib DISCOVER PROPERTIES LABELS threads)

# The fuzz targets: their corpora replayed by a plain driver in every build, and with
# KAVO_FUZZ the libFuzzer programs, run for KAVO_FUZZ_SECONDS each by the tests labelled fuzz.
set(KAVO_FUZZ_SECONDS 30 CACHE STRING "How long each fuzz test runs its target, in seconds")
math(EXPR kavo_fuzz_timeout "${KAVO_FUZZ_SECONDS} + 300")  # a run ends on its own, with its report
foreach(target IN ITEMS names stream)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${target})
  set(programs replay_${target})
  add_executable(replay_${target} fuzz/replay.cpp fuzz/${target}/fuzz.cpp)
  add_test(NAME fuzz.replay.${target} COMMAND replay_${target} ${dir}/corpus)
  if(KAVO_FUZZ)
    add_executable(fuzz_${target} fuzz/libfuzzer.cpp fuzz/${target}/fuzz.cpp)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    list(APPEND programs fuzz_${target})
    # New inputs go to a scratch folder in the build tree; the committed seeds stay as they are.
    set(scratch ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/${target})
    file(MAKE_DIRECTORY ${scratch})
    # Absolute paths throughout: the names target works in a folder of its own.
    add_test(NAME fuzz.run.${target}
             COMMAND fuzz_${target} -max_total_time=${KAVO_FUZZ_SECONDS} -print_final_stats=1
                     -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/ ${scratch} ${dir}/corpus)
    set_tests_properties(fuzz.run.${target} PROPERTIES LABELS fuzz TIMEOUT ${kavo_fuzz_timeout})
  endif()
  foreach(program IN LISTS programs)
    target_link_libraries(${program} PRIVATE kavo_objects _zlib ZLIB::ZLIB kavo_build_flags)
    target_include_directories(${program} PRIVATE ${KAVO_GENERATED_DIR})
    add_dependencies(${program} kavo_embedded_listing)
  endforeach()
endforeach()

# The converter fuzz target: hostile packages and main parts, with small caps. It links the
# converter as the kavo tool does, through the shared library.
if(TARGET kavo_docx2html AND NOT WIN32)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/docx2html)
  set(programs replay_docx2html)
  add_executable(replay_docx2html fuzz/replay.cpp fuzz/docx2html/fuzz.cpp)
  add_test(NAME fuzz.replay.docx2html COMMAND replay_docx2html ${dir}/corpus)
  if(KAVO_FUZZ)
    add_executable(fuzz_docx2html fuzz/libfuzzer.cpp fuzz/docx2html/fuzz.cpp)
    target_link_options(fuzz_docx2html PRIVATE -fsanitize=fuzzer)
    list(APPEND programs fuzz_docx2html)
    set(scratch ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/docx2html)
    file(MAKE_DIRECTORY ${scratch})
    add_test(NAME fuzz.run.docx2html
             COMMAND fuzz_docx2html -max_total_time=${KAVO_FUZZ_SECONDS} -print_final_stats=1 -timeout=60 -dict=${dir}/docx2html.dict
                     -rss_limit_mb=4096 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/ ${scratch} ${dir}/corpus)
    set_tests_properties(fuzz.run.docx2html PROPERTIES LABELS fuzz TIMEOUT ${kavo_fuzz_timeout})
  endif()
  foreach(program IN LISTS programs)
    target_link_libraries(${program} PRIVATE kavo_docx2html kavo_build_flags)
    target_compile_definitions(${program} PRIVATE KAVO_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
  endforeach()
endif()
