# The GCC runtime as DLLs beside _kavo.dll. i686 mingw unwinds with DWARF-2 tables, and an
# exception can cross from one module into another only when both use the one unwinder in
# libgcc_s_dw2-1.dll: with libgcc linked statically into the DLL and the host, a
# std::bad_alloc thrown in kaopen ends the host in terminate() instead of reaching its catch.
# So the library, the tool and the tests link the runtime dynamically (the toolchain's
# default), and the build copies these DLLs into the output folder; install ships them.
set(KAVO_WINDOWS_RUNTIME_DLLS "")
foreach(dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "kavo: the runtime DLL ${dll} of ${CMAKE_CXX_COMPILER} was not found")
  endif()
  get_filename_component(path ${path} REALPATH)
  list(APPEND KAVO_WINDOWS_RUNTIME_DLLS ${path})
endforeach()

file(MAKE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
file(COPY ${KAVO_WINDOWS_RUNTIME_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
install(FILES ${KAVO_WINDOWS_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
