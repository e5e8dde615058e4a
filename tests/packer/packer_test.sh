#!/bin/sh
# The packer: its output is the same bytes on every run and equal to what the build used,
# its depfile names every source it read, and it refuses manifests whose names the catalogue
# could not tell apart.
#   packer_test.sh KAVO_PACK GENERATED_DIR WORK_DIR PACK_ARGS...
set -u
pack=$1 generated=$2 work=$3
shift 3
rm -rf "$work" && mkdir -p "$work/a" "$work/b" || exit 1
. "$(dirname "$0")/../support/check.sh"

for run in a b; do
    "$pack" "$@" --cpp "$work/$run/ResourceData.cpp" --listing "$work/$run/kavo_embedded_files.h" \
        --list "$work/$run/files.txt" --depfile "$work/$run/ResourceData.d" ||
        { echo "FAILED: packer run $run"; exit 1; }
done
check "two runs give the same table" cmp -s "$work/a/ResourceData.cpp" "$work/b/ResourceData.cpp"
check "two runs give the same listing" cmp -s "$work/a/kavo_embedded_files.h" "$work/b/kavo_embedded_files.h"
check "the build's table is the same" cmp -s "$work/a/ResourceData.cpp" "$generated/ResourceData.cpp"
check "no build-machine paths in the table" sh -c "! grep -q '$work\|/usr/share\|/home\|/work' '$work/a/ResourceData.cpp'"
check "the list has a line a file" test "$(wc -l < "$work/a/files.txt")" -eq "$(grep -c '^    {"' "$work/a/kavo_embedded_files.h")"
depends_on_all() {
    head -n 1 "$work/a/ResourceData.d" | grep -q "^$work/a/ResourceData.cpp: " || return 1
    cut -f 2 "$work/a/files.txt" | while IFS= read -r source; do
        grep -qF " $source" "$work/a/ResourceData.d" || { echo "not in the depfile: $source"; return 1; }
    done
}
check "the depfile makes the table depend on every source" depends_on_all

# refuses "manifest lines" "expected message"
refuses() {
    printf '%s\n' "$1" > "$work/manifest.txt"
    if "$pack" --manifest "$work/manifest.txt" --check 2> "$work/err"; then
        echo "FAILED: accepted: $1"; failed=1
    elif ! grep -q "$2" "$work/err"; then
        echo "FAILED: message for '$1': $(cat "$work/err")"; failed=1
    else
        printf "ok: refuses: %s\n" "$(cat "$work/err")"
    fi
}
refuses ":a.xml data/a
:a.xml data/b" "line 2 ':a.xml' and line 1 ':a.xml' are the same name"
refuses "fonts/a.afm data/a
fonts/a.afm data/b" "line 2 'fonts/a.afm' and line 1 'fonts/a.afm' are the same name"
refuses ":a.xml data/a
fonts/a.xml data/b" "line 2 'fonts/a.xml' and line 1 ':a.xml' both answer to the base name 'a.xml'"
refuses "Fonts/A.afm data/a" "write names in lower case"
refuses 'fonts\a.afm data/a' "write '/' as the separator"
refuses ":dir/a.xml data/a" "a base name cannot hold a separator"
refuses ": data/a" "empty name"
refuses "fonts/a.afm" "expected a name and a source"
refuses "# nothing but a comment" "names no files"
printf ':a.xml data/a\nfonts/a.afm afm/a\n' > "$work/manifest.txt"
check "accepts distinct names" "$pack" --manifest "$work/manifest.txt" --check
exit $failed
