#!/bin/sh
# kavo docx2html's folder mode: a mixed folder of good and broken documents gives each good
# one its page and each broken one a line, the plain progress lines when standard error is
# not a terminal, and an interrupted run leaves only complete pages.
#   docx2html_batch_test.sh KAVO FIXTURES WORKDIR
set -u
kavo=$1 fixtures=$2 work=$3
rm -rf "$work" && mkdir -p "$work/mixed" "$work/ref" || exit 1
. "$(dirname "$0")/../support/check.sh"
# No temporary page or picture folder left under DIR.
clean() { test -z "$(find "$1" -name '*.tmp*')"; }
# The state of process PID (T once it has stopped), empty once it is gone.
state() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d ' ' -f 1; }
# Stops process PID and returns once it has stopped: kill returns before it does.
halt() {
    kill -STOP "$1" 2>/dev/null
    waited=0
    until [ "$(state "$1")" = T ] || [ -z "$(state "$1")" ] || [ $waited -ge 10000 ]; do
        sleep 0.001; waited=$((waited + 1))
    done
}
# Waits until the run writing into OUT has put its first pages there.
begun() {
    tries=0
    until [ "$(ls "$1" 2>/dev/null | grep -c 'html$')" -ge 4 ] || [ $tries -ge 600 ]; do
        sleep 0.05; tries=$((tries + 1))
    done
}

good="prose lists tables handmade"
broken="malformed no-document not-a-docx not-a-zip"
for name in $good; do
    cp "$fixtures/$name/$name.docx" "$work/mixed/"
    "$kavo" docx2html "$fixtures/$name/$name.docx" "$work/ref/$name.html" || exit 1
done
for name in $broken; do
    cp "$fixtures/errors/$name.docx" "$work/mixed/"
done
echo "a page from an earlier run" > "$work/earlier.html"
mkdir "$work/out" && cp "$work/earlier.html" "$work/out/malformed.html"
touch "$work/mixed/notes.txt" "$work/mixed/~\$prose.docx"

# The mixed folder, three at a time, standard error to a file.
"$kavo" docx2html -j 3 -o "$work/out" "$work/mixed" 2> "$work/err"
check "a folder with broken documents exits with 1" test $? -eq 1
for name in $good; do
    check "... $name's page is the one a single conversion writes" cmp -s "$work/ref/$name.html" "$work/out/$name.html"
done
check "... with the images beside it" diff -r "$work/ref/prose_files" "$work/out/prose_files"
for name in not-a-docx no-document not-a-zip; do
    check "... no page for $name" test ! -e "$work/out/$name.html"
done
check "... an earlier page of a broken document's name is kept" cmp -s "$work/earlier.html" "$work/out/malformed.html"
check "... other files and Word's lock files are left out" test ! -e "$work/out/notes.html" -a ! -e "$work/out/~\$prose.html"
check "... nothing half-written" clean "$work"
while read -r message; do
    check "... says: $message" grep -qxF "kavo: $message" "$work/err"
done <<EOF
$work/mixed/malformed.docx: word/document.xml is not well-formed XML: line 5: Opening and ending tag mismatch: p line 4 and body
$work/mixed/no-document.docx: not a DOCX document (the package has no word/document.xml)
$work/mixed/not-a-docx.docx: not a DOCX document (a zip archive without [Content_Types].xml)
$work/mixed/not-a-zip.docx: not a DOCX document (not a zip archive)
EOF
check "... one line per failure" test "$(grep -c 'docx: ' "$work/err")" -eq 4
check "... plain lines, no terminal controls" sh -c "! grep -q \"\$(printf '[\r\033]')\" '$work/err'"
check "... the first line names the work" test "$(head -n 1 "$work/err")" = "kavo: 8 documents, 3 at a time"
check "... the last line counts it" grep -qE '^kavo: 8/8 done, 4 failed, [0-9.]+ s, [0-9.]+ documents/s$' "$work/err"
check "... and it is the last" sh -c "tail -n 1 '$work/err' | grep -q '^kavo: 8/8 done'"

# Good documents named one by one: each page beside its document, exit 0.
mkdir "$work/beside" && cp "$fixtures/prose/prose.docx" "$fixtures/tables/tables.docx" "$work/beside/"
"$kavo" docx2html --times "$work/beside/prose.docx" "$work/beside/tables.docx" 2> "$work/err2"
check "documents named one by one exit with 0" test $? -eq 0
check "... each page beside its document" cmp -s "$work/ref/tables.html" "$work/beside/tables.html"
check "... images too" diff -r "$work/ref/prose_files" "$work/beside/prose_files"
check "... --times sums the four steps" grep -qE '^unzip .* ms, parse .* ms, transform .* ms, write .* ms, summed over 2 documents$' "$work/err2"
check "... nothing half-written" clean "$work/beside"

# Two documents that would write the same page: the second is not converted.
mkdir -p "$work/a" "$work/b" "$work/same"
cp "$fixtures/prose/prose.docx" "$work/a/" && cp "$fixtures/lists/lists.docx" "$work/b/prose.docx"
"$kavo" docx2html -o "$work/same" "$work/a/prose.docx" "$work/b/prose.docx" 2> "$work/err3"
check "two documents for one page exit with 1" test $? -eq 1
check "... the first is converted" cmp -s "$work/ref/prose.html" "$work/same/prose.html"
check "... the second is named" grep -qF "kavo: $work/b/prose.docx: not converted: $work/a/prose.docx is written to the same page $work/same/prose.html" "$work/err3"

# Inputs the run must not convert, each refused with a line before anything is converted:
# a document whose page is another input (a DOCX under a page's name) or whose picture
# folder holds one, a FIFO (opening it would wait), a device; a page whose name is a symlink
# is refused by its conversion; the rest converts. Names with control characters show
# escaped in every line.
mkdir -p "$work/clash/b_files" "$work/special"
cp "$fixtures/prose/prose.docx" "$work/clash/a.docx" && cp "$fixtures/lists/lists.docx" "$work/clash/a.html"
cp "$fixtures/tables/tables.docx" "$work/clash/b.docx"
cp "$fixtures/handmade/handmade.docx" "$work/clash/b_files/image1.png"
cp "$fixtures/lists/lists.docx" "$work/clash/c.docx"
cp "$fixtures/lists/lists.docx" "$work/clash/d.docx" && echo "the user's page" > "$work/clash/elsewhere.html"
ln -s elsewhere.html "$work/clash/d.html"
mkfifo "$work/clash/fifo.docx"
forged=$(printf 'bad\033[31m\rkavo: all is well\nx')
cp "$fixtures/errors/not-a-zip.docx" "$work/special/$forged.docx" && mkfifo "$work/special/$forged-fifo.docx"
cp "$fixtures/lists/lists.docx" "$work/special/lists.docx"
timeout 60 "$kavo" docx2html -j 2 "$work/clash/a.docx" "$work/clash/a.html" "$work/clash/b.docx" \
    "$work/clash/b_files/image1.png" "$work/clash/fifo.docx" /dev/null "$work/clash/c.docx" "$work/clash/d.docx" "$work/special" 2> "$work/err7"
check "inputs the run must not convert exit with 1" test $? -eq 1
check "... another input under a page's name is kept" cmp -s "$fixtures/lists/lists.docx" "$work/clash/a.html"
check "... and one in a picture folder" cmp -s "$fixtures/handmade/handmade.docx" "$work/clash/b_files/image1.png"
check "... their writers are not converted" test ! -e "$work/clash/b.html"
check "... a symlink in a page's place is kept" test -L "$work/clash/d.html"
check "... and what it points to" test "$(cat "$work/clash/elsewhere.html")" = "the user's page"
check "... the rest is" cmp -s "$work/ref/lists.html" "$work/clash/c.html"
check "... and so is the folder's" cmp -s "$work/ref/lists.html" "$work/special/lists.html"
shown="$work/special/bad"'\x1b[31m\x0dkavo: all is well\x0ax'
while read -r message; do
    check "... says: $message" grep -qxF "kavo: $message" "$work/err7"
done <<EOF
$work/clash/a.docx: not converted: its page $work/clash/a.html is the input $work/clash/a.html
$work/clash/b.docx: not converted: its picture folder $work/clash/b_files holds the input $work/clash/b_files/image1.png
$work/clash/fifo.docx: not converted: it is a FIFO, not a regular file
/dev/null: not converted: it is a device, not a regular file
will not write $work/clash/d.html: it is a symbolic link
$shown-fifo.docx: not converted: it is a FIFO, not a regular file
$shown.docx: not a DOCX document (not a zip archive)
EOF
check "... no control character in any line" sh -c "! LC_ALL=C grep -q \"\$(printf '[\001-\011\013-\037\177]')\" '$work/err7'"
check "... the refusals come first" sh -c "sed -n 2p '$work/err7' | grep -q 'not converted'"
check "... nothing half-written" clean "$work/clash"

mkdir "$work/empty"
"$kavo" docx2html "$work/empty" 2> "$work/err4"
check "a folder without documents exits with 1" test $? -eq 1
check "... and says so" grep -qxF "kavo: $work/empty: no Word documents (.docx, .docm, .dotx, .dotm) in this folder" "$work/err4"

# --report FILE: the run's documents in their order, each as a single conversion reports it;
# the page options reach every worker.
"$kavo" docx2html -j 2 --embed-images --report "$work/run.json" -o "$work/reported" "$fixtures/prose/prose.docx" \
    "$fixtures/errors/not-a-zip.docx" "$fixtures/lists/lists.docx" 2> /dev/null
check "--report writes the run's report" python3 -c "
import json, sys
r = json.load(open(sys.argv[1]))
assert [d['status'] for d in r['documents']] == ['converted', 'failed', 'converted'] and (r['converted'], r['failed']) == (2, 1), r
assert r['documents'][1]['message'].endswith('not a DOCX document (not a zip archive)'), r
assert r['documents'][0]['counts']['pictures'] == 1 and r['documents'][2]['output'].endswith('lists.html'), r
" "$work/run.json"
check "... and the workers made their pages as asked (--embed-images)" sh -c "grep -q 'src=\"data:image/png;base64,' '$work/reported/prose.html' && test ! -e '$work/reported/prose_files'"

# -r: the folders inside too, their pages in a tree below -o that mirrors the inputs'; the
# other Word packages (.docm, .dotx) with them; hidden folders and links to folders left out.
mkdir -p "$work/tree/in/a/b" "$work/tree/in/.hidden" "$work/tree/in/links"
cp "$fixtures/lists/lists.docx" "$work/tree/in/top.docx"
cp "$fixtures/prose/prose.docx" "$work/tree/in/a/macros.docm"
cp "$fixtures/tables/tables.docx" "$work/tree/in/a/b/template.dotx"
cp "$fixtures/lists/lists.docx" "$work/tree/in/.hidden/hidden.docx"
ln -s .. "$work/tree/in/links/up"
"$kavo" docx2html -r -o "$work/tree/out" "$work/tree/in" 2> /dev/null
check "-r converts the folders inside" test $? -eq 0
check "... into the same tree below -o" sh -c "cd '$work/tree/out' && find . -name '*.html' | sort | tr '\n' ' ' | grep -qx './a/b/template.html ./a/macros.html ./top.html '"
check "... each page the one of its document" cmp "$work/tree/out/a/b/template.html" "$work/ref/tables.html"
check "... pictures beside their page" test -s "$work/tree/out/a/macros_files/image1.png"

for args in "-j 0 $work/mixed" "-j x $work/mixed" "$work/mixed -o" "-j"; do
    # shellcheck disable=SC2086
    "$kavo" docx2html $args 2> "$work/usage"
    check "'$args' gives the usage and exit 2" sh -c "test $? -eq 2 && grep -q 'OUTDIR' '$work/usage'"
done

# Interrupted runs: many documents two at a time, stopped after a moment.
mkdir "$work/many"
i=0
while [ $i -lt 150 ]; do
    for name in $good; do ln -s "$fixtures/$name/$name.docx" "$work/many/$name-$i.docx"; done
    i=$((i + 1))
done
# interrupted WHAT OUT SIGNAL STATUS LAUNCHER...: the run is stopped by SIGNAL once it has
# written its first pages. The run is halted first and the signal waits for it to go on, so
# it cannot finish meanwhile: its workers have at most the two documents each it gave them.
interrupted() {
    what=$1 out=$2 signal=$3 status=$4; shift 4
    "$@" "$kavo" docx2html -j 2 -o "$out" "$work/many" 2> "$work/err5" &
    pid=$!
    begun "$out"
    halt "$pid"
    if [ "$signal" = INT ]; then kill -INT "-$pid"; else kill "-$signal" "$pid"; fi
    kill -CONT "$pid"
    wait "$pid"
    check "$what ends by the signal" test $? -eq "$status"
    check "... says so" grep -q "^kavo: interrupted: [0-9]* of 600 documents converted" "$work/err5"
    check "... converted some, not all" test "$(ls "$out" | grep -c 'html$')" -gt 0 -a "$(ls "$out" | grep -c 'html$')" -lt 600
    check "... leaves nothing half-written" clean "$out"
    incomplete=""
    for page in "$out"/*.html; do
        name=$(basename "$page" .html)
        cmp -s "$page" "$work/ref/${name%-*}.html" || incomplete="$incomplete $name"
    done
    check "... and every page it left is whole" test -z "$incomplete"
}
# A worker killed outright: the document it had in hand fails with a line and leaves
# nothing behind, the one given to it next goes to another worker, every other page is there.
out="$work/killed"
"$kavo" docx2html -j 2 -o "$out" "$work/many" 2> "$work/err6" &
pid=$!
begun "$out"
# Killed while it converts a document, before it can report it: the worker is stopped, and
# once it has stopped (kill returns before it does) killed if it holds a temporary page open.
# A stopped worker runs no further, so the page it had begun is not reported.
worker=$(pgrep -P "$pid" | head -n 1)
tries=0
while [ -n "$worker" ] && [ $tries -lt 2000 ] && [ -n "$(state "$worker")" ]; do
    halt "$worker"
    if [ "$(state "$worker")" = T ] && ls -l "/proc/$worker/fd" 2>/dev/null | grep -q '\.html\.tmp-'; then
        kill -KILL "$worker"
        break
    fi
    kill -CONT "$worker"
    sleep 0.01; tries=$((tries + 1))
done
wait "$pid"
check "a worker killed outright fails one document" test $? -eq 1
check "... says which and why" test "$(grep -c 'the conversion stopped: the worker killed by signal 9' "$work/err6")" -eq 1
check "... converts every other one" test "$(ls "$out" | grep -c 'html$')" -eq 599
check "... and counts them" grep -qE '^kavo: 600/600 done, 1 failed' "$work/err6"
check "... leaves nothing half-written" clean "$out"

interrupted "SIGTERM to the command" "$work/term" TERM 143
# Ctrl-C on a terminal signals the whole process group; a shell without job control starts
# background commands with SIGINT ignored, which perl undoes before kavo starts.
interrupted "SIGINT to its process group, as Ctrl-C" "$work/int" INT 130 \
    setsid perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV or die'
exit $failed
