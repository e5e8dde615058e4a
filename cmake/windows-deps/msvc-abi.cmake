# Included into each project of docx2html's libraries built in Microsoft's ABI
# (cmake/windows-deps.cmake), after its project() call.
#
# What their sources take from the Windows SDK's headers that wine's headers, which this
# build compiles against, do not define:
add_compile_definitions(UNPROTECTED_DACL_SECURITY_INFORMATION=0x20000000L)  # winnt.h
# libxml2's xmlIO.c calls getcwd() without the header that declares it (direct.h).
if(EXISTS ${PROJECT_SOURCE_DIR}/xmlIO.c)
  add_compile_options($<$<COMPILE_LANGUAGE:C>:-include$<SEMICOLON>direct.h>)
endif()
# libxslt's and libexslt's headers take the configuration of a Microsoft compiler,
# win32config.h, wherever _MSC_VER is defined (its CMakeLists.txt copies it only for MSVC
# itself, not for clang in that ABI): libxslt's own copy.
if(EXISTS ${PROJECT_SOURCE_DIR}/libxslt/win32config.h)
  include_directories(BEFORE ${PROJECT_SOURCE_DIR}/libxslt)
endif()
# Static libraries, so their headers declare their variables extern (as a program that links
# them sees them) and not __declspec(dllexport), which clang takes for a definition.
add_compile_definitions(LIBXML_STATIC LIBXSLT_STATIC LIBEXSLT_STATIC)
