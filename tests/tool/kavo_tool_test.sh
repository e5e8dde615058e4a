#!/bin/sh
# The kavo command on real files: cat and copy give the bytes back, and a user's mistakes
# get one line on standard error and a non-zero exit.
#   kavo_tool_test.sh KAVO SAMPLE FONT WORKDIR [EMULATOR]
# SAMPLE is any disk file; FONT the source of the embedded fonts/n021003l.pfb. EMULATOR runs
# a cross-built kavo (wine for the Windows build).
set -u
kavo=$1 sample=$2 font=$3 work=$4 emulator=${5:-}
if [ -n "$emulator" ]; then
    kavo_program=$kavo
    kavo() { "$emulator" "$kavo_program" "$@"; }
    kavo=kavo
fi
rm -rf "$work" && mkdir -p "$work" || exit 1
. "$(dirname "$0")/../support/check.sh"

"$kavo" cat "$sample" > "$work/cat.out"
check "cat gives the file's bytes" cmp -s "$work/cat.out" "$sample"
"$kavo" cat FONTS/N021003L.PFB > "$work/font.pfb"
check "cat of an embedded font gives its bytes unchanged" cmp -s "$work/font.pfb" "$font"
echo "old content that is longer than nothing" > "$work/copy.out"
"$kavo" copy "$sample" "$work/copy.out"
check "copy replaces the target with the file's bytes" cmp -s "$work/copy.out" "$sample"

! "$kavo" cat "$work/missing" 2> "$work/err1"
check "cat of a missing file fails" test $? -eq 0
check "... and says why" grep -q "cannot open $work/missing: No such file or directory" "$work/err1"
! "$kavo" copy "$sample" "$work/no/dir/x" 2> "$work/err2"
check "copy into a missing folder fails" test $? -eq 0
check "... and says why" grep -q "cannot write $work/no/dir/x" "$work/err2"
! "$kavo" frobnicate 2> "$work/err3"
check "an unknown command fails with the usage" grep -q "usage: kavo" "$work/err3"
"$kavo" --help > "$work/help"
check "--help shows the usage" grep -q "usage: kavo" "$work/help"
exit $failed
