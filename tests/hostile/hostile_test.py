#!/usr/bin/env python3
"""kavo docx2html against packages a hostile author would send.

Each row of CASES builds one package from the sources below (nothing is downloaded), runs
`kavo docx2html` on it with small limits where the row tests a limit, and checks the outcome:
the exit status, the message, that no file outside the package reached the page or the
messages, that nothing was written outside the page and its folder, and that the run kept
within its time and memory.

    hostile_test.py KAVO WORKDIR [--sanitized]

--sanitized: KAVO is built with AddressSanitizer or ThreadSanitizer, whose shadow memory rules out a limit on the
address space; the memory bounds are then left to the plain build, and each case's time bound is three times
as long.
"""
import io
import json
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
                 preexec=None, variants=()):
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
        if case.preexec:
            case.preexec()

    start = time.monotonic()
    argv = [kavo, "docx2html", *case.args, inp] + ([out] if out is not None else [])
    p = subprocess.Popen(argv, stdin=subprocess.PIPE if case.stdin is not None else subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limit, cwd=d)
    # A case's time is a bound on a hang, not a measure: a sanitized build runs some three
    # times slower, so it has three times as long.
    seconds = case.max_seconds * (3 if SANITIZED else 1)
    try:
        stdout, stderr = p.communicate(case.stdin, timeout=seconds)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        return [f"still running after {seconds} s"]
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
    shown = inlined(page)
    for pattern in case.page:
        if page is None or not re.search(pattern, shown):
            faults.append(f"the page lacks {pattern!r}")
    for pattern in case.no_page:
        if page is not None and re.search(pattern, shown, re.I):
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
    return faults + run_library(case, d, inp, page if p.returncode == 0 else None, err, limit)


# The converter's library, when it is given (--library): each row that a program could ask of
# it (no standard input, no page name of its own, no file set up beside the input, the
# process as it was started) is converted once more, in memory, through the Python package
# in a process of its own with the row's memory and time bounds, and must end as the command
# did: the same page and warnings, or the same line, and no file written.
LIBRARY = None
LIBRARY_RUNNER = r"""
import json, sys
sys.path.insert(0, sys.argv[1])
import kavo
options = json.loads(sys.argv[3])
try:
    result = kavo.docx2html(open(sys.argv[2], "rb").read(), name=sys.argv[2], **options)
    print(json.dumps({"status": 0, "html": result.html, "warnings": result.warnings}))
except kavo.ConversionError as e:
    print(json.dumps({"status": 1, "message": str(e)}))
"""
OPTION_NAMES = {"--max-part-size": "max_part_size", "--max-image-size": "max_image_size",
                "--max-total-size": "max_total_size", "--max-page-size": "max_page_size",
                "--timeout": "timeout", "--track-changes": "track_changes"}


def library_options(args):
    """The package's options for the command's `args`, or None when one has no counterpart."""
    options, args = {}, list(args)
    while args:
        arg = args.pop(0)
        name, _, value = arg.partition("=")
        if name not in OPTION_NAMES:
            return None
        value = value or args.pop(0)
        if name == "--timeout":
            options["timeout"] = float(value)
        elif name == "--track-changes":
            options["track_changes"] = value
        else:
            options[OPTION_NAMES[name]] = int(value[:-1]) << {"k": 10, "M": 20, "G": 30}[value[-1]] \
                if value[-1] in "kMG" else int(value)
    return options


def run_library(case, d, inp, command_page, command_err, limit):
    options = library_options(case.args)
    if LIBRARY is None or options is None or case.stdin is not None or case.output or case.setup or case.preexec:
        return []
    env = dict(os.environ, KAVO_DOCX2HTML_LIBRARY=LIBRARY)
    package = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python")
    before = snapshot(d)
    seconds = case.max_seconds * (3 if SANITIZED else 1)
    try:
        run = subprocess.run([sys.executable, "-c", LIBRARY_RUNNER, package, inp, json.dumps(options)], env=env, cwd=d,
                             capture_output=True, text=True, timeout=seconds, preexec_fn=limit)
    except subprocess.TimeoutExpired:
        return [f"through the library: still running after {seconds} s"]
    if run.returncode != 0 or not run.stdout:
        return [f"through the library: the process ended with {run.returncode}: {run.stderr.strip()[-300:]}"]
    got = json.loads(run.stdout)
    faults = []
    if got["status"] != case.status:
        faults.append(f"through the library: status {got['status']}, the command's {case.status}")
    elif got["status"] == 1 and "kavo: " + got["message"] != command_err.strip():
        faults.append(f"through the library: {got['message']!r}, the command's {command_err.strip()!r}")
    elif got["status"] == 0 and command_page is not None:
        # The page links its pictures by bare name in memory, by OUT_files/ in a file.
        if got["html"] != command_page.replace('src="out_files/', 'src="'):
            faults.append("through the library: another page than the command's")
        if ["kavo: " + w for w in got["warnings"]] != [line for line in command_err.splitlines() if line]:
            faults.append("through the library: other warnings than the command's")
    if snapshot(d) != before:
        faults.append("through the library: a file was written or changed")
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


def hidden_parts(d):
    """Text the author hid (w:vanish) in every part the page shows, directly and through each
    kind of style: the defaults, a paragraph style, a heading's, a character style, a link's;
    two hiding styles over each other show (toggles)."""
    hide = "<w:rPr><w:vanish/></w:rPr>"
    def run(text, rpr=""):
        return f'<w:r>{rpr}<w:t xml:space="preserve">{text}</w:t></w:r>'
    def styled(style, text, rpr=""):
        return f'<w:p><w:pPr><w:pStyle w:val="{style}"/></w:pPr>{run(text, rpr)}</w:p>'
    hush = '<w:rPr><w:rStyle w:val="Hush"/></w:rPr>'
    link = '<w:rPr><w:rStyle w:val="Link"/></w:rPr>'
    content = ("<w:p>" + run("visible ") + run("HIDDEN-WORDS direct", hide) + run("HIDDEN-WORDS special", "<w:rPr><w:specVanish/></w:rPr>") +
               run("HIDDEN-WORDS styled", hush) + run("HIDDEN-WORDS link", link) +
               run("shown again", '<w:rPr><w:vanish w:val="0"/></w:rPr>') + "</w:p>" +
               styled("Secret", "HIDDEN-WORDS paragraph") + styled("Heading1", "HIDDEN-WORDS heading") +
               styled("Secret", "both hide, so it shows", hush) +
               f'<w:tbl><w:tr><w:tc><w:p>{run("cell ")}{run("HIDDEN-WORDS cell", hide)}</w:p></w:tc></w:tr></w:tbl>' +
               '<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:footnoteReference w:id="2"/></w:r></w:p>')
    style = ('<w:style w:type="{0}" w:styleId="{1}"><w:name w:val="{2}"/><w:rPr><w:vanish/></w:rPr></w:style>')
    styles = (f'<?xml version="1.0"?><w:styles xmlns:w="{W}">' + style.format("paragraph", "Secret", "Secret") +
              style.format("paragraph", "Heading1", "heading 1") + style.format("character", "Hush", "Hush") +
              style.format("character", "Link", "Hyperlink") + "</w:styles>")
    ns = f'xmlns:w="{W}"'
    notes = (f'<?xml version="1.0"?><w:footnotes {ns}><w:footnote w:id="1"><w:p>{run("note ")}{run("HIDDEN-WORDS note", hide)}'
             f'</w:p></w:footnote><w:footnote w:id="2"><w:p>{run("HIDDEN-WORDS hidden reference")}</w:p></w:footnote></w:footnotes>')
    section = ('<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/>'
               '<w:footerReference w:type="default" r:id="rIdF"/></w:sectPr>')
    body = (content + '<w:p><w:r><w:footnoteReference w:id="1"/></w:r><w:r><w:commentReference w:id="0"/></w:r></w:p>' +
            section)
    return main_with(body, [("rIdS", "styles", "styles.xml", False), ("rIdN", "footnotes", "footnotes.xml", False),
                            ("rIdC", "comments", "comments.xml", False), ("rIdH", "header", "header1.xml", False),
                            ("rIdF", "footer", "footer1.xml", False)],
                     [("word/styles.xml", styles),
                      ("word/footnotes.xml", notes),
                      ("word/comments.xml", f'<?xml version="1.0"?><w:comments {ns}><w:comment w:id="0">{content}</w:comment></w:comments>'),
                      ("word/header1.xml", f'<?xml version="1.0"?><w:hdr {ns}>{content}</w:hdr>'),
                      ("word/footer1.xml", f'<?xml version="1.0"?><w:ftr {ns}>{content}</w:ftr>')])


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


C = "http://schemas.openxmlformats.org/drawingml/2006/chart"
CHART_BODY = ('<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">'
              '<wp:docPr id="1" name="c" descr="the chart"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">'
              f'<a:graphicData uri="{C}"><c:chart xmlns:c="{C}" r:id="rIdChart"/></a:graphicData></a:graphic></wp:inline>'
              '</w:drawing></w:r></w:p>')


def chart_parts(d, series=3, points=200000):
    """A chart of 600,000 cached points in 3 series: the page's table keeps 1000 rows."""
    pts = "".join(f'<c:pt idx="{i}"><c:v>{i}</c:v></c:pt>' for i in range(points))
    cats = "".join(f'<c:pt idx="{i}"><c:v>Q{i + 1}</c:v></c:pt>' for i in range(points))
    ser = (f'<c:ser><c:cat><c:strLit><c:ptCount val="{points}"/>{cats}</c:strLit></c:cat>'
           f'<c:val><c:numLit><c:ptCount val="{points}"/>{pts}</c:numLit></c:val></c:ser>')
    chart = (f'<?xml version="1.0"?><c:chartSpace xmlns:c="{C}"><c:chart><c:plotArea><c:lineChart>'
             + ser * series + '</c:lineChart></c:plotArea></c:chart></c:chartSpace>')
    return main_with(CHART_BODY, [("rIdChart", "chart", "charts/chart1.xml", False)], [("word/charts/chart1.xml", chart)])


def earlier_images(d):
    os.makedirs(os.path.join(d, "out_files"))
    with open(os.path.join(d, "out_files", "image1.png"), "wb") as f:
        f.write(PNG)


def symlinked_folder(d):
    os.makedirs(os.path.join(d, "elsewhere"))
    os.symlink("elsewhere", os.path.join(d, "out_files"))


def input_fifo(d):
    """The document's name a FIFO no one writes to."""
    os.remove(os.path.join(d, "in.docx"))
    os.mkfifo(os.path.join(d, "in.docx"))


def close_output_and_errors():
    os.close(1)
    os.close(2)


def file_size_limit():
    # Above what an instrumented build writes of its own at exit (coverage counters), below the page.
    resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))


def linked_page(d):
    """The output's name a symlink to a page elsewhere."""
    with open(os.path.join(d, "elsewhere.html"), "w") as f:
        f.write("a page of the user's\n")
    os.symlink("elsewhere.html", os.path.join(d, "out.html"))
    return os.path.join(d, "out.html")
# Values the document writes that the page's CSS, attributes and anchors take: each must come
# out in its grammar or not at all. The hostile values all name beacon.example.
BEACON = "url(http://beacon.example/b)"
CONVERTER_PROPERTIES = {"color", "background-color", "font-size", "font-family", "text-transform", "font-variant",
                        "text-align", "margin-left", "margin-right", "text-indent", "page-break-before",
                        "list-style-type", "text-decoration", "border-collapse", "border", "border-top", "border-right",
                        "border-bottom", "border-left", "max-width", "column-count", "column-gap", "border-spacing",
                        "table-layout", "width", "height", "padding", "vertical-align", "column-rule",
                        "font-weight", "font-style", "letter-spacing", "font-stretch", "aspect-ratio", "caption-side",
                        "margin-top", "margin-bottom", "line-height", "padding-top", "padding-right", "padding-bottom",
                        "padding-left"}


LOOK_RULE = re.compile(r"^([a-z0-9]+)\.(p[0-9]+) \{ (.*) \}$", re.M)


def inlined(page):
    """The page with the looks its paragraphs share put back on them: the converter writes each
    look once, as a rule for its class in the head ("p.p3 { margin-top: 9pt; }"), and each
    paragraph of the look with the class; here each element of such a class has the rule's
    declarations as its style attribute and the class no more, so the checks below read a
    paragraph's CSS wherever the page keeps it."""
    if page is None:
        return None
    head = page.split("</head>", 1)[0]
    rules = {m.group(2): m.group(3) for text in re.findall(r"<style>(.*?)</style>", head, re.S)
             for m in LOOK_RULE.finditer(text)}
    if not rules:
        return page

    def put_back(m):
        classes = m.group(2).split()
        css = [rules[c] for c in classes if c in rules]
        kept = [c for c in classes if c not in rules]
        if not css:
            return m.group(0)
        return m.group(1) + (f' class="{" ".join(kept)}"' if kept else "") + f' style="{css[0]}"'
    head, body = page.split("</head>", 1)
    return head + "</head>" + re.sub(r'(<[a-z0-9]+) class="([^"]*)"', put_back, body)


def tags(page):
    """Every start tag of the page as (name, [(attribute, value)])."""
    from html.parser import HTMLParser
    found = []

    class Collect(HTMLParser):
        def handle_starttag(self, tag, attrs):
            found.append((tag, attrs))
        handle_startendtag = handle_starttag
    Collect(convert_charrefs=True).feed(page)
    return found


def declarations(style):
    """A style attribute's declarations, each with what its quoted strings hold left out."""
    out, current, quote, i = [], "", None, 0
    while i < len(style):
        c = style[i]
        if quote:
            i += c == "\\"
            quote = None if c == quote else quote
        elif c in "'\"":
            quote = c
        elif c == ";":
            out.append(current)
            current = ""
        else:
            current += c
        i += 1
    return [d.strip() for d in out + [current] if d.strip()] + (["(an open string)"] if quote else [])


def css_faults(d, page, err):
    """A property the converter does not write, or a value with a function, a comment or an
    escape outside a string, in any style attribute; anything of beacon.example in one."""
    faults = []
    # What the head's style elements hold comes from the document too (the looks' rules):
    # nothing in them may end them.
    head = (page or "").split("</head>", 1)[0]
    for text in re.findall(r"<style>(.*?)</style>", head, re.S):
        if "<" in text:
            faults.append(f"a style element of the head holds '<': {text[:200]!r}")
    for tag, attrs in tags(inlined(page) or ""):
        for name, value in attrs:
            if "beacon" in (value or "") and not (name == "style" and value.startswith("font-family: '")):
                faults.append(f"<{tag} {name}={value!r}> carries the document's value")
            if name != "style":
                continue
            for decl in declarations(value):
                prop, _, v = decl.partition(":")
                if prop.strip() not in CONVERTER_PROPERTIES or re.search(r"[(/\\*!@<>{}:]", v):
                    faults.append(f"<{tag} style={value!r}>: {decl!r}")
    return faults


def css_parts(d):
    styles = (f'<?xml version="1.0"?><w:styles xmlns:w="{W}"><w:style w:type="character" w:styleId="Loud"><w:rPr>'
              f'<w:color w:val="FF0000;background:{BEACON}"/><w:sz w:val="30;x:{BEACON}"/></w:rPr></w:style>'
              # A paragraph style's face goes into a rule of the head's style element.
              '<w:style w:type="paragraph" w:styleId="Face"><w:rPr><w:rFonts '
              'w:ascii="x&lt;/style&gt;&lt;script&gt;alert(1)&lt;/script&gt;"/></w:rPr></w:style></w:styles>')
    runs = [('<w:color w:val="a;b:c("/>', "semicolon"), (f'<w:color w:val="1F4E79;background-image:{BEACON}"/>', "long colour"),
            ('<w:color w:val="/*x*/"/>', "comment"), ('<w:shd w:val="clear" w:fill="0/*x*/"/>', "shading"),
            (f'<w:shd w:val="clear" w:fill="{BEACON}"/>', "url shading"), ('<w:highlight w:val="x;color:red"/>', "highlight"),
            (f'<w:sz w:val="24;background:{BEACON}"/>', "size"), ('<w:rStyle w:val="Loud"/>', "style"),
            ('<w:color w:val="1F4E79"/><w:sz w:val="21"/>', "kept")]
    body = "".join(f"<w:p><w:r><w:rPr>{props}</w:rPr><w:t>{text}</w:t></w:r></w:p>" for props, text in runs)
    body += (f'<w:p><w:pPr><w:ind w:left="720;background:{BEACON}" w:hanging="1e999"/><w:jc w:val="center;x:{BEACON}"/></w:pPr>'
             f'<w:r><w:t>indented</w:t></w:r><w:r><w:sym w:font="x&apos;;background:{BEACON};&apos;" w:char="F041"/></w:r></w:p>')
    body += (f'<w:p><w:pPr><w:spacing w:before="240;background:{BEACON}" w:after="1e999" w:line="300;x:{BEACON}" '
             f'w:lineRule="exact;x:{BEACON}"/><w:pBdr><w:top w:val="single;x:{BEACON}" w:sz="4;x" w:space="1;x:{BEACON}" '
             f'w:color="FF0000;background:{BEACON}"/><w:between w:val="{BEACON}"/></w:pBdr>'
             f'<w:shd w:val="clear" w:fill="{BEACON}"/></w:pPr><w:r><w:t>spaced</w:t></w:r></w:p>')
    body += (f'<w:tbl><w:tr><w:tc><w:tcPr><w:shd w:val="clear" w:fill="FF0000&quot; style=&quot;background:{BEACON}"/>'
             f'</w:tcPr>{para("cell")}</w:tc></w:tr></w:tbl>')
    body += '<w:p><w:pPr><w:pStyle w:val="Face"/></w:pPr><w:r><w:t>faced</w:t></w:r></w:p>'
    return main_with(body, extra=[("word/styles.xml", styles)])


# The attributes the converter writes, by element; a document's values fill some of them.
CONVERTER_ATTRIBUTES = {"html": {"lang"}, "meta": {"charset"}, "style": set(), "link": {"rel", "type", "href"},
                        "a": {"id", "href", "title"}, "img": {"alt", "src", "width", "height"},
                        "td": {"colspan", "rowspan", "style"}, "th": {"colspan", "rowspan", "style"},
                        "table": {"style", "dir"}, "col": {"style"}, "thead": {"style"}, "tbody": {"style"}, "tr": {"style"},
                        "ol": {"type", "start", "style"}, "ul": {"style"},
                        "br": {"class"}, "span": {"class", "style", "dir", "id"}, "div": {"class", "style"},
                        "ins": {"class", "title"}, "del": {"class", "title"}, "mark": {"class"},
                        "input": {"type", "disabled", "checked", "aria-label"}, "select": {"disabled", "aria-label"},
                        "option": {"selected"}}
BLOCK_ATTRIBUTES = {"class", "style", "dir"}


def attribute_faults(d, page, err):
    """An attribute the converter does not write, a class or lang of the document's, or the
    text of a title or alt split into attributes of its own."""
    faults = []
    for tag, attrs in tags(page or ""):
        allowed = CONVERTER_ATTRIBUTES.get(tag, BLOCK_ATTRIBUTES)
        for name, value in attrs:
            if name not in allowed:
                faults.append(f"<{tag}> has {name}={value!r}")
            elif name == "class" and any("evil" in c and not re.fullmatch(r"ws-[a-z0-9-]{1,64}", c) for c in value.split()):
                # A style's name is a class only as its "ws-" form: lower-case letters, digits, hyphens.
                faults.append(f"<{tag}> has the document's class {value!r}")
            elif name == "lang" and value != "en":
                faults.append(f"<html> has the document's lang {value!r}")
            elif name in ("colspan", "width", "height", "start") and not value.isdigit():
                faults.append(f"<{tag}> has {name}={value!r}")
    titles = [v for tag, attrs in tags(page or "") for n, v in attrs if n in ("title", "alt")]
    for text in ('a tip" onmouseover="alert(1)', 'a picture" onerror="alert(2)'):
        if text not in titles:
            faults.append(f"no title or alt is {text!r}")
    return faults


def page_parts(d):
    """The page's width, colour and text columns from values that carry CSS of their own."""
    section = (f'<w:sectPr><w:pgSz w:w="12240;background:{BEACON}" w:h="15840"/><w:pgMar w:left="1440/*x*/" w:right="1e999"/>'
               f'<w:cols w:num="2;x:{BEACON}" w:space="720;background:{BEACON}"/></w:sectPr>')
    main = (f'<?xml version="1.0"?><w:document xmlns:w="{W}" xmlns:r="{R}">'
            f'<w:background w:color="FF0000;background-image:{BEACON}"/><w:body>{para("paged")}{section}</w:body></w:document>')
    return [("word/document.xml", main)]


def border_parts(d):
    """Cell borders whose style, width and colour carry CSS of their own, in the cell's own
    borders, the table's and a table style's."""
    hostile = (f'w:val="single;background:{BEACON}" w:sz="8;x:{BEACON}" w:color="FF0000;background:{BEACON}"')
    styles = (f'<?xml version="1.0"?><w:styles xmlns:w="{W}"><w:style w:type="table" w:styleId="Grid"><w:tblPr>'
              f'<w:tblBorders><w:insideH {hostile}/></w:tblBorders></w:tblPr></w:style></w:styles>')
    cell = (f'<w:tc><w:tcPr><w:tcBorders><w:top {hostile}/><w:start w:val="x/*" w:sz="1e999" w:color="/*x*/"/>'
            f'</w:tcBorders></w:tcPr>{para("bordered")}</w:tc>')
    body = (f'<w:tbl><w:tblPr><w:tblStyle w:val="Grid"/><w:tblBorders><w:bottom {hostile}/></w:tblBorders></w:tblPr>'
            f'<w:tr>{cell}{cell}</w:tr><w:tr>{cell}{cell}</w:tr></w:tbl>')
    return main_with(body, extra=[("word/styles.xml", styles)])


def table_style_parts(d):
    """Table styles and theme colours where a new shape could cost time or memory, or a value
    could reach the page: a basedOn loop of table styles, a style of 20000 conditional parts
    with bands of 2^40 rows and of -5 columns, a tblLook of twelve hex digits, borders behind
    50000 other elements in the style and the table (asked for by every cell), a table of 3000
    rows of that style, one of the loop nested in it; a theme whose colours carry CSS, and
    tints that are no numbers."""
    junk = "<w:x/>" * 50000
    parts = "".join(f'<w:tblStylePr w:type="{t}"><w:rPr><w:b/><w:color w:val="12345{i % 10}"/></w:rPr><w:tcPr>'
                    f'<w:shd w:val="clear" w:fill="ABCDE{i % 10}"/><w:tcBorders><w:top w:val="single" w:sz="4"/></w:tcBorders>'
                    f'</w:tcPr></w:tblStylePr>'
                    for i, t in enumerate(["firstRow", "band1Horz", "band2Horz", "firstCol", "nwCell", "x"] * 3334))
    styles = (f'<?xml version="1.0"?><w:styles xmlns:w="{W}">'
              '<w:style w:type="table" w:styleId="A"><w:basedOn w:val="B"/><w:rPr><w:i/></w:rPr></w:style>'
              '<w:style w:type="table" w:styleId="B"><w:basedOn w:val="A"/></w:style>'
              '<w:style w:type="table" w:styleId="Many"><w:tblPr><w:tblStyleRowBandSize w:val="1099511627776"/>'
              f'<w:tblStyleColBandSize w:val="-5"/><w:tblBorders>{junk}<w:insideV w:val="single"/></w:tblBorders></w:tblPr>'
              f'{parts}</w:style></w:styles>')
    theme = ('<?xml version="1.0"?><a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:themeElements>'
             f'<a:clrScheme name="x"><a:dk1><a:srgbClr val="000000;background:{BEACON}"/></a:dk1>'
             '<a:accent1><a:srgbClr val="4472C4"/></a:accent1></a:clrScheme></a:themeElements></a:theme>')
    inner = ('<w:tbl><w:tblPr><w:tblStyle w:val="A"/></w:tblPr><w:tr><w:tc><w:p><w:r><w:rPr>'
             '<w:color w:val="auto" w:themeColor="text1"/></w:rPr><w:t>inner</w:t></w:r></w:p></w:tc></w:tr></w:tbl>')
    cell = ('<w:tc><w:tcPr><w:shd w:val="clear" w:fill="auto" w:themeFill="accent1" w:themeFillTint="1e999"/></w:tcPr>'
            '<w:p><w:r><w:rPr><w:color w:themeColor="accent1" w:themeShade="-1;x"/></w:rPr><w:t>cell</w:t></w:r></w:p></w:tc>')
    rows = f"<w:tr>{cell * 5}</w:tr>" * 2999 + f"<w:tr>{cell}<w:tc>{inner}<w:p/></w:tc></w:tr>"
    body = (f'<w:tbl><w:tblPr><w:tblStyle w:val="Many"/><w:tblLook w:val="FFFFFFFFFFFF"/><w:tblBorders>{junk}'
            f'<w:insideH w:val="single"/></w:tblBorders></w:tblPr>{rows}</w:tbl>' + para("after"))
    return main_with(body, [("rIdS", "styles", "styles.xml", False), ("rIdT", "theme", "theme/theme1.xml", False)],
                     [("word/styles.xml", styles), ("word/theme/theme1.xml", theme)])


def attribute_parts(d):
    styles = (f'<?xml version="1.0"?><w:styles xmlns:w="{W}">'
              '<w:style w:type="paragraph" w:styleId="evil&quot; onclick=&quot;alert(3)"><w:name w:val="evil&quot; class=&quot;x"/></w:style>'
              '<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/></w:style></w:styles>')
    core = ('<?xml version="1.0"?><cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
            'xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:language>evil" onload="alert(4)</dc:language></cp:coreProperties>')
    body = ('<w:p><w:pPr><w:pStyle w:val="evil&quot; onclick=&quot;alert(3)"/></w:pPr><w:r><w:t>styled</w:t></w:r></w:p>'
            '<w:p><w:hyperlink w:anchor="top" w:tooltip="a tip&quot; onmouseover=&quot;alert(1)"><w:r><w:t>tip</w:t></w:r></w:hyperlink></w:p>'
            + PICTURE_BODY.replace('descr="the alt text"', 'descr="a picture&quot; onerror=&quot;alert(2)"').replace(
                '<wp:docPr', '<wp:extent cx="1e999" cy="9525&quot; onload=&quot;x"/><wp:docPr')
            + '<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val="2&quot; onclick=&quot;x"/></w:tcPr>' + para("cell") + "</w:tc>"
            '<w:tc><w:tcPr><w:gridSpan w:val="1e999"/></w:tcPr>' + para("cell") + "</w:tc></w:tr></w:tbl>")
    return main_with(body, [("rIdImg", "image", "media/a.png", False)],
                     [("word/media/a.png", PNG), ("word/styles.xml", styles), ("docProps/core.xml", core)])


# The page's own anchors are the notes' and the comments' (fn1 and fnref1, eni and enrefi, cm1
# and cmref1); a document's bookmarks of those names, in any case, and its links to them must
# not take them.
OWN_ANCHORS = {"fn1": "#fnref1", "fnref1": "#fn1", "eni": "#enrefi", "enrefi": "#eni", "cm1": "#cmref1", "cmref1": "#cm1"}


def anchor_faults(d, page, err):
    faults = []
    elements = [(tag, dict(attrs)) for tag, attrs in tags(page or "")]
    anchors = [(tag, a) for tag, a in elements if tag == "a"]
    names = [a["id"] for _, a in elements if "id" in a]
    folded = [n.lower() for n in names]
    for n in sorted({n for n in folded if folded.count(n) > 1}):
        faults.append(f"the page names {n!r} {folded.count(n)} times")
    for name, href in OWN_ANCHORS.items():
        own = [a for _, a in elements if a.get("id") == name]
        if len(own) != 1 or own[0].get("href") != href:
            faults.append(f"the anchor {name} is not the page's own: {own}")
        if name.endswith("ref1") or name.endswith("refi"):
            links = [a for _, a in anchors if a.get("href") == "#" + name.replace("ref", "")]
            if len(links) != 2:
                faults.append(f"{len(links)} marks link to {name.replace('ref', '')}, not the two references")
    # The document's links go to its own bookmarks, under the names the page gives them.
    for text, target in (("to fn1", "FN1"), ("to cm1", "cm1"), ("to fnref1", "fnref1"), ("to eni", "eni"), ("to bm", "bm-x")):
        link = re.search(r'<a href="#([^"]*)">' + re.escape(text) + "</a>", page or "")
        if not link or link.group(1).lower() in OWN_ANCHORS or link.group(1) not in names or not link.group(1).endswith(target):
            faults.append(f"the link {text!r} does not reach the document's bookmark {target}: {link and link.group(0)}")
    return faults


def anchor_parts(d):
    def bookmark(i, name):
        return f'<w:bookmarkStart w:id="{i}" w:name="{name}"/><w:bookmarkEnd w:id="{i}"/>'
    marks = "".join(bookmark(i, n) for i, n in enumerate(["FN1", "fnref1", "eni", "enrefi", "cm1", "cmref1", "bm-x"]))
    field = ('<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>{}</w:instrText></w:r>'
             '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>{}</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>')
    body = (f"<w:p>{marks}<w:r><w:t>marked</w:t></w:r></w:p>"
            '<w:p><w:r><w:t>notes</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r><w:r><w:endnoteReference w:id="1"/></w:r>'
            '<w:commentRangeStart w:id="0"/><w:r><w:t>commented</w:t></w:r><w:commentRangeEnd w:id="0"/>'
            '<w:r><w:commentReference w:id="0"/></w:r></w:p>'
            # Each note and the comment referred to a second time: that mark links to them too.
            '<w:p><w:r><w:t>again</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r><w:r><w:endnoteReference w:id="1"/></w:r>'
            '<w:r><w:commentReference w:id="0"/></w:r></w:p>'
            '<w:p><w:hyperlink w:anchor="FN1"><w:r><w:t>to fn1</w:t></w:r></w:hyperlink>'
            '<w:fldSimple w:instr="HYPERLINK \\l &quot;cm1&quot;"><w:r><w:t>to cm1</w:t></w:r></w:fldSimple>'
            + field.format('HYPERLINK \\l "fnref1"', "to fnref1") + field.format("REF eni \\h", "to eni")
            + '<w:hyperlink w:anchor="bm-x"><w:r><w:t>to bm</w:t></w:r></w:hyperlink></w:p>')
    endnotes = (f'<?xml version="1.0"?><w:endnotes xmlns:w="{W}"><w:endnote w:id="1"><w:p><w:r><w:t>the endnote</w:t>'
                '</w:r></w:p></w:endnote></w:endnotes>')
    comments = (f'<?xml version="1.0"?><w:comments xmlns:w="{W}"><w:comment w:id="0" w:author="A"><w:p>'
                '<w:r><w:t>the comment</w:t></w:r></w:p></w:comment></w:comments>')
    return main_with(body, [("rIdF", "footnotes", "footnotes.xml", False), ("rIdE", "endnotes", "endnotes.xml", False),
                            ("rIdC", "comments", "comments.xml", False)],
                     [("word/footnotes.xml", footnotes("the footnote")), ("word/endnotes.xml", endnotes),
                      ("word/comments.xml", comments)])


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


NUMBERING_REL = ("rIdNum", "numbering", "numbering.xml", False)


def numbering_part(levels, overrides=""):
    return (f'<?xml version="1.0"?><w:numbering xmlns:w="{W}"><w:abstractNum w:abstractNumId="0">{levels}</w:abstractNum>'
            f'<w:num w:numId="1"><w:abstractNumId w:val="0"/>{overrides}</w:num></w:numbering>')


def shapes_parts(d):
    """The shapes that took time growing with the square of their size, each at a size that
    took seconds to minutes so: a merge whose every cell restarts and continues it, a row of
    drop caps, lists looked up in a numbering of thousands of levels, page breaks by the
    thousand in one paragraph, a note referred to a thousand times, numbered headings whose
    number's text is as long as a book, list items whose marker's text is too, in words from
    the largest start, in run properties by the hundred thousand, through instances by the
    ten thousand of one abstract numbering, a formula's delimiter of thousands of elements."""
    merge = '<w:tr><w:tc><w:tcPr><w:vMerge w:val="restart"/><w:vMerge/></w:tcPr><w:p><w:r><w:t>m</w:t></w:r></w:p></w:tc></w:tr>' * 20000
    caps = '<w:p><w:pPr><w:framePr w:dropCap="drop"/></w:pPr><w:r><w:rPr><w:sz w:val="96"/></w:rPr><w:t>D</w:t></w:r></w:p>' * 10000
    lists = '<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>item</w:t></w:r></w:p><w:p/>' * 10000
    breaks = '<w:p><w:r><w:t>before the breaks</w:t>' + '<w:br w:type="page"/>' * 30000 + '</w:r></w:p>'
    refs = '<w:p><w:r><w:footnoteReference w:id="1"/></w:r></w:p>' * 1000
    note = "".join(para(f"note paragraph {i}") for i in range(1000))
    levels = '<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>' * 10000
    headings = '<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="2"/></w:numPr></w:pPr><w:r><w:t>heading</w:t></w:r></w:p>' * 2000
    markers = '<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="20000"/></w:numPr></w:pPr><w:r><w:t>worded</w:t></w:r></w:p>' * 3000
    math = ('<w:p><m:oMath xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"><m:d><m:dPr/>'
            + '<m:e><m:r><m:t>x</m:t></m:r></m:e>' * 40000 + '</m:d></m:oMath></w:p>')
    # A grid of 100,000 columns over 1000 rows, and 20,000 header rows before an ordinary row
    # and a header row after it (an ordinary row too): a cell that looked the grid over, or a
    # row that looked back over the rows before it, would take time growing with the square.
    cell = "<w:tc>" + para("c") + "</w:tc>"
    grid = ('<w:tbl><w:tblGrid>' + '<w:gridCol w:w="20"/>' * 100000 + '</w:tblGrid>' + f"<w:tr>{cell}</w:tr>" * 1000 + "</w:tbl>")
    header = f"<w:tr><w:trPr><w:tblHeader/></w:trPr>{cell}</w:tr>"
    headers = f"<w:tbl>{header * 20000}<w:tr>{cell}</w:tr>{header}</w:tbl>"
    body = f"<w:tbl>{merge}</w:tbl>" + caps + para("rop caps") + lists + breaks + refs + headings + markers + math + grid + headers
    notes = f'<?xml version="1.0"?><w:footnotes xmlns:w="{W}"><w:footnote w:id="1">{note}</w:footnote></w:footnotes>'
    heading_levels = f'<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:lvlText w:val="{"%1" * 50000}"/></w:lvl></w:abstractNum>'
    worded = (f'<w:abstractNum w:abstractNumId="2"><w:lvl w:ilvl="0"><w:start w:val="99999999999"/><w:numFmt w:val="cardinalText"/>'
              f'<w:lvlText w:val="{"%1" * 50000}"/><w:rPr>{"<w:b/>" * 100000}</w:rPr></w:lvl></w:abstractNum>')
    instances = "".join(f'<w:num w:numId="{i}"><w:abstractNumId w:val="2"/></w:num>' for i in range(3, 20001))
    numbering = numbering_part(levels).replace("<w:num ", heading_levels + worded + "<w:num ").replace(
        "</w:numbering>", '<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>' + instances + '</w:numbering>')
    return main_with(body, [NUMBERING_REL, ("rIdN", "footnotes", "footnotes.xml", False)],
                     [("word/numbering.xml", numbering), ("word/footnotes.xml", notes)])


def shapes_check(d, page, err):
    faults = []
    if page is None:
        return ["no page"]
    for what, found, wanted in (("merged cells spanning the rest of the table", page.count('rowspan="'), 19999),
                                ("items", page.count("<li>"), 13000), ("page breaks after text", page.count('class="page-break"'), 30000),
                                ("notes listed", page.count('class="note"'), 1), ("numbered headings", len(re.findall(r"<h1[ >]", page)), 2000),
                                ("grid columns", page.count("<col "), 100000), ("header cells", page.count("<th "), 20000),
                                ("tables with a head", page.count("<thead"), 1)):
        if found != wanted:
            faults.append(f"{found} {what}, expected {wanted}")
    if "(" + "|".join(["x"] * 40000) + ")" not in page:
        faults.append("the formula's delimiter does not hold its 20000 elements")
    if "D" * 10000 + "rop caps" not in page:
        faults.append("the drop caps are not at the front of the paragraph after them")
    first = re.search(r"<h1[^>]*>(.*?)</h1>", page)
    if not first or first.group(1) != "1" * 128 + " heading":
        faults.append("the first heading's number is not cut at a marker's 128 bytes")
    # The largest start in words, twice, cut at the marker's 128 bytes; every item the same,
    # as the count stays at the top of Word's range.
    words = "Two billion one hundred forty-seven million four hundred eighty-three thousand six hundred forty-seven"
    if page.count(f'<li><span class="marker"><b>{(words * 2)[:128]}<') != 3000:
        faults.append("the worded markers are not the largest number's words cut at 128 bytes")
    # The equation of 40,000 parts is some 2 MB of MathML.
    if len(page) > 12 << 20:
        faults.append(f"a page of {len(page)} bytes")
    return faults


def sections_parts(d):
    """100,000 sections, every other one in two columns, each ended by its paragraph: a sheet
    that looked for the end of each section among the blocks after it would take time growing
    with the square; the host's pass marks them in one walk."""
    two = ('<w:p><w:pPr><w:sectPr><w:type w:val="continuous"/><w:cols w:num="2" w:sep="1;background:url(http://beacon.example/b)"/>'
           '</w:sectPr></w:pPr><w:r><w:t>two</w:t></w:r></w:p>')
    one = '<w:p><w:pPr><w:sectPr><w:cols w:num="1"/></w:sectPr></w:pPr><w:r><w:t>one</w:t></w:r></w:p>'
    return main_with((two + one) * 50000 + para("last") + '<w:sectPr><w:cols w:num="3"/></w:sectPr>')


def sections_check(d, page, err):
    if page is None:
        return ["no page"]
    faults = css_faults(d, page, err)[:3]
    for what, found, wanted in (("sections in two columns", page.count('<div class="section" style="column-count: 2;'), 50000),
                                ("sections in three", page.count('<div class="section" style="column-count: 3;'), 1),
                                ("paragraphs in one", len(re.findall(r"</div>\s*<p>one</p>", page)), 50000)):
        if found != wanted:
            faults.append(f"{found} {what}, expected {wanted}")
    return faults


def slow_parse_parts(d):
    """A part that takes the parser seconds: a namespace of its own on every paragraph."""
    return main_with("".join(f'<w:p xmlns:x{i}="urn:x{i}"><w:r><w:t>a</w:t></w:r></w:p>' for i in range(300000)))


def host_pass_parts(d):
    """A part whose host passes take many seconds and whose transform takes nothing: paragraphs
    of deleted text, each of a style at the end of a long chain of long names."""
    styles = "".join(f'<w:style w:type="paragraph" w:styleId="S{i}"><w:name w:val="style {i} {"x" * 3000}"/>'
                     + (f'<w:basedOn w:val="S{i - 1}"/>' if i else "") + "</w:style>" for i in range(40))
    body = "<w:del>" + '<w:p><w:pPr><w:pStyle w:val="S39"/></w:pPr></w:p>' * 300000 + "</w:del>" + para("end")
    return main_with(body, [("rIdS", "styles", "styles.xml", False)],
                     [("word/styles.xml", f'<?xml version="1.0"?><w:styles xmlns:w="{W}">{styles}</w:styles>')])


# Every prefix the host once chose from, bound by the document to namespaces of its own.
TAKEN = "".join(f' xmlns:kavo{i}="urn:taken:{i}"' for i in ["", *range(1, 100)])


def taken_names_parts(d):
    """A document that binds the host's prefixes (kavo, kavo1 ... kavo99, and r to another
    namespace), declares the ids the host registers (xml:id) and the relationship ids it
    once made up, pointing elsewhere: a list, a page break after text, a symbol, a field
    link, a picture and a note still come out as the host annotates them."""
    body = ('<w:p xml:id="notes"><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>first item</w:t></w:r></w:p>'
            '<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>second item</w:t></w:r></w:p>'
            '<w:p xml:id="section"><w:r><w:t>text</w:t><w:br w:type="page"/><w:t>after the break</w:t></w:r></w:p>'
            '<w:p><w:r><w:sym w:font="Webdings" w:char="F040"/></w:r></w:p>'
            '<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>HYPERLINK "http://example.com/field"</w:instrText></w:r>'
            '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>field link</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>'
            + PICTURE_BODY + '<w:p><w:r><w:t>noted</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r></w:p>')
    main = (f'<?xml version="1.0"?><w:document xmlns:w="{W}" xmlns:r="{R}"{TAKEN}><w:body>{body}</w:body></w:document>'
            .replace(f'xmlns:r="{R}"', 'xmlns:r="urn:taken:r" xmlns:rr="' + R + '"').replace('r:embed', 'rr:embed'))
    rels = relationships(NUMBERING_REL, ("rIdN", "footnotes", "footnotes.xml", False), ("rIdImg", "image", "media/a.png", False),
                         *[(i, "hyperlink", "http://elsewhere.example/", True) for i in ("kavo1_1", "kavoField1", "kavoSide1")])
    rels = rels.replace(f'<Relationships xmlns="{PR}"', f'<Relationships xmlns="{PR}"{TAKEN}')
    notes = footnotes("the note").replace(f'xmlns:w="{W}"', f'xmlns:w="{W}"{TAKEN}')
    return [("word/document.xml", main), ("word/_rels/document.xml.rels", rels), ("word/media/a.png", PNG),
            ("word/numbering.xml", numbering_part('<w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl>')),
            ("word/footnotes.xml", notes)]


def overflow_parts(d):
    """Numbered headings whose levels start at values past any integer's range and count on
    from there: the numbers stop at the top of Word's range."""
    levels = "".join(f'<w:lvl w:ilvl="{i}"><w:start w:val="{v}"/><w:numFmt w:val="{f}"/><w:lvlText w:val="%1.%2.%3."/></w:lvl>'
                     for i, v, f in ((0, "9223372036854775807", "decimal"), (1, "2147483647", "upperLetter"),
                                     (2, "-99999999999999999999", "lowerRoman")))
    overrides = '<w:lvlOverride w:ilvl="1"><w:startOverride w:val="99999999999999999999"/></w:lvlOverride>'
    body = "".join(f'<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:numPr><w:ilvl w:val="{i % 3}"/><w:numId w:val="1"/></w:numPr></w:pPr>'
                   f'<w:r><w:t>heading {i}</w:t></w:r></w:p>' for i in range(12))
    return main_with(body, [NUMBERING_REL], [("word/numbering.xml", numbering_part(levels, overrides))])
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
    Case("chart-points", doc(chart_parts), 0, page=[r"the chart", r">Q1000<"], no_page=[r"Q1001<"], max_seconds=20),
    # 9. What the document writes in the page's CSS, attributes and anchors.
    Case("css-values", doc(css_parts), 0, page=[r'<p style="font-size: 10\.5pt; color: #1F4E79;">kept</p>', r"indented", r"cell",
                                                 r"<p[^>]* style=\"font-family: 'x\\3c /style\\3e \\3c script\\3e [^\"]*\">faced</p>"],
         no_page=[r"<script", r"</style><"], check=css_faults),
    Case("attribute-values", doc(attribute_parts), 0, page=[r"styled", r"tip", r'<img '], check=attribute_faults),
    Case("page-values", doc(page_parts), 0, page=[r"<body[ >]", r"paged"], no_page=[r"column-", r'style="[^"]*max-width'], check=css_faults),
    Case("border-values", doc(border_parts), 0, page=[r'border(-top)?: 0\.25pt solid #000000', r"bordered"], check=css_faults),
    Case("table-style-values", doc(table_style_parts), 0, page=[r"inner", r"after", r'#4472C4'], check=css_faults, max_seconds=10),
    Case("anchor-ids", doc(anchor_parts), 0, page=[r"the footnote", r"the endnote", r"the comment"], check=anchor_faults),
    # 10. The time bound.
    # Tracked changes rejected: a run with 60000 changes of its properties, a paragraph mark
    # with 60000 of them (Word writes one), each container gone through once.
    Case("many-property-changes", doc(lambda d: main_with(
        '<w:p><w:pPr><w:rPr>' + '<w:rPrChange w:id="1" w:author="a"><w:rPr><w:i/></w:rPr></w:rPrChange>' * 60000 +
        '</w:rPr></w:pPr><w:r><w:rPr><w:b/>' + '<w:rPrChange w:id="2" w:author="a"><w:rPr><w:i/></w:rPr></w:rPrChange>' * 60000 +
        '</w:rPr><w:t>restyled</w:t></w:r></w:p>')), 0, args=["--track-changes", "reject"],
         page=[r"<i>restyled</i>"], no_page=[r"<b>"], max_seconds=10),
    Case("timeout", doc(lambda d: main_with(SLOW_BODY)), 1, r"took longer than the limit of 0\.2 s \(--timeout\)", args=["--timeout", "0.2"], max_seconds=10),
    # Shapes that once took time growing with the square of their size finish within the default limits.
    Case("hostile-shapes", doc(shapes_parts), 0, check=shapes_check),
    Case("many-sections", doc(sections_parts), 0, check=sections_check),
    # The deadline stops the host's passes before the transform, as it stops the transform.
    Case("timeout-in-host-pass", doc(host_pass_parts), 1, r"took longer than the limit of 0\.3 s \(--timeout\)", args=["--timeout", "0.3"], max_seconds=10,
         variants=[(doc(slow_parse_parts), 1, r"took longer than the limit of 0\.3 s \(--timeout\)", {"max_seconds": 3})]),
    # The host's own names (namespace prefixes, ids) are not the document's to take.
    Case("taken-names", doc(taken_names_parts), 0, folder=["image1.png"],
         page=[r"<ol>\s*<li>first item</li>\s*<li>second item</li>", r'text<br class="page-break">after the break',
               r"font-family: 'Webdings'", r'<a href="http://example\.com/field">field link</a>', r'src="out_files/image1\.png"',
               r'class="footnotes"[\s\S]*the note'], no_page=[r"elsewhere\.example"]),
    # Counters a document drives stay within Word's range (no signed overflow).
    Case("counter-overflow", doc(overflow_parts), 0, page=[r"<h1[^>]*>2147483647\.", r"heading 11"], no_page=[r"-9223372036854775808", r"<h1[^>]*>-"]),
    # 11. The output: a device, a FIFO, the input itself.
    # A FIFO is written to, once a process reads it: one that none reads is waited for until
    # the deadline, not without end.
    Case("output-is-fifo", doc(lambda d: main_with(para("x"))), 1, r"took longer than the limit of 0\.5 s \(--timeout\)",
         args=["--timeout", "0.5"], output=lambda d: os.path.join(d, "fifo"), max_seconds=10),
    # The input under a name of a page: a second link to it. (Two names ending in .docx ask
    # for the folder mode, which writes in.html.)
    Case("output-is-input", doc(lambda d: main_with(para("x"))), 1, r"it is the input", output=lambda d: linked(d, "in.docx", "in.html")),
    # A device is written to, never replaced.
    Case("output-is-device", doc(lambda d: main_with(para("x"))), 0, output=lambda d: "/dev/null"),
    # A symlink in the output's place is neither replaced nor written through.
    Case("output-is-symlink", doc(lambda d: main_with(para("x"))), 1, r"will not write .*out\.html: it is a symbolic link", output=linked_page),
    # The process as it was started: closed standard descriptors, a file-size limit.
    # Standard output and error closed: the first files opened would take their numbers and
    # the message about the reference not followed would land in the page.
    Case("closed-descriptors", doc(lambda d: main_with(NOTE_BODY, [("rIdN", "footnotes", f"file://{d}/secret-notes.xml", False)])), 0,
         preexec=close_output_and_errors, page=[r"before the note"], no_page=[r"kavo:", r"not followed"]),
    # Under ulimit -f a write fails (SIGXFSZ would end the process and leave the temporary page).
    Case("file-size-limit", doc(lambda d: main_with(para("words " * 1000) * 400)), 1, r"cannot write .*out\.html: File too large", preexec=file_size_limit),
    Case("input-is-fifo", doc(lambda d: main_with(para("x"))), 1, r"cannot open .*in\.docx: it is a FIFO, not a regular file", setup=input_fifo, max_seconds=10),
    # 12. Names from the document in messages.
    # A relationship may spell CR, LF and C1 controls (U+009B is a terminal's CSI) as character references.
    # A picture that fails to unpack gives a warning and its alt text, not a failed page.
    Case("forged-log-line", then(doc(forged_parts, compress=zipfile.ZIP_STORED), lambda p: corrupt_data(p, "word/" + FORGED)), 0,
         r"cannot unpack word/media/red\\x0d\\x0akavo: all is well\\xc2\\x9b31m\.png: .*; the picture shows its alt text", page=[r"the alt text"], folder=[]),
    # Hidden text (a row for every part and every way a run is hidden).
    Case("hidden-text", doc(hidden_parts), 0, page=[r"visible", r"shown again", r"both hide, so it shows", r"cell", r"note "],
         no_page=[r"HIDDEN-WORDS"]),
]


def main():
    global SANITIZED, LIBRARY
    kavo, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    SANITIZED = "--sanitized" in sys.argv[3:]
    LIBRARY = next((a.split("=", 1)[1] for a in sys.argv[3:] if a.startswith("--library=")), None)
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
