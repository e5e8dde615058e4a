#!/usr/bin/env python3
"""kavo.exe docx2html under wine against the Linux build's kavo docx2html, on the same files.

Every .docx under each INPUT (a folder, searched to any depth, or one file) is converted by
both, into folders of their own under the same names; each page and each picture must be the
same bytes, and a document one of them refuses the other must refuse too. Exit status 77
(skipped) when the Linux build's kavo is not built or no INPUT exists; --timing prints the
time of each side over all the files and wine's own start-up (kavo.exe --help), alone.
"""
import argparse
import concurrent.futures
import filecmp
import os
import shutil
import subprocess
import sys
import time


def documents(inputs):
    found = []
    for given in inputs:
        if os.path.isfile(given):
            found.append((given, os.path.basename(given)))
        elif os.path.isdir(given):
            for folder, subfolders, files in os.walk(given):
                subfolders.sort()
                for name in sorted(files):
                    if name.lower().endswith(".docx") and not name.startswith("~$"):
                        path = os.path.join(folder, name)
                        relative = os.path.relpath(path, given)
                        found.append((path, os.path.join(os.path.basename(given.rstrip("/")), relative)))
    return found


def convert(command, source, page):
    os.makedirs(os.path.dirname(page), exist_ok=True)
    result = subprocess.run(command + ["docx2html", source, page], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, timeout=600)
    return result.returncode, result.stderr.decode("utf-8", "replace").strip()


def files_under(folder):
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs)


def compare(linux_page, windows_page):
    """The differences between the two conversions' files, as lines."""
    problems = []
    for page_a, page_b in ((linux_page, windows_page),):
        if os.path.exists(page_a) != os.path.exists(page_b):
            return ["a page on one side only"]
        if os.path.exists(page_a) and not filecmp.cmp(page_a, page_b, shallow=False):
            problems.append("the pages differ")
    folder_a, folder_b = linux_page[:-5] + "_files", windows_page[:-5] + "_files"
    names_a, names_b = files_under(folder_a), files_under(folder_b)
    if names_a != names_b:
        problems.append("pictures differ: %s against %s" % (names_a, names_b))
    for name in names_a:
        if name in names_b and not filecmp.cmp(os.path.join(folder_a, name), os.path.join(folder_b, name), shallow=False):
            problems.append("picture %s differs" % name)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--linux", required=True, help="the Linux build's kavo")
    parser.add_argument("--windows", required=True, help="the Windows build's kavo.exe")
    parser.add_argument("--wine", required=True, help="the runner of Windows programs (cmake/wine-run.sh)")
    parser.add_argument("--work", required=True, help="a scratch folder, emptied first")
    parser.add_argument("--jobs", type=int, default=4, help="conversions at a time on each side")
    parser.add_argument("--timing", action="store_true", help="convert one side at a time and print the times")
    parser.add_argument("inputs", nargs="+")
    args = parser.parse_args()

    if not os.access(args.linux, os.X_OK):
        print("skipped: the Linux build's kavo (%s) is not built" % args.linux)
        return 77
    docs = documents(args.inputs)
    if not docs:
        print("skipped: no DOCX file in %s" % " ".join(args.inputs))
        return 77

    shutil.rmtree(args.work, ignore_errors=True)
    # wine's server ends a few seconds after its last program and starts again with the next:
    # one idle program (cmd.exe waiting on its input) keeps it up while the documents convert.
    keeper = subprocess.Popen([args.wine, "cmd.exe"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        return compare_all(args, docs)
    finally:
        keeper.stdin.close()
        keeper.wait()


def compare_all(args, docs):
    sides = {"linux": [args.linux], "windows": [args.wine, args.windows]}
    results = {}
    seconds = {}
    for side, command in sides.items():
        started = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = {relative: pool.submit(convert, command, source,
                                             os.path.join(args.work, side, relative[:-5] + ".html"))
                       for source, relative in docs}
            results[side] = {relative: f.result() for relative, f in futures.items()}
        seconds[side] = time.monotonic() - started

    failures = 0
    for _, relative in docs:
        (status_l, message_l), (status_w, message_w) = results["linux"][relative], results["windows"][relative]
        page = relative[:-5] + ".html"
        problems = []
        if (status_l == 0) != (status_w == 0):
            problems.append("Linux exits %d (%s), Windows %d (%s)" % (status_l, message_l, status_w, message_w))
        elif status_l == 0:
            problems = compare(os.path.join(args.work, "linux", page), os.path.join(args.work, "windows", page))
        if problems:
            failures += 1
            print("%s: %s" % (relative, "; ".join(problems)))
    converted = sum(1 for s, _ in results["linux"].values() if s == 0)
    print("%d documents, %d converted by both alike, %d refused by both, %d differ" %
          (len(docs), converted - failures if converted >= failures else 0,
           sum(1 for r in docs if results["linux"][r[1]][0] != 0 and results["windows"][r[1]][0] != 0), failures))
    if args.timing:
        start_up = None
        for _ in range(3):
            started = time.monotonic()
            subprocess.run([args.wine, args.windows, "--help"], stdout=subprocess.DEVNULL, check=True)
            start_up = min(start_up or 1e9, time.monotonic() - started)
        print("time with %d at a time: Linux %.2f s, Windows under wine %.2f s (%.1f x); wine's start-up "
              "(kavo.exe --help, least of 3) %.3f s each, %.2f s for %d documents" %
              (args.jobs, seconds["linux"], seconds["windows"], seconds["windows"] / seconds["linux"],
               start_up, start_up * len(docs), len(docs)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
