#!/usr/bin/env python3
"""kavo docx2html on the shapes a hostile document takes, each at two sizes.

Each shape is a document that repeats one construct N times (a vertical merge down N rows,
N drop caps in a row, N page breaks in one paragraph ...), built here at N and at 10 N.
A converter that handles the construct in time proportional to its size takes about ten
times as long for the larger; one that looks at the construct again for each of its parts
takes a hundred. The target: at 10 N at most TARGET_RATIO times the time at N.

The time of a run is the conversion's own, the sum of the steps `kavo docx2html --times`
reports, so the process's start and exit do not flatten the ratio; each is the least of
--reps runs, the run the machine's other work disturbed least. bench_docx.py runs this and writes the table into its report; alone:

  hostile_shapes.py --kavo build/linux-bench/kavo --work build/linux-bench/docx-bench
"""

import argparse
import os
import re
import subprocess
import sys
import zipfile

TARGET_RATIO = 12.0
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
PR = "http://schemas.openxmlformats.org/package/2006/relationships"
RT = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
CONTENT_TYPES = ('<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/></Types>')
PACKAGE_RELS = (f'<?xml version="1.0"?><Relationships xmlns="{PR}">'
                f'<Relationship Id="rId1" Type="{RT}officeDocument" Target="word/document.xml"/></Relationships>')


def package(path, body, parts=(), rels=()):
    """A package of the main part with `body`, the parts (name, text) and the main part's
    relationships (id, type, target)."""
    items = "".join(f'<Relationship Id="{i}" Type="{RT}{t}" Target="{target}"/>' for i, t, target in rels)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", PACKAGE_RELS)
        z.writestr("word/document.xml", f'<?xml version="1.0"?><w:document xmlns:w="{W}" '
                   f'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>{body}</w:body></w:document>')
        z.writestr("word/_rels/document.xml.rels", f'<?xml version="1.0"?><Relationships xmlns="{PR}">{items}</Relationships>')
        for name, text in parts:
            z.writestr(name, text)


def numbering(levels):
    return (f'<?xml version="1.0"?><w:numbering xmlns:w="{W}"><w:abstractNum w:abstractNumId="0">{levels}</w:abstractNum>'
            '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>')


NINE_LEVELS = "".join(f'<w:lvl w:ilvl="{i}"><w:start w:val="1"/><w:numFmt w:val="decimal"/>'
                      f'<w:lvlText w:val="%{i + 1}."/></w:lvl>' for i in range(9))
NUMBERING_REL = ("rIdN", "numbering", "numbering.xml")


def vertical_merge(path, n):
    rows = ('<w:tr><w:tc><w:tcPr><w:vMerge w:val="restart"/></w:tcPr><w:p><w:r><w:t>merged</w:t></w:r></w:p></w:tc>'
            '<w:tc><w:p><w:r><w:t>0</w:t></w:r></w:p></w:tc></w:tr>')
    rows += '<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr>' * (n - 1)
    package(path, f"<w:tbl>{rows}</w:tbl>")


def merge_restarting(path, n):
    # Each cell both starts a merge and continues the one above.
    rows = '<w:tr><w:tc><w:tcPr><w:vMerge w:val="restart"/><w:vMerge/></w:tcPr><w:p><w:r><w:t>m</w:t></w:r></w:p></w:tc></w:tr>' * n
    package(path, f"<w:tbl>{rows}</w:tbl>")


def drop_caps(path, n):
    cap = '<w:p><w:pPr><w:framePr w:dropCap="drop" w:lines="3"/></w:pPr><w:r><w:rPr><w:sz w:val="96"/></w:rPr><w:t>A</w:t></w:r></w:p>'
    package(path, cap * n + "<w:p><w:r><w:t>the paragraph they begin</w:t></w:r></w:p>")


def nine_levels(path, n):
    body = "".join(f'<w:p><w:pPr><w:numPr><w:ilvl w:val="{i % 9}"/><w:numId w:val="1"/></w:numPr></w:pPr>'
                   f'<w:r><w:t>item {i}</w:t></w:r></w:p>' for i in range(n))
    package(path, body, [("word/numbering.xml", numbering(NINE_LEVELS))], [NUMBERING_REL])


def many_levels(path, n):
    # A numbering of n levels (all the same ilvl) and n lists, each looked up there.
    levels = '<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>' * n
    body = '<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>item</w:t></w:r></w:p><w:p/>' * n
    package(path, body, [("word/numbering.xml", numbering(levels))], [NUMBERING_REL])


def page_breaks(path, n):
    package(path, '<w:p><w:r><w:t>text</w:t>' + '<w:br w:type="page"/>' * n + '</w:r></w:p>')


def page_break_runs(path, n):
    package(path, '<w:p>' + '<w:r><w:br w:type="page"/></w:r>' * n + '<w:r><w:t>text</w:t></w:r></w:p>')


def header_parts(path, n):
    # n header parts beside a styles part of n styles: each part is normalised with them.
    styles = "".join(f'<w:style w:type="paragraph" w:styleId="S{i}"><w:name w:val="style {i}"/></w:style>' for i in range(n))
    header = f'<?xml version="1.0"?><w:hdr xmlns:w="{W}"><w:p><w:r><w:t>header</w:t></w:r></w:p></w:hdr>'
    parts = [("word/styles.xml", f'<?xml version="1.0"?><w:styles xmlns:w="{W}">{styles}</w:styles>')]
    parts += [(f"word/header{i}.xml", header) for i in range(n)]
    rels = [("rIdS", "styles", "styles.xml")] + [(f"rIdH{i}", "header", f"header{i}.xml") for i in range(n)]
    package(path, "<w:p><w:r><w:t>body</w:t></w:r></w:p>", parts, rels)


def note_references(path, n):
    # One long footnote referenced n times.
    note = "".join(f"<w:p><w:r><w:t>note paragraph {i}</w:t></w:r></w:p>" for i in range(n))
    notes = f'<?xml version="1.0"?><w:footnotes xmlns:w="{W}"><w:footnote w:id="1">{note}</w:footnote></w:footnotes>'
    body = '<w:p><w:r><w:t>see</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r></w:p>' * n
    package(path, body, [("word/footnotes.xml", notes)], [("rIdF", "footnotes", "footnotes.xml")])


def heading_numbers(path, n):
    # n numbered headings whose number's text (w:lvlText) is n characters long.
    levels = f'<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="{"%1" * (n // 2)}"/></w:lvl>'
    body = ('<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>'
            '<w:r><w:t>heading</w:t></w:r></w:p>') * n
    package(path, body, [("word/numbering.xml", numbering(levels))], [NUMBERING_REL])


def list_markers(path, n):
    # n list items, each of its own instance (one of n) of one abstract numbering whose
    # level's text is n characters, in words from the largest start, in n run properties.
    levels = (f'<w:lvl w:ilvl="0"><w:start w:val="2147483647"/><w:numFmt w:val="cardinalText"/>'
              f'<w:lvlText w:val="{"%1" * (n // 2)}"/><w:rPr>{"<w:b/>" * n}</w:rPr></w:lvl>')
    instances = "".join(f'<w:num w:numId="{i + 2}"><w:abstractNumId w:val="0"/></w:num>' for i in range(n))
    body = "".join(f'<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="{i + 2}"/></w:numPr></w:pPr>'
                   f'<w:r><w:t>item</w:t></w:r></w:p>' for i in range(n))
    package(path, body, [("word/numbering.xml", numbering(levels).replace("</w:numbering>", instances + "</w:numbering>"))],
            [NUMBERING_REL])


def math_delimiter(path, n):
    # One delimiter of Office Math with n elements: (x,x,...,x).
    elements = '<m:e><m:r><m:t>x</m:t></m:r></m:e>' * n
    package(path, f'<w:p><m:oMath xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"><m:d>'
                  f'<m:dPr><m:sepChr m:val=","/></m:dPr>{elements}</m:d></m:oMath></w:p>')


def sections(path, n):
    # n sections, every other one in two columns after a continuous break, each ended by its
    # paragraph: the sheet draws each section's columns around its own blocks.
    two = ('<w:p><w:pPr><w:sectPr><w:type w:val="continuous"/><w:cols w:num="2"/></w:sectPr></w:pPr>'
           '<w:r><w:t>in two columns</w:t></w:r></w:p>')
    one = '<w:p><w:pPr><w:sectPr><w:cols w:space="720"/></w:sectPr></w:pPr><w:r><w:t>in one</w:t></w:r></w:p>'
    package(path, (two + one) * (n // 2) + '<w:p><w:r><w:t>last</w:t></w:r></w:p><w:sectPr><w:cols w:num="3"/></w:sectPr>')


EMF = b"\x01\x00\x00\x00\x6c\x00\x00\x00" + b"\x00" * 32 + b" EMF" + b"\x00" * 64
PNG = (b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89"
       b"\x00\x00\x00\rIDATx\x9cc\xf8\x0f\x00\x00\x01\x01\x00\x05\x18\xd8N\x00\x00\x00\x00IEND\xaeB`\x82")
DRAWING_NS = ('xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
              'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"')


def alternatives(path, n):
    # n pictures offered as an EMF with a PNG fallback: the host looks at each alternative's
    # pictures once to choose, and takes the others out.
    def picture(rid):
        return (f'<w:drawing><wp:inline {DRAWING_NS}><wp:extent cx="9525" cy="9525"/><wp:docPr id="1" name="p"/><a:graphic>'
                f'<a:graphicData><a:blip r:embed="{rid}"/></a:graphicData></a:graphic></wp:inline></w:drawing>')
    mc = 'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"'
    one = (f'<mc:AlternateContent {mc}><mc:Choice Requires="wps">{picture("rIdE")}</mc:Choice>'
           f'<mc:Fallback>{picture("rIdP")}</mc:Fallback></mc:AlternateContent>')
    package(path, f'<w:p><w:r>{one}</w:r></w:p>' * n, [("word/media/e.emf", EMF), ("word/media/p.png", PNG)],
            [("rIdE", "image", "media/e.emf"), ("rIdP", "image", "media/p.png")])


def chart_points(path, n):
    # One chart of n cached points in each of three series: the page keeps 1000 of each.
    c = "http://schemas.openxmlformats.org/drawingml/2006/chart"
    points = "".join(f'<c:pt idx="{i}"><c:v>{i}</c:v></c:pt>' for i in range(n))
    series = f'<c:ser><c:cat><c:numLit>{points}</c:numLit></c:cat><c:val><c:numLit>{points}</c:numLit></c:val></c:ser>'
    chart = (f'<?xml version="1.0"?><c:chartSpace xmlns:c="{c}"><c:chart><c:plotArea><c:lineChart>{series * 3}'
             '</c:lineChart></c:plotArea></c:chart></c:chartSpace>')
    body = (f'<w:p><w:r><w:drawing><wp:inline {DRAWING_NS}><wp:extent cx="9525" cy="9525"/><wp:docPr id="1" name="c"/>'
            f'<a:graphic><a:graphicData uri="{c}"><c:chart xmlns:c="{c}" r:id="rIdC"/></a:graphicData></a:graphic>'
            '</wp:inline></w:drawing></w:r></w:p>')
    package(path, body, [("word/charts/chart1.xml", chart)], [("rIdC", "chart", "charts/chart1.xml")])


def bordered_paragraphs(path, n):
    # n paragraphs in a row in one style with borders and contextual spacing, its basedOn chain
    # as long as Word follows: one box of paragraphs, each joined with the one before it.
    chain = "".join(f'<w:style w:type="paragraph" w:styleId="B{i}"><w:name w:val="b {i}"/><w:basedOn w:val="B{i + 1}"/>'
                    f'<w:pPr><w:spacing w:before="{i}"/></w:pPr></w:style>' for i in range(30))
    edge = 'w:val="single" w:sz="4" w:space="1" w:color="000000"/>'
    base = (f'<w:style w:type="paragraph" w:styleId="B30"><w:name w:val="boxed"/><w:pPr><w:contextualSpacing/><w:pBdr>'
            f'<w:top {edge}<w:left {edge}<w:bottom {edge}<w:right {edge}<w:between {edge}</w:pBdr></w:pPr></w:style>')
    styles = f'<?xml version="1.0"?><w:styles xmlns:w="{W}">{chain}{base}</w:styles>'
    body = '<w:p><w:pPr><w:pStyle w:val="B0"/></w:pPr><w:r><w:t>boxed</w:t></w:r></w:p>' * n
    package(path, body, [("word/styles.xml", styles)], [("rIdS", "styles", "styles.xml")])


# (name, what it repeats, builder, N)
SHAPES = [
    ("vertical-merge", "rows a merge continues down", vertical_merge, 3000),
    ("merge-restarting", "rows each restarting and continuing a merge", merge_restarting, 3000),
    ("drop-caps", "drop caps in a row", drop_caps, 5000),
    ("list-nine-levels", "list items over nine levels", nine_levels, 3000),
    ("numbering-levels", "levels of a numbering, and lists", many_levels, 2000),
    ("heading-numbers", "numbered headings, and characters of their number's text", heading_numbers, 2000),
    ("list-markers", "list items, instances, characters and run properties of their marker", list_markers, 2000),
    ("page-breaks", "page breaks in one run", page_breaks, 30000),
    ("page-break-runs", "runs of a page break in one paragraph", page_break_runs, 10000),
    ("header-parts", "header parts, and styles", header_parts, 1000),
    ("note-references", "references to one note, and its paragraphs", note_references, 2000),
    ("math-delimiter", "elements of one delimiter in a formula", math_delimiter, 3000),
    ("sections", "sections, every other one in two columns", sections, 5000),
    ("alternatives", "pictures offered as an EMF and a PNG", alternatives, 3000),
    ("chart-points", "cached points of a chart's series", chart_points, 20000),
    ("bordered-paragraphs", "paragraphs joined in one box, in a style of a long chain", bordered_paragraphs, 5000),
]


def conversion_seconds(kavo, docx, out, timeout):
    """The conversion's steps as --times reports them, in seconds, and None; or None and why
    it failed."""
    try:
        p = subprocess.run([kavo, "docx2html", "--times", docx, out], capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "timeout (> %g s)" % timeout
    m = re.search(r"unzip ([\d.]+) ms, parse ([\d.]+) ms, transform ([\d.]+) ms, write ([\d.]+) ms", p.stderr)
    if p.returncode != 0 or not m:
        lines = [l for l in p.stderr.splitlines() if l.strip()]
        return None, (lines[-1] if lines else "exit status %d" % p.returncode)[:160]
    return sum(float(v) for v in m.groups()) / 1000, None


def measure(kavo, work, reps=3, timeout=60, log=print):
    """Each shape at N and 10 N: (name, what, N, seconds at N, seconds at 10 N, ratio, failure)."""
    folder = os.path.join(work, "hostile-shapes")
    os.makedirs(folder, exist_ok=True)
    results = []
    for name, what, build, n in SHAPES:
        docs = []
        for size in (n, 10 * n):
            docx = os.path.join(folder, "%s-%d.docx" % (name, size))
            if not os.path.exists(docx):
                build(docx + ".part", size)
                os.replace(docx + ".part", docx)
            docs.append(docx)
        # The two sizes take turns, so the machine's other work falls on both alike.
        runs, failure = ([], []), None
        for _ in range(reps):
            for i, docx in enumerate(docs):
                seconds, failure = conversion_seconds(kavo, docx, docx[:-5] + ".html", timeout)
                if failure:
                    break
                runs[i].append(seconds)
            if failure:
                break
        times = [min(r) for r in runs if r]
        ratio = times[1] / times[0] if len(times) == 2 and times[0] > 0 else None
        results.append((name, what, n, times[0] if times else None, times[1] if len(times) > 1 else None, ratio, failure))
        log("  %-18s N=%-6d %s" % (name, n, "failed: " + failure if failure else
                                     "%.3f s, 10 N %.3f s, ratio %.1f" % (times[0], times[1], ratio)))
    return results


def met(results):
    return all(r[5] is not None and r[5] <= TARGET_RATIO for r in results)


def report_lines(results):
    """The Markdown table of the results."""
    lines = ["| shape | N is | N | time at N | time at 10 N | ratio | at most %g |" % TARGET_RATIO, "|---|---|---:|---:|---:|---:|---|"]
    for name, what, n, small, large, ratio, failure in results:
        if failure:
            failed = "failed: " + failure.replace("|", "/")
            lines.append("| %s | %s | %d | %s | %s | - | missed |"
                         % (name, what, n, "%.1f ms" % (small * 1000) if small is not None else failed,
                            failed if small is not None else "-"))
            continue
        lines.append("| %s | %s | %d | %.1f ms | %.1f ms | %.1f | %s |"
                     % (name, what, n, small * 1000, large * 1000, ratio, "met" if ratio <= TARGET_RATIO else "missed"))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kavo", required=True, help="the kavo program")
    parser.add_argument("--work", required=True, help="a folder for the inputs and pages")
    parser.add_argument("--reps", type=int, default=3, help="runs per document (the least is taken)")
    parser.add_argument("--timeout", type=float, default=60, help="seconds after which a run is stopped")
    args = parser.parse_args()
    results = measure(os.path.abspath(args.kavo), args.work, args.reps, args.timeout)
    print("\n".join(report_lines(results)))
    print("target (each shape at 10 N within %g x its time at N): %s" % (TARGET_RATIO, "met" if met(results) else "missed"))
    return 0 if met(results) else 1


if __name__ == "__main__":
    sys.exit(main())
