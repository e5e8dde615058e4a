#!/usr/bin/env python3
"""kavo docx2html over a folder of real DOCX files, beside the converters people use.

    corpus.py check --kavo KAVO --expected tests/corpus/expected.tsv [--corpus DIR] [--work DIR]
    corpus.py report --kavo KAVO [--corpus DIR] [--work DIR] [--peers pandoc,soffice,mammoth]
                     [--markdown FILE]

The corpus is $KAVO_DOCX_CORPUS when it is set, else DIR, else ../shared/docx-corpus beside the
repository.
Every *.docx under it is converted, several at a time, each with a time limit.

check   kavo only, cheap enough for the test suite: every file converts and its page keeps at
        least 95% of the words of the document's main part, except the files expected.tsv lists
        ("fails: MESSAGE", "loses words"), which must do what it says; a listed file that does
        better fails the check too, so that the list stays true. A crash or a timeout is always a
        fault. Exits 77 when the corpus folder is absent.
report  kavo and the peers that are installed (pandoc, LibreOffice's soffice, mammoth, which is
        installed with npm into WORK/npm): files converted, kavo's failures grouped by message,
        word recall and precision against pandoc's HTML, headings, list items, links, bold,
        italic, superscript and subscript side by side, the files where kavo has fewer than half
        of pandoc's count of any of them, and how many files use each WordprocessingML feature
        that kavo's issue list names.
"""
import argparse
import collections
import concurrent.futures
import html.parser
import os
import re
import shlex
import shutil
import subprocess
import sys
import threading
import xml.etree.ElementTree as ET
import zipfile

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
STRICT = {
    b"http://purl.oclc.org/ooxml/wordprocessingml/main": W.encode(),
    b"http://purl.oclc.org/ooxml/officeDocument/relationships":
        b"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    b"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing":
        b"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
    b"http://purl.oclc.org/ooxml/officeDocument/math":
        b"http://schemas.openxmlformats.org/officeDocument/2006/math",
}
NS = {
    "w": W,
    "m": "http://schemas.openxmlformats.org/officeDocument/2006/math",
    "wp": "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
    "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
    "mc": "http://schemas.openxmlformats.org/markup-compatibility/2006",
    "wp14": "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing",
}
REL = "http://schemas.openxmlformats.org/package/2006/relationships"


def w(name):
    return "{%s}%s" % (W, name)


# ---------------------------------------------------------------------------------------------
# Running converters

def corpus_files(folder):
    found = []
    for d, _, files in os.walk(folder):
        for f in files:
            if f.lower().endswith(".docx"):
                found.append(os.path.relpath(os.path.join(d, f), folder).replace(os.sep, "/"))
    return sorted(found)


class Outcome:
    def __init__(self, ok, message="", out=None):
        self.ok, self.message, self.out = ok, message, out


def first_line(text):
    for line in text.splitlines():
        if line.strip():
            return line.strip()
    return ""


def run(command, timeout, **kw):
    """(exit status or 'timeout', stdout+stderr text)."""
    try:
        p = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           stdin=subprocess.DEVNULL, timeout=timeout, **kw)
        return p.returncode, p.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return "timeout", ""


def kavo_message(text, source):
    """kavo's one line without its program name and the input's path."""
    line = first_line(text)
    for prefix in ("kavo: " + source + ": ", "kavo: "):
        if line.startswith(prefix):
            return line[len(prefix):]
    return line


def convert_kavo(kavo, wrapper, source, out, timeout):
    os.makedirs(os.path.dirname(out), exist_ok=True)
    status, text = run(wrapper + [kavo, "docx2html", source, out], timeout)
    if status == 0 and os.path.isfile(out):
        return Outcome(True, out=out)
    if status == "timeout":
        return Outcome(False, "timed out after %g s" % timeout)
    message = kavo_message(text, source) or "(no message)"
    if status != 1:
        message = "exit status %s: %s" % (status, message)
    return Outcome(False, message)


def convert_pandoc(source, out, timeout):
    os.makedirs(os.path.dirname(out), exist_ok=True)
    # Standalone, so that the title, author, date and abstract, which pandoc takes out of the
    # body into its metadata, are on the page as on kavo's.
    status, text = run(["pandoc", "-f", "docx", "-t", "html", "--standalone", source, "-o", out], timeout)
    if status == 0 and os.path.isfile(out):
        return Outcome(True, out=out)
    return Outcome(False, "timed out" if status == "timeout" else first_line(text) or "exit status %s" % status)


_profiles = threading.local()


def convert_soffice(source, out, timeout, work):
    # One LibreOffice profile per worker thread: instances sharing a profile wait on each other.
    if not hasattr(_profiles, "dir"):
        _profiles.dir = os.path.join(work, "soffice-profiles", str(threading.get_ident()))
    outdir = os.path.dirname(out)
    os.makedirs(outdir, exist_ok=True)
    status, text = run(["soffice", "-env:UserInstallation=file://" + _profiles.dir, "--headless",
                        "--convert-to", "html", "--outdir", outdir, source], timeout)
    written = os.path.join(outdir, os.path.splitext(os.path.basename(source))[0] + ".html")
    if os.path.isfile(written) and os.path.getsize(written) > 0:
        if written != out:
            os.replace(written, out)
        return Outcome(True, out=out)
    if status == "timeout":
        return Outcome(False, "timed out")
    lines = [l for l in text.splitlines() if "Error" in l or "error" in l]
    return Outcome(False, (lines[0].strip() if lines else first_line(text)) or "no page written")


MAMMOTH_JS = os.path.join(HERE, "mammoth_html.js")


def ensure_mammoth(work):
    """mammoth's folder under WORK/npm, installed with npm the first time; None without npm."""
    prefix = os.path.join(work, "npm")
    module = os.path.join(prefix, "node_modules", "mammoth")
    if os.path.isdir(module):
        return module
    if not shutil.which("npm") or not shutil.which("node"):
        return None
    os.makedirs(prefix, exist_ok=True)
    status, text = run(["npm", "install", "--no-audit", "--no-fund", "--prefix", prefix, "mammoth@1"], 600)
    if status != 0 or not os.path.isdir(module):
        print("npm could not install mammoth: " + first_line(text), file=sys.stderr)
        return None
    return module


def convert_mammoth(module, source, out, timeout):
    os.makedirs(os.path.dirname(out), exist_ok=True)
    status, text = run(["node", MAMMOTH_JS, module, source, out], timeout)
    if status == 0 and os.path.isfile(out):
        return Outcome(True, out=out)
    return Outcome(False, "timed out" if status == "timeout" else first_line(text) or "exit status %s" % status)


def convert_all(files, corpus, jobs, convert):
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {pool.submit(convert, os.path.join(corpus, f), f): f for f in files}
        for future in concurrent.futures.as_completed(futures):
            results[futures[future]] = future.result()
    return results


def page_name(work, tool, rel):
    return os.path.join(work, tool, rel[:-len(".docx")] + ".html")


# ---------------------------------------------------------------------------------------------
# Reading pages

COUNTED = {
    "headings": {"h1", "h2", "h3", "h4", "h5", "h6"},
    "list items": {"li"},
    "links": {"a"},  # with an href
    "bold": {"b", "strong"},
    "italic": {"i", "em"},
    "superscript": {"sup"},
    "subscript": {"sub"},
}
FEATURES = list(COUNTED)


# Elements that end a word. Superscripts and subscripts do too, so that a note reference,
# which each converter writes in its own way, is not glued to the word before it.
BREAKS = {"br", "p", "div", "td", "th", "li", "tr", "sup", "sub", "blockquote", "pre", "ol", "ul", "table"}


class Page(html.parser.HTMLParser):
    """The words a reader sees in a page's body and the elements counted side by side."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text = []
        self.counts = collections.Counter()
        self.hidden = 0
        self.links = []
        # kavo's comments at the end of the page (div class="comments"): pandoc leaves
        # comments out and LibreOffice writes them as HTML comments, so their words are
        # counted apart, not against either.
        self.divs = []
        self.comments = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in ("head", "title", "script", "style"):
            self.hidden += 1
        if tag == "div":
            aside = "comments" in (attrs.get("class") or "").split()
            self.divs.append(aside)
            self.hidden += aside
        if tag == "a":
            # Note marks and the links back from notes: each converter numbers and writes
            # them its own way (1, i, [1], an arrow), so they are left out of the words.
            mark = bool(NOTE_LINK.match(attrs.get("href") or ""))
            self.links.append(mark)
            self.hidden += mark
        for feature, tags in COUNTED.items():
            if tag in tags and (tag != "a" or attrs.get("href")):
                self.counts[feature] += 1
        # pandoc and mammoth write notes as a list; kavo as paragraphs: notes are not list items.
        if tag == "li" and re.match(r"(fn|footnote|endnote)", attrs.get("id") or ""):
            self.counts["list items"] -= 1
        if tag in BREAKS or tag in COUNTED["headings"]:
            self.text.append(" ")

    def handle_endtag(self, tag):
        if tag in ("head", "title", "script", "style"):
            self.hidden = max(0, self.hidden - 1)
        if tag == "a" and self.links:
            self.hidden -= self.links.pop()
        if tag == "div" and self.divs:
            self.hidden -= self.divs.pop()
        if tag in BREAKS or tag in COUNTED["headings"]:
            self.text.append(" ")

    def handle_data(self, data):
        if not self.hidden:
            self.text.append(data)
        elif any(self.divs) and not any(self.links):
            self.comments.append(data)


NOTE_LINK = re.compile(r"#(fn|en|footnote|endnote|cm)", re.I)
INVISIBLE = dict.fromkeys(map(ord, "\u00ad\u200b\u200c\u200d\u2060\ufeff"), None)


def words(text):
    return re.findall(r"\w+", text.translate(INVISIBLE).casefold())


def read_page(path):
    page = Page()
    with open(path, "rb") as f:
        raw = f.read()
    page.feed(raw.decode("utf-8", "replace"))
    page.close()
    page.body = "".join(page.text)
    page.words = collections.Counter(words(page.body))
    page.comment_words = len(words(" ".join(page.comments)))
    return page


# ---------------------------------------------------------------------------------------------
# Reading packages: the main part, its text, and the features the issue list names

def parse(data):
    for strict, transitional in STRICT.items():
        data = data.replace(strict, transitional)
    return ET.fromstring(data)


def attr(element, name):
    return element.get(w(name)) if element is not None else None


def on(element):
    """A toggle or flag element that is present and not switched off."""
    return element is not None and attr(element, "val") not in ("0", "false", "off", "none")


class Package:
    def __init__(self, path):
        self.problems = []  # damaged entries
        self.zip = zipfile.ZipFile(path)
        self.names = {i.filename for i in self.zip.infolist()}
        self.unicode_names = [i.filename for i in self.zip.infolist() if has_extra(i.extra, 0x7075)]
        self.main = "word/document.xml"
        self.strict = False
        rels = self.rels("")
        for target, kind in rels:
            if kind.endswith("/officeDocument"):
                self.main = target
        self.main_rels = self.rels(self.main)

    def read(self, name):
        try:
            data = self.zip.read(name)
        except KeyError:
            return None
        except Exception as e:  # a bad CRC, a method zlib cannot inflate
            self.problems.append("%s: %s" % (name, e))
            return None
        if b"purl.oclc.org/ooxml/" in data[:4000]:
            self.strict = True
        return data

    def xml(self, name):
        data = self.read(name)
        if data is None:
            return None
        try:
            return parse(data)
        except ET.ParseError as e:
            self.problems.append("%s: %s" % (name, e))
            return None

    def rels(self, part):
        folder, base = os.path.split(part)
        root = self.xml(os.path.join(folder, "_rels", base + ".rels").lstrip("/")) if part else self.xml("_rels/.rels")
        found = []
        for r in root if root is not None else []:
            target, kind = r.get("Target", ""), r.get("Type", "")
            if r.get("TargetMode") == "External":
                continue
            full = os.path.normpath(target.lstrip("/") if target.startswith("/") else os.path.join(folder, target))
            found.append((full.replace(os.sep, "/"), kind))
        return found

    def related(self, suffix):
        return [t for t, k in self.main_rels if k.endswith("/" + suffix)]


def has_extra(extra, header):
    at = 0
    while at + 4 <= len(extra):
        tag, size = int.from_bytes(extra[at:at + 2], "little"), int.from_bytes(extra[at + 2:at + 4], "little")
        if tag == header:
            return True
        at += 4 + size
    return False


DROP_CAP = "\x00"


def text_of(root):
    """The document's own words: w:t outside deleted and moved-away text, outside runs hidden
    by their own w:vanish (text no reader sees), and outside alternative content's fallbacks,
    which repeat their choice."""
    out = []

    def walk(e):
        tag = e.tag
        if tag in ("{%s}Fallback" % NS["mc"], w("del"), w("moveFrom"), w("instrText")):
            return
        vanish = e.find("w:rPr/w:vanish", NS) if tag == w("r") else None
        if vanish is not None and vanish.get(w("val")) not in ("0", "false", "off"):
            return
        # Raised and lowered runs are words of their own, as on the pages (see BREAKS).
        apart = tag == w("r") and e.find("w:rPr/w:vertAlign", NS) is not None
        if tag == w("t"):
            out.append(e.text or "")
        elif tag in (w("p"), w("tab"), w("br"), w("tc")) or apart:
            out.append(" ")
        for c in e:
            walk(c)
        if tag == w("p") or apart:
            out.append(" ")
        # A drop cap's letter begins the first word of the paragraph after it.
        frame = e.find("w:pPr/w:framePr", NS) if tag == w("p") else None
        if frame is not None and frame.get(w("dropCap")) in ("drop", "margin"):
            out.append(DROP_CAP)

    walk(root)
    return re.sub(r"\s*" + DROP_CAP + r"\s*", "", "".join(out))


KNOWN_HEADING_IDS = {"Title"} | {"Heading%d" % n for n in range(1, 7)}
# Paragraph styles that wvhtml.xml maps to an element or class with a look of its own.
MAPPED_PARAGRAPH_IDS = KNOWN_HEADING_IDS | {
    "Subtitle", "Quote", "BlockText", "IntenseQuote", "SourceCode", "HTMLPreformatted", "PlainText",
    "Abstract", "Caption", "TableCaption", "ImageCaption"}
HEADING_NAME = re.compile(r"^(heading [1-9]|title)$", re.I)
FORMATTING = ("b", "bCs", "i", "iCs", "u", "strike", "dstrike", "vertAlign")


class Styles:
    def __init__(self, root):
        self.by_id = {}
        for s in root.findall("w:style", NS) if root is not None else []:
            self.by_id[attr(s, "styleId")] = s

    def chain(self, style_id):
        seen = set()
        while style_id and style_id not in seen and style_id in self.by_id:
            seen.add(style_id)
            s = self.by_id[style_id]
            yield s
            style_id = attr(s.find("w:basedOn", NS), "val")

    def name(self, style_id):
        s = self.by_id.get(style_id)
        return attr(s.find("w:name", NS), "val") or "" if s is not None else ""

    def first(self, style_id, path):
        for s in self.chain(style_id):
            e = s.find(path, NS)
            if e is not None:
                return e
        return None

    def formats(self, style_id):
        for s in self.chain(style_id):
            rpr = s.find("w:rPr", NS)
            for f in FORMATTING:
                e = rpr.find("w:" + f, NS) if rpr is not None else None
                if e is not None and (f != "vertAlign" and on(e) or f == "vertAlign" and attr(e, "val") in ("superscript", "subscript")):
                    return True
        return False


def numbered(numpr):
    return numpr is not None and attr(numpr.find("w:numId", NS), "val") not in (None, "0")


# The items, each with the features that make a file count for it.
ITEMS = [
    (1, "headings by style name or outline level", ["heading style id not Heading1-6/Title", "outline level"]),
    (2, "formatting from character and paragraph styles", ["character style", "Strong/Emphasis", "paragraph style"]),
    (3, "text no reader sees", ["shape or text box with position/size values", "position values shown by kavo",
                                "field code shown by kavo", "field nested in an instruction"]),
    (4, "lists from styles", ["numPr in a paragraph style", "numStyleLink/styleLink", "numbered heading"]),
    (5, "links from complex fields", ["fldChar HYPERLINK", "REF/PAGEREF \\h"]),
    (6, "content control around rows or cells", ["sdt around tr/tc"]),
    (7, "w:sym", ["w:sym"]),
    (8, "raised and lowered text", ["w:position"]),
    (9, "the package", ["main part not word/document.xml", "Strict namespaces", "damaged part", "Unicode-path extra field"]),
    (10, "headers and footers", ["header or footer with text"]),
    (11, "math", ["m:oMath"]),
    (12, "drop cap, comments, right-to-left", ["drop cap", "comments", "bidi/rtl"]),
]


def scan(path, page_text=None):
    """{feature: True} for the features of ITEMS a package uses; page_text is kavo's page text
    for the features measured on the page. A package that cannot be read gives {}."""
    found = {}
    try:
        pkg = Package(path)
    except Exception:
        return found
    doc = pkg.xml(pkg.main)
    if pkg.main != "word/document.xml":
        found["main part not word/document.xml"] = True
    if pkg.unicode_names:
        found["Unicode-path extra field"] = True
    styles_part = pkg.related("styles")
    styles = Styles(pkg.xml(styles_part[0]) if styles_part else None)
    numbering_part = pkg.related("numbering")
    numbering = pkg.xml(numbering_part[0]) if numbering_part else None
    if numbering is not None and (numbering.find(".//w:numStyleLink", NS) is not None or
                                  numbering.find(".//w:styleLink", NS) is not None):
        found["numStyleLink/styleLink"] = True
    if doc is not None:
        scan_main(doc, styles, found, page_text)
    for part in pkg.related("header") + pkg.related("footer"):
        root = pkg.xml(part)
        if root is not None and doc is not None and text_of(root).strip():
            referenced = {attr(r, "id") for r in doc.iter() if r.tag in (w("headerReference"), w("footerReference"))}
            if referenced:
                found["header or footer with text"] = True
    for part in pkg.related("comments"):
        root = pkg.xml(part)
        if root is not None and root.find("w:comment", NS) is not None:
            found["comments"] = True
    # Every part read once, so damaged entries show.
    for name in sorted(pkg.names):
        if not name.endswith("/"):
            pkg.read(name)
    if pkg.problems:
        found["damaged part"] = True
    if pkg.strict:
        found["Strict namespaces"] = True
    return found


def scan_main(doc, styles, found, page_text):
    rid = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"
    for p in doc.iter(w("p")):
        ppr = p.find("w:pPr", NS)
        style = attr(ppr.find("w:pStyle", NS), "val") if ppr is not None else None
        name = styles.name(style)
        heading = style in KNOWN_HEADING_IDS or bool(HEADING_NAME.match(name))
        if style and HEADING_NAME.match(name) and style not in KNOWN_HEADING_IDS:
            found["heading style id not Heading1-6/Title"] = True
        level = ppr.find("w:outlineLvl", NS) if ppr is not None else None
        if level is None and style and not heading:
            level = styles.first(style, "w:pPr/w:outlineLvl")
        if level is not None and attr(level, "val") not in (None, "9"):
            found["outline level"] = True
            heading = True
        own = ppr.find("w:numPr", NS) if ppr is not None else None
        from_style = styles.first(style, "w:pPr/w:numPr") if style else None
        if own is None and numbered(from_style):
            found["numPr in a paragraph style"] = True
        if heading and (numbered(own) or own is None and numbered(from_style)):
            found["numbered heading"] = True
        has_text = any((t.text or "").strip() for t in p.iter(w("t")))
        if style and not heading and style not in MAPPED_PARAGRAPH_IDS and has_text and styles.formats(style):
            found["paragraph style"] = True
        if ppr is not None:
            frame = ppr.find("w:framePr", NS)
            if frame is not None and attr(frame, "dropCap") in ("drop", "margin"):
                found["drop cap"] = True
            if on(ppr.find("w:bidi", NS)):
                found["bidi/rtl"] = True
    for r in doc.iter(w("r")):
        rpr = r.find("w:rPr", NS)
        if rpr is None:
            continue
        rstyle = attr(rpr.find("w:rStyle", NS), "val")
        # Note references are superscript by their style, and links look like links, already.
        plain = (r.find("w:footnoteReference", NS) is None and r.find("w:endnoteReference", NS) is None
                 and styles.name(rstyle).lower() not in ("hyperlink", "followedhyperlink"))
        if rstyle and plain:
            if rstyle in ("Strong", "Emphasis") or styles.name(rstyle).lower() in ("strong", "emphasis"):
                found["Strong/Emphasis"] = True
            elif styles.formats(rstyle):
                found["character style"] = True
        position = rpr.find("w:position", NS)
        if position is not None and attr(position, "val") not in (None, "0"):
            found["w:position"] = True
        if on(rpr.find("w:rtl", NS)):
            found["bidi/rtl"] = True
    if doc.find(".//w:sym", NS) is not None:
        found["w:sym"] = True
    if doc.find(".//m:oMath", NS) is not None:
        found["m:oMath"] = True
    for sdt in doc.iter(w("sdt")):
        content = sdt.find("w:sdtContent", NS)
        if content is not None and (content.find("w:tr", NS) is not None or content.find("w:tc", NS) is not None):
            found["sdt around tr/tc"] = True
    instructions = [t.text or "" for t in doc.iter(w("instrText"))]
    if any(re.match(r"\s*HYPERLINK\b", i) for i in instructions):
        found["fldChar HYPERLINK"] = True
    if any(re.match(r"\s*(PAGE)?REF\b.*\\h", i) for i in instructions):
        found["REF/PAGEREF \\h"] = True
    # A field inside another's instruction (IF, with a DOCPROPERTY in its condition): its
    # result is part of the instruction, not text.
    fields = []
    for e in doc.iter(w("fldChar")):
        kind = attr(e, "fldCharType")
        if kind == "begin":
            if fields and fields[-1] == "code":
                found["field nested in an instruction"] = True
            fields.append("code")
        elif kind == "separate" and fields:
            fields[-1] = "result"
        elif kind == "end" and fields:
            fields.pop()
    if doc.find(".//w:commentReference", NS) is not None:
        found["comments"] = True
    own_text = text_of(doc)
    for drawing in doc.iter(w("drawing")):
        values = [e for e in drawing.iter() if e.tag in (
            "{%s}posOffset" % NS["wp"], "{%s}align" % NS["wp"], "{%s}pctWidth" % NS["wp14"], "{%s}pctHeight" % NS["wp14"])]
        graphic = drawing.find(".//a:graphicData", NS)
        shape = graphic is not None and not graphic.get("uri", "").endswith("/picture")
        if values and shape:
            found["shape or text box with position/size values"] = True
        if page_text is not None and values:
            # What XSLT's default rules print: the drawing's text nodes in order; the runs
            # of them outside text boxes are what would show glued to the words.
            glued = drawing_text_runs(drawing)
            if any(len(g) >= 3 and g in page_text and g not in own_text for g in glued):
                found["position values shown by kavo"] = True
    if page_text is not None:
        for i in set(x.strip() for x in instructions):
            if len(i) >= 4 and i in page_text and i not in own_text:
                found["field code shown by kavo"] = True


def drawing_text_runs(drawing):
    runs, current = [], []

    def walk(e):
        if e.tag == w("txbxContent"):
            if current:
                runs.append("".join(current))
                current.clear()
            return
        if e.text and e.text.strip() and e.tag != w("t"):
            current.append(e.text.strip())
        for c in e:
            walk(c)

    walk(drawing)
    if current:
        runs.append("".join(current))
    return runs


# ---------------------------------------------------------------------------------------------
# check

def read_expected(path):
    expected = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            name, message = line.split("\t", 1)
            expected[name] = message
    return expected


def cmd_check(args, corpus, files):
    expected = read_expected(args.expected)
    wrapper = shlex.split(os.environ.get("KAVO_TEST_WRAPPER", ""))
    timeout = args.timeout * (10 if wrapper else 1)
    results = convert_all(files, corpus, args.jobs,
                          lambda src, rel: convert_kavo(args.kavo, wrapper, src, page_name(args.work, "kavo", rel), timeout))
    faults = []
    counts = collections.Counter()
    for rel in files:
        r = results[rel]
        want = expected.get(rel, "converts")
        if r.ok:
            counts["converted"] += 1
            kept = kept_words(corpus, rel, r.out)
            low = kept is not None and kept[0] < args.min_recall * kept[1]
            if want.startswith("fails: "):
                faults.append("%s: converts now, but expected.tsv says it %s: remove its line" % (rel, want))
            elif low and want != LOSES_WORDS:
                faults.append("%s: the page has %d of the main part's %d words (%s; at least %g%% expected)"
                              % (rel, kept[0], kept[1], pct(*kept), 100 * args.min_recall))
            elif not low and want == LOSES_WORDS:
                faults.append("%s: keeps its words now (%s), but expected.tsv says it %s: remove its line"
                              % (rel, pct(*kept) if kept else "-", want))
            elif low:
                counts["lose words, as expected.tsv says"] += 1
        elif want == "converts" or want == LOSES_WORDS:
            faults.append("%s: fails: %s" % (rel, r.message))
        elif want != "fails: " + r.message or r.message.startswith(("exit status", "timed out")):
            faults.append("%s: fails with \"%s\", expected.tsv says it %s" % (rel, r.message, want))
        else:
            counts["fail as expected.tsv says"] += 1
    for rel in sorted(set(expected) - set(files)):
        print("note: %s is listed in expected.tsv but not in the corpus" % rel)
    print("%d files in %s: %s, %d faults" % (len(files), corpus, ", ".join(
        "%d %s" % (counts[k], k) for k in ("converted", "lose words, as expected.tsv says", "fail as expected.tsv says")),
        len(faults)))
    for fault in faults:
        print("FAULT " + fault)
    return 1 if faults else 0


LOSES_WORDS = "loses words"


def kept_words(corpus, rel, out):
    """(words of the main part the page has, words of the main part): a cheap guard against
    paragraphs, tables or lists going missing, or text no reader should see glued to the words.
    None where the package cannot be read here."""
    try:
        pkg = Package(os.path.join(corpus, rel))
        root = pkg.xml(pkg.main)
    except Exception:
        return None
    if root is None:
        return None
    own = collections.Counter(words(text_of(root)))
    total = sum(own.values())
    if not total:
        return None
    return sum((own & read_page(out).words).values()), total


# ---------------------------------------------------------------------------------------------
# report

def cmd_report(args, corpus, files):
    peers = [p for p in args.peers.split(",") if p]
    timeout = args.timeout
    tools = {"kavo": lambda src, rel: convert_kavo(args.kavo, [], src, page_name(args.work, "kavo", rel), timeout)}
    missing = []
    if "pandoc" in peers:
        if shutil.which("pandoc"):
            tools["pandoc"] = lambda src, rel: convert_pandoc(src, page_name(args.work, "pandoc", rel), timeout)
        else:
            missing.append("pandoc (Debian: pandoc)")
    if "soffice" in peers:
        if shutil.which("soffice"):
            tools["soffice"] = lambda src, rel: convert_soffice(src, page_name(args.work, "soffice", rel), 3 * timeout, args.work)
        else:
            missing.append("soffice (Debian: libreoffice-writer-nogui)")
    if "mammoth" in peers:
        module = ensure_mammoth(args.work)
        if module:
            tools["mammoth"] = lambda src, rel: convert_mammoth(module, src, page_name(args.work, "mammoth", rel), timeout)
        else:
            missing.append("mammoth (needs node and npm)")
    results = {}
    for tool, convert in tools.items():
        shutil.rmtree(os.path.join(args.work, tool), ignore_errors=True)
        results[tool] = convert_all(files, corpus, args.jobs, convert)
    lines = report_lines(corpus, files, results, missing, args.jobs)
    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


def pct(a, b):
    return "%.2f%%" % (100.0 * a / b) if b else "-"


def report_lines(corpus, files, results, missing, jobs):
    out = ["# kavo docx2html on %s" % corpus, ""]
    n = len(files)
    tools = list(results)
    out.append("%d files. Converted, per converter:" % n)
    out.append("")
    out.append("| converter | converted | failed |")
    out.append("| --- | ---: | ---: |")
    for tool in tools:
        ok = sum(1 for r in results[tool].values() if r.ok)
        out.append("| %s | %d | %d |" % (tool, ok, n - ok))
    if missing:
        out.append("")
        out.append("Not installed, left out: " + ", ".join(missing) + ".")
    out.append("")

    kavo = results["kavo"]
    groups = collections.defaultdict(list)
    for rel in files:
        if not kavo[rel].ok:
            groups[kavo[rel].message].append(rel)
    out.append("## kavo's failures, by message")
    out.append("")
    if not groups:
        out.append("none")
    for message, rels in sorted(groups.items(), key=lambda g: (-len(g[1]), g[0])):
        peers_ok = [t for t in tools if t != "kavo" and all(results[t][r].ok for r in rels)]
        out.append("- %d: \"%s\" (%s)%s" % (len(rels), message, ", ".join(rels),
                                              "; converted by " + ", ".join(peers_ok) if peers_ok else ""))
    out.append("")
    for tool in tools:
        failed = [rel for rel in files if not results[tool][rel].ok]
        if tool != "kavo" and failed:
            out.append("%s fails on %d: %s" % (tool, len(failed), "; ".join(
                "%s (\"%s\")" % (rel, results[tool][rel].message[:100]) for rel in failed)))
    out.append("")
    for tool in tools:
        if tool == "kavo":
            continue
        refused = [rel for rel in files if results[tool][rel].ok and not kavo[rel].ok]
        out.append("Files %s converts and kavo does not: %d%s" % (tool, len(refused), (" (" + ", ".join(refused) + ")") if refused else ""))
    out.append("")

    pages = {t: {rel: read_page(r.out) for rel, r in results[t].items() if r.ok} for t in tools}
    if "pandoc" in pages:
        both = [rel for rel in files if rel in pages["kavo"] and rel in pages["pandoc"]]
        common = kavo_total = pandoc_total = 0
        per_file = []
        for rel in both:
            k, p = pages["kavo"][rel].words, pages["pandoc"][rel].words
            c = sum((k & p).values())
            common += c
            kavo_total += sum(k.values())
            pandoc_total += sum(p.values())
            per_file.append((rel, c, sum(k.values()), sum(p.values()), k - p, p - k))
        out.append("## Words against pandoc")
        out.append("")
        out.append("Over the %d files both convert: pandoc %d words, kavo %d, %d in common: "
                   "recall %s, precision %s." % (len(both), pandoc_total, kavo_total, common,
                                                 pct(common, pandoc_total), pct(common, kavo_total)))
        if "soffice" in pages:
            # pandoc leaves out some text a reader sees (text boxes, caption numbers): a word
            # of kavo's counts as seen when pandoc or LibreOffice shows it.
            trio = [rel for rel in both if rel in pages["soffice"]]
            seen = sum(sum((pages["kavo"][rel].words & (pages["pandoc"][rel].words | pages["soffice"][rel].words)).values())
                       for rel in trio)
            total = sum(sum(pages["kavo"][rel].words.values()) for rel in trio)
            out.append("")
            out.append("Precision against pandoc or LibreOffice (a word of kavo's page that either shows), "
                       "over the %d files all three convert: %s of %d words." % (len(trio), pct(seen, total), total))
        shown = [rel for rel in both if pages["kavo"][rel].comment_words]
        if shown:
            out.append("")
            out.append("Left out of these figures: the words of kavo's comments (div class=\"comments\"), "
                       "%d in %d files; pandoc leaves comments out and LibreOffice writes them as HTML comments."
                       % (sum(pages["kavo"][rel].comment_words for rel in shown), len(shown)))
        out.append("")
        out.append("Lowest recall (words of pandoc's page missing from kavo's):")
        for rel, c, kt, pt, extra, lost in sorted(per_file, key=lambda x: (x[1] / x[3] if x[3] else 1))[:8]:
            if pt and c < pt:
                out.append("- %s: %s of %d; missing e.g. %s" % (rel, pct(c, pt), pt, sample(lost)))
        out.append("")
        out.append("Lowest precision (words of kavo's page that pandoc does not show):")
        for rel, c, kt, pt, extra, lost in sorted(per_file, key=lambda x: (x[1] / x[2] if x[2] else 1))[:8]:
            if kt and c < kt:
                out.append("- %s: %s of %d; extra e.g. %s" % (rel, pct(c, kt), kt, sample(extra)))
        out.append("")

    out.append("## Elements side by side")
    out.append("")
    out.append("Totals over the files every converter listed here converts (%s)." % ", ".join(tools))
    everyone = [rel for rel in files if all(rel in pages[t] for t in tools)]
    out.append("")
    out.append("| element | " + " | ".join(tools) + " |")
    out.append("| --- |" + " ---: |" * len(tools))
    for feature in FEATURES:
        out.append("| %s | %s |" % (feature, " | ".join(str(sum(pages[t][rel].counts[feature] for rel in everyone)) for t in tools)))
    out.append("")
    if "pandoc" in pages:
        out.append("Files where kavo has fewer than half of pandoc's count:")
        out.append("")
        short = collections.defaultdict(list)
        for rel in files:
            if rel in pages["kavo"] and rel in pages["pandoc"]:
                for feature in FEATURES:
                    k, p = pages["kavo"][rel].counts[feature], pages["pandoc"][rel].counts[feature]
                    if 2 * k < p:
                        short[feature].append("%s (%d of %d)" % (rel, k, p))
        files_short = {x.split(" (")[0] for v in short.values() for x in v}
        out.append("%d files in all." % len(files_short))
        for feature in FEATURES:
            out.append("- %s: %d%s" % (feature, len(short[feature]), (": " + ", ".join(short[feature])) if short[feature] else ""))
        out.append("")

    out.append("## Features the documents use")
    out.append("")
    out.append("Files that use each feature (read from the packages' XML; the two \"shown by kavo\" "
               "rows are found on kavo's pages).")
    out.append("")
    scans = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        def one(rel):
            text = pages["kavo"][rel].body if rel in pages["kavo"] else None
            return rel, scan(os.path.join(corpus, rel), text)
        for rel, found in pool.map(one, files):
            scans[rel] = found
    out.append("| item | files | feature: files |")
    out.append("| ---: | ---: | --- |")
    for number, title, features in ITEMS:
        touched = [rel for rel in files if any(scans[rel].get(f) for f in features)]
        detail = "; ".join("%s: %d" % (f, sum(1 for rel in files if scans[rel].get(f))) for f in features)
        out.append("| %d %s | %d | %s |" % (number, title, len(touched), detail))
    out.append("")
    out.append("The files, by feature:")
    out.append("")
    for number, title, features in ITEMS:
        for f in features:
            having = [rel for rel in files if scans[rel].get(f)]
            if having:
                out.append("- %d, %s: %s" % (number, f, ", ".join(having)))
    return out


def sample(counter, n=6):
    return ", ".join("'%s'" % w_ for w_, _ in counter.most_common(n)) or "-"


# ---------------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=("check", "report"))
    parser.add_argument("--kavo", required=True, help="the kavo program")
    parser.add_argument("--corpus", help="the folder of DOCX files, unless $KAVO_DOCX_CORPUS names one")
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "corpus"), help="where pages are written")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--timeout", type=float, default=60, help="seconds per file and converter")
    parser.add_argument("--expected", default=os.path.join(HERE, "expected.tsv"))
    parser.add_argument("--min-recall", type=float, default=0.95,
                        help="check: the least share of the main part's words a page keeps")
    parser.add_argument("--peers", default="pandoc,soffice,mammoth")
    parser.add_argument("--markdown", help="report: also write the report into this file")
    args = parser.parse_args()

    corpus = os.environ.get("KAVO_DOCX_CORPUS") or args.corpus or os.path.join(ROOT, "..", "shared", "docx-corpus")
    corpus = os.path.abspath(corpus)
    files = corpus_files(corpus) if os.path.isdir(corpus) else []
    if not files:
        print("no DOCX corpus at %s (set KAVO_DOCX_CORPUS or the CMake cache variable KAVO_DOCX_CORPUS): skipped" % corpus)
        return SKIP
    args.work = os.path.abspath(args.work)
    return cmd_check(args, corpus, files) if args.mode == "check" else cmd_report(args, corpus, files)


if __name__ == "__main__":
    sys.exit(main())
