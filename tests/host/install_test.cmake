# Installs the build tree into a fresh prefix, then builds two hosts against the installed
# copy only: a CMake project through find_package(kavo), and the C host through pkg-config.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCC=... -P install_test.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f include/kavo/kavo.h include/kavo/IFile.h include/kavo/CFileCounter.h include/kavo/CLocker.h
          include/kavo/export.h lib/cmake/kavo/kavoConfig.cmake lib/pkgconfig/kavo.pc)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/host/consumer -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${WORK_DIR}/consumer/consumer)
message(STATUS "${last_output}")

set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs kavo)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CC} -std=c99 -Wall -Werror ${SOURCE_DIR}/tests/host/c_host.c ${flags} -Wl,-rpath,${prefix}/lib
    -o ${WORK_DIR}/c_host)
run(${WORK_DIR}/c_host ${WORK_DIR}/c_host.tmp)
message(STATUS "installed copy serves both hosts")

# The converter's library, where it is built: its header, its pkg-config file, and the C
# host of its own test built against the installed copy alone.
if(EXISTS ${BUILD_DIR}/kavo-docx2html.pc)
  run(pkg-config --cflags --libs kavo-docx2html kavo)
  string(STRIP "${last_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(${CC} -std=c99 -Wall -Werror ${SOURCE_DIR}/tests/host/docx2html_host.c ${flags} -pthread
      -Wl,-rpath,${prefix}/lib -o ${WORK_DIR}/docx2html_host)
  file(MAKE_DIRECTORY ${WORK_DIR}/docx2html-host)
  run(${WORK_DIR}/docx2html_host ${SOURCE_DIR}/tests/fixtures/docx ${WORK_DIR}/docx2html-host)
  message(STATUS "installed copy serves the converter's C host")
endif()
