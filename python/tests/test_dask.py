"""kavo.dask on a LocalCluster of worker processes on the loopback: every page and its
pictures the bytes the command writes for the same file, and the run's report."""

import filecmp
import json
import os
import pathlib
import subprocess

import pytest

distributed = pytest.importorskip("distributed")
import dask.bag  # noqa: E402

import kavo.dask  # noqa: E402

FIXTURES = pathlib.Path(os.environ.get("KAVO_FIXTURES", pathlib.Path(__file__).parents[2] / "tests" / "fixtures" / "docx"))


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True, host="127.0.0.1",
                                       dashboard_address=None, silence_logs=50)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def documents():
    found = sorted(FIXTURES.glob("*/*.docx")) + sorted(FIXTURES.glob("real/*/*.docx"))
    # Names a page of one name each: the first of two of one stem is the one converted.
    seen, unique = set(), []
    for path in found:
        if path.stem not in seen:
            seen.add(path.stem)
            unique.append(path)
    return unique


def command_pages(paths, folder):
    """The command's page of each document in `folder`, and the line of each that fails."""
    folder.mkdir()
    failures = {}
    for path in paths:
        run = subprocess.run([os.environ["KAVO_COMMAND"], "docx2html", str(path), str(folder / (path.stem + ".html"))],
                             stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            failures[str(path)] = run.stderr.splitlines()[-1]
    return folder, failures


def same_tree(a, b):
    comparison = filecmp.dircmp(a, b)
    if comparison.left_only or comparison.right_only or comparison.diff_files:
        return False
    mismatched = filecmp.cmpfiles(a, b, comparison.common_files, shallow=False)[1:]
    return not any(mismatched) and all(same_tree(a / d, b / d) for d in comparison.common_dirs)


@pytest.mark.skipif(not os.environ.get("KAVO_COMMAND"), reason="KAVO_COMMAND names no kavo to compare with")
def test_a_cluster_writes_the_commands_pages_and_a_report(client, tmp_path):
    paths = documents()
    assert len(paths) > 20
    summary = kavo.dask.convert_many(paths, tmp_path / "pages", client=client, report=tmp_path / "report.json")
    pages, failures = command_pages(paths, tmp_path / "command")
    assert same_tree(tmp_path / "pages", pages)
    assert json.loads((tmp_path / "report.json").read_text()) == json.loads(json.dumps(summary))
    assert [e["input"] for e in summary["documents"]] == [str(p) for p in paths]
    failed = [e for e in summary["documents"] if e["status"] == "failed"]
    assert summary["failed"] == len(failed) and summary["converted"] == len(paths) - len(failed)
    # The fixtures that are broken on purpose fail with the command's line.
    assert {e["input"]: "kavo: " + e["message"] for e in failed} == failures
    assert failures and all(e["output"] is None for e in failed)
    converted = [e for e in summary["documents"] if e["status"] == "converted"]
    assert all(os.path.exists(e["output"]) and e["counts"]["paragraphs"] >= 0 and "transform" in e["timings"]
               for e in converted)
    # The tasks ran on the workers, not here.
    assert not kavo.dask._converters


def test_a_bag_and_two_documents_of_one_name(client, tmp_path):
    (tmp_path / "a").mkdir(), (tmp_path / "b").mkdir()
    for folder in ("a", "b"):
        (tmp_path / folder / "same.docx").write_bytes((FIXTURES / "lists" / "lists.docx").read_bytes())
    paths = [str(tmp_path / "a" / "same.docx"), str(tmp_path / "b" / "same.docx"), str(FIXTURES / "prose" / "prose.docx")]
    summary = kavo.dask.convert_many(dask.bag.from_sequence(paths, npartitions=2), tmp_path / "out", client=client,
                                     embed_images=True)
    assert [e["status"] for e in summary["documents"]] == ["converted", "failed", "converted"]
    assert "is written to the same page" in summary["documents"][1]["message"]
    assert 'src="data:image/png;base64,' in (tmp_path / "out" / "prose.html").read_text(encoding="utf-8")
    assert not (tmp_path / "out" / "prose_files").exists()
