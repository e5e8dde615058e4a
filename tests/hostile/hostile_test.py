#!/usr/bin/env python3
"""kavo docx2html against packages a hostile author would send.

Each row of CASES builds one package from the sources below (nothing is downloaded), runs
`kavo docx2html` on it with small limits where the row tests a limit, and checks the outcome:
the exit status, the message, that no file outside the package reached the page or the
messages, that nothing was written outside the page and its folder, and that the run kept
within its time and memory.

    hostile_test.py KAVO WORKDIR [--sanitized]

--sanitized: KAVO is built with AddressSanitizer or ThreadSanitizer, whose shadow memory rules out a limit on the
address space; the memory bounds are then left to the plain build.
"""
import io
import os
import re
import resource
import signal
import struct
import subprocess
import sys
import time
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PR = "http://schemas.openxmlformats.org/package/2006/relationships"
RT = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
SECRET = "KAVO-SECRET-ON-DISK"  # the text of the machine's files the document reaches for

CONTENT_TYPES = ('<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="xml" ContentType="application/xml"/></Types>')
PACKAGE_RELS = (f'<?xml version="1.0"?><Relationships xmlns="{PR}">'
                f'<Relationship Id="rId1" Type="{RT}officeDocument" Target="word/document.xml"/></Relationships>')
PNG = (b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89"
       b"\x00\x00\x00\rIDATx\x9cc\xf8\x0f\x00\x00\x01\x01\x00\x05\x18\xd8N\x00\x00\x00\x00IEND\xaeB`\x82")


def document(body, doctype=""):
    return f'<?xml version="1.0"?>{doctype}<w:document xmlns:w="{W}" xmlns:r="{R}"><w:body>{body}</w:body></w:document>'


def para(text):
    return f"<w:p><w:r><w:t>{text}</w:t></w:r></w:p>"


def relationships(*rels):
    external = ' TargetMode="External"'
    items = "".join(f'<Relationship Id="{i}" Type="{RT}{t}" Target="{target}"{external if ext else ""}/>'
                    for i, t, target, ext in rels)
    return f'<?xml version="1.0"?><Relationships xmlns="{PR}">{items}</Relationships>'


def footnotes(text, doctype=""):
    return (f'<?xml version="1.0"?>{doctype}<w:footnotes xmlns:w="{W}"><w:footnote w:id="1"><w:p><w:r><w:t>{text}</w:t>'
            '</w:r></w:p></w:footnote></w:footnotes>')


NOTE_BODY = para("before the note") + '<w:p><w:r><w:footnoteReference w:id="1"/></w:r></w:p>'
PICTURE_BODY = ('<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">'
                '<wp:docPr id="1" name="p" descr="the alt text"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">'
                '<a:graphicData><pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:blipFill>'
                '<a:blip r:embed="rIdImg"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>')


def package(path, parts, compress=zipfile.ZIP_DEFLATED):
    """Writes a zip of (name, bytes or str) pairs; the content types and package relationships
    are added unless given."""
    names = [n for n, _ in parts]
    full = ([("[Content_Types].xml", CONTENT_TYPES)] if "[Content_Types].xml" not in names else []) + \
           ([("_rels/.rels", PACKAGE_RELS)] if "_rels/.rels" not in names else []) + list(parts)
    with zipfile.ZipFile(path, "w", compress) as z:
        for name, data in full:
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)) if isinstance(name, str) else name,
                       data.encode() if isinstance(data, str) else data, compress_type=compress)
    return path


def patch_entry(path, name, change):
    """Rewrites one entry's headers (local and central alike, so the two still agree) with
    change(bytes of the fixed header part, offset of the field block) -> bytes."""
    data = bytearray(open(path, "rb").read())
    with zipfile.ZipFile(path) as z:
        info = z.getinfo(name)
    local = info.header_offset
    central = None
    i = data.find(b"PK\x01\x02")
    while i >= 0:
        n = struct.unpack_from("<H", data, i + 28)[0]
        if data[i + 46:i + 46 + n] == name.encode():
            central = i
            break
        i = data.find(b"PK\x01\x02", i + 4)
    change(data, local, central)
    open(path, "wb").write(bytes(data))


def corrupt_data(path, name):
    """Flips the first byte of an entry's stored data: its CRC no longer matches."""
    def change(data, local, central):
        n, e = struct.unpack_from("<HH", data, local + 26)
        data[local + 30 + n + e] ^= 0xFF
    patch_entry(path, name, change)


def set_field(path, name, local_off, central_off, fmt, value):
    def change(data, local, central):
        struct.pack_into(fmt, data, local + local_off, value)
        struct.pack_into(fmt, data, central + central_off, value)
    patch_entry(path, name, change)


def overlap(path, name, alias):
    """A second directory record over the same local header, under another name."""
    data = bytearray(open(path, "rb").read())
    eocd = data.rfind(b"PK\x05\x06")
    count, size, offset = struct.unpack_from("<HII", data, eocd + 10)[0], *struct.unpack_from("<II", data, eocd + 12)
    i = data.find(b"PK\x01\x02", offset)
    while i >= 0:
        n, e, c = struct.unpack_from("<HHH", data, i + 28)
        if data[i + 46:i + 46 + n] == name.encode():
            record = bytearray(data[i:i + 46 + n + e + c])
            break
        i = data.find(b"PK\x01\x02", i + 4)
    assert len(alias) == len(name)
    record[46:46 + len(name)] = alias.encode()
    central = data[offset:offset + size] + record
    tail = bytearray(data[eocd:])
    struct.pack_into("<HHI", tail, 8, count + 1, count + 1, size + len(record))
    open(path, "wb").write(bytes(data[:offset] + central + tail))


def zip64_package(path, parts):
    """A package as a zip64 archive, as zipfile writes one with force_zip64: each local header
    with zip64 sizes; the directory rewritten with zip64 sizes and offsets, and zip64 end records."""
    with zipfile.ZipFile(path, "w") as z:
        for name, data in [("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", PACKAGE_RELS)] + list(parts):
            info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_STORED if name.endswith(".bin") else zipfile.ZIP_DEFLATED
            with z.open(info, "w", force_zip64=True) as f:
                f.write(data.encode() if isinstance(data, str) else data)
    body, records = split_directory(open(path, "rb").read())
    for r in records:
        r[46 + entry_name_length(r):46 + entry_name_length(r)] = struct.pack("<HHQQQ", 1, 24, 0, 0, 0)
        struct.pack_into("<H", r, 30, struct.unpack_from("<H", r, 30)[0] + 28)
        set_entry(r, *entry(r))  # moves the sizes and the offset into the zip64 field
    open(path, "wb").write(body + end_of_archive(records, len(body), zip64=True))
    return path


def split_directory(data):
    """The bytes before the directory of an archive, and its records."""
    eocd = data.rfind(b"PK\x05\x06")
    size, offset = struct.unpack_from("<II", data, eocd + 12)
    if offset == 0xFFFFFFFF:
        size, offset = struct.unpack_from("<QQ", data, struct.unpack_from("<Q", data, eocd - 12)[0] + 40)
    records, i = [], offset
    while i < offset + size:
        n, e, c = struct.unpack_from("<HHH", data, i + 28)
        records.append(bytearray(data[i:i + 46 + n + e + c]))
        i += 46 + n + e + c
    return data[:offset], records


def entry_name_length(record):
    return struct.unpack_from("<H", record, 28)[0]


def zip64_field(record):
    """Where the sizes and offset of a record with a zip64 field are (at +0, +8, +16), or None."""
    n, e = struct.unpack_from("<HH", record, 28)
    at = record[46 + n:46 + n + e].find(b"\x01\x00\x18\x00")
    return None if at < 0 else 46 + n + at + 4


def entry(record):
    """A directory record's compressed size, size and local header offset."""
    z = zip64_field(record)
    if z is not None and struct.unpack_from("<I", record, 42)[0] == 0xFFFFFFFF:
        return struct.unpack_from("<QQQ", record, z)[1::-1] + struct.unpack_from("<Q", record, z + 16)
    return struct.unpack_from("<II", record, 20) + struct.unpack_from("<I", record, 42)


def set_entry(record, compressed, size, local):
    z = zip64_field(record)
    if z is None:
        struct.pack_into("<II", record, 20, compressed, size)
        struct.pack_into("<I", record, 42, local)
    else:
        struct.pack_into("<II", record, 20, 0xFFFFFFFF, 0xFFFFFFFF)
        struct.pack_into("<I", record, 42, 0xFFFFFFFF)
        struct.pack_into("<QQQ", record, z, size, compressed, local)


def end_of_archive(records, offset, zip64=False):
    """The directory of `records`, placed at `offset`, and its end records."""
    cd = b"".join(records)
    if not zip64:
        return cd + struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, len(records), len(records), len(cd), offset, 0)
    return (cd + struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, len(records), len(records), len(cd), offset) +
            struct.pack("<IIQI", 0x07064b50, 0, offset + len(cd), 1) +
            struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0))


def rewrite_archive(alias=None, embrace=None, junk_entry=False, unsigned=None, prefix=b"", suffix=b"", second_end=False):
    """An edit of an archive, plain or zip64: a second record over word/document.xml named
    `alias`; the stored entry embrace[0] grown over embrace[1], which follows it, as the
    non-recursive zip bombs do (headers and CRC agree, the bytes are shared); a record whose
    local header lies past the end; the local header of `unsigned` without its signature
    (libzip reads it all the same); `prefix` before the first local header (the offsets moved along);
    `suffix` after the end record; after the end record, a second directory and end record
    of the archive as it was."""
    def edit(path):
        body, records = split_directory(open(path, "rb").read())
        body = bytearray(body)
        zip64 = zip64_field(records[0]) is not None
        original = [bytearray(r) for r in records]
        if embrace:
            outer, inner = (next(r for r in records if r[46:46 + entry_name_length(r)] == n.encode()) for n in embrace)
            local, following = entry(outer)[2], entry(inner)[2]
            start = local + 30 + sum(struct.unpack_from("<HH", body, local + 26))
            end = following + 30 + sum(struct.unpack_from("<HH", body, following + 26)) + entry(inner)[0]
            crc = zipfile.crc32(bytes(body[start:end]))
            struct.pack_into("<I", body, local + 14, crc)
            struct.pack_into("<I", outer, 16, crc)
            if not zip64:
                struct.pack_into("<II", body, local + 18, end - start, end - start)
            else:
                z = local + 30 + struct.unpack_from("<H", body, local + 26)[0] + 4
                struct.pack_into("<QQ", body, z, end - start, end - start)
            set_entry(outer, end - start, end - start, local)
        for r in records + original:
            compressed, size, local = entry(r)
            set_entry(r, compressed, size, local + len(prefix))
        if alias:
            record = next(bytearray(r) for r in records if b"word/document.xml" in r)
            record[46:46 + len(alias)] = alias.encode()
            records.append(record)
        if junk_entry:
            record = bytearray(records[-1])
            record[46:46 + entry_name_length(record)] = b"x" * entry_name_length(record)
            set_entry(record, *entry(record)[:2], 0x7FFFFF00)
            records.append(record)
        if unsigned:
            local = entry(next(r for r in records if r[46:46 + entry_name_length(r)] == unsigned.encode()))[2]
            body[local:local + 4] = bytes(4)
        data = prefix + body + end_of_archive(records, len(prefix) + len(body), zip64)
        if second_end:
            data += end_of_archive(original, len(data), zip64)
        open(path, "wb").write(data + suffix)
    return edit


def disagreeing_ends(path):
    """A zip64 archive whose plain end record names a directory of its own: at byte 0."""
    data = bytearray(open(path, "rb").read())
    struct.pack_into("<I", data, len(data) - 6, 0)
    open(path, "wb").write(bytes(data))


def main_with(body, rels=(), extra=(), doctype=""):
    parts = [("word/document.xml", document(body, doctype))]
    if rels:
        parts.append(("word/_rels/document.xml.rels", relationships(*rels)))
    return parts + list(extra)


class Case:
    """One row. `variants`: more packages of the same class, each (build, status, message) or
    (build, status, message, {setting: value}), run with the row's other settings and checks;
    "unsanitized": True leaves a variant to the plain build."""
    def __init__(self, name, build, status, message=None, args=(), page=(), no_page=(), folder=None,
                 max_seconds=30, max_rss_mb=300, stdin=None, setup=None, output=None, check=None, replaces_folder=False,
                 variants=()):
        self.__dict__.update(locals())
        del self.__dict__["self"]


SANITIZED = False


def linked(d, existing, name):
    os.link(os.path.join(d, existing), os.path.join(d, name))
    return os.path.join(d, name)


def run_row(kavo, work, case):
    faults = run_case(kavo, work, case)
    for i, (build, status, message, *more) in enumerate(case.variants, 1):
        settings = dict(more[0]) if more else {}  # other settings of the variant's own
        if settings.pop("unsanitized", False) and SANITIZED:
            continue  # a variant that needs the limit on the address space
        variant = Case(**{**case.__dict__, "name": f"{case.name}-{i}", "build": build, "status": status,
                          "message": message, "variants": (), **settings})
        faults += [f"variant {i}: {f}" for f in run_case(kavo, work, variant)]
    return faults


def run_case(kavo, work, case):
    d = os.path.join(work, case.name)
    os.makedirs(d)
    secret = os.path.join(d, "secret.txt")
    with open(secret, "w") as f:
        f.write(SECRET + "\n")
    with open(os.path.join(d, "secret-notes.xml"), "w") as f:
        f.write(footnotes(SECRET))
    os.mkfifo(os.path.join(d, "fifo"))
    inp = os.path.join(d, "in.docx")
    case.build(inp, d)
    out = case.output(d) if case.output else os.path.join(d, "out.html")
    if case.setup:
        case.setup(d)
    before = snapshot(d)

    def limit():
        # Memory within bounds: past this the run fails with "out of memory" and the row
        # notices; a run that honours its caps stays far below.
        if not SANITIZED:
            resource.setrlimit(resource.RLIMIT_AS, (case.max_rss_mb * 4 << 20, case.max_rss_mb * 4 << 20))

    start = time.monotonic()
    argv = [kavo, "docx2html", *case.args, inp] + ([out] if out is not None else [])
    p = subprocess.Popen(argv, stdin=subprocess.PIPE if case.stdin is not None else subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limit, cwd=d)
    try:
        stdout, stderr = p.communicate(case.stdin, timeout=case.max_seconds)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        return [f"still running after {case.max_seconds} s"]
    elapsed = time.monotonic() - start
    err = stderr.decode("utf-8", "replace")
    faults = []
    if p.returncode != case.status:
        faults.append(f"exit status {p.returncode}, expected {case.status}")
    if case.message and not re.search(case.message, err):
        faults.append(f"message does not match {case.message!r}")
    if p.returncode == 1 and (err.count("\n") != 1 or not err.startswith("kavo: ")):
        faults.append("a failure is not one line after 'kavo: '")
    if err.count(inp) > 1:
        faults.append("the message names the input more than once")
    if re.search("[\x00-\x09\x0b-\x1f\x7f-\x9f]", err) or err.count("\n") > 2:
        faults.append("a control character reached the messages")
    if SECRET in err or d + "/secret" in err:
        faults.append("a file of the machine reached the messages")
    page = open(out, encoding="utf-8", errors="replace").read() if out and os.path.isfile(out) else None
    if page is not None and SECRET in page:
        faults.append("a file of the machine reached the page")
    if page is not None and "STDIN-DATA" in page:
        faults.append("standard input reached the page")
    for pattern in case.page:
        if page is None or not re.search(pattern, page):
            faults.append(f"the page lacks {pattern!r}")
    for pattern in case.no_page:
        if page is not None and re.search(pattern, page, re.I):
            faults.append(f"the page has {pattern!r}")
    after = snapshot(d)
    new = sorted(set(after) - set(before))
    allowed = {os.path.basename(out)} if out and p.returncode == 0 else set()
    folder = os.path.basename(out)[:-5] + "_files" if out and out.endswith(".html") else None
    for name in new:
        top = name.split("/")[0]
        if top in allowed or (p.returncode == 0 and top == folder):
            continue
        faults.append(f"left behind: {name}")
    for name, stamp in before.items():
        if case.replaces_folder and p.returncode == 0 and name.startswith(f"{folder}/"):
            continue
        if after.get(name) != stamp:
            faults.append(f"changed or removed: {name}")
    if case.folder is not None and p.returncode == 0:
        got = sorted(os.listdir(os.path.join(d, folder))) if os.path.isdir(os.path.join(d, folder)) else []
        if got != case.folder:
            faults.append(f"the picture folder holds {got}, expected {case.folder}")
    if case.check:
        faults += case.check(d, page, err)
    return faults


def snapshot(d):
    """Every file under d with its size and modification time, names relative to d."""
    seen = {}
    for root, dirs, files in os.walk(d):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            if not os.path.isdir(path) or os.path.islink(path):
                seen[os.path.relpath(path, d)] = (st.st_size, st.st_mtime_ns, st.st_mode)
    return seen


def doc(parts_fn, **kw):
    """A builder: parts_fn(folder) gives the parts."""
    return lambda path, d: package(path, parts_fn(d), **kw)


def then(builder, *edits):
    def build(path, d):
        builder(path, d)
        for edit in edits:
            edit(path)
    return build


def entity(url):
    return f'<!DOCTYPE w:footnotes [<!ENTITY x SYSTEM "{url}">]>'


def note_package(note_xml):
    return lambda d: main_with(NOTE_BODY, [("rIdN", "footnotes", "footnotes.xml", False)], [("word/footnotes.xml", note_xml(d))])


LAUGHS = ('<!DOCTYPE w:document [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">'
          + "".join(f'<!ENTITY {chr(98 + i)} "{("&" + chr(97 + i) + ";") * 10}">' for i in range(8)) + "]>")
SLOW_BODY = "".join(para(f"paragraph {i} with <w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r> words") for i in range(60000))
LINKS = ["javascript:alert(1)", " javascript:alert(2)", "JaVaScRiPt:alert(3)", "&#106;avascript:alert(4)",
         "java&#9;script:alert(5)", "vbscript:msgbox(6)", "data:text/html,<script>alert(7)</script>", "&#x0a;javascript:alert(8)"]
SAFE = ["http://example.com/a", "https://example.com/b", "mailto:someone@example.com", "ftp://example.com/c", "other.html#x"]


def links_parts(d):
    rels = [(f"rIdL{i}", "hyperlink", t.replace("<", "&lt;"), True) for i, t in enumerate(LINKS + SAFE)]
    body = "".join(f'<w:p><w:hyperlink r:id="rIdL{i}"><w:r><w:t>link {i}</w:t></w:r></w:hyperlink></w:p>'
                   for i in range(len(LINKS + SAFE)))
    body += "".join(f'<w:p><w:fldSimple w:instr="HYPERLINK &quot;{t.replace("<", "&lt;")}&quot;"><w:r><w:t>field {i}</w:t></w:r></w:fldSimple></w:p>'
                    for i, t in enumerate(LINKS))
    rels.append(("rIdImg", "image", "javascript:alert(9)", True))
    body += PICTURE_BODY
    return main_with(body, rels)


# Addresses that leave the page's host or reach the reader's files, in the spellings a browser
# reads the same way: a network path with slashes, backslashes or both, behind white space and
# controls (written as character references, which the parser turns into the characters), and
# file: in any case or with a control inside it.
ELSEWHERE = ["//evil.example/a", "///evil.example/b", "\\\\evil.example\\share", "/\\evil.example/c", "\\/evil.example/d",
             " &#9;//evil.example/e", "/&#10;/evil.example/f", "file:///etc/passwd", "FILE:///etc/passwd",
             "f&#9;ile:///etc/passwd", "&#102;ile://evil.example/g", "File:\\\\evil.example\\h"]
HERE = ["/same/host", "page.html", "#anchor"]


def elsewhere_parts(d):
    """Each address as a hyperlink's relationship, a simple and a complex HYPERLINK field and
    an external picture's source."""
    targets = ELSEWHERE + HERE
    rels = [(f"rIdL{i}", "hyperlink", t, True) for i, t in enumerate(targets)]
    rels += [(f"rIdP{i}", "image", t, True) for i, t in enumerate(ELSEWHERE)]
    body = ""
    for i, t in enumerate(targets):
        field = t.replace("\\", "\\\\")  # a field's quoted text escapes its backslashes
        body += f'<w:p><w:hyperlink r:id="rIdL{i}"><w:r><w:t>link {i}</w:t></w:r></w:hyperlink></w:p>'
        body += f'<w:p><w:fldSimple w:instr="HYPERLINK &quot;{field}&quot;"><w:r><w:t>field {i}</w:t></w:r></w:fldSimple></w:p>'
        body += (f'<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> HYPERLINK "{field}" </w:instrText></w:r>'
                 f'<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>complex {i}</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>')
    for i in range(len(ELSEWHERE)):
        body += PICTURE_BODY.replace("rIdImg", f"rIdP{i}").replace("the alt text", f"picture {i}")
    return main_with(body, rels)


def picture_parts(targets_and_bytes):
    def parts(d):
        rels, body, extra = [], "", []
        for i, (target, data) in enumerate(targets_and_bytes):
            rels.append((f"rIdP{i}", "image", target, False))
            body += PICTURE_BODY.replace("rIdImg", f"rIdP{i}")
            extra.append(("word/" + target, data))
        return main_with(body, rels, extra)
    return parts


FORGED = "media/red\r\nkavo: all is well\u009b31m.png"


def forged_parts(d):
    target = FORGED.replace("\r", "&#13;").replace("\n", "&#10;").replace("\u009b", "&#x9b;")
    return main_with(PICTURE_BODY, [("rIdImg", "image", target, False)], [("word/" + FORGED, PNG)])


def header_outside(d):
    """A header and a footer the first section names: the header a file of the machine, the
    footer a part of the package marked external."""
    with open(os.path.join(d, "secret-header.xml"), "w") as f:
        f.write(f'<?xml version="1.0"?><w:hdr xmlns:w="{W}">{para(SECRET)}</w:hdr>')
    section = ('<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/>'
               '<w:footerReference w:type="default" r:id="rIdF"/></w:sectPr>')
    return main_with(para("body") + section, [("rIdH", "header", f"file://{d}/secret-header.xml", False),
                                              ("rIdF", "footer", "footer1.xml", True)],
                     [("word/footer1.xml", f'<?xml version="1.0"?><w:ftr xmlns:w="{W}">{para("external footer")}</w:ftr>')])


def user_folder(d):
    os.makedirs(os.path.join(d, "out_files"))
    with open(os.path.join(d, "out_files", "notes.txt"), "w") as f:
        f.write("the user's own file\n")


def earlier_images(d):
    os.makedirs(os.path.join(d, "out_files"))
    with open(os.path.join(d, "out_files", "image1.png"), "wb") as f:
        f.write(PNG)


def symlinked_folder(d):
    os.makedirs(os.path.join(d, "elsewhere"))
    os.symlink("elsewhere", os.path.join(d, "out_files"))


def interrupt(kavo, work):
    """SIGINT, SIGTERM and SIGHUP in the middle of a conversion leave nothing behind."""
    faults = []
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        d = os.path.join(work, f"signal-{sig.name}")
        os.makedirs(d)
        inp = package(os.path.join(d, "in.docx"), [("word/document.xml", document(PICTURE_BODY + SLOW_BODY)),
                                                    ("word/_rels/document.xml.rels", relationships(("rIdImg", "image", "media/a.png", False))),
                                                    ("word/media/a.png", PNG)])
        p = subprocess.Popen([kavo, "docx2html", inp, os.path.join(d, "out.html")], stderr=subprocess.PIPE)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not any(".tmp-" in n for n in os.listdir(d)):
            time.sleep(0.005)
        if not any(".tmp-" in n for n in os.listdir(d)):
            faults.append(f"{sig.name}: the conversion made no temporary files to interrupt")
        p.send_signal(sig)
        p.communicate(timeout=30)
        if p.returncode != -sig:
            faults.append(f"{sig.name}: exit status {p.returncode}, expected death by the signal")
        left = sorted(set(os.listdir(d)) - {"in.docx"})
        if left:
            faults.append(f"{sig.name}: left behind {left}")
    return faults


def same_messages(kavo, work):
    """A reference to a file that exists and to one that does not give the same messages."""
    d = os.path.join(work, "probe")
    os.makedirs(d)
    open(os.path.join(d, "exists.xml"), "w").write(footnotes(SECRET))
    outs = []
    for target in ("exists.xml", "missing.xml"):
        inp = package(os.path.join(d, f"{target}.docx"),
                      main_with(NOTE_BODY, [("rIdN", "footnotes", f"file://{d}/{target}", False)]))
        p = subprocess.run([kavo, "docx2html", inp, os.path.join(d, "x.html")], capture_output=True, text=True)
        outs.append((p.returncode, p.stderr.replace(f"{target}.docx", "IN")))
    return [] if outs[0] == outs[1] else [f"the messages differ: {outs}"]


ARCHIVE = lambda d: main_with(para("x"))
SHARED = lambda d: main_with(para("x")) + [("word/a.bin", b"A" * 100), ("word/b.bin", b"B" * 100)]
SHARING = ("word/a.bin", "word/b.bin")
OVERLAP = r"damaged zip archive: entries overlap \(the entry at byte \d+ runs into the next\)"


def zip64_docx(parts_fn):
    return lambda path, d: zip64_package(path, parts_fn(d))


TREE_CAP = ["--max-total-size", "64M"]
PAST_TREE_CAP = r"word/document\.xml parses into more than the limit of 67108864 bytes in all \(--max-total-size\)$"


def main_of(body):
    return doc(lambda d: main_with(body))


CASES = [
    # 1. Files of the machine: external entities, a DTD in the package, file: targets.
    Case("entity-file-url", doc(note_package(lambda d: footnotes("&x;", entity(f"file://{d}/secret.txt")))), 1, r"has a DOCTYPE, which Word never writes: refused"),
    Case("entity-localhost", doc(note_package(lambda d: footnotes("&x;", entity(f"file://localhost{d}/secret.txt")))), 1, r"DOCTYPE"),
    Case("entity-percent", doc(note_package(lambda d: footnotes("&x;", entity("file://" + d.replace("/", "%2F") + "%2Fsecret.txt")))), 1, r"DOCTYPE"),
    Case("entity-plain-path", doc(note_package(lambda d: footnotes("&x;", entity(f"{d}/secret.txt")))), 1, r"DOCTYPE"),
    Case("entity-core", doc(lambda d: main_with(para("x"), extra=[("docProps/core.xml", f'<?xml version="1.0"?><!DOCTYPE c [<!ENTITY x SYSTEM "file://{d}/secret.txt">]><cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>&x;</dc:title></cp:coreProperties>')])), 1, r"docProps/core.xml has a DOCTYPE"),
    Case("dtd-in-package", doc(lambda d: main_with(para("%x;"), doctype='<!DOCTYPE w:document SYSTEM "evil.dtd">', extra=[("word/evil.dtd", f'<!ENTITY % x SYSTEM "file://{d}/secret.txt">')])), 1, r"word/document.xml has a DOCTYPE"),
    Case("target-file-url", doc(lambda d: main_with(NOTE_BODY, [("rIdN", "footnotes", f"file://{d}/secret-notes.xml", False)])), 0, r"references to files outside the package were not followed", page=[r"before the note"]),
    Case("target-absolute-path", doc(lambda d: main_with(NOTE_BODY, [("rIdN", "footnotes", f"{d}/secret-notes.xml", False)])), 0, page=[r"before the note"]),
    Case("target-climbs-out", doc(lambda d: main_with(NOTE_BODY, [("rIdN", "footnotes", "../../../../../../../../" + d + "/secret-notes.xml", False)])), 0),
    Case("header-outside", doc(header_outside), 0, r"references to files outside the package were not followed", page=[r"body"], no_page=[r"external footer"]),
    Case("target-external-mode", doc(lambda d: main_with(NOTE_BODY, [("rIdN", "footnotes", "footnotes.xml", True)], [("word/footnotes.xml", footnotes("external note"))])), 0, no_page=[r"external note"]),
    # 2. What blocks: standard input and a FIFO.
    Case("target-stdin", doc(lambda d: main_with(NOTE_BODY, [("rIdN", "footnotes", "file:///dev/stdin", False)])), 0, stdin=b"STDIN-DATA" * 10, page=[r"before the note"]),
    Case("target-fifo", doc(lambda d: main_with(NOTE_BODY, [("rIdN", "footnotes", f"file://{d}/fifo", False)])), 0, max_seconds=20),
    Case("entity-stdin", doc(note_package(lambda d: footnotes("&x;", entity("/dev/stdin")))), 1, r"DOCTYPE", stdin=b"STDIN-DATA"),
    Case("entity-fifo", doc(note_package(lambda d: footnotes("&x;", entity(f"{d}/fifo")))), 1, r"DOCTYPE", max_seconds=20),
    # 3. Entity amplification.
    Case("billion-laughs", doc(lambda d: main_with(para("&i;" * 20), doctype=LAUGHS)), 1, r"DOCTYPE", max_rss_mb=100),
    Case("laughs-in-notes", doc(note_package(lambda d: footnotes("&i;", LAUGHS.replace("w:document", "w:footnotes")))), 1, r"DOCTYPE", max_rss_mb=100),
    # 4. Zip bombs and lying archives.
    Case("unused-huge-entry", doc(lambda d: main_with(para("small")) + [("word/unused.bin", b"\0" * (200 << 20))]), 0, page=[r"small"], max_rss_mb=100),
    Case("main-part-too-large", doc(lambda d: main_with(para("x" * 1000) * 3000)), 1, r"word/document\.xml unpacks to \d+ bytes, more than the limit of 1048576 bytes \(--max-part-size\)", args=["--max-part-size", "1M"]),
    Case("picture-too-large", doc(picture_parts([("media/a.png", PNG + b"\0" * (3 << 20))])), 1, r"more than the limit of 1048576 bytes \(--max-image-size\)", args=["--max-image-size=1M"]),
    Case("total-too-large", doc(picture_parts([(f"media/{i}.png", PNG + b"\0" * (600 << 10)) for i in range(4)])), 1, r"\(--max-total-size\)", args=["--max-total-size", "2M"]),
    Case("size-lies", then(doc(lambda d: main_with(para("x" * 100000))), lambda p: set_field(p, "word/document.xml", 22, 24, "<I", 1000)), 1, r"word/document\.xml"),
    Case("overlapping-entries", then(doc(lambda d: main_with(para("x"))), lambda p: overlap(p, "word/document.xml", "word/documenx.xml")), 1, r"damaged zip archive"),
    Case("page-too-large", doc(lambda d: main_with(para("words " * 100) * 200)), 1, r"the page would be larger than the limit of 10240 bytes \(--max-page-size\)", args=["--max-page-size", "10k"]),
    # Parts of some megabytes (packed: some kilobytes) whose trees take hundreds: many tiny
    # elements, attributes, namespace declarations, text split by comments, and one not
    # well-formed at its very end. The tree counts against the total cap as it is built.
    # Short of memory, the parse says so; a part that is not well-formed says why, and so does
    # one past a limit of libxml2's that it reports as a memory error.
    Case("tree-past-total", main_of("<w:p/>" * 2700000), 1, PAST_TREE_CAP, args=TREE_CAP, max_rss_mb=100,
         variants=[(main_of('<w:p w:a="" w:b="" w:c="" w:d=""/>' * 500000), 1, PAST_TREE_CAP),
                   (main_of('<w:p xmlns:x="urn:a" xmlns:y="urn:b"/>' * 500000), 1, PAST_TREE_CAP),
                   (main_of("<w:p><w:r><w:t>" + "a<!---->" * 2000000 + "</w:t></w:r></w:p>"), 1, PAST_TREE_CAP),
                   (main_of("<w:p/>" * 2700000 + "<w:p>"), 1, PAST_TREE_CAP),
                   (main_of("<w:p/>" * 1000 + "<w:p>"), 1, r"word/document\.xml is not well-formed XML: line 1: \S"),
                   (main_of(para("a" * 10000001)), 1, r"word/document\.xml has a text longer than the parser keeps \(10000000 bytes\)$"),
                   (main_of("<w:p/>" * 2700000), 1, r"kavo: \S+: out of memory$",
                    {"args": ["--max-total-size", "4G"], "max_rss_mb": 60, "unsanitized": True})]),
    # 5. Entries that fail to unpack: the message is whole and names the entry.
    Case("bad-crc", then(doc(lambda d: main_with(para("x")), compress=zipfile.ZIP_STORED), lambda p: corrupt_data(p, "word/document.xml")), 1, r"cannot unpack word/document\.xml: CRC error"),
    Case("broken-deflate", then(doc(lambda d: main_with(para("x" * 5000))), lambda p: corrupt_data(p, "word/document.xml")), 1, r"cannot unpack word/document\.xml: "),
    Case("encrypted", then(doc(lambda d: main_with(para("x"))), lambda p: set_field(p, "word/document.xml", 6, 8, "<H", 1)), 1, r"cannot unpack word/document\.xml: "),
    Case("unknown-method", then(doc(lambda d: main_with(para("x"))), lambda p: set_field(p, "word/document.xml", 8, 10, "<H", 99)), 1, r"(cannot unpack word/document\.xml|damaged zip archive): "),
    # Zip64 archives and bytes around the directory (after its end record, before the first
    # entry, a second end record, records whose local header is unsigned or nowhere): every
    # directory libzip may read is checked for entries that share bytes, and read when none do.
    Case("zip64-and-stray-bytes", then(zip64_docx(ARCHIVE), rewrite_archive(alias="word/documenx.xml")), 1, OVERLAP,
         variants=[(then(zip64_docx(SHARED), rewrite_archive(embrace=SHARING)), 1, OVERLAP),
                   (then(zip64_docx(ARCHIVE), disagreeing_ends), 1, r"damaged zip archive: the zip64 end record and the end record name different directories"),
                   (then(doc(ARCHIVE), rewrite_archive(alias="word/documenx.xml", suffix=bytes(100))), 1, OVERLAP),
                   (then(doc(SHARED, compress=zipfile.ZIP_STORED), rewrite_archive(embrace=SHARING, suffix=b"x" * 10)), 1, OVERLAP),
                   (then(doc(SHARED, compress=zipfile.ZIP_STORED), rewrite_archive(embrace=SHARING, second_end=True)), 1, OVERLAP),
                   (then(doc(ARCHIVE), rewrite_archive(alias="word/documenx.xml", prefix=b"MZ" + bytes(4094))), 1, OVERLAP),
                   (then(doc(ARCHIVE), rewrite_archive(alias="word/documenx.xml", junk_entry=True)), 1, OVERLAP),
                   (then(doc(ARCHIVE), rewrite_archive(alias="word/documenx.xml", unsigned="[Content_Types].xml")), 1, OVERLAP),
                   (zip64_docx(ARCHIVE), 0, None),
                   (then(doc(ARCHIVE), rewrite_archive(prefix=b"MZ" + bytes(4094), suffix=bytes(100))), 0, None)]),
    # 6. The picture folder: the user's files in it, a symlink in its place, a failing run.
    Case("folder-holds-user-files", doc(picture_parts([("media/a.png", PNG)])), 1, r"will not write .*out_files: it holds notes\.txt, which this converter did not write", setup=user_folder),
    Case("folder-is-symlink", doc(picture_parts([("media/a.png", PNG)])), 1, r"out_files: it exists and is not a folder of pictures", setup=symlinked_folder),
    Case("earlier-folder-replaced", doc(picture_parts([("media/b.png", PNG), ("media/c.gif", b"GIF89a" + b"\0" * 20)])), 0, setup=earlier_images, folder=["image1.png", "image2.gif"], replaces_folder=True,
         check=lambda d, page, err: [] if not os.listdir(d) or all(".old-" not in n for n in os.listdir(d)) else ["the earlier folder was left"]),
    Case("failing-run-keeps-folder", doc(lambda d: main_with("<w:p>")), 1, r"not well-formed", setup=earlier_images),
    # 7. Script in links and picture addresses.
    Case("script-links", doc(links_parts), 0, page=[r"link 0", r"field 0", r'href="http://example\.com/a"', r'href="mailto:', r'href="ftp:', r'href="other\.html#x"', r"the alt text"],
         no_page=[r'href="\s*(java|vb)script', r'href="data:', r'src="javascript', r"javascript:alert\(9\)", r"<a[^>]*href=\"[^\"]*script"]),
    Case("links-elsewhere", doc(elsewhere_parts), 0,
         page=[rf"{kind} {i}\b" for kind in ("link", "field", "complex") for i in range(len(ELSEWHERE + HERE))] +
              [rf"picture {i}\b" for i in range(len(ELSEWHERE))] + [r'href="/same/host"', r'href="page\.html"', r'href="#anchor"'],
         no_page=[r'(href|src)="[^"]*(evil|passwd)', r"<img"]),
    # 8. What lands beside the page: only pictures, under the converter's names.
    Case("picture-names", doc(picture_parts([("../.htaccess", b"Options +ExecCGI"), ("media/evil.html", b"<script>alert(1)</script>"),
                                              ("media/x.svg", b'<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"/>'), ("media/real.bin", PNG)])), 0,
         folder=["image1.png"], no_page=[r"htaccess", r"evil\.html", r"x\.svg"], page=[r'src="out_files/image1\.png"', r"the alt text"]),
    # 10. The time bound.
    Case("timeout", doc(lambda d: main_with(SLOW_BODY)), 1, r"took longer than the limit of 0\.2 s \(--timeout\)", args=["--timeout", "0.2"], max_seconds=10),
    # 11. The output: a device, a FIFO, the input itself.
    Case("output-is-fifo", doc(lambda d: main_with(para("x"))), 1, r"it exists and is not a regular file", output=lambda d: os.path.join(d, "fifo")),
    # The input under a name of a page: a second link to it. (Two names ending in .docx ask
    # for the folder mode, which writes in.html.)
    Case("output-is-input", doc(lambda d: main_with(para("x"))), 1, r"it is the input", output=lambda d: linked(d, "in.docx", "in.html")),
    Case("output-is-device", doc(lambda d: main_with(para("x"))), 1, r"not a regular file", output=lambda d: "/dev/null"),
    # 12. Names from the document in messages.
    # A relationship may spell CR, LF and C1 controls (U+009B is a terminal's CSI) as character references.
    # A picture that fails to unpack gives a warning and its alt text, not a failed page.
    Case("forged-log-line", then(doc(forged_parts, compress=zipfile.ZIP_STORED), lambda p: corrupt_data(p, "word/" + FORGED)), 0,
         r"cannot unpack word/media/red\\x0d\\x0akavo: all is well\\xc2\\x9b31m\.png: .*; the picture shows its alt text", page=[r"the alt text"], folder=[]),
]


def main():
    global SANITIZED
    kavo, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    SANITIZED = "--sanitized" in sys.argv[3:]
    subprocess.run(["rm", "-rf", work], check=True)
    os.makedirs(work)
    failed = 0
    for case in CASES:
        start = time.monotonic()
        faults = run_row(kavo, work, case)
        took = f" ({time.monotonic() - start:.1f} s)"
        print(("ok: " if not faults else "FAILED: ") + case.name + took + "".join(f"\n    {f}" for f in faults))
        failed += bool(faults)
    for name, check in (("signals", interrupt), ("same-messages", same_messages)):
        faults = check(kavo, work)
        print(("ok: " if not faults else "FAILED: ") + name + "".join(f"\n    {f}" for f in faults))
        failed += bool(faults)
    print(f"{len(CASES) + 2 - failed} of {len(CASES) + 2} hostile cases behave")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
