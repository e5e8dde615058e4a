#!/bin/sh
# kavo docx2html on the command line: the page lands where it should, and a user's mistakes
# get one line on standard error, a non-zero exit and no output.
#   docx2html_tool_test.sh KAVO FIXTURES WORKDIR [EMULATOR]
# EMULATOR runs a cross-built kavo (wine for the Windows builds), whose standard error is in
# text mode: its lines end in CR LF.
set -u
kavo=$1 fixtures=$2 work=$3 emulator=${4:-}
if [ -n "$emulator" ]; then
    kavo_program=$kavo
    kavo() { "$emulator" "$kavo_program" "$@"; }
    kavo=kavo
fi
rm -rf "$work" && mkdir -p "$work" || exit 1
. "$(dirname "$0")/../support/check.sh"

cp "$fixtures/prose/prose.docx" "$work/My report.docx"
"$kavo" docx2html "$work/My report.docx" 2> "$work/err0"
check "without OUT the page goes beside IN" test -s "$work/My report.html"
check "... with its images in NAME_files" sh -c "ls '$work/My report_files/' | grep -q png"
check "... and nothing on standard error" test ! -s "$work/err0"
"$kavo" docx2html --times "$fixtures/lists/lists.docx" "$work/lists.html" 2> "$work/times"
check "--times names the four steps" sh -c "tr -d '\\r' < '$work/times' | grep -q '^unzip .* ms, parse .* ms, transform .* ms, write .* ms$'"

# fails WHAT EXIT INPUT OUTPUT MESSAGE: one line naming the fault, the exit code, no output.
fails() {
    what=$1 code=$2 in=$3 out=$4 message=$5
    "$kavo" docx2html "$in" "$out" 2> "$work/err"
    status=$?
    check "$what exits with $code" test "$status" -eq "$code"
    check "... says: $message" grep -qF "$message" "$work/err"
    check "... after the program's name" grep -q "^kavo: " "$work/err"
    check "... on one line" test "$(wc -l < "$work/err")" -eq 1
    check "... and writes nothing" test ! -e "$out"
}
fails "a missing file" 1 "$work/missing.docx" "$work/a.html" "cannot open $work/missing.docx: No such file or directory"
fails "a file that is not a zip" 1 "$fixtures/errors/not-a-zip.docx" "$work/b.html" "not a DOCX document (not a zip archive)"
: > "$work/empty.docx"
fails "an empty file" 1 "$work/empty.docx" "$work/b0.html" "not a DOCX document (an empty file)"
fails "a zip that is not a DOCX" 1 "$fixtures/errors/not-a-docx.docx" "$work/c.html" "not a DOCX document (a zip archive without [Content_Types].xml)"
fails "a package without its main part" 1 "$fixtures/errors/no-document.docx" "$work/d.html" "not a DOCX document (the package has no word/document.xml)"
fails "malformed XML" 1 "$fixtures/errors/malformed.docx" "$work/e.html" "word/document.xml is not well-formed XML"
fails "an unwritable output path" 1 "$fixtures/prose/prose.docx" "$work/no/dir/f.html" "cannot write $work/no/dir/f.html: No such file or directory"
check "... and leaves no image folder" test ! -e "$work/no"
check "nothing half-written anywhere" sh -c "! ls '$work' | grep -q tmp"

"$kavo" docx2html 2> "$work/usage"
check "no arguments give the usage and exit 2" sh -c "test $? -eq 2 && grep -q 'kavo docx2html' '$work/usage'"
for bad in "--max-part-size abc" "--max-page-size 0" "--timeout -1" "--no-such-option 1" "--max-image-size" "--track-changes all"; do
    # shellcheck disable=SC2086
    "$kavo" docx2html $bad "$fixtures/prose/prose.docx" "$work/g.html" 2> /dev/null
    check "'$bad' is a usage error" test $? -eq 2
done
check "... and writes nothing" test ! -e "$work/g.html"
# "-": the package on standard input, a pipe, which cannot seek.
mkdir -p "$work/piped" "$work/named"
cat "$fixtures/prose/prose.docx" | "$kavo" docx2html - "$work/piped/p.html" 2> "$work/err-pipe"
check "a package on standard input (-) converts" test $? -eq 0
"$kavo" docx2html "$fixtures/prose/prose.docx" "$work/named/p.html" 2> /dev/null
check "... to the page and pictures of the file itself" diff -r "$work/piped" "$work/named"
cat "$fixtures/prose/prose.docx" | "$kavo" docx2html --max-total-size 1k - "$work/piped/big.html" 2> "$work/err-big"
check "standard input past --max-total-size fails" test $? -eq 1
check "... with one line" grep -q 'standard input holds more than the limit of 1024 bytes' "$work/err-big"
check "... and writes nothing" test ! -e "$work/piped/big.html"
cat "$fixtures/prose/prose.docx" | "$kavo" docx2html - 2> /dev/null
check "standard input without OUT.html is a usage error" test $? -eq 2

# "-" as OUT.html: the page on standard output, its pictures inside it, nothing beside it; the
# same page --embed-images writes to a file, whose pictures are the folder's, base64.
mkdir -p "$work/out"
(cd "$work/out" && "$kavo" docx2html "$fixtures/prose/prose.docx" - > "$work/stdout.html" 2> "$work/err-out")
check "a page on standard output (-) converts" test $? -eq 0
check "... and leaves no file of its own" test -z "$(ls -A "$work/out")"
"$kavo" docx2html --embed-images "$fixtures/prose/prose.docx" "$work/out/embedded.html" 2> /dev/null
check "--embed-images writes the same page" cmp "$work/stdout.html" "$work/out/embedded.html"
check "... and no picture folder" test ! -e "$work/out/embedded_files"
check "... its pictures data: URIs of their bytes" sh -c "tr -d '\\r' < '$work/stdout.html' | grep -o 'src=\"data:image/png;base64,[A-Za-z0-9+/=]*\"' | head -1 | sed 's/^src=\"data:image\/png;base64,//; s/\"\$//' | base64 -d | cmp - '$work/named/p_files/image1.png'"
cat "$fixtures/prose/prose.docx" | "$kavo" docx2html - - > "$work/pipe-to-pipe.html" 2> /dev/null
check "a pipe in and a pipe out (- -) give the same page" cmp "$work/stdout.html" "$work/pipe-to-pipe.html"
"$kavo" docx2html --max-page-size 1k "$fixtures/prose/prose.docx" - > "$work/small.html" 2> /dev/null
check "a page past --max-page-size writes nothing on standard output" test ! -s "$work/small.html"

# A page name that is a stream, itself or through its symlinks (a FIFO, a device,
# /dev/stdout), is written to, never replaced; a symlink to a file is refused.
if [ -z "$emulator" ]; then
    "$kavo" docx2html "$fixtures/prose/prose.docx" /dev/stdout > "$work/devstdout.html" 2> /dev/null
    check "/dev/stdout as OUT.html writes the page to standard output, a file" cmp "$work/stdout.html" "$work/devstdout.html"
    "$kavo" docx2html "$fixtures/prose/prose.docx" /dev/stdout | cat > "$work/devstdout-pipe.html" 2> /dev/null
    check "... and a pipe" cmp "$work/stdout.html" "$work/devstdout-pipe.html"
    mkfifo "$work/page.fifo"
    cat "$work/page.fifo" > "$work/fifo.html" &
    timeout 60 "$kavo" docx2html "$fixtures/prose/prose.docx" "$work/page.fifo" 2> /dev/null
    check "a FIFO as OUT.html is written to" test $? -eq 0
    wait
    check "... the page, pictures inside" cmp "$work/stdout.html" "$work/fifo.html"
    check "... and stays a FIFO" test -p "$work/page.fifo"
    "$kavo" docx2html "$fixtures/prose/prose.docx" /dev/full 2> "$work/err-full"
    check "a device that fails the write fails" test $? -eq 1
    check "... with one line" grep -qx 'kavo: cannot write /dev/full: No space left on device' "$work/err-full"
    echo "the user's" > "$work/target.html" && ln -s target.html "$work/link.html"
    "$kavo" docx2html "$fixtures/prose/prose.docx" "$work/link.html" 2> "$work/err-link"
    check "a symlink to a file as OUT.html is refused with one line" grep -qx "kavo: will not write $work/link.html: it is a symbolic link" "$work/err-link"
    check "... and what it points to is kept" test "$(cat "$work/target.html")" = "the user's"
fi

# --images-dir: the pictures in a folder of the user's, the page linking them by the way from
# its own folder, percent-encoded; with "-" as OUT.html too. --image-url: the page's prefix.
mkdir -p "$work/dirs/pages"
(cd "$work/dirs" && "$kavo" docx2html --images-dir "shared pics" "$fixtures/prose/prose.docx" pages/p.html 2> /dev/null)
check "--images-dir writes the pictures there" cmp "$work/dirs/shared pics/image1.png" "$work/named/p_files/image1.png"
check "... and none beside the page" test ! -e "$work/dirs/pages/p_files"
check "... which links them from its folder" grep -q 'src="\.\./shared%20pics/image1\.png"' "$work/dirs/pages/p.html"
(cd "$work/dirs" && "$kavo" docx2html --images-dir out-pics "$fixtures/prose/prose.docx" - > "$work/dirs/stdout.html" 2> /dev/null)
check "... and with the page on standard output" sh -c "grep -q 'src=\"out-pics/image1\.png\"' '$work/dirs/stdout.html' && test -s '$work/dirs/out-pics/image1.png'"
"$kavo" docx2html --image-url "https://cdn.example/a/" "$fixtures/prose/prose.docx" "$work/dirs/url.html" 2> /dev/null
check "--image-url is what the page writes before a picture's name" grep -q 'src="https://cdn\.example/a/image1\.png"' "$work/dirs/url.html"
check "... the pictures still beside the page" test -s "$work/dirs/url_files/image1.png"
"$kavo" docx2html --images-dir "$work/dirs/x" -o "$work/dirs/many" "$fixtures/prose/prose.docx" 2> /dev/null
check "--images-dir in the folder mode (many pages, one folder) is a usage error" test $? -eq 2

# --style-map: a file in wvhtml.xml's format whose entries win over the embedded ones; one
# that is not such a file is refused with one line before anything is converted.
mkdir -p "$work/maps"
cat > "$work/maps/map.xml" <<'MAP'
<?xml version="1.0"?>
<!-- The user's own: headings one level down, unlisted paragraphs as divs. -->
<wvhtml version="1">
  <styles default="div">
    <style id="Heading1" element="h2" class="chapter"/>
  </styles>
</wvhtml>
MAP
"$kavo" docx2html --style-map "$work/maps/map.xml" "$fixtures/prose/prose.docx" "$work/maps/mapped.html" 2> /dev/null
check "--style-map maps a Word style to the user's element" grep -q '<h2 class="chapter ws-heading-1' "$work/maps/mapped.html"
check "... and its default to theirs" grep -q '<div class="ws-first-paragraph' "$work/maps/mapped.html"
check "... the embedded entries it leaves alone still there" grep -q '<h1 class="title ws-title' "$work/maps/mapped.html"
while IFS='|' read -r name content message; do
    printf '%s' "$content" > "$work/maps/$name.xml"
    "$kavo" docx2html --style-map "$work/maps/$name.xml" "$fixtures/prose/prose.docx" "$work/maps/$name.html" 2> "$work/maps/$name.err"
    check "a style map $name is refused" test $? -eq 1
    check "... saying: $message" sh -c "tr -d '\r' < '$work/maps/$name.err' | grep -qxF 'kavo: $work/maps/$name.xml: not a style map: $message'"
    check "... and writes nothing" test ! -e "$work/maps/$name.html"
done <<'TABLE'
empty||not well-formed XML: Document is empty (line 1)
other-root|<html/>|its root element is not <wvhtml>
other-version|<wvhtml version="2"/>|<wvhtml version="2"> is not one the settings allow
with-a-doctype|<!DOCTYPE wvhtml [<!ENTITY a "aaaa">]><wvhtml version="1"/>|a DOCTYPE, which a style map has no use for
with-a-page|<wvhtml version="1"><page><head><script>alert(1)</script></head></page></wvhtml>|<page> is not an element of a style map (styles, run-styles, highlights, fonts, tab)
to-a-script|<wvhtml version="1"><styles><style id="A" element="script"/></styles></wvhtml>|<style element="script"> is not one the settings allow
class-with-a-quote|<wvhtml version="1"><styles><style id="A" element="p" class='x" onclick="y'/></styles></wvhtml>|<style class="x" onclick="y"> is not one the settings allow
colour-with-css|<wvhtml version="1"><highlights><highlight name="yellow" color="red;background:url(x)"/></highlights></wvhtml>|<highlight color="red;background:url(x)"> is not one the settings allow
TABLE
"$kavo" docx2html --style-map "$work/maps/none.xml" "$fixtures/prose/prose.docx" "$work/maps/none.html" 2> "$work/maps/none.err"
check "a style map that is not there is refused with one line" sh -c "tr -d '\r' < '$work/maps/none.err' | grep -qxF 'kavo: cannot read $work/maps/none.xml: No such file or directory'"

# --report FILE: what became of the document, as JSON, converted or not.
mkdir -p "$work/report"
"$kavo" docx2html --report "$work/report/ok.json" "$fixtures/real/damaged-part/damaged-part.docx" "$work/report/ok.html" 2> "$work/report/ok.err"
check "--report writes what became of a converted document" python3 -c "
import json, sys
r = json.load(open(sys.argv[1]))
assert r['status'] == 'converted' and r['output'].endswith('ok.html') and r['message'] is None, r
assert ['kavo: ' + w for w in r['warnings']] == open(sys.argv[2]).read().replace('\r', '').splitlines(), r
assert r['counts']['paragraphs'] >= 1 and r['counts']['words'] > 0 and set(r['timings']) == {'unzip', 'parse', 'transform', 'write'}, r
" "$work/report/ok.json" "$work/report/ok.err"
"$kavo" docx2html --report "$work/report/failed.json" "$fixtures/errors/malformed.docx" "$work/report/failed.html" 2> "$work/report/failed.err"
check "... and of one that failed, with its line" python3 -c "
import json, sys
r = json.load(open(sys.argv[1]))
assert r['status'] == 'failed' and r['output'] is None and 'kavo: ' + r['message'] == open(sys.argv[2]).read().strip(), r
" "$work/report/failed.json" "$work/report/failed.err"

"$kavo" docx2html --version > "$work/version"
check "--version names the converter's version and its libraries'" \
    sh -c "tr -d '\\r' < '$work/version' | grep -q '^kavo docx2html [0-9][0-9.]* (libxml2 [0-9][0-9.]*, libxslt [0-9][0-9.]*, libzip [0-9][0-9.]*)$'"
"$kavo" --help > "$work/help"
check "--help names docx2html" grep -q 'kavo docx2html' "$work/help"
exit $failed
