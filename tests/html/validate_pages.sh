#!/bin/sh
# The converter's pages are valid HTML5: every fixture DOCX of the repository (but those made
# to fail, under errors/ or with a damaged main part) and the sample, converted, then checked
# by html-validate with its standard preset (htmlvalidate.cjs), every rule of it on.
# With SHAPES, the pages the shape tests make (docx_shapes_tests, which keeps them where
# KAVO_SHAPE_PAGES says) are checked too.
#   validate_pages.sh KAVO HTML_VALIDATE SOURCE_DIR WORKDIR [SHAPES]
# HTML_VALIDATE is the html-validate that ./dev test installs with npm into build/npm from the
# pinned package.json and package-lock.json beside this script. Without it the test is skipped
# (exit 77), unless KAVO_REQUIRE_HTML_VALIDATE is set, as ./dev test sets it.
set -u
kavo=$1 validate=$2 source=$3 work=$4 shapes=${5:-}
if [ ! -x "$validate" ]; then
    echo "html-validate is not installed at $validate: ./dev test installs it (npm ci in build/npm" \
         "from tests/html/package.json and package-lock.json)"
    [ -n "${KAVO_REQUIRE_HTML_VALIDATE:-}" ] && exit 1
    exit 77
fi
rm -rf "$work" && mkdir -p "$work/pages" || exit 1
cp "$(dirname "$0")/htmlvalidate.cjs" "$work/pages/.htmlvalidate.cjs" || exit 1
status=0 count=0
for docx in $(cd "$source" && find tests/fixtures/docx docs/sample -name '*.docx' ! -path '*/errors/*' | sort); do
    page="$work/pages/$(echo "$docx" | tr / _ | sed 's/\.docx$//').html"
    # A fixture made to fail (a damaged main part) gives no page; its own tests say so.
    if "$kavo" docx2html "$source/$docx" "$page" 2> "$work/err"; then
        count=$((count + 1))
    else
        echo "no page: $(cat "$work/err")"
    fi
done
if [ "$count" -lt 20 ]; then
    echo "FAIL: only $count fixtures under $source gave a page"
    exit 1
fi
if [ -n "$shapes" ]; then
    mkdir -p "$work/pages/shapes" || exit 1
    if ! KAVO_SHAPE_PAGES="$work/pages/shapes" "$shapes" > "$work/shapes.log" 2>&1; then
        echo "FAIL: the shape tests fail (log: $work/shapes.log)"
        status=1
    fi
    shaped=$(ls "$work/pages/shapes" | wc -l)
    if [ "$shaped" -lt 20 ]; then
        echo "FAIL: the shape tests kept only $shaped pages"
        status=1
    fi
    count=$((count + shaped))
fi
# The pages are named on the command line; the configuration beside them is found as each
# page's own.
if ! (cd "$work/pages" && "$validate" --formatter text ./*.html ${shapes:+shapes/*.html}); then
    echo "FAIL: html-validate finds faults in the pages above"
    status=1
fi
[ "$status" -eq 0 ] && echo "ok: $count pages are valid HTML5 by html-validate's standard preset"
exit "$status"
