"""The kavo package as a user installs it (pip install ./python): the page of a DOCX document
from bytes, a file name or a file object, pictures kept apart or embedded, the command's
messages as exceptions, and its warnings."""

import os
import pathlib
import threading

import subprocess

import pytest

import kavo

FIXTURES = pathlib.Path(os.environ.get("KAVO_FIXTURES", pathlib.Path(__file__).parents[2] / "tests" / "fixtures" / "docx"))
PROSE = FIXTURES / "prose" / "prose.docx"


@pytest.fixture(scope="module")
def page():
    return kavo.docx2html(PROSE.read_bytes(), name="prose.docx")


def test_bytes_give_the_page_and_its_pictures_apart(page):
    assert page.html.startswith("<!DOCTYPE html>")
    assert 'src="image1.png"' in page.html
    assert [(p.name, p.type) for p in page.images][:1] == [("image1.png", "image/png")]
    assert page.images[0].data == (FIXTURES / "prose" / "picture.png").read_bytes()
    assert page.warnings == []
    assert page.counts["paragraphs"] > 10 and page.counts["pictures"] == len(page.images) and page.counts["words"] > 50
    assert set(page.timings) == {"unzip", "parse", "transform", "write"} and page.timings["transform"] > 0


@pytest.mark.parametrize("document", [str(PROSE), PROSE, "file object"], ids=["str", "path", "file object"])
def test_every_kind_of_document_gives_the_same_page(page, document):
    if document == "file object":
        with open(PROSE, "rb") as f:
            assert kavo.docx2html(f).html == page.html
    else:
        assert kavo.docx2html(document).html == page.html


def test_embedded_pictures_are_data_uris():
    result = kavo.docx2html(PROSE.read_bytes(), embed_images=True)
    assert 'src="data:image/png;base64,' in result.html and result.images == []


def test_a_fragment_is_one_div_without_the_page_around_it():
    fragment = kavo.docx2html(PROSE, fragment=True, embed_images=True).html
    assert fragment.startswith("<div ") and "<head" not in fragment and "<style" not in fragment


def test_a_style_map_maps_the_users_styles(tmp_path):
    (tmp_path / "map.xml").write_text('<wvhtml version="1"><styles><style id="Heading1" element="h2" class="chapter"/>'
                                      '</styles></wvhtml>')
    assert '<h2 class="chapter ws-heading-1' in kavo.docx2html(PROSE, style_map=tmp_path / "map.xml").html
    (tmp_path / "bad.xml").write_text('<wvhtml version="1"><page/></wvhtml>')
    with pytest.raises(kavo.ConversionError, match=r"bad\.xml: not a style map: <page> is not an element"):
        kavo.docx2html(PROSE, style_map=tmp_path / "bad.xml")


def test_image_url_is_written_before_each_name():
    assert 'src="https://cdn.example/d/image1.png"' in kavo.docx2html(PROSE, image_url="https://cdn.example/d/").html


@pytest.mark.parametrize("document, message", [
    (b"not a zip", "upload.docx: not a DOCX document (not a zip archive)"),
    (b"", "upload.docx: not a DOCX document (an empty file)"),
    ((FIXTURES / "errors" / "malformed.docx").read_bytes(), "upload.docx: word/document.xml is not well-formed XML"),
])
def test_failures_raise_the_commands_line(document, message):
    with pytest.raises(kavo.ConversionError) as raised:
        kavo.docx2html(document, name="upload.docx")
    assert str(raised.value).startswith(message)


def test_a_cap_is_the_commands_cap():
    with pytest.raises(kavo.ConversionError, match=r"larger than the limit of 1024 bytes"):
        kavo.docx2html(PROSE.read_bytes(), max_total_size=1024)


def test_bad_options_are_refused_before_converting():
    for options in ({"track_changes": "all"}, {"max_page_size": 0}, {"timeout": -1}):
        with pytest.raises(ValueError):
            kavo.Converter(**options)


def test_warnings_are_the_results():
    result = kavo.docx2html(FIXTURES / "real" / "damaged-part" / "damaged-part.docx")
    assert len(result.warnings) == 1 and "cannot unpack word/theme/theme1.xml" in result.warnings[0]


def test_write_file_writes_the_page_and_its_pictures_folder(tmp_path):
    result = kavo.write_file(PROSE, tmp_path / "p.html", images_dir=tmp_path / "pics")
    assert result.html is None
    assert (tmp_path / "p.html").read_text(encoding="utf-8").count('src="pics/image1.png"') >= 1
    assert (tmp_path / "pics" / "image1.png").read_bytes() == (FIXTURES / "prose" / "picture.png").read_bytes()
    with pytest.raises(kavo.ConversionError):
        kavo.write_file(FIXTURES / "errors" / "malformed.docx", tmp_path / "bad.html")
    assert not (tmp_path / "bad.html").exists()


def test_threads_each_get_their_page(page):
    converter = kavo.Converter()
    data = PROSE.read_bytes()
    pages = []
    threads = [threading.Thread(target=lambda: pages.append(converter.convert(data).html)) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert pages == [page.html] * 4


def sample():
    """The fixtures, and every seventh file of the shared corpus where it is there (every
    KAVO_CORPUS_STEP-th: ./dev corpus takes them all)."""
    documents = sorted(FIXTURES.glob("*/*.docx")) + sorted(FIXTURES.glob("real/*/*.docx"))
    corpus = os.environ.get("KAVO_CORPUS")
    if corpus and os.path.isdir(corpus):
        documents += sorted(pathlib.Path(corpus).rglob("*.docx"))[::int(os.environ.get("KAVO_CORPUS_STEP", "7"))]
    return documents


@pytest.mark.skipif(not os.environ.get("KAVO_COMMAND"), reason="KAVO_COMMAND names no kavo to compare with")
@pytest.mark.parametrize("options, arguments", [({"embed_images": True}, ["--embed-images"]),
                                                ({"embed_images": True, "fragment": True}, ["--embed-images", "--fragment"]),
                                                ({"embed_images": True, "track_changes": "show"},
                                                 ["--embed-images", "--track-changes", "show"])],
                         ids=["page", "fragment", "changes shown"])
def test_the_package_and_the_command_give_the_same_bytes(tmp_path, options, arguments):
    converter, compared = kavo.Converter(**options), 0
    for document in sample():
        page = tmp_path / "page.html"
        command = subprocess.run([os.environ["KAVO_COMMAND"], "docx2html", *arguments, str(document), str(page)],
                                 stderr=subprocess.PIPE, text=True)
        try:
            result = converter.convert(document)
        except kavo.ConversionError as e:
            assert command.returncode == 1 and command.stderr.splitlines()[-1] == f"kavo: {e}", document
            continue
        assert command.returncode == 0, (document, command.stderr)
        assert result.html.encode("utf-8") == page.read_bytes(), document
        assert [f"kavo: {line}" for line in result.warnings] == command.stderr.splitlines(), document
        compared += 1
    assert compared > 20


def test_version_names_the_converter_and_its_libraries():
    assert kavo.version().startswith("kavo docx2html ") and "libxml2" in kavo.version()
