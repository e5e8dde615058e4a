"""kavo docx2html from Python: a DOCX document to its HTML page.

    import kavo
    result = kavo.docx2html("report.docx", embed_images=True)
    open("report.html", "w", encoding="utf-8").write(result.html)
    for line in result.warnings:
        print("kavo:", line)

The document may be bytes, a file name (str or os.PathLike) or a binary file object. A
document that cannot be converted raises kavo.ConversionError, whose message is the line
`kavo docx2html` shows for it (without "kavo: "). The conversion runs in lib_kavo_docx2html
with every cap, deadline and check of the command; Python's lock is let go meanwhile, and
conversions of one process run one at a time (threads wait for each other: use processes to
convert side by side).
"""

import ctypes
import os

__all__ = ["docx2html", "write_file", "Converter", "Result", "Picture", "ConversionError", "version"]


class ConversionError(Exception):
    """A document that could not be converted; str() is the command's one line."""


class Picture:
    """A picture of the page kept apart: `name` as the page links it (after image_url),
    `type` its media type ("image/png"), `data` its bytes."""

    __slots__ = ("name", "type", "data")

    def __init__(self, name, type, data):
        self.name, self.type, self.data = name, type, data

    def __repr__(self):
        return f"Picture({self.name!r}, {self.type!r}, {len(self.data)} bytes)"


class Result:
    """A conversion's page (`html`, a str; None when written to a file), its pictures kept
    apart (`images`, a list of Picture; empty when embedded or written to a folder), its
    `warnings` (lines as the command writes them after "kavo: "), what the page holds
    (`counts`: paragraphs, tables, pictures, words) and where the time went (`timings`:
    unzip, parse, transform, write, in milliseconds)."""

    __slots__ = ("html", "images", "warnings", "counts", "timings")

    def __init__(self, html, images, warnings, counts=None, timings=None):
        self.html, self.images, self.warnings = html, images, warnings
        self.counts, self.timings = counts or {}, timings or {}


_PICTURE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_void_p,
                            ctypes.c_size_t)


class _Options(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("max_part_size", ctypes.c_ulonglong),
        ("max_image_size", ctypes.c_ulonglong),
        ("max_total_size", ctypes.c_ulonglong),
        ("max_page_size", ctypes.c_ulonglong),
        ("timeout", ctypes.c_double),
        ("track_changes", ctypes.c_int),
        ("pictures", ctypes.c_int),
        ("fragment", ctypes.c_int),
        ("style_map", ctypes.c_char_p),
        ("images_dir", ctypes.c_char_p),
        ("image_url", ctypes.c_char_p),
        ("picture", _PICTURE),
        ("picture_context", ctypes.c_void_p),
    ]


_CHANGES = {"accept": 0, "reject": 1, "show": 2}


def _load():
    """lib_kavo_docx2html: the copy inside the package, its companions loaded first by their
    own paths (the loader then knows their sonames); else the one KAVO_DOCX2HTML_LIBRARY
    names, else the system's."""
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "_lib")
    named = os.environ.get("KAVO_DOCX2HTML_LIBRARY")
    if named:
        library = ctypes.CDLL(named)
    elif os.path.isdir(here):
        for companion in ("lib_zlib.so.0", "lib_kavo.so.0"):
            ctypes.CDLL(os.path.join(here, companion))
        library = ctypes.CDLL(os.path.join(here, "lib_kavo_docx2html.so.0"))
    else:
        library = ctypes.CDLL("lib_kavo_docx2html.so.0")
    result_p, converter_p = ctypes.c_void_p, ctypes.c_void_p
    signatures = {
        "kavo_docx2html_options_init": (None, [ctypes.POINTER(_Options)]),
        "kavo_docx2html_new": (converter_p, [ctypes.POINTER(_Options)]),
        "kavo_docx2html_free": (None, [converter_p]),
        "kavo_docx2html_convert": (result_p, [converter_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p]),
        "kavo_docx2html_convert_file": (result_p, [converter_p, ctypes.c_char_p]),
        "kavo_docx2html_write_file": (result_p, [converter_p, ctypes.c_char_p, ctypes.c_char_p]),
        "kavo_docx2html_result_failed": (ctypes.c_int, [result_p]),
        "kavo_docx2html_result_error": (ctypes.c_char_p, [result_p]),
        "kavo_docx2html_result_html": (ctypes.c_void_p, [result_p, ctypes.POINTER(ctypes.c_size_t)]),
        "kavo_docx2html_result_picture_count": (ctypes.c_size_t, [result_p]),
        "kavo_docx2html_result_picture_name": (ctypes.c_char_p, [result_p, ctypes.c_size_t]),
        "kavo_docx2html_result_picture_type": (ctypes.c_char_p, [result_p, ctypes.c_size_t]),
        "kavo_docx2html_result_picture_bytes": (ctypes.c_void_p, [result_p, ctypes.c_size_t,
                                                                  ctypes.POINTER(ctypes.c_size_t)]),
        "kavo_docx2html_result_warning_count": (ctypes.c_size_t, [result_p]),
        "kavo_docx2html_result_warning": (ctypes.c_char_p, [result_p, ctypes.c_size_t]),
        "kavo_docx2html_result_count": (ctypes.c_ulonglong, [result_p, ctypes.c_int]),
        "kavo_docx2html_result_milliseconds": (ctypes.c_double, [result_p, ctypes.c_int]),
        "kavo_docx2html_result_free": (None, [result_p]),
        "kavo_docx2html_version": (ctypes.c_char_p, []),
    }
    for name, (restype, argtypes) in signatures.items():
        function = getattr(library, name)
        function.restype, function.argtypes = restype, argtypes
    return library


_lib = _load()


def _text(raw):
    return raw.decode("utf-8", "replace")


def _path(value, what):
    path = os.fsencode(value)
    if not path or b"\0" in path:
        raise ValueError(f"{what}: an empty name or one with a NUL byte")
    return path


class Converter:
    """A converter with its options, for many conversions (the style sheet is compiled once
    per process either way). Options, all keywords:

      embed_images   pictures inside the page as data: URIs (else kept apart: Result.images,
                     or in images_dir, or beside a page written to a file)
      fragment       the body's content alone, in one div, each element's look on its
                     style attribute: for a page of one's own (a CMS, a template)
      images_dir     the folder the pictures are written to
      image_url      what the page writes before a picture's file name
      style_map      a file in wvhtml.xml's format mapping Word styles to elements
      track_changes  "accept" (the default), "reject" or "show"
      max_part_size, max_image_size, max_total_size, max_page_size   caps in bytes
      timeout        seconds for one conversion
    """

    def __init__(self, *, embed_images=False, fragment=False, images_dir=None, image_url=None, style_map=None,
                 track_changes="accept",
                 max_part_size=None, max_image_size=None, max_total_size=None, max_page_size=None, timeout=None):
        if track_changes not in _CHANGES:
            raise ValueError(f"track_changes: one of accept, reject, show, not {track_changes!r}")
        options = _Options()
        _lib.kavo_docx2html_options_init(ctypes.byref(options))
        for field, value in (("max_part_size", max_part_size), ("max_image_size", max_image_size),
                             ("max_total_size", max_total_size), ("max_page_size", max_page_size)):
            if value is not None:
                if not isinstance(value, int) or value <= 0:
                    raise ValueError(f"{field}: a positive number of bytes, not {value!r}")
                setattr(options, field, value)
        if timeout is not None:
            if not 0 < timeout < 1e7:
                raise ValueError(f"timeout: seconds above 0, not {timeout!r}")
            options.timeout = float(timeout)
        options.track_changes = _CHANGES[track_changes]
        options.pictures = 1 if embed_images else 0
        options.fragment = 1 if fragment else 0
        # The strings the converter copies; held here all the same until it has.
        self._strings = [_path(images_dir, "images_dir") if images_dir is not None else None,
                         image_url.encode("utf-8") if image_url is not None else None,
                         _path(style_map, "style_map") if style_map is not None else None]
        options.images_dir, options.image_url, options.style_map = self._strings
        self._handle = _lib.kavo_docx2html_new(ctypes.byref(options))
        if not self._handle:
            raise MemoryError("kavo: no memory for a converter")

    def __del__(self):
        handle, self._handle = getattr(self, "_handle", None), None
        if handle:
            _lib.kavo_docx2html_free(handle)

    def convert(self, document, name=None):
        """The page of `document` (bytes, a file name or a binary file object) in memory:
        a Result, or ConversionError. `name` is what messages call bytes or a file object."""
        if isinstance(document, (str, os.PathLike)):
            raw = _lib.kavo_docx2html_convert_file(self._handle, _path(document, "document"))
        else:
            if hasattr(document, "read"):
                name = name if name is not None else getattr(document, "name", None)
                document = document.read()
            data = bytes(document)
            shown = os.fsencode(name) if isinstance(name, (str, bytes, os.PathLike)) else None
            raw = _lib.kavo_docx2html_convert(self._handle, data, len(data), shown)
        return _finish(raw)

    def write_file(self, document, output):
        """`document` (a file name) converted to the page `output` with its pictures, as the
        command writes it: a Result without html, or ConversionError."""
        return _finish(_lib.kavo_docx2html_write_file(self._handle, _path(document, "document"),
                                                      _path(output, "output")))


def _finish(raw):
    if not raw:
        raise MemoryError("kavo: no memory for the result")
    try:
        if _lib.kavo_docx2html_result_failed(raw):
            raise ConversionError(_text(_lib.kavo_docx2html_result_error(raw)))
        size = ctypes.c_size_t()
        page = _lib.kavo_docx2html_result_html(raw, ctypes.byref(size))
        html = _text(ctypes.string_at(page, size.value)) if page else None
        images = []
        for i in range(_lib.kavo_docx2html_result_picture_count(raw)):
            data = _lib.kavo_docx2html_result_picture_bytes(raw, i, ctypes.byref(size))
            images.append(Picture(_text(_lib.kavo_docx2html_result_picture_name(raw, i)),
                                  _text(_lib.kavo_docx2html_result_picture_type(raw, i)),
                                  ctypes.string_at(data, size.value)))
        warnings = [_text(_lib.kavo_docx2html_result_warning(raw, i))
                    for i in range(_lib.kavo_docx2html_result_warning_count(raw))]
        counts = {name: _lib.kavo_docx2html_result_count(raw, i)
                  for i, name in enumerate(("paragraphs", "tables", "pictures", "words"))}
        timings = {name: _lib.kavo_docx2html_result_milliseconds(raw, i)
                   for i, name in enumerate(("unzip", "parse", "transform", "write"))}
        return Result(html, images, warnings, counts, timings)
    finally:
        _lib.kavo_docx2html_result_free(raw)


def docx2html(document, *, name=None, **options):
    """`document` (bytes, a file name or a binary file object) to its page in memory, with
    Converter's options: a Result, or ConversionError."""
    return Converter(**options).convert(document, name=name)


def write_file(document, output, **options):
    """The file `document` to the page `output` and its pictures, with Converter's options."""
    return Converter(**options).write_file(document, output)


def version():
    """"kavo docx2html 0.1.0 (libxml2 ..., libxslt ..., libzip ...)"."""
    return _text(_lib.kavo_docx2html_version())
