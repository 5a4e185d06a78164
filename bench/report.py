#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes docs/benchmarks.md and its plot from the measurements files that
bench/measure.py wrote, one per Qt release, and judges the goals.

    python3 bench/report.py MEASUREMENTS... --docs docs [--check]
    python3 bench/report.py --check-source [--docs docs]

--check prints every goal's verdict and exits with 1 when one is missed or
a case failed. --check-source exits with 1 unless the page was measured on
the library source as it is: the commit it names is the last that touched
src/, and nothing in src/ has changed since.
"""

import argparse
import re
import shutil
import subprocess
import sys
from pathlib import Path
from typing import Callable, NamedTuple

from measurements import CONVERSIONS, TEXT_INPUT, Measurements, git, last_source_commit

ROOT = Path(__file__).resolve().parent.parent
SOURCE_LINE = re.compile(r"^- Library source: commit ([0-9a-f]{7,40})(.*)$", re.M)


def log(message):
    print(message, file=sys.stderr, flush=True)


# --- cells and tables -----------------------------------------------------------


def ratio(a, b):
    return a / b if a is not None and b else None


def difference(a, b):
    return a - b if a is not None and b is not None else None


def fmt_ns(value):
    if value >= 1e6:
        return f"{value / 1e6:,.2f} ms"
    return f"{value / 1e3:,.1f} µs" if value >= 1e3 else f"{value:,.0f} ns"


def size_label(size):
    return f"{size >> 20} MiB" if size >= 1 << 20 else f"{size >> 10} KiB"


FORMATS = {
    "text": str,
    "ratio": lambda v: f"{v:.4f}",
    "count": lambda v: f"{v:,.0f}",
    "ns": fmt_ns,
    "rate": lambda v: f"{v / 1048576:,.1f}",
    "share": lambda v: f"{100 * v:.2f} %",
    "times": lambda v: f"{v:.2f} ×",
    "per-byte": lambda v: f"{v:.1f}",
}


class Column(NamedTuple):
    header: str
    key: str
    kind: str = "text"


def table(columns, rows):
    """Markdown of rows (dicts) under columns; a missing figure shows as –."""

    def cell(column, row):
        value = row.get(column.key)
        return "–" if value is None else FORMATS[column.kind](value)

    lines = ["| " + " | ".join(c.header for c in columns) + " |", "|" + "|".join("---" for _ in columns) + "|"]
    return "\n".join(lines + ["| " + " | ".join(cell(c, r) for c in columns) + " |" for r in rows])


def compared(data, lib, base, **row):
    """row with Tolvane's and the baseline's instructions and time, and their
    ratios."""
    lib_c, base_c, lib_t, base_t = data.count(lib), data.count(base), data.time(lib), data.time(base)
    return dict(row, lib_c=lib_c, base_c=base_c, c_ratio=ratio(lib_c, base_c), lib_t=lib_t, base_t=base_t,
                t_ratio=ratio(lib_t, base_t))


# --- what each table holds ------------------------------------------------------------


def main_rows(data):
    """Lone values against the envelope by hand; small maps and corpora
    against Qt's calls."""
    rows = []
    for kind, subjects in (("value", data.subjects("bench_values")), ("corpus", data.corpora)):
        for subject in subjects:
            lone = data.has_envelope(subject)
            base, row_kind = ("qt-envelope", "lone") if lone else ("qt", kind)
            for d in CONVERSIONS:
                name = f"{d}/{subject}/"
                rows.append(compared(data, name + "tolvane", name + base, case=subject, d=d, kind=row_kind))
    return rows


MAIN = [Column("case", "case"), Column("", "d"), Column("Tolvane instr.", "lib_c", "count")]
MAIN += [Column("baseline instr.", "base_c", "count"), Column("instr. ratio", "c_ratio", "ratio")]
MAIN += [Column("Tolvane time", "lib_t", "ns"), Column("baseline time", "base_t", "ns")]
MAIN += [Column("time ratio", "t_ratio", "ratio")]


# The depth-check probes walk a chain too deep to write after the value; the
# chain's own walk, measured on list-one, is taken away.
def depth(data, subject, figure):
    return difference(figure(f"depth-check/{subject}/tolvane"), figure("depth-check/list-one/tolvane"))


def check_rows(data):
    rows = []
    for corpus in data.corpora:
        row = {"case": corpus}
        for figure, suffix in ((data.time, "t"), (data.count, "c")):
            row["depth_" + suffix] = depth(data, corpus, figure)
            row["depth_share_" + suffix] = ratio(row["depth_" + suffix], figure(f"serialize/{corpus}/qt"))
            search = difference(figure(f"feff-search/{corpus}/tolvane"), figure(f"feff-search/{corpus}/qt"))
            row["search_" + suffix] = search
            row["search_share_" + suffix] = ratio(search, figure(f"parse/{corpus}/qt"))
        rows.append(row)
    return rows


CHECKS = [Column("corpus", "case"), Column("depth check time", "depth_t", "ns")]
CHECKS += [Column("share", "depth_share_t", "share"), Column("instr.", "depth_c", "count")]
CHECKS += [Column("share", "depth_share_c", "share"), Column("U+FEFF search time", "search_t", "ns")]
CHECKS += [Column("share", "search_share_t", "share"), Column("instr.", "search_c", "count")]
CHECKS += [Column("share", "search_share_c", "share")]


def size_rows(data):
    rows = []
    for size, subject in data.sizes:
        row = {"size": size_label(size)}
        for d in CONVERSIONS:
            lib, qt = f"{d}/{subject}/tolvane", f"{d}/{subject}/qt"
            row.update({f"{d}_lib": data.rate(lib), f"{d}_qt": data.rate(qt)})
            row[f"{d}_ratio"] = ratio(data.time(lib), data.time(qt))
        row["depth_share"] = ratio(depth(data, subject, data.time), data.time(f"serialize/{subject}/qt"))
        rows.append(row)
    return rows


def per_byte_rows(data):
    rows = []
    for size, subject in data.counted_sizes:
        row = {"size": size_label(size)}
        for d in CONVERSIONS:
            lib, qt = data.count(f"{d}/{subject}/tolvane"), data.count(f"{d}/{subject}/qt")
            row.update({f"{d}_lib": ratio(lib, size), f"{d}_qt": ratio(qt, size), f"{d}_ratio": ratio(lib, qt)})
        rows.append(row)
    return rows


def by_direction(kind, what):
    columns = []
    for d in CONVERSIONS:
        columns += [Column(f"{d} Tolvane{what}", f"{d}_lib", kind), Column(f"{d} Qt{what}", f"{d}_qt", kind)]
        columns.append(Column("time ratio" if kind == "rate" else "instr. ratio", f"{d}_ratio", "ratio"))
    return [Column("size", "size")] + columns


SIZES = by_direction("rate", " MiB/s") + [Column("depth check share", "depth_share", "share")]
PER_BYTE = by_direction("per-byte", "")


def heap_label(input_name):
    return f"long strings, {size_label(int(input_name.split(':')[1]))}" if input_name == TEXT_INPUT else input_name


def heap_rows(data):
    rows = []
    for input_name in data.heap_inputs:
        for d in CONVERSIONS:
            lib, qt = data.heap(d, input_name, "tolvane"), data.heap(d, input_name, "qt")
            if not lib or not qt:
                continue
            size = lib["text_bytes"]
            row = {"input": heap_label(input_name), "name": input_name, "d": d, "text": f"{size / 1048576:.2f} MiB"}
            for path in ("tolvane", "qt", "nlohmann", "simdjson"):
                entry = data.heap(d, input_name, path)
                row[path] = entry["peak_bytes"] / size if entry else None
            row.update(ratio=lib["peak_bytes"] / qt["peak_bytes"], kept=lib["retained_bytes"] / size)
            steps = {s["step"]: s for s in (data.heap(d, input_name, "qt-steps") or {}).get("steps", [])}
            for number, step in enumerate(s for s in steps if s != "release"):
                row[f"step{number}"] = (
                    f"{step} {steps[step]['after_bytes'] / size:.2f} / {steps[step]['peak_bytes'] / size:.2f}"
                )
            if d == "serialize" and steps:
                # The Qt path's peak had it released the document before
                # decoding the text: the highest point before the decoding,
                # or the decoding's own less the document.
                before = max(steps["fromVariant"]["peak_bytes"], steps["toJson"]["peak_bytes"])
                released = steps["fromUtf8"]["peak_bytes"] - steps["fromVariant"]["after_bytes"]
                row["early"] = lib["peak_bytes"] / max(before, released)
            rows.append(row)
    return rows


HEAP = [Column("input", "input"), Column("", "d"), Column("text", "text"), Column("Tolvane peak", "tolvane", "times")]
HEAP += [Column("Qt peak", "qt", "times"), Column("ratio", "ratio", "ratio"), Column("kept", "kept", "times")]
HEAP += [Column("nlohmann", "nlohmann", "times"), Column("simdjson", "simdjson", "times")]
STEPS = [Column("input", "input"), Column("", "d")] + [Column(f"step {n + 1}", f"step{n}") for n in range(3)]


def context_rows(data):
    rows = []
    for corpus in data.corpora:
        for d in CONVERSIONS:
            qt = f"{d}/{corpus}/qt"
            row = {"case": corpus, "d": d, "qt": data.rate(qt)}
            for lib in data.context_libraries:
                name = f"{d}/{corpus}/{lib}"
                row.update({lib: data.rate(name), lib + "_ratio": ratio(data.time(qt), data.time(name))})
            rows.append(row)
    return rows


def context_columns(data):
    columns = [Column("corpus", "case"), Column("", "d"), Column("Qt MiB/s", "qt", "rate")]
    for lib in data.context_libraries:
        columns += [Column(f"{lib} MiB/s", lib, "rate"), Column(f"Qt time / {lib}", lib + "_ratio", "ratio")]
    return columns


# --- goals ------------------------------------------------------------------------


class Goal(NamedTuple):
    """Met when the largest figure under key, over the rows of a table that
    match every item of pick, is at most limit. Time moves with the
    machine's load, so the goals are in instructions and heap bytes."""

    name: str
    table: Callable
    pick: dict
    key: str
    limit: float


GOALS = [
    Goal("corpora, parse: instructions over Qt's", main_rows, {"kind": "corpus", "d": "parse"}, "c_ratio", 1.002),
    Goal(
        "corpora, serialize: instructions over Qt's", main_rows, {"kind": "corpus", "d": "serialize"}, "c_ratio", 1.01
    ),
    Goal("lone values: instructions over the envelope by hand", main_rows, {"kind": "lone"}, "c_ratio", 1.0),
    Goal("parse peak heap on canada.json, × the file", heap_rows, {"name": "canada", "d": "parse"}, "tolvane", 7.5),
    # Allocator rounding moves the peaks by a few bytes; keeping the document
    # while decoding adds a quarter on long strings.
    Goal(
        "serialize releases the document before decoding: peak over the Qt path's had it done so",
        heap_rows,
        {"d": "serialize"},
        "early",
        1.01,
    ),
]


class Verdict(NamedTuple):
    value: float  # None: not measured
    where: str
    met: bool


def judge(goal, data):
    rows = [r for r in goal.table(data) if r.get(goal.key) is not None and goal.pick.items() <= r.items()]
    figures = [(r[goal.key], f"{r['d']} {r.get('case') or r['input']}") for r in rows]
    if not figures:
        return Verdict(None, "", True)
    value, where = max(figures)
    return Verdict(value, where, value <= goal.limit)


def verdict_text(verdict):
    if verdict.value is None:
        return "not measured"
    return f"{verdict.value:.4f} ({verdict.where}), " + ("met" if verdict.met else "**missed**")


# --- the page -----------------------------------------------------------------------


def release(data):
    return f"Qt {data.meta['qt_version']}"


def introduction(releases):
    first = releases[0].meta
    minutes = max(1, round(max(d.meta["seconds"] for d in releases) / 60))
    lines = [
        "# Benchmarks",
        "",
        f"Generated by `scripts/bench` on {first['date'][:10]} (about {minutes} minute"
        f"{'' if minutes == 1 else 's'}, the releases side by side); do not edit by hand. Each case "
        "runs Tolvane and the bare Qt calls it is built on in the same run, on "
        f"{', '.join(release(d) for d in releases)}:",
        "",
        "- **parse**, Qt path: `QJsonDocument::fromJson(text.toUtf8()).toVariant()` on the same `QString`;",
        "- **serialize**, Qt path: "
        "`QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact))`.",
        "",
        "Qt's documents cannot hold a lone value, so for lone values the baseline is what a program "
        "without the library writes by hand: it builds the one-member map before `fromVariant`, or "
        "looks the member up and converts it after `toVariant`.",
        "",
        "Instructions, counted by callgrind around the calls alone (set-up excluded; a call includes "
        "releasing its result), are the judged figures: they are exact and do not depend on the "
        "machine's load. Times are CPU time per call, the median of "
        + (f"{releases[0].data['repetitions']['interleaved']} runs in random order "
           "(in a row for the synthetic documents of 1 MiB and more)" if releases[0].data["repetitions"]
           else "a single run")
        + ", shown as a check on the counts; the releases are measured at the same time, so they move "
        "with the machine's load by several per cent. Ratios above 1 mean Tolvane is slower. Peak heap "
        "is the highest number of heap bytes in use during one call (as `malloc_usable_size` reports "
        "them), over what was in use before it, input included.",
        "",
        "Machine: "
        + "; ".join(
            [f"{first['cpu']}, {first['logical_cpus']} logical CPUs"]
            + ([f"{first['memory_bytes'] / 1024**3:.1f} GiB"] if first["memory_bytes"] else [])
            + [", ".join(f"L{c['level']} {c['type'].lower()} {c['size'] // 1024} KiB" for c in first["caches"])]
        ).rstrip("; ")
        + ".",
    ]
    if any(d.quick for d in releases):
        lines += ["", "**Quick run:** every case ran once, at small sizes; the times below are not meaningful."]
    return lines


def goals_section(releases):
    columns = [Column("goal", "goal"), Column("limit", "limit")] + [Column(release(d), release(d)) for d in releases]
    rows = [{"goal": g.name, "limit": f"≤ {g.limit:g}"} for g in GOALS]
    for row, goal in zip(rows, GOALS):
        row.update({release(d): verdict_text(judge(goal, d)) for d in releases})
    lines = ["## Goals", "", table(columns, rows), ""]
    lines.append("`./scripts/bench --check` fails when a goal is missed or a case failed.")
    for data in releases:
        failed = data.failures()
        if failed:
            lines += ["", f"**Failed cases on {release(data)}**, left out of the tables and the goals:", ""]
            lines += [f"- `{name}`: {reason}" for name, reason in failed.items()]
    return lines


def release_section(data):
    meta, source = data.meta, data.meta["source"]
    loads = "; ".join(", ".join(f"{x:.2f}" for x in meta["load_average"][w]) for w in ("start", "end"))
    info = {
        "System": meta["system"],
        "Compiler": meta["compiler"],
        "Packages": ", ".join(f"{p} {v or 'not installed'}" for p, v in meta["packages"].items()),
        "Load average at start and end": loads,
        "Library source": f"commit {source['commit']}"
        + (" with uncommitted changes in src/" if source["uncommitted_changes"] else "")
        if source["commit"] else "not a git checkout",
    }
    return [f"## {release(data)}", ""] + [f"- {key}: {value}" for key, value in info.items()] + [
        "",
        "The baseline is the envelope by hand for the lone values, Qt's calls for the maps and the corpora.",
        "",
        table(MAIN, main_rows(data)),
    ]


def details(data):
    """The sections that explain the figures, from one release."""
    lines = [
        f"## Where the time goes, on {release(data)}",
        "",
        "### The two checks on their own",
        "",
        "Measured from outside through the public functions. **Depth check:** serializing "
        "`[value, a list nested 1100 deep]` is refused right after the check has walked all of "
        "`value` and then the chain, so it costs the walk alone; the chain's part, measured "
        "with `[[0], the chain]`, is taken away. **U+FEFF search:** text that Qt refuses at its "
        "first character (`x` before the corpus) costs both paths the UTF-8 conversion, and "
        "Tolvane the search as well; the difference is the search. Shares are of the Qt path's "
        "serialize (depth check) or parse (search) of the same corpus.",
        "",
        table(CHECKS, check_rows(data)),
    ]
    feff = compared(data, "parse/synthetic-feff-1M/tolvane", "parse/synthetic-feff-1M/qt", d="parse")
    if feff["t_ratio"]:
        lines += [
            "",
            "Worst case of the U+FEFF rewrite: a 1 MiB synthetic document in which every string "
            "starts with U+FEFF, so Tolvane copies the text once to escape them all (Qt drops them):",
            "",
            table(MAIN[1:], [feff]),
        ]
    if data.sizes:
        lines += [
            "",
            "### Synthetic documents, 1 KiB to the largest size",
            "",
            "An array of records of the kind applications store (names and e-mail addresses, some "
            "outside ASCII, numbers, flags, nested objects and short lists), generated the same "
            "way on every run. *Depth check share*: the depth check's time (as above) over the Qt "
            "path's serialize of the same document.",
            "",
            "![Throughput against document size](benchmarks-throughput.png)",
            "",
            table(SIZES, size_rows(data)),
            "",
            "Instructions per byte of text: the work grows linearly with the size, so where the "
            "time per MiB rises, the cause is the memory hierarchy (a parsed tree is several times "
            "larger than its text and outgrows the caches), not extra work.",
            "",
            table(PER_BYTE, per_byte_rows(data)),
        ]
    lines += [
        "",
        "### Peak heap",
        "",
        "Peak heap of one call as a multiple of the JSON text's UTF-8 size (the file for the "
        "corpora), over what was in use before the call. *Kept* is what the result holds "
        "afterwards. nlohmann/json and simdjson start from the UTF-8 bytes rather than a "
        "`QString`; simdjson's parser, which holds its document, is part of its result. Below, "
        "where the Qt path's peak comes from, step by step (in use after each step / highest "
        "point within it).",
        "",
        table(HEAP, heap_rows(data)),
        "",
        table(STEPS, heap_rows(data)),
    ]
    if data.corpora and data.context_libraries:
        lines += [
            "",
            "### Other JSON libraries, for context",
            "",
            "The same corpora read into and written from each library's own values "
            "(nlohmann/json `json::parse` and `dump`; simdjson's DOM `parser::parse`, reusing "
            "one parser, and `simdjson::to_string`), from the Debian packages. MiB of JSON text "
            "per second; the ratio is the Qt path's time over the library's.",
            "",
            table(context_columns(data), context_rows(data)),
        ]
    return lines


def reproducing():
    return [
        "## Reproducing",
        "",
        "```sh",
        "./scripts/bench            # every release; --quick runs every case once",
        "./scripts/bench --here     # this machine's Qt alone, measured but not rendered",
        "```",
        "",
        "Each release's measurements, with the raw results (Google Benchmark JSON, callgrind "
        "profiles), stay in `build-bench/bench-results/` (this machine) and "
        "`build-SUITE-bench/bench-results/` (the other Debian releases); `bench/report.py` renders "
        "this page from those files alone. Single programs: `bench/bench_count` runs one path once "
        "on one input for callgrind, `bench/bench_heap` measures one call's peak heap; both print "
        "their usage when run without arguments.",
    ]


def render(releases):
    sections = [introduction(releases), goals_section(releases)]
    sections += [release_section(d) for d in releases] + [details(releases[0]), reproducing()]
    return "\n\n".join("\n".join(lines) for lines in sections) + "\n"


def plot(data, png):
    if not shutil.which("gnuplot"):
        log("gnuplot not found: no plot")
        return
    rows = []
    for size, subject in data.sizes:
        rates = [data.rate(f"{d}/{subject}/{p}") for d in CONVERSIONS for p in ("tolvane", "qt")]
        rows.append(f"{size} " + " ".join(f"{r / 1048576:.3f}" if r else "NaN" for r in rates))
    points = "\n".join(rows)
    script = f"""
$data << EOD
{points}
EOD
set terminal pngcairo size 960,560 font "DejaVu Sans,10"
set output "{png}"
set title "Throughput against document size (synthetic documents, {release(data)})"
set xlabel "document size"
set ylabel "MiB of JSON text per second (CPU time)"
set logscale x 2
set xtics ("1K" 1024, "4K" 4096, "16K" 16384, "64K" 65536, "256K" 262144, "1M" 1048576, \\
           "4M" 4194304, "16M" 16777216, "64M" 67108864, "128M" 134217728)
set yrange [0:*]
set grid
set key bottom left box opaque
plot $data using 1:2 with linespoints lw 2 pt 7 title "parse, Tolvane", \\
     $data using 1:3 with linespoints lw 2 pt 6 dt 2 title "parse, Qt", \\
     $data using 1:4 with linespoints lw 2 pt 5 title "serialize, Tolvane", \\
     $data using 1:5 with linespoints lw 2 pt 4 dt 2 title "serialize, Qt"
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


# --- the source the page was measured on ---------------------------------------------


def source_problems(page, repo=ROOT):
    """Why page was not measured on repo's source as it is; empty when it
    was."""
    named = SOURCE_LINE.findall(page)
    if not named:
        return ["it names no library source commit"]
    if git(repo, "rev-parse", "--is-shallow-repository") == "true":
        return ["this clone is shallow, so the last commit that touched src/ is unknown: fetch its history"]
    last, changed = last_source_commit(repo)
    if not last:
        return ["no commit touched src/ here, or this is not a git checkout"]
    problems = ["src/ has uncommitted changes"] if changed else []
    for commit, rest in dict.fromkeys(named):
        # git log passes over a merge unless its src/ differs from every
        # parent's, as when both sides changed it: then it is the commit to
        # measure.
        if git(repo, "rev-parse", "--verify", "--quiet", commit + "^{commit}") != last:
            problems.append(f"it names commit {commit}, but the last commit that touched src/ is {last}")
        elif rest:
            problems.append(f"it was measured on commit {commit}{rest}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("measurements", type=Path, nargs="*", help="measurements.json of each release, first in full")
    parser.add_argument("--docs", type=Path, help="the folder of benchmarks.md (default: docs)")
    parser.add_argument("--check", action="store_true", help="exit with 1 when a goal is missed or a case failed")
    parser.add_argument("--check-source", action="store_true", help="exit with 1 unless the page is for src/ as it is")
    args = parser.parse_args()
    if args.check_source:
        page = (args.docs or ROOT / "docs") / "benchmarks.md"
        problems = source_problems(page.read_text())
        for problem in problems:
            log(f"{page} is out of date: {problem}; run ./scripts/bench")
        sys.exit(1 if problems else 0)
    if not args.measurements or not (args.docs or args.check):
        parser.error("give measurements, and --docs, --check or both")

    releases = [Measurements.load(path) for path in args.measurements]
    if args.docs:
        args.docs.mkdir(parents=True, exist_ok=True)
        (args.docs / "benchmarks.md").write_text(render(releases))
        if releases[0].sizes:
            plot(releases[0], (args.docs / "benchmarks-throughput.png").resolve())
        log(f"wrote {args.docs / 'benchmarks.md'}")
    if args.check:
        missed = False
        for data in releases:
            for goal in GOALS:
                verdict = judge(goal, data)
                missed |= not verdict.met
                log(f"{release(data)}: {goal.name} (≤ {goal.limit:g}): {verdict_text(verdict)}")
            # A failed case is often Tolvane disagreeing with Qt, which no goal
            # would show: its figures are simply absent.
            for name, reason in data.failures().items():
                log(f"{release(data)}: failed {name}: {reason}")
        if missed or any(d.failures() for d in releases):
            sys.exit(1)


if __name__ == "__main__":
    main()
