"""kavo docx2html over a Dask cluster: one task per document, converted on the workers by the
kavo package, each page and its pictures written by the caller into one folder as the
command writes them, and a report of the run.

    from distributed import Client
    import kavo.dask
    report = kavo.dask.convert_many(paths, "pages/", client=Client("tcp://scheduler:8786"))

Each worker needs the kavo package (pip install ./python, with the same libraries) and the
documents at the paths given: a worker reads its document itself, and sends back the page,
its pictures and what the conversion said. Only the caller writes. docs/dask.md says more.
"""

import json
import os
import tempfile

import kavo

# One converter per worker process and set of options: its style sheet is compiled once.
_converters = {}


def _converter(options):
    key = tuple(sorted(options.items()))
    if key not in _converters:
        _converters[key] = kavo.Converter(**options)
    return _converters[key]


def _stem(path):
    base = os.path.basename(path)
    return base[:base.rfind(".")] if "." in base[1:] else base


def convert_one(path, options):
    """The task: the document `path` converted on this worker, its pictures linked as the
    command links them (STEM_files/). Gives the report's entry for it, with the page and its
    pictures under "html" and "images" for the caller to write."""
    options = dict(options)
    options.setdefault("image_url", _stem(path) + "_files/")
    entry = {"input": os.fspath(path), "status": "failed", "message": None, "warnings": [], "counts": {},
             "timings": {}, "html": None, "images": []}
    try:
        result = _converter(options).convert(os.fspath(path))
    except kavo.ConversionError as e:
        entry["message"] = str(e)
        return entry
    entry.update(status="converted", warnings=result.warnings, counts=result.counts, timings=result.timings,
                 html=result.html, images=[(p.name, p.data) for p in result.images])
    return entry


def _convert_partition(paths, options):
    return [convert_one(path, options) for path in paths]


def _write_atomically(path, data):
    folder = os.path.dirname(path) or "."
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=os.path.basename(path) + ".tmp-")
    try:
        with os.fdopen(handle, "wb") as f:
            f.write(data)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def _write(entry, out_dir):
    """Writes an entry's page and pictures into `out_dir` as STEM.html and STEM_files/, and
    leaves in it what the report says of them."""
    html, images = entry.pop("html"), entry.pop("images")
    entry["output"] = None
    if entry["status"] != "converted":
        return entry
    stem = _stem(entry["input"])
    page = os.path.join(out_dir, stem + ".html")
    if images:
        folder = os.path.join(out_dir, stem + "_files")
        os.makedirs(folder, exist_ok=True)
        for name, data in images:
            _write_atomically(os.path.join(folder, name), data)
    _write_atomically(page, html.encode("utf-8"))
    entry["output"] = page
    return entry


def _clash(path, first, out_dir):
    page = os.path.join(out_dir, _stem(path) + ".html")
    return {"input": path, "output": None, "status": "failed", "warnings": [], "counts": {}, "timings": {},
            "message": f"{path}: not converted: {first} is written to the same page {page}"}


def convert_many(paths_or_bag, out_dir, client=None, report=None, **options):
    """Converts every document of `paths_or_bag` (an iterable of paths, one task each, or a
    dask.bag of paths, one task per partition) on the workers of `client` (a
    distributed.Client; None: the current one, else Dask's own local processes) into
    `out_dir`, with the kavo package's options. Two documents of one name (a/x.docx,
    b/x.docx) would write one page: the first in their order is converted, the other fails.
    Gives the report, {"documents": [entry, ...], "converted": N, "failed": N}, each entry
    with input, output, status, message, warnings, counts and timings, in the order of the
    documents; `report`, when given, names a file it is written to as JSON."""
    os.makedirs(out_dir, exist_ok=True)
    if client is None:
        try:
            from distributed import get_client
            client = get_client()
        except (ImportError, ValueError):
            client = None
    if hasattr(paths_or_bag, "to_delayed"):
        # A bag's documents are known once its partitions are: they are written in their order.
        bag = paths_or_bag.map_partitions(_convert_partition, options)
        if client is None:
            results = bag.compute(scheduler="processes")
        else:
            results = [entry for part in client.gather(client.compute(bag.to_delayed())) for entry in part]
        first, ordered = {}, []
        for entry in results:
            stem = _stem(entry["input"])
            if stem in first:
                entry.pop("html"), entry.pop("images")
                ordered.append(_clash(entry["input"], first[stem], out_dir))
            else:
                first[stem] = entry["input"]
                ordered.append(_write(entry, out_dir))
    else:
        paths = [os.fspath(p) for p in paths_or_bag]
        first, ordered, todo = {}, [None] * len(paths), []
        for i, path in enumerate(paths):
            stem = _stem(path)
            if stem in first:
                ordered[i] = _clash(path, first[stem], out_dir)
            else:
                first[stem] = path
                todo.append(i)
        if client is None:
            import dask.bag
            results = dask.bag.from_sequence([paths[i] for i in todo]).map_partitions(_convert_partition, options)
            for i, entry in zip(todo, results.compute(scheduler="processes")):
                ordered[i] = _write(entry, out_dir)
        else:
            from distributed import as_completed
            futures = client.map(convert_one, [paths[i] for i in todo], options=options, pure=False)
            where = {future.key: i for future, i in zip(futures, todo)}
            for future, entry in as_completed(futures, with_results=True):
                ordered[where[future.key]] = _write(entry, out_dir)
                future.release()
    summary = {"documents": ordered,
               "converted": sum(1 for e in ordered if e["status"] == "converted"),
               "failed": sum(1 for e in ordered if e["status"] != "converted")}
    if report is not None:
        _write_atomically(os.fspath(report), json.dumps(summary, indent=1).encode("utf-8"))
    return summary
