# Writes the file lists of the benchmark's two GResource bundles from the packer's list of
# the embedded files (name and source path: one file a line, tab-separated). bench_all
# compresses every file; bench_paid only where zlib saves something worth having: not the
# Type 1 outlines (.pfb), which it barely shrinks.
#   cmake -DLIST=FILE -DOUT=DIR -P gresource.cmake
file(STRINGS ${LIST} lines)
set(all_files "")
set(paid_files "")
foreach(line IN LISTS lines)
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 path)
  string(APPEND all_files "    <file alias=\"${name}\" compressed=\"true\">${path}</file>\n")
  if(path MATCHES "\\.pfb$")
    string(APPEND paid_files "    <file alias=\"${name}\">${path}</file>\n")
  else()
    string(APPEND paid_files "    <file alias=\"${name}\" compressed=\"true\">${path}</file>\n")
  endif()
endforeach()
foreach(bundle all paid)
  file(CONFIGURE OUTPUT ${OUT}/bench_${bundle}.gresource.xml CONTENT
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/kavo/${bundle}\">\n${${bundle}_files}  </gresource>\n</gresources>\n")
endforeach()
