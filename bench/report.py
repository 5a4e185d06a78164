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
import tempfile
from pathlib import Path
from typing import NamedTuple

from measurements import CONVERSIONS, TEXT_INPUT, Measurements, git, last_source_commit

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
SOURCE_LINE = re.compile(r"^- Library source: commit ([0-9a-f]{7,40})(.*)$", re.M)


def log(message):
    print(message, file=sys.stderr, flush=True)


# --- cells and tables --------------------------------------------------------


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
    "bytes": lambda v: f"{v:,} B",
    "ratio": lambda v: f"{v:.4f}",
    "count": lambda v: f"{v:,.0f}",
    "ns": fmt_ns,
    "rate": lambda v: f"{v / 1048576:,.1f}",
    "share": lambda v: f"{100 * v:.2f} %",
    "times": lambda v: f"{v:.2f} ×",
    "per-byte": lambda v: f"{v:.1f}",
}


def table(columns, rows):
    """Markdown of rows (dicts) under columns, (header, key, kind) each; a
    missing figure shows as –."""

    def cell(key, kind, row):
        return "–" if row.get(key) is None else FORMATS[kind](row[key])

    lines = ["| " + " | ".join(c[0] for c in columns) + " |", "|" + "|".join("---" for _ in columns) + "|"]
    return "\n".join(lines + ["| " + " | ".join(cell(k, kind, r) for _, k, kind in columns) + " |" for r in rows])


def compared(data, lib, base, **row):
    """row with Tolvane's and the baseline's instructions and time, and their
    ratios."""
    lib_c, base_c, lib_t, base_t = data.count(lib), data.count(base), data.time(lib), data.time(base)
    return dict(row, lib_c=lib_c, base_c=base_c, c_ratio=ratio(lib_c, base_c), lib_t=lib_t, base_t=base_t,
                t_ratio=ratio(lib_t, base_t))


# --- what each table holds ------------------------------------------------------


def main_rows(data):
    """Lone values against the envelope by hand; messages and corpora
    against Qt's calls."""
    rows = []
    for kind, subjects in (("value", data.subjects("bench_values")), ("corpus", data.corpora)):
        for subject in subjects:
            lone = data.has_envelope(subject)
            base, row_kind = ("qt-envelope", "lone") if lone else ("qt", kind)
            for d in CONVERSIONS:
                name = f"{d}/{subject}/"
                rows.append(compared(data, name + "tolvane", name + base, case=subject, d=d, kind=row_kind,
                                     bytes=data.text_bytes(name + "tolvane")))
    return rows


MAIN = [("case", "case", "text"), ("", "d", "text"), ("text", "bytes", "bytes")]
MAIN += [("Tolvane instr.", "lib_c", "count"), ("baseline instr.", "base_c", "count")]
MAIN += [("instr. ratio", "c_ratio", "ratio"), ("Tolvane time", "lib_t", "ns"), ("baseline time", "base_t", "ns")]
MAIN += [("time ratio", "t_ratio", "ratio")]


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


CHECKS = [("corpus", "case", "text"), ("depth check time", "depth_t", "ns"), ("share", "depth_share_t", "share")]
CHECKS += [("instr.", "depth_c", "count"), ("share", "depth_share_c", "share")]
CHECKS += [("U+FEFF search time", "search_t", "ns"), ("share", "search_share_t", "share")]
CHECKS += [("instr.", "search_c", "count"), ("share", "search_share_c", "share")]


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
    columns = [("size", "size", "text")]
    for d in CONVERSIONS:
        columns += [(f"{d} Tolvane{what}", f"{d}_lib", kind), (f"{d} Qt{what}", f"{d}_qt", kind)]
        columns.append(("time ratio" if kind == "rate" else "instr. ratio", f"{d}_ratio", "ratio"))
    return columns


SIZES = by_direction("rate", " MiB/s") + [("depth check share", "depth_share", "share")]
PER_BYTE = by_direction("per-byte", "")


def heap_rows(data):
    rows = []
    for input_name in data.heap_inputs:
        for d in CONVERSIONS:
            lib, qt = data.heap(d, input_name, "tolvane"), data.heap(d, input_name, "qt")
            if not lib or not qt:
                continue
            size = lib["text_bytes"]
            label = f"long strings, {size_label(int(input_name.split(':')[1]))}" if input_name == TEXT_INPUT else None
            row = {"input": label or input_name, "name": input_name, "d": d, "text": f"{size / 1048576:.2f} MiB"}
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


HEAP = [("input", "input", "text"), ("", "d", "text"), ("text", "text", "text"), ("Tolvane peak", "tolvane", "times")]
HEAP += [("Qt peak", "qt", "times"), ("ratio", "ratio", "ratio"), ("kept", "kept", "times")]
HEAP += [("nlohmann", "nlohmann", "times"), ("simdjson", "simdjson", "times")]
STEPS = [("input", "input", "text"), ("", "d", "text")] + [(f"step {n + 1}", f"step{n}", "text") for n in range(3)]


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
    columns = [("corpus", "case", "text"), ("", "d", "text"), ("Qt MiB/s", "qt", "rate")]
    for lib in data.context_libraries:
        columns += [(f"{lib} MiB/s", lib, "rate"), (f"Qt time / {lib}", lib + "_ratio", "ratio")]
    return columns


# --- goals ---------------------------------------------------------------------


class Goal(NamedTuple):
    """Met when the largest figure under key, over the rows of a table whose
    items match pick (a value, or a tuple of the values allowed), is at most
    limit. Time moves with the machine's load, so the goals are in
    instructions and heap bytes."""

    name: str
    table: object
    pick: dict
    key: str
    limit: float


def instructions(name, pick, limit):
    return Goal(name + ": instructions over Qt's", main_rows, pick, "c_ratio", limit)


GOALS = [
    instructions("the 3-member settings map, parse", {"case": "map-small", "d": "parse"}, 1.025),
    instructions("the 3-member settings map, serialize", {"case": "map-small", "d": "serialize"}, 1.015),
    instructions("the request and the settings tree, parse",
                 {"case": ("request", "map-settings"), "d": "parse"}, 1.015),
    instructions("the request and the settings tree, serialize",
                 {"case": ("request", "map-settings"), "d": "serialize"}, 1.01),
    instructions("messages of 400 bytes to 10 KB",
                 {"case": ("response", "nested-30", "records-10", "records-25")}, 1.01),
    instructions("corpora, parse", {"kind": "corpus", "d": "parse"}, 1.002),
    instructions("corpora, serialize", {"kind": "corpus", "d": "serialize"}, 1.01),
    Goal("lone values: instructions over the envelope by hand", main_rows, {"kind": "lone"}, "c_ratio", 1.0),
    Goal("parse peak heap on canada.json, × the file", heap_rows, {"name": "canada", "d": "parse"}, "tolvane", 7.5),
    # Allocator rounding moves the peaks by a few bytes; keeping the document
    # while decoding adds a quarter on long strings.
    Goal("serialize releases the document before decoding: peak over the Qt path's had it done so", heap_rows,
         {"d": "serialize"}, "early", 1.01),
]


class Verdict(NamedTuple):
    value: float  # None: not measured
    where: str
    met: bool


def picked(row, pick):
    return all(row.get(k) in (v if isinstance(v, tuple) else (v,)) for k, v in pick.items())


def judge(goal, data):
    rows = [r for r in goal.table(data) if r.get(goal.key) is not None and picked(r, goal.pick)]
    if not rows:
        return Verdict(None, "", True)
    value, where = max((r[goal.key], f"{r['d']} {r.get('case') or r['input']}") for r in rows)
    return Verdict(value, where, value <= goal.limit)


def verdict_text(verdict):
    if verdict.value is None:
        return "not measured"
    return f"{verdict.value:.4f} ({verdict.where}), " + ("met" if verdict.met else "**missed**")


# --- the page -----------------------------------------------------------------
# benchmarks.md.in holds the page's words; a block between "<!-- if NAME -->"
# and "<!-- end -->" stays only when NAME has something to show.

TEMPLATE = HERE / "benchmarks.md.in"
BLOCK = re.compile(r"\n<!-- if (\w+) -->\n(.*?)\n<!-- end -->", re.S)


def release(data):
    return f"Qt {data.meta['qt_version']}"


def machine(meta):
    caches = ", ".join(f"L{c['level']} {c['type'].lower()} {c['size'] // 1024} KiB" for c in meta["caches"])
    parts = [f"{meta['cpu']}, {meta['logical_cpus']} logical CPUs"]
    parts += [f"{meta['memory_bytes'] / 1024**3:.1f} GiB"] if meta["memory_bytes"] else []
    return "; ".join(parts + ([caches] if caches else []))


def goals_table(releases):
    columns = [("goal", "goal", "text"), ("limit", "limit", "text")]
    columns += [(release(d), release(d), "text") for d in releases]
    rows = [dict(goal=g.name, limit=f"≤ {g.limit:g}", **{release(d): verdict_text(judge(g, d)) for d in releases})
            for g in GOALS]
    return table(columns, rows)


def failures(releases):
    lines = []
    for data in releases:
        if data.failures():
            lines += ["", f"**Failed cases on {release(data)}**, left out of the tables and the goals:", ""]
            lines += [f"- `{name}`: {reason}" for name, reason in data.failures().items()]
    return "".join("\n" + line for line in lines)


def release_section(data):
    meta, source = data.meta, data.meta["source"]
    loads = "; ".join(", ".join(f"{x:.2f}" for x in meta["load_average"][w]) for w in ("start", "end"))
    origin = f"commit {source['commit']}" if source["commit"] else "not a git checkout"
    if source["commit"] and source["uncommitted_changes"]:
        origin += " with uncommitted changes in src/"
    packages = ", ".join(f"{p} {v or 'not installed'}" for p, v in meta["packages"].items())
    return "\n".join([
        f"## {release(data)}",
        "",
        f"- System: {meta['system']}",
        f"- Compiler: {meta['compiler']}",
        f"- Packages: {packages}",
        f"- Load average at start and end: {loads}",
        f"- Library source: {origin}",
        "",
        "The baseline is the envelope by hand for the lone values, Qt's calls for the messages and the corpora.",
        "",
        table(MAIN, main_rows(data)),
    ])


def render(releases):
    first = releases[0]
    minutes = max(1, round(max(d.meta["seconds"] for d in releases) / 60))
    repetitions = first.data["repetitions"]
    feff = compared(first, "parse/synthetic-feff-1M/tolvane", "parse/synthetic-feff-1M/qt", d="parse")
    shown = {
        "quick": any(d.quick for d in releases),
        "feff": feff["t_ratio"] is not None,
        "sizes": bool(first.sizes),
        "context": bool(first.corpora and first.context_libraries),
    }
    page = BLOCK.sub(lambda m: "\n" + m.group(2) if shown[m.group(1)] else "", TEMPLATE.read_text())
    return page.format(
        date=first.meta["date"][:10],
        minutes=f"{minutes} minute{'' if minutes == 1 else 's'}",
        releases=", ".join(release(d) for d in releases),
        runs=f"{repetitions['interleaved']} runs in random order (in a row for the synthetic documents of "
        "1 MiB and more)" if repetitions else "a single run",
        machine=machine(first.meta),
        goals=goals_table(releases),
        failures=failures(releases),
        release_sections="\n\n".join(release_section(d) for d in releases),
        first=release(first),
        checks=table(CHECKS, check_rows(first)),
        feff=table([c for c in MAIN if c[1] not in ("case", "bytes")], [feff]),
        sizes=table(SIZES, size_rows(first)),
        per_byte=table(PER_BYTE, per_byte_rows(first)),
        heap=table(HEAP, heap_rows(first)),
        steps=table(STEPS, heap_rows(first)),
        context=table(context_columns(first), context_rows(first)),
    )


def plot(data, png):
    if not shutil.which("gnuplot"):
        log("gnuplot not found: no plot")
        return
    with tempfile.NamedTemporaryFile("w", suffix=".dat") as points:
        for size, subject in data.sizes:
            rates = [data.rate(f"{d}/{subject}/{p}") for d in CONVERSIONS for p in ("tolvane", "qt")]
            points.write(f"{size} " + " ".join(f"{r / 1048576:.3f}" if r else "NaN" for r in rates) + "\n")
        points.flush()
        settings = f"points='{points.name}'; output='{png}'; release='{release(data)}'"
        subprocess.run(["gnuplot", "-e", settings, str(HERE / "throughput.gp")], check=True)


# --- the source the page was measured on -------------------------------------------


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


def check(releases):
    """Logs every verdict and failed case; whether all goals were met and
    every case measured."""
    passed = True
    for data in releases:
        for goal in GOALS:
            verdict = judge(goal, data)
            passed &= verdict.met
            log(f"{release(data)}: {goal.name} (≤ {goal.limit:g}): {verdict_text(verdict)}")
        # A failed case is often Tolvane disagreeing with Qt, which no goal
        # would show: its figures are simply absent.
        for name, reason in data.failures().items():
            log(f"{release(data)}: failed {name}: {reason}")
            passed = False
    return passed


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
    if args.check and not check(releases):
        sys.exit(1)


if __name__ == "__main__":
    main()
