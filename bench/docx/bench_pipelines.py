#!/usr/bin/env python3
"""kavo docx2html in the pipelines of its users, one run, side by side, over a folder of real
documents (the shared corpus):

  - one process per document: `kavo docx2html IN OUT` and `pandoc IN -o OUT`;
  - the library in one process: every document's bytes through one converter of the Python
    package (lib_kavo_docx2html), the pages in memory;
  - kavo.dask on a LocalCluster of 1 and of N worker processes.

    bench_pipelines.py --kavo build/linux-bench/kavo --library build/linux-bench/lib_kavo_docx2html.so.0 \\
        --corpus ../shared/docx-corpus --work build/linux-bench/pipelines --report docs/docx2html-pipelines.md

Ratios are of times measured in this one run; the machine's other load moves them all alike.
"""

import argparse
import os
import pathlib
import platform
import shutil
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent


def best(runs, action):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def processes(command_for, documents, out):
    def run():
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir(parents=True)
        for d in documents:
            subprocess.run(command_for(d, out / (d.stem + ".html")), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return run


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--kavo", required=True)
    parser.add_argument("--library", required=True, help="lib_kavo_docx2html.so.0 of the same build")
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--report")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--workers", type=int, default=min(4, os.cpu_count() or 1), help="N of the larger cluster")
    parser.add_argument("--copies", type=int, default=8, help="times the corpus is converted in the cluster runs")
    args = parser.parse_args()

    os.environ["KAVO_DOCX2HTML_LIBRARY"] = str(pathlib.Path(args.library).resolve())
    os.environ["PYTHONPATH"] = str(HERE.parents[1] / "python") + os.pathsep + os.environ.get("PYTHONPATH", "")
    sys.path.insert(0, str(HERE.parents[1] / "python"))
    import kavo
    import kavo.dask

    documents = sorted(pathlib.Path(args.corpus).rglob("*.docx"))
    if not documents:
        sys.exit(f"no .docx files in {args.corpus}")
    work = pathlib.Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    print(f"{len(documents)} documents, {sum(d.stat().st_size for d in documents) / 1e6:.1f} MB", flush=True)

    kavo_processes = best(args.runs, processes(lambda d, o: [args.kavo, "docx2html", str(d), str(o)], documents, work / "kavo"))
    print(f"kavo, a process per document: {kavo_processes:.2f} s", flush=True)
    pandoc = shutil.which("pandoc")
    pandoc_processes = best(args.runs, processes(lambda d, o: [pandoc, str(d), "-s", "-o", str(o)], documents,
                                                 work / "pandoc")) if pandoc else None
    if pandoc_processes:
        print(f"pandoc, a process per document: {pandoc_processes:.2f} s", flush=True)
    data = [d.read_bytes() for d in documents]
    converter = kavo.Converter(embed_images=True)

    def in_memory():
        for d, b in zip(documents, data):
            try:
                converter.convert(b, name=d.name)
            except kavo.ConversionError:
                pass
    library = best(args.runs, in_memory)
    print(f"kavo's library, one converter, in memory: {library:.2f} s", flush=True)

    from distributed import Client, LocalCluster
    cluster_times = {}
    # The corpus `copies` times under names of their own: a page per name.
    (work / "copies").mkdir()
    many = []
    for k in range(args.copies):
        for d in documents:
            copy = work / "copies" / f"{d.stem}-{k}{d.suffix}"
            os.link(d, copy) if d.stat().st_dev == (work / "copies").stat().st_dev else shutil.copyfile(d, copy)
            many.append(copy)
    for n in sorted({1, args.workers}):
        with LocalCluster(n_workers=n, threads_per_worker=1, processes=True, host="127.0.0.1", dashboard_address=None,
                          silence_logs=50) as cluster, Client(cluster) as client:
            kavo.dask.convert_many(documents[:n], work / "warm", client=client)  # every worker's converter made
            cluster_times[n] = best(args.runs, lambda: kavo.dask.convert_many(many, work / f"dask-{n}", client=client))
        print(f"kavo.dask, {n} worker(s), the corpus {args.copies} times: {cluster_times[n]:.2f} s", flush=True)

    n = args.workers
    speedup = cluster_times[1] / cluster_times[n] if n in cluster_times else 1.0
    rows = [
        ("the library in memory against a process per document", f"{kavo_processes / library:.1f}× as fast", "at least 3×",
         kavo_processes / library >= 3),
    ]
    if pandoc_processes:
        rows.append(("kavo, a process per document, against pandoc's", f"{kavo_processes / pandoc_processes:.2f}", "at most 0.15",
                     kavo_processes / pandoc_processes <= 0.15))
    if n > 1:
        rows.append((f"kavo.dask on {n} workers against 1", f"{speedup:.2f}× as fast", f"at least {0.7 * n:.1f}×",
                     speedup >= 0.7 * n))
    lines = [
        "# kavo docx2html in pipelines: the library, processes and a Dask cluster",
        "",
        "Written by `./dev bench-pipelines` (bench/docx/bench_pipelines.py); ratios are of one run.",
        "",
        f"Machine: {platform.machine()}, {os.cpu_count()} cores; {len(documents)} documents of "
        f"`../shared/docx-corpus`, best of {args.runs} runs each.",
        "",
        "| | time |",
        "|---|---:|",
        f"| kavo docx2html, a process per document | {kavo_processes:.2f} s |",
    ]
    if pandoc_processes:
        lines.append(f"| pandoc, a process per document | {pandoc_processes:.2f} s |")
    lines.append(f"| lib_kavo_docx2html, one converter, every document in memory | {library:.2f} s |")
    for k, t in sorted(cluster_times.items()):
        lines.append(f"| kavo.dask, LocalCluster of {k} worker process(es), the corpus {args.copies} times | {t:.2f} s |")
    lines += ["", "| target | measured | asked | |", "|---|---:|---|---|"]
    for what, measured, asked, ok in rows:
        lines.append(f"| {what} | {measured} | {asked} | {'met' if ok else 'missed'} |")
    text = "\n".join(lines) + "\n"
    print(text)
    if args.report:
        pathlib.Path(args.report).write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
