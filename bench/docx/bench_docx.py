#!/usr/bin/env python3
"""kavo docx2html against pandoc and mammoth, its folder mode against xargs -P, and kavo
alone on hostile shapes at two sizes (hostile_shapes.py).

Writes docs/docx2html-benchmarks.md (and the data of its chart). Every figure is a median
of runs taken in this one run, tools interleaved run by run, and every comparison a ratio
of such medians.

  bench_docx.py --kavo build/linux-bench/kavo --work build/linux-bench/docx-bench \\
                --report docs/docx2html-benchmarks.md --chart docs/docx2html-benchmarks.png

The generated documents (--sizes, in pages) are made with pandoc from Markdown this script
writes from a fixed seed, so every run converts the same inputs; they are kept in --work and
never committed. mammoth is installed with npm into --work/npm. A run that takes longer
than --timeout seconds is stopped and reported as a timeout.
"""

import argparse
import math
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

import hostile_shapes

MAMMOTH_VERSION = "1.13.0"
GENERATOR_VERSION = 4  # bump when the Markdown below changes, so cached documents are remade
FIT_FROM, FIT_TO = 100, 5000  # the page range the growth exponent is fitted over

# The targets, checked against this run's figures at the end.
TARGET_EXPONENT = 1.10
TARGET_VS_MAMMOTH_1000 = 0.25
TARGET_VS_PANDOC_5000 = 0.10
TARGET_VS_PANDOC_10 = 0.5
TARGET_MEMORY_FACTOR = 16
MEMORY_FROM = 1000  # below this the process's fixed few MB outweigh the document
TARGET_SCALING = 0.9
# Against libxml2's own parse of the main part, at these sizes (best of the runs each).
PARSE_SIZES = (100, 300, 1000)
TARGET_VS_PARSE_1000 = 2.0
TARGET_BEST_VS_MAMMOTH_1000 = 0.15
TARGET_BEST_VS_PANDOC_1000 = 0.08
TARGET_MEMORY_VS_PARSE_1000 = 1.3
TARGET_EXPONENT_TO_1000 = 1.05

WORDS = ("document converter page style sheet paragraph table list heading note link reader "
         "format archive stream library memory figure value result number section chapter time "
         "report review draft change measure order rule field text line cell row column level "
         "quick careful plain clear small large early later every other first second").split()


# ---------------------------------------------------------------------------------------
# Inputs

def sentence(rng, words):
    picked = [rng.choice(WORDS) for _ in range(words)]
    picked[0] = picked[0].capitalize()
    return " ".join(picked) + "."


def markdown(pages, seed=11):
    """About `pages` pages of Markdown, some 500 words a page: a heading, six paragraphs
    with bold and italic, two links and a footnote among them, one list of five items (bulleted and
    numbered on alternate pages), and on every other page a table of eight rows."""
    rng = random.Random(seed * 100003 + pages)
    out = ["---", "title: Generated document of %d pages" % pages, "author: bench_docx.py", "---", ""]
    note = 0
    for page in range(1, pages + 1):
        if page % 10 == 1:
            out += ["# Part %d" % (page // 10 + 1), ""]
        out += ["## Section %d: %s" % (page, sentence(rng, 4)[:-1]), ""]
        for paragraph in range(6):
            words = sentence(rng, 18).split()
            words[3] = "**%s**" % words[3]
            words[7] = "*%s*" % words[7]
            if paragraph in (1, 4):
                words[11] = "[%s](https://example.org/%d/%d)" % (words[11], page, paragraph)
            text = " ".join(words)
            if paragraph == 2:
                note += 1
                text += "[^%d]" % note
            out += [text + " " + sentence(rng, 24) + " " + sentence(rng, 18), ""]
            if paragraph == 2:
                out += ["[^%d]: %s" % (note, sentence(rng, 12)), ""]
        if page % 2:
            out += ["- %s" % sentence(rng, 9) for _ in range(5)] + [""]
        else:
            out += ["%d. %s" % (i, sentence(rng, 9)) for i in range(1, 6)] + [""]
            out += ["| Item | Value | Note |", "|------|------:|------|"]
            out += ["| %s | %d | %s |" % (rng.choice(WORDS), rng.randint(1, 99999), sentence(rng, 5))
                    for _ in range(8)]
            out += [""]
    return "\n".join(out) + "\n"


def generated_document(work, pages):
    path = os.path.join(work, "inputs", "generated-%05d-v%d.docx" % (pages, GENERATOR_VERSION))
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        source = path[:-5] + ".md"
        with open(source, "w") as f:
            f.write(markdown(pages))
        started = time.time()
        env = dict(os.environ, SOURCE_DATE_EPOCH="1350500203")
        subprocess.run(["pandoc", "--from", "markdown", "--to", "docx", "-o", path + ".part", source],
                       check=True, env=env)
        os.replace(path + ".part", path)
        log("made %s with pandoc in %.0f s" % (os.path.basename(path), time.time() - started))
    return path


def document_xml_size(docx):
    with zipfile.ZipFile(docx) as z:
        return z.getinfo("word/document.xml").file_size


def install_mammoth(work):
    folder = os.path.join(work, "npm")
    cli = os.path.join(folder, "node_modules", "mammoth", "bin", "mammoth")
    package = os.path.join(folder, "node_modules", "mammoth", "package.json")
    if not os.path.exists(package) or ('"version": "%s"' % MAMMOTH_VERSION) not in open(package).read():
        os.makedirs(folder, exist_ok=True)
        log("installing mammoth %s with npm into %s" % (MAMMOTH_VERSION, folder))
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--prefix", folder,
                        "mammoth@" + MAMMOTH_VERSION], check=True, stdout=subprocess.DEVNULL)
    return cli


# ---------------------------------------------------------------------------------------
# Running and timing

class Outcome:
    def __init__(self, seconds=None, rss_kb=None, failure=None, stderr=""):
        self.seconds = seconds   # wall time; None when it did not finish
        self.rss_kb = rss_kb     # peak resident memory of the process, KiB
        self.failure = failure   # None, "timeout" or the last line of standard error
        self.stderr = stderr


def run(command, timeout, cwd=None):
    """Runs one command; its wall time and the peak resident memory of it and its waited-for
    children. The memory is what GNU time reads through wait4: a child forked from this script
    counts the script's own pages until it execs, so the figure is taken one process down."""
    with open(os.devnull, "wb") as null, tempfile.NamedTemporaryFile("r") as peak:
        errors = subprocess.PIPE
        started = time.perf_counter()
        process = subprocess.Popen(["/usr/bin/time", "-q", "-f", "%M", "-o", peak.name] + list(command),
                                   stdout=null, stderr=errors, cwd=cwd, start_new_session=True)
        timed_out = []

        def stop():
            timed_out.append(True)
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

        timer = threading.Timer(timeout, stop)
        timer.start()
        stderr_chunks = []
        reader = threading.Thread(target=lambda: stderr_chunks.append(process.stderr.read()))
        reader.start()
        _, status, _ = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - started
        timer.cancel()
        reader.join()
        process.returncode = os.waitstatus_to_exitcode(status)
        lines = peak.read().split()
        rss_kb = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    text = b"".join(stderr_chunks).decode("utf-8", "replace")
    if timed_out:
        return Outcome(failure="timeout", rss_kb=rss_kb, stderr=text)
    if process.returncode != 0:
        lines = [l for l in text.splitlines() if l.strip()]
        why = lines[-1] if lines else "exit status %d" % process.returncode
        if process.returncode > 128:  # GNU time's status for a command killed by a signal
            why = "killed by signal %d" % (process.returncode - 128)
        return Outcome(failure=why[:160], rss_kb=rss_kb, stderr=text)
    return Outcome(seconds, rss_kb, None, text)


class Point:
    """The runs of one tool on one input."""

    def __init__(self):
        self.outcomes = []
        self.budget_spent = 0.0
        self.finished = False

    def times(self):
        return [o.seconds for o in self.outcomes if o.failure is None]

    def median(self):
        t = self.times()
        return statistics.median(t) if t and not self.failure() else None

    def rss_mb(self):
        r = [o.rss_kb for o in self.outcomes if o.rss_kb]
        return statistics.median(r) / 1024 if r and not self.failure() else None

    def failure(self):
        failed = [o.failure for o in self.outcomes if o.failure]
        return failed[0] if failed else None


def tools(kavo, mammoth):
    """Each tool's command for IN and OUT, as a user would type it (its default options)."""
    return {
        "kavo": lambda i, o: [kavo, "docx2html", "--times", i, o],
        "pandoc": lambda i, o: ["pandoc", "--from", "docx", "--to", "html", "--standalone", "-o", o, i],
        "mammoth": lambda i, o: ["node", mammoth, i, o],
    }


def measure(inputs, commands, args, outdir):
    """Runs each tool on each input up to --reps times, tools interleaved run by run; a
    point stops early once it has spent --budget seconds, and at its first failure."""
    points = {(name, tool): Point() for name in inputs for tool in commands}
    for rep in range(args.reps):
        for name, path in inputs.items():
            for tool, command in commands.items():
                point = points[(name, tool)]
                if point.finished:
                    continue
                out = os.path.join(outdir, "%s-%s.html" % (name, tool))
                outcome = run(command(path, out), args.timeout)
                point.outcomes.append(outcome)
                point.budget_spent += outcome.seconds or args.timeout
                if outcome.failure or point.budget_spent >= args.budget:
                    point.finished = True
                shown = "%.3f s" % outcome.seconds if outcome.seconds is not None else outcome.failure
                log("  run %d  %-14s %-8s %s" % (rep + 1, name, tool, shown))
    return points


def bare_parse(program, docx, work, runs):
    """libxml2's parse of the document's word/document.xml into a tree, alone: the least of
    `runs` parses in one process (kavo_bare_parse) and that process's peak resident memory;
    and the least of `runs` runs of `xmllint --noout` on the same bytes."""
    xml = docx[:-5] + "-document.xml"
    if not os.path.exists(xml):
        with zipfile.ZipFile(docx) as z, open(xml + ".part", "wb") as f:
            f.write(z.read("word/document.xml"))
        os.replace(xml + ".part", xml)
    result = {"parse": None, "parse_rss_mb": None, "xmllint": None}
    if program:
        with tempfile.NamedTemporaryFile("r") as peak:
            done = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", peak.name, program, xml, str(runs)],
                                  capture_output=True, text=True)
            lines = peak.read().split()
        if done.returncode == 0 and done.stdout.strip():
            result["parse"] = float(done.stdout.split()[0])
            result["parse_rss_mb"] = int(lines[-1]) / 1024 if lines and lines[-1].isdigit() else None
    lint = [run(["xmllint", "--noout", xml], ARGS.timeout) for _ in range(runs)]
    times = [o.seconds for o in lint if o.failure is None]
    result["xmllint"] = min(times) if times else None
    return result


def best(point):
    """The least time of a point's runs, None when it failed or has none."""
    t = point.times()
    return min(t) if t and not point.failure() else None


def kavo_best_steps(point):
    """The steps of kavo's run whose steps sum to the least, in milliseconds, and that sum."""
    found = None
    for o in point.outcomes:
        m = re.search(r"unzip ([\d.]+) ms, parse ([\d.]+) ms, transform ([\d.]+) ms, write ([\d.]+) ms", o.stderr)
        if m:
            steps = [float(v) for v in m.groups()]
            if found is None or sum(steps) < sum(found):
                found = steps
    return (found, sum(found)) if found else (None, None)


def kavo_split(point):
    """The median of each step --times reports, in milliseconds."""
    steps = {"unzip": [], "parse": [], "transform": [], "write": []}
    for o in point.outcomes:
        m = re.search(r"unzip ([\d.]+) ms, parse ([\d.]+) ms, transform ([\d.]+) ms, write ([\d.]+) ms", o.stderr)
        if m:
            for step, value in zip(steps, m.groups()):
                steps[step].append(float(value))
    return {step: statistics.median(v) for step, v in steps.items() if v}


def fit_exponent(pages_and_seconds):
    """The slope of log(time) over log(pages), least squares."""
    pts = [(math.log(p), math.log(s)) for p, s in pages_and_seconds if s]
    if len(pts) < 2:
        return None
    mx = sum(x for x, _ in pts) / len(pts)
    my = sum(y for _, y in pts) / len(pts)
    sxx = sum((x - mx) ** 2 for x, _ in pts)
    return sum((x - mx) * (y - my) for x, y in pts) / sxx if sxx else None


def folder_mode(kavo, fixtures, args, work):
    """The fixtures repeated to --batch-docs documents: kavo's folder mode (-j N) against
    xargs -P N over single conversions, each at N = 1, 2, 4, ... up to the cores."""
    folder = os.path.join(work, "batch-inputs")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    names = []
    for i in range(args.batch_docs):
        source = fixtures[i % len(fixtures)]
        name = "%04d-%s" % (i, os.path.basename(source))
        os.symlink(os.path.abspath(source), os.path.join(folder, name))
        names.append(name)
    out = os.path.join(work, "batch-out")
    pairs = os.path.join(work, "batch-pairs.txt")
    with open(pairs, "w") as f:
        for name in names:
            f.write("%s\n%s\n" % (os.path.join(folder, name), os.path.join(out, name[:-5] + ".html")))
    counts = []
    n = 1
    while n < args.max_jobs:
        counts.append(n)
        n *= 2
    counts.append(args.max_jobs)
    results = {}
    for jobs in counts:
        for mode in ("folder", "xargs"):
            if mode == "folder":
                command = [kavo, "docx2html", "-j", str(jobs), "-o", out, folder]
            else:
                command = ["sh", "-c", 'xargs -P "$1" -n 2 "$2" docx2html < "$3"', "sh", str(jobs), kavo, pairs]
            seconds = []
            for rep in range(args.batch_reps):
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                outcome = run(command, args.timeout)
                if outcome.failure:
                    results[(mode, jobs)] = outcome.failure
                    break
                seconds.append(outcome.seconds)
                log("  %-6s -j %-2d run %d  %.2f s" % (mode, jobs, rep + 1, outcome.seconds))
            else:
                results[(mode, jobs)] = statistics.median(seconds)
    shutil.rmtree(out, ignore_errors=True)
    return counts, results


# ---------------------------------------------------------------------------------------
# The report

def log(text):
    print(text, flush=True)


def fmt_s(seconds):
    if seconds is None:
        return "-"
    return "%.3f s" % seconds if seconds < 10 else "%.1f s" % seconds


def shown(point):
    m = point.median()
    if m is not None:
        runs = len(point.times())
        return fmt_s(m) + ("" if runs > 1 else " (1 run)")
    failure = point.failure()
    if failure == "timeout":
        return "timeout (> %d s)" % ARGS.timeout
    return "failed: " + (failure or "not run").replace("|", "/")


def ratio(a, b):
    return "%.3f" % (a / b) if a is not None and b else "-"


def verdict(value, limit):
    if value is None:
        return "not measured"
    return "met" if value <= limit else "missed"


def version(command):
    try:
        return subprocess.run(command, capture_output=True, text=True).stdout.splitlines()[0].strip()
    except (OSError, IndexError):
        return "?"


def report(args, sizes, gen_inputs, gen_points, fixture_inputs, fixture_points, batch, tool_names, shapes, parses):
    kavo_git = version(["git", "-C", os.path.dirname(os.path.abspath(__file__)), "describe", "--always", "--dirty"])
    lines = []
    w = lines.append
    w("# kavo docx2html: benchmarks")
    w("")
    w("Written by `./dev bench-docx` (bench/docx/bench_docx.py); do not edit by hand. kavo (%s, Release build) "
      "against pandoc (%s) and mammoth %s (npm, on node %s), on %d cores (%s), load average %.1f when the run "
      "began. Each figure is the median of up to %d runs made in this one run, the tools taking turns run by run; "
      "each comparison is a ratio of two such medians. A run longer than %d s is stopped and shown as a timeout."
      % (kavo_git, version(["pandoc", "--version"]), MAMMOTH_VERSION, version(["node", "--version"]),
         os.cpu_count(), cpu_model(), LOAD_AT_START, args.reps, args.timeout))
    w("")
    w("Commands, each with its defaults: `kavo docx2html --times IN OUT`, `pandoc --from docx --to html "
      "--standalone -o OUT IN`, `node mammoth IN OUT`. Wall time and peak resident memory (getrusage of the "
      "child) cover the whole process, start-up included.")
    w("")

    def med(tool, size):
        return gen_points[(size, tool)].median()

    exponents = {}
    for tool in tool_names:
        fit = [(s, med(tool, s)) for s in sizes if FIT_FROM <= s <= FIT_TO]
        complete = all(t is not None for _, t in fit)
        exponents[tool] = (fit_exponent(fit), complete, [s for s, t in fit if t is not None])

    # Targets
    w("## Targets")
    w("")
    w("| target | measured | |")
    w("|---|---|---|")
    e, complete, used = exponents["kavo"]
    w("| growth exponent of kavo's time, %d to %d pages, at most %.2f | %s | %s |"
      % (FIT_FROM, FIT_TO, TARGET_EXPONENT,
         ("%.2f" % e if e is not None else "-") + ("" if complete else " (over %s pages only)" % ", ".join(map(str, used))),
         verdict(e, TARGET_EXPONENT) if complete else ("missed (timeout)" if e is not None or used else "not measured")))
    for size, peer, limit in ((1000, "mammoth", TARGET_VS_MAMMOTH_1000), (5000, "pandoc", TARGET_VS_PANDOC_5000),
                              (10, "pandoc", TARGET_VS_PANDOC_10)):
        if size not in sizes:
            w("| at %d pages kavo at most %.2f of %s's time | not in this run | not measured |" % (size, limit, peer))
            continue
        k, p = med("kavo", size), med(peer, size)
        value = k / p if k is not None and p else None
        state = verdict(value, limit)
        if k is None and gen_points[(size, "kavo")].failure() == "timeout":
            state = "missed (kavo timed out)"
        w("| at %d pages kavo at most %.2f of %s's time | %s | %s |"
          % (size, limit, peer, "%.3f" % value if value is not None else shown(gen_points[(size, "kavo")]), state))
    worst, below = None, True
    for size in sizes:
        r = gen_points[(size, "kavo")].rss_mb()
        if r is not None and size >= MEMORY_FROM:
            factor = r * 1024 * 1024 / document_xml_size(gen_inputs[size])
            worst = factor if worst is None else max(worst, factor)
        for peer in tool_names[1:]:
            pr = gen_points[(size, peer)].rss_mb()
            if r is None or (pr is not None and r >= pr):
                below = False
    w("| peak memory at most %d x the expanded word/document.xml (from %d pages on) | worst %s | %s |"
      % (TARGET_MEMORY_FACTOR, MEMORY_FROM, "%.1f x" % worst if worst is not None else "-", verdict(worst, TARGET_MEMORY_FACTOR)))
    w("| peak memory below pandoc's and mammoth's at every size | %s | %s |"
      % ("below both at every size" if below else "not below both everywhere (see the memory table)",
         "met" if below else "missed"))
    counts, results = batch
    base = results.get(("folder", 1))
    worst_scaling = None
    if isinstance(base, float):
        for n in counts:
            t = results.get(("folder", n))
            if isinstance(t, float):
                s = (base / t) / n
                worst_scaling = s if worst_scaling is None else min(worst_scaling, s)
    w("| folder mode over %d documents: at least %.1f x N the single-process rate on N cores, N up to %d | "
      "worst %s | %s |" % (args.batch_docs, TARGET_SCALING, args.max_jobs,
                           "%.2f x N" % worst_scaling if worst_scaling is not None else "-",
                           "not measured" if worst_scaling is None else
                           ("met" if worst_scaling >= TARGET_SCALING else "missed")))
    ratios = [r[5] for r in shapes if r[5] is not None]
    w("| each hostile shape at 10 N at most %g x its time at N | worst %s | %s |"
      % (hostile_shapes.TARGET_RATIO, "%.1f x" % max(ratios) if ratios else "-",
         "met" if hostile_shapes.met(shapes) else "missed"))
    # Against the bare parse, best of the runs each (the section below).
    p1000 = parses.get(1000)
    if p1000 is not None:
        _, conversion = kavo_best_steps(gen_points[(1000, "kavo")])
        value = conversion / 1000 / p1000["parse"] if conversion is not None and p1000["parse"] else None
        w("| at 1000 pages kavo's conversion (its four steps) at most %.1f x libxml2's parse of word/document.xml | %s | %s |"
          % (TARGET_VS_PARSE_1000, "%.2f x" % value if value is not None else "-", verdict(value, TARGET_VS_PARSE_1000)))
        k = best(gen_points[(1000, "kavo")])
        for peer, limit in (("mammoth", TARGET_BEST_VS_MAMMOTH_1000), ("pandoc", TARGET_BEST_VS_PANDOC_1000)):
            b = best(gen_points[(1000, peer)])
            value = k / b if k is not None and b else None
            w("| at 1000 pages kavo at most %.2f of %s's time (best runs) | %s | %s |"
              % (limit, peer, "%.3f" % value if value is not None else "-", verdict(value, limit)))
        rss = gen_points[(1000, "kavo")].rss_mb()
        value = rss / p1000["parse_rss_mb"] if rss is not None and p1000["parse_rss_mb"] else None
        w("| at 1000 pages kavo's peak memory at most %.1f x the bare parse's | %s | %s |"
          % (TARGET_MEMORY_VS_PARSE_1000, "%.2f x" % value if value is not None else "-",
             verdict(value, TARGET_MEMORY_VS_PARSE_1000)))
        fit = [(s, best(gen_points[(s, "kavo")])) for s in sizes if 100 <= s <= 1000]
        e = fit_exponent(fit) if len(fit) >= 2 else None
        w("| growth exponent of kavo's time, 100 to 1000 pages (best runs), at most %.2f | %s | %s |"
          % (TARGET_EXPONENT_TO_1000, "%.2f" % e if e is not None else "-", verdict(e, TARGET_EXPONENT_TO_1000)))
    w("")

    if parses:
        w("## Against the bare parse")
        w("")
        w("What the whole conversion costs next to libxml2 reading the main part into a tree and nothing "
          "else: `kavo_bare_parse` (bench/docx/bare_parse.cpp: `xmlReadMemory` of the same word/document.xml "
          "with the converter's parse options, the bytes already in memory, the least of 3 parses in one "
          "process) and `xmllint --noout` beside it (the least of 3 runs, start-up included). kavo's steps are "
          "those of its run whose steps sum to the least; its conversion is that sum, its wall time the least "
          "of its runs, as for pandoc and mammoth.")
        w("")
        w("| pages | parse | xmllint | kavo unzip | parse and passes | transform | write | conversion | kavo wall "
          "| pandoc | mammoth | conversion / parse | kavo / pandoc | kavo / mammoth | kavo MB | parse MB | memory / parse |")
        w("|---:|" + "---:|" * 16)
        for size in sorted(parses):
            p = parses[size]
            steps, conversion = kavo_best_steps(gen_points[(size, "kavo")])
            k, pd, mm = (best(gen_points[(size, t)]) for t in ("kavo", "pandoc", "mammoth"))
            rss = gen_points[(size, "kavo")].rss_mb()
            cells = [str(size), fmt_s(p["parse"]), fmt_s(p["xmllint"])]
            cells += ["%.1f ms" % v for v in steps] if steps else ["-"] * 4
            cells += [fmt_s(conversion / 1000) if conversion is not None else "-", fmt_s(k), fmt_s(pd), fmt_s(mm)]
            cells += ["%.2f x" % (conversion / 1000 / p["parse"]) if conversion is not None and p["parse"] else "-",
                      ratio(k, pd), ratio(k, mm),
                      "%.0f" % rss if rss is not None else "-",
                      "%.0f" % p["parse_rss_mb"] if p["parse_rss_mb"] is not None else "-",
                      "%.2f x" % (rss / p["parse_rss_mb"]) if rss is not None and p["parse_rss_mb"] else "-"]
            w("| " + " | ".join(cells) + " |")
        w("")

    # Generated documents
    w("## Generated documents")
    w("")
    w("Made by the script with pandoc from generated Markdown (a fixed seed): some 500 words a page: a "
      "heading, six paragraphs with bold and italic, two links and a footnote among them, one list of five items (bulleted "
      "and numbered on alternate pages), a table of eight rows on every other page, and a level-1 heading "
      "every ten pages.")
    w("")
    w("| pages | DOCX | word/document.xml | " + " | ".join(tool_names) + " | kavo / pandoc | kavo / mammoth |")
    w("|---:|---:|---:|" + "---:|" * len(tool_names) + "---:|---:|")
    for size in sizes:
        docx = gen_inputs[size]
        cells = [shown(gen_points[(size, t)]) for t in tool_names]
        w("| %d | %.1f MB | %.1f MB | %s | %s | %s |" % (
            size, os.path.getsize(docx) / 1e6, document_xml_size(docx) / 1e6, " | ".join(cells),
            ratio(med("kavo", size), med("pandoc", size)), ratio(med("kavo", size), med("mammoth", size))))
    w("")
    w("Time per page, in milliseconds, and the growth exponent (slope of a least-squares line through "
      "log(time) over log(pages), %d to %d pages; 1 is linear):" % (FIT_FROM, FIT_TO))
    w("")
    w("| pages | " + " | ".join(tool_names) + " |")
    w("|---:|" + "---:|" * len(tool_names))
    for size in sizes:
        w("| %d | %s |" % (size, " | ".join("%.2f" % (med(t, size) * 1000 / size) if med(t, size) else "-"
                                            for t in tool_names)))
    w("| exponent | %s |" % " | ".join(
        ("%.2f" % exponents[t][0] if exponents[t][0] is not None else "-") +
        ("" if exponents[t][1] else " (%s only)" % "+".join(map(str, exponents[t][2]))) for t in tool_names))
    w("")
    w("Peak resident memory, MB (and kavo's as a multiple of the expanded word/document.xml):")
    w("")
    w("| pages | " + " | ".join(tool_names) + " | kavo / document.xml |")
    w("|---:|" + "---:|" * len(tool_names) + "---:|")
    for size in sizes:
        cells = []
        for t in tool_names:
            r = gen_points[(size, t)].rss_mb()
            cells.append("%.0f" % r if r is not None else shown(gen_points[(size, t)]))
        r = gen_points[(size, "kavo")].rss_mb()
        factor = "%.1f x" % (r * 1024 * 1024 / document_xml_size(gen_inputs[size])) if r else "-"
        w("| %d | %s | %s |" % (size, " | ".join(cells), factor))
    w("")
    w("kavo's time split into its steps (`--times`, medians in ms; the rest of the wall time is the "
      "process's start and exit):")
    w("")
    w("| pages | unzip | parse | transform | write | wall |")
    w("|---:|---:|---:|---:|---:|---:|")
    for size in sizes:
        split = kavo_split(gen_points[(size, "kavo")])
        wall = med("kavo", size)
        w("| %d | %s | %s |" % (size, " | ".join("%.1f" % split[s] if s in split else "-"
                                                 for s in ("unzip", "parse", "transform", "write")),
                                "%.1f" % (wall * 1000) if wall else shown(gen_points[(size, "kavo")])))
    w("")

    # Hostile shapes
    w("## Hostile shapes")
    w("")
    w("kavo alone on documents that repeat one construct N times, and 10 N times (bench/docx/hostile_shapes.py): "
      "time proportional to the size gives a ratio near 10, time growing with its square near 100. Each time is "
      "the conversion's own (the steps `--times` reports, without the process's start and exit), the least of %d runs."
      % args.reps)
    w("")
    for line in hostile_shapes.report_lines(shapes):
        w(line)
    w("")

    # Fixtures
    w("## The fixture set")
    w("")
    w("The committed DOCX fixtures and the sample, each converted on its own (so start-up counts):")
    w("")
    w("| document | " + " | ".join(tool_names) + " | kavo / pandoc | kavo / mammoth |")
    w("|---|" + "---:|" * len(tool_names) + "---:|---:|")
    for name in fixture_inputs:
        p = {t: fixture_points[(name, t)] for t in tool_names}
        w("| %s | %s | %s | %s |" % (name, " | ".join(shown(p[t]) for t in tool_names),
                                     ratio(p["kavo"].median(), p["pandoc"].median()),
                                     ratio(p["kavo"].median(), p["mammoth"].median())))
    w("")

    # Folder mode
    w("## Folder mode")
    w("")
    w("The %d good fixtures repeated to %d documents (links in one folder): `kavo docx2html -j N -o OUT FOLDER` "
      "against `xargs -P N -n 2 kavo docx2html` over IN OUT pairs, medians of %d runs. Scaling is the rate at N "
      "over the folder mode's rate at N = 1, divided by N; the machine was shared with other work, which the "
      "higher N feel first." % (len(FIXTURE_NAMES), args.batch_docs, args.batch_reps))
    w("")
    w("| N | folder mode | documents/s | scaling | xargs -P | documents/s | folder / xargs time |")
    w("|---:|---:|---:|---:|---:|---:|---:|")
    for n in counts:
        f, x = results.get(("folder", n)), results.get(("xargs", n))
        ff = isinstance(f, float)
        xf = isinstance(x, float)
        w("| %d | %s | %s | %s | %s | %s | %s |" % (
            n, fmt_s(f) if ff else f, "%.0f" % (args.batch_docs / f) if ff else "-",
            "%.2f" % ((base / f) / n) if ff and isinstance(base, float) else "-",
            fmt_s(x) if xf else x, "%.0f" % (args.batch_docs / x) if xf else "-",
            "%.2f" % (f / x) if ff and xf else "-"))
    w("")
    w("![time per page by document size, and the folder mode's rate by N](docx2html-benchmarks.png)")
    w("")
    return "\n".join(lines)


def cpu_model():
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


def chart(args, sizes, gen_points, tool_names, batch, work):
    size_data = os.path.join(work, "chart-sizes.dat")
    with open(size_data, "w") as f:
        f.write("# pages " + " ".join(tool_names) + "  (ms per page; NaN: not measured)\n")
        for size in sizes:
            values = []
            for t in tool_names:
                m = gen_points[(size, t)].median()
                values.append("%.4f" % (m * 1000 / size) if m else "NaN")
            f.write("%d %s\n" % (size, " ".join(values)))
    counts, results = batch
    batch_data = os.path.join(work, "chart-batch.dat")
    base = results.get(("folder", 1))
    with open(batch_data, "w") as f:
        f.write("# N folder-rate xargs-rate target-rate (documents/s)\n")
        for n in counts:
            fr, xr = results.get(("folder", n)), results.get(("xargs", n))
            f.write("%d %s %s %s\n" % (
                n, "%.2f" % (args.batch_docs / fr) if isinstance(fr, float) else "NaN",
                "%.2f" % (args.batch_docs / xr) if isinstance(xr, float) else "NaN",
                "%.2f" % (TARGET_SCALING * n * args.batch_docs / base) if isinstance(base, float) else "NaN"))
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "chart.gp")
    subprocess.run(["gnuplot", "-e", "sizes='%s'; batch='%s'; out='%s'" % (size_data, batch_data, args.chart),
                    script], check=True)


# ---------------------------------------------------------------------------------------

def main():
    global ARGS, LOAD_AT_START, FIXTURE_NAMES
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kavo", required=True, help="the kavo program (a Release build)")
    parser.add_argument("--work", required=True, help="a folder for inputs, outputs and npm (in the build tree)")
    parser.add_argument("--bare-parse", help="kavo_bare_parse, libxml2's parse alone (bench/docx/bare_parse.cpp)")
    parser.add_argument("--report", help="the Markdown document to write")
    parser.add_argument("--chart", help="the PNG chart to write (needs gnuplot)")
    parser.add_argument("--sizes", default="10,100,300,1000,5000", help="generated documents, in pages")
    parser.add_argument("--reps", type=int, default=5, help="runs per tool and document at most")
    parser.add_argument("--budget", type=float, default=60,
                        help="seconds one tool may spend on one document before its runs stop (at least one run)")
    parser.add_argument("--timeout", type=int, default=600, help="seconds after which a run is stopped")
    parser.add_argument("--batch-docs", type=int, default=1000, help="documents in the folder-mode comparison")
    parser.add_argument("--batch-reps", type=int, default=3, help="runs of each folder-mode point")
    parser.add_argument("--max-jobs", type=int, default=os.cpu_count(), help="the largest N (default: the cores)")
    parser.add_argument("--quick", action="store_true",
                        help="a short run: 10 and 100 pages, 3 runs, 200 documents in the folder mode")
    args = parser.parse_args()
    if args.quick:
        args.sizes, args.reps, args.batch_docs, args.batch_reps, args.timeout = "10,100", 3, 200, 1, 120
    ARGS = args
    LOAD_AT_START = os.getloadavg()[0]
    sizes = sorted({int(s) for s in args.sizes.split(",") if s.strip()})
    os.makedirs(args.work, exist_ok=True)
    kavo = os.path.abspath(args.kavo)

    mammoth = install_mammoth(args.work)
    commands = tools(kavo, mammoth)
    tool_names = list(commands)
    outdir = os.path.join(args.work, "out")
    os.makedirs(outdir, exist_ok=True)

    log("making the generated documents (%s pages)" % ", ".join(map(str, sizes)))
    gen_inputs = {size: generated_document(args.work, size) for size in sizes}
    fixtures_dir = os.path.join(root, "tests", "fixtures", "docx")
    fixture_paths = [os.path.join(fixtures_dir, n, n + ".docx") for n in ("prose", "lists", "tables", "handmade")]
    fixture_paths.append(os.path.join(root, "docs", "sample", "sample.docx"))
    FIXTURE_NAMES = [os.path.basename(p) for p in fixture_paths]
    fixture_inputs = {os.path.basename(p): p for p in fixture_paths}

    log("the fixture set")
    fixture_points = measure(fixture_inputs, commands, args, outdir)
    log("the generated documents")
    gen_points = {}
    for size in sizes:
        points = measure({size: gen_inputs[size]}, commands, args, outdir)
        gen_points.update(points)
    log("libxml2's parse of the main part alone")
    parses = {size: bare_parse(args.bare_parse and os.path.abspath(args.bare_parse), gen_inputs[size], args.work, 3)
              for size in sizes if size in PARSE_SIZES}
    for size, p in sorted(parses.items()):
        log("  %5d pages  parse %s  xmllint %s" % (size, fmt_s(p["parse"]), fmt_s(p["xmllint"])))
    log("the folder mode against xargs -P")
    batch = folder_mode(kavo, fixture_paths, args, args.work)
    log("hostile shapes at N and 10 N")
    shapes = hostile_shapes.measure(kavo, args.work, args.reps, args.timeout, log)

    text = report(args, sizes, gen_inputs, gen_points, fixture_inputs, fixture_points, batch, tool_names, shapes, parses)
    if args.report:
        with open(args.report, "w") as f:
            f.write(text + "\n")
        log("wrote " + args.report)
    else:
        print(text)
    if args.chart:
        chart(args, sizes, gen_points, tool_names, batch, args.work)
        log("wrote " + args.chart)


if __name__ == "__main__":
    main()
