#!/bin/sh
# Line and branch coverage of the library's own sources (stream/, resources/, companion/) after
# the tests of a coverage build have run: merges the profiles the test programs wrote, prints
# llvm-cov's report per file, and lists every line and branch never taken in uncovered.txt.
#   coverage_report.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1 source=$2
profiles="$build/profiles"
ls "$profiles"/*.profraw >/dev/null 2>&1 || { echo "no profiles in $profiles: run the tests first" >&2; exit 1; }
llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$build/kavo.profdata"

# Every program that carries the library's code: the two libraries, and the test programs,
# some of which compile the library's sources in.
set -- "$build/lib_kavo.so"
for program in "$build/companion/lib_zlib.so" $(find "$build/tests" -maxdepth 1 -type f -perm -u+x | sort); do
    set -- "$@" -object "$program"
done
sources="$source/stream $source/resources $source/companion"

llvm-cov-14 report -instr-profile "$build/kavo.profdata" "$@" $sources 2>/dev/null |
    sed "s|$source/||" | tee "$build/coverage.txt"
llvm-cov-14 export -format=lcov -instr-profile "$build/kavo.profdata" "$@" $sources 2>/dev/null |
    awk -F'[:,]' '/^SF:/ { file = $2 }
                  /^DA:/ && $3 == 0 { print file ":" $2 ": line never run" }
                  /^BRDA:/ && ($5 == "0" || $5 == "-") { print file ":" $2 ": branch " $4 " never taken" }' |
    sed "s|$source/||" | sort -t: -k1,1 -k2,2n -u > "$build/uncovered.txt"
echo "lines and branches never taken: $(wc -l < "$build/uncovered.txt") (listed in $build/uncovered.txt)"
