#!/bin/sh
# kavo.exe docx2html's folder mode under wine: its workers are the program started again.
# Good and broken documents in one folder, one and two at a time, into an output folder that
# exists: each good page and its pictures the same bytes as the Linux build's single
# conversion writes, a line for each broken one, the counts and the status the Linux build
# gives, and nothing half-written. Skipped (77) when the Linux build's kavo is not built.
#   docx2html_batch_test.sh KAVO_EXE FIXTURES WORKDIR EMULATOR LINUX_KAVO
set -u
exe=$1 fixtures=$2 work=$3 emulator=$4 linux=$5
if [ ! -x "$linux" ]; then
    echo "skipped: the Linux build's kavo ($linux) is not built"
    exit 77
fi
kavo() { "$emulator" "$exe" "$@"; }
rm -rf "$work" && mkdir -p "$work/mixed" "$work/ref" || exit 1
. "$(dirname "$0")/../support/check.sh"
# No temporary page or picture folder left under DIR.
clean() { test -z "$(find "$1" -name '*.tmp*' -o -name '*.old-*')"; }
# Standard error of the Windows build without its CRs.
plain() { tr -d '\r' < "$1"; }

good="prose lists tables handmade"
broken="malformed no-document not-a-docx not-a-zip"
for name in $good; do
    cp "$fixtures/$name/$name.docx" "$work/mixed/"
    "$linux" docx2html "$fixtures/$name/$name.docx" "$work/ref/$name.html" || exit 1
done
for name in $broken; do
    cp "$fixtures/errors/$name.docx" "$work/mixed/"
done
touch "$work/mixed/notes.txt" "$work/mixed/~\$prose.docx"
echo "a page from an earlier run" > "$work/earlier.html"

for jobs in 2 1; do
    out="$work/out-$jobs"
    mkdir "$out" && cp "$work/earlier.html" "$out/malformed.html"
    kavo docx2html -j $jobs -o "$out" "$work/mixed" 2> "$work/err-$jobs"
    check "-j $jobs: a folder with broken documents exits with 1" test $? -eq 1
    for name in $good; do
        check "... $name's page is the Linux build's" cmp -s "$work/ref/$name.html" "$out/$name.html"
    done
    check "... its pictures too" diff -r "$work/ref/prose_files" "$out/prose_files"
    for name in not-a-docx no-document not-a-zip; do
        check "... no page for $name" test ! -e "$out/$name.html"
    done
    check "... an earlier page of a broken document's name is kept" cmp -s "$work/earlier.html" "$out/malformed.html"
    check "... other files and Word's lock files are left out" test ! -e "$out/notes.html" -a ! -e "$out/~\$prose.html"
    check "... nothing half-written" clean "$work"
    plain "$work/err-$jobs" > "$work/lines-$jobs"
    while read -r message; do
        check "... says: $message" grep -qxF "kavo: $message" "$work/lines-$jobs"
    done <<LINES
$work/mixed/malformed.docx: word/document.xml is not well-formed XML: line 5: Opening and ending tag mismatch: p line 4 and body
$work/mixed/no-document.docx: not a DOCX document (the package has no word/document.xml)
$work/mixed/not-a-docx.docx: not a DOCX document (a zip archive without [Content_Types].xml)
$work/mixed/not-a-zip.docx: not a DOCX document (not a zip archive)
LINES
    check "... one line per failure" test "$(grep -c 'docx: ' "$work/lines-$jobs")" -eq 4
    check "... the first line names the work" test "$(head -n 1 "$work/lines-$jobs")" = "kavo: 8 documents, $jobs at a time"
    check "... the last line counts it" sh -c "tail -n 1 '$work/lines-$jobs' | grep -qE '^kavo: 8/8 done, 4 failed, [0-9.]+ s, [0-9.]+ documents/s$'"
    check "... and no line else" test "$(wc -l < "$work/lines-$jobs")" -eq 6
done

# Good documents alone, each page beside its document, a second time over the first run's
# pages: exit 0, and --times sums what the workers measured.
mkdir "$work/beside" && cp "$fixtures/prose/prose.docx" "$fixtures/tables/tables.docx" "$work/beside/"
kavo docx2html "$work/beside/prose.docx" "$work/beside/tables.docx" 2> /dev/null
kavo docx2html --times -j 2 "$work/beside" 2> "$work/err-beside"
check "good documents alone exit with 0" test $? -eq 0
check "... each page beside its document" cmp -s "$work/ref/tables.html" "$work/beside/tables.html"
check "... the earlier pages and pictures replaced alike" diff -r "$work/ref/prose_files" "$work/beside/prose_files"
check "... --times sums the four steps" sh -c "tr -d '\\r' < '$work/err-beside' | grep -qE '^unzip .* ms, parse .* ms, transform .* ms, write .* ms, summed over 2 documents$'"
check "... nothing half-written" clean "$work/beside"

# What the pages are to be reaches the workers, new processes: the Linux build's page with
# its pictures inside and its changes shown, and the run's report.
mkdir "$work/asked"
"$linux" docx2html --embed-images --track-changes show "$fixtures/prose/prose.docx" "$work/ref/asked.html" || exit 1
kavo docx2html -j 2 --embed-images --track-changes show --report "$work/asked/run.json" -o "$work/asked" \
    "$fixtures/prose/prose.docx" "$fixtures/lists/lists.docx" 2> /dev/null
check "the page options reach the workers" cmp -s "$work/ref/asked.html" "$work/asked/prose.html"
check "... no picture folder beside it" test ! -e "$work/asked/prose_files"
check "... and the report counts both" python3 -c "
import json, sys
r = json.load(open(sys.argv[1]))
assert (r['converted'], r['failed']) == (2, 0) and r['documents'][0]['counts']['pictures'] == 1, r
" "$work/asked/run.json"

# What the plan refuses before anything converts, by the file system's own identities and
# names: a DOCX under another document's page name, and two documents whose pages differ in
# case alone, which Windows takes for one name.
mkdir -p "$work/clash/a" "$work/clash/b" "$work/clash-out"
cp "$fixtures/prose/prose.docx" "$work/clash/x.docx" && cp "$fixtures/lists/lists.docx" "$work/clash/x.html"
cp "$fixtures/prose/prose.docx" "$work/clash/a/Report.docx" && cp "$fixtures/lists/lists.docx" "$work/clash/b/REPORT.docx"
kavo docx2html -j 2 "$work/clash/x.docx" "$work/clash/x.html" 2> "$work/err-clash"
check "a document whose page is another input exits with 1" test $? -eq 1
check "... the other input is kept" cmp -s "$fixtures/lists/lists.docx" "$work/clash/x.html"
check "... and named" sh -c "plain() { tr -d '\\r' < \"\$1\"; }; plain '$work/err-clash' | grep -qxF 'kavo: $work/clash/x.docx: not converted: its page $work/clash/x.html is the input $work/clash/x.html'"
kavo docx2html -o "$work/clash-out" "$work/clash/a/Report.docx" "$work/clash/b/REPORT.docx" 2> "$work/err-case"
check "two pages that differ in case alone exit with 1" test $? -eq 1
"$linux" docx2html "$fixtures/prose/prose.docx" "$work/ref/Report.html" || exit 1
check "... the first is converted" cmp -s "$work/ref/Report.html" "$work/clash-out/Report.html"
check "... the second is named" sh -c "tr -d '\\r' < '$work/err-case' | grep -qF 'kavo: $work/clash/b/REPORT.docx: not converted: $work/clash/a/Report.docx is written to the same page $work/clash-out/REPORT.html'"
exit $failed
