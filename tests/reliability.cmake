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
  add_executable(alloc_failure_tests fault/alloc_failure_test.cpp)
  target_link_libraries(alloc_failure_tests PRIVATE kavo_objects _zlib GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(alloc_failure_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support ${KAVO_GENERATED_DIR})
  add_dependencies(alloc_failure_tests kavo_embedded_listing)
  add_test(NAME fault.allocation COMMAND alloc_failure_tests)
  if(MINGW)
    # The standard library's own code (std::wstring's members among it) must reach the walk's
    # operator new too, which it does not from a separate DLL.
    target_link_options(alloc_failure_tests PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endif()

# Disk faults. The permission cases need a user whom permissions refuse: ctest runs them as
# one (as user 65534 when it runs as root) and leaves them out of the ordinary run.
add_executable(disk_fault_tests fault/disk_faults_test.cpp)
target_link_libraries(disk_fault_tests PRIVATE kavo::kavo GTest::gtest GTest::gtest_main Threads::Threads)
target_include_directories(disk_fault_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
gtest_discover_tests(disk_fault_tests TEST_FILTER "-Permissions.*" DISCOVERY_MODE PRE_TEST)
if(NOT WIN32)
  add_test(NAME fault.permissions
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/run_unprivileged.sh $<TARGET_FILE:disk_fault_tests>
                   --gtest_filter=Permissions.*)
endif()

# Faults of the runtime itself: the library's code with stream/runtime.cpp replaced by a double
# that fails the calls a test asks for.
add_executable(runtime_fault_tests fault/runtime_faults_test.cpp fault/runtime_double.cpp
               "$<FILTER:$<TARGET_OBJECTS:kavo_objects>,EXCLUDE,stream/runtime\\.cpp\\.o(bj)?$>")
target_link_libraries(runtime_fault_tests PRIVATE _zlib GTest::gtest GTest::gtest_main Threads::Threads)
target_include_directories(runtime_fault_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support ${PROJECT_SOURCE_DIR}/include
                           ${PROJECT_SOURCE_DIR})
target_compile_definitions(runtime_fault_tests PRIVATE KAVO_BUILDING)
add_dependencies(runtime_fault_tests kavo_objects)
gtest_discover_tests(runtime_fault_tests DISCOVERY_MODE PRE_TEST)

# Answers only the library's own code can reach: a disk file object that did not open.
kavo_gtest(stream_internal_tests unit/closed_local_file_test.cpp)
target_link_libraries(stream_internal_tests PRIVATE kavo_objects _zlib)

# Eight threads; each test in a process of its own, so the first uses are first.
add_executable(thread_tests stress/threads_test.cpp)
target_link_libraries(thread_tests PRIVATE kavo_objects _zlib GTest::gtest GTest::gtest_main Threads::Threads)
target_include_directories(thread_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support ${KAVO_GENERATED_DIR})
add_dependencies(thread_tests kavo_embedded_listing)
gtest_discover_tests(thread_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS threads)

# The fuzz targets: their corpora replayed by a plain driver in every build, and with
# KAVO_FUZZ the libFuzzer programs, run for KAVO_FUZZ_SECONDS each by the tests labelled fuzz.
set(KAVO_FUZZ_SECONDS 30 CACHE STRING "How long each fuzz test runs its target, in seconds")
foreach(target IN ITEMS names stream)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${target})
  add_executable(replay_${target} fuzz/replay.cpp fuzz/${target}/fuzz.cpp)
  target_link_libraries(replay_${target} PRIVATE kavo_objects _zlib ZLIB::ZLIB)
  target_include_directories(replay_${target} PRIVATE ${KAVO_GENERATED_DIR})
  add_dependencies(replay_${target} kavo_embedded_listing)
  add_test(NAME fuzz.replay.${target} COMMAND replay_${target} ${dir}/corpus)
  if(KAVO_FUZZ)
    add_executable(fuzz_${target} fuzz/libfuzzer.cpp fuzz/${target}/fuzz.cpp)
    target_link_libraries(fuzz_${target} PRIVATE kavo_objects _zlib ZLIB::ZLIB)
    target_include_directories(fuzz_${target} PRIVATE ${KAVO_GENERATED_DIR})
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_${target} kavo_embedded_listing)
    # New inputs go to a scratch folder in the build tree; the committed seeds stay as they are.
    set(scratch ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/${target})
    file(MAKE_DIRECTORY ${scratch})
    # Absolute paths throughout: the names target works in a folder of its own.
    add_test(NAME fuzz.run.${target}
             COMMAND fuzz_${target} -max_total_time=${KAVO_FUZZ_SECONDS} -print_final_stats=1
                     -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/ ${scratch} ${dir}/corpus)
    set_tests_properties(fuzz.run.${target} PROPERTIES LABELS fuzz)
  endif()
endforeach()

# The converter fuzz target: hostile packages and main parts, with small caps. It links the
# converter as the kavo tool does, through the shared library.
if(TARGET kavo_docx2html)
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
             COMMAND fuzz_docx2html -max_total_time=${KAVO_FUZZ_SECONDS} -print_final_stats=1 -timeout=60
                     -rss_limit_mb=4096 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/ ${scratch} ${dir}/corpus)
    set_tests_properties(fuzz.run.docx2html PROPERTIES LABELS fuzz)
  endif()
  foreach(program IN LISTS programs)
    target_link_libraries(${program} PRIVATE kavo_docx2html)
    target_compile_definitions(${program} PRIVATE KAVO_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
  endforeach()
endif()
