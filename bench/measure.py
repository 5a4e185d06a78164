#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the benchmarks built in a build folder, counts instructions with
callgrind, measures peak heap, and writes all of it, with what it ran on, to
BUILD/bench-results/measurements.json for bench/report.py.

    python3 bench/measure.py --build build-bench [--quick] [--brief]

--brief leaves out the synthetic documents and the other JSON libraries,
which the report shows for one release only.
"""

import argparse
import concurrent.futures
import datetime
import json
import os
import platform
import re
import shutil
import subprocess
import sys
from pathlib import Path

import measurements as m

# Instructions per byte at a few sizes show whether the work grows linearly.
COUNTED_SIZES = [65536, 1 << 20, 8 << 20]
COUNTED_PATHS = ("tolvane", "qt", "qt-envelope")
# A call on a small input is counted over many calls, on about this many
# bytes in all, which evens out the allocator's occasional extra work. Both
# paths of a subject make the same calls, so that their difference is fair.
COUNTED_BYTES = 65536
MOST_CALLS = 1000
HEAP_PATHS = ("tolvane", "qt", "qt-steps")
# Runs of each case, in random order; the synthetic documents of 1 MiB and
# more in a row (see benchmark_runs).
REPETITIONS = {"interleaved": 5, "large": 3}
ROOT = Path(__file__).resolve().parent.parent


def log(message):
    print(message, file=sys.stderr, flush=True)


def run(command, **kwargs):
    return subprocess.run(command, check=True, text=True, capture_output=True, **kwargs)


# --- Google Benchmark ------------------------------------------------------


def benchmark_runs(quick):
    """(program, extra arguments) for each run. Times are the fastest of
    several runs, in random order where that is cheap, so that a burst of
    other work on the machine touches both paths alike."""
    if quick:
        return [(p, []) for p in ("bench_values", "bench_corpora", "bench_context", "bench_sizes")]
    repeated = [
        f"--benchmark_repetitions={REPETITIONS['interleaved']}",
        "--benchmark_enable_random_interleaving=true",
    ]
    return [
        ("bench_values", repeated),
        ("bench_corpora", repeated),
        ("bench_context", repeated),
        # Interleaving rebuilds a document whenever the size changes, which
        # costs little below 1 MiB and far too much above it.
        ("bench_sizes", repeated + ["--benchmark_filter=synthetic-[0-9]+K/"]),
        (
            "bench_sizes",
            [
                f"--benchmark_repetitions={REPETITIONS['large']}",
                "--benchmark_min_time=0.2",
                "--benchmark_filter=synthetic-[0-9]+M/",
            ],
        ),
    ]


def case_name(reported):
    """The registered name, without the options Google Benchmark appends."""
    return re.sub(r"(/[a-z_]+:[^/]*)+$", "", reported)


def failure(entry):
    """Why a run did not measure, or None. Google Benchmark up to 1.7 marks a
    failed run with error_occurred; 1.8 and later keep that for errors and
    mark other skipped runs with skipped."""
    if entry.get("error_occurred"):
        return entry.get("error_message") or "error"
    if entry.get("skipped"):
        return entry.get("skip_message") or "skipped"
    return None


def runs_of(output, program, cases):
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    for entry in output["benchmarks"]:
        if entry.get("run_type") == "aggregate":
            continue
        case = cases.setdefault(case_name(entry["run_name"]), {"program": program, "runs": []})
        reason = failure(entry)
        if reason:
            case["error"] = reason
            continue
        case["runs"].append(
            {
                "cpu_ns": entry["cpu_time"] * scale[entry["time_unit"]],
                "bytes_per_second": entry.get("bytes_per_second"),
            }
        )


def run_benchmarks(build, results, quick, brief):
    """Case names by program, in the order each lists them; the runs of each
    case; and the context the first program reported."""
    env = dict(os.environ, TOLVANE_BENCH_SMOKE="1" if quick else "0")
    programs, cases, context = {}, {}, {}
    for index, (program, arguments) in enumerate(benchmark_runs(quick)):
        if brief and program not in ("bench_values", "bench_corpora"):
            continue
        binary = build / "bench" / program
        if not binary.exists():
            log(f"{program} was not built; skipping it")
            continue
        if program not in programs:
            listed = run([str(binary), "--benchmark_list_tests=true"], env=env).stdout.split()
            programs[program] = list(dict.fromkeys(map(case_name, listed)))
        out = results / f"{program}-{index}.json"
        command = [str(binary), f"--benchmark_out={out}", "--benchmark_out_format=json"] + arguments
        if not quick:
            command.append("--benchmark_display_aggregates_only=true")
        log(f"running {program} {' '.join(a for a in arguments if 'filter' in a)}".rstrip())
        with open(results / f"{program}-{index}.txt", "w") as console:
            subprocess.run(command, check=True, env=env, stdout=console, stderr=subprocess.STDOUT)
        output = json.loads(out.read_text())
        context = context or output.get("context", {})
        runs_of(output, program, cases)
    return programs, cases, context


# --- callgrind -------------------------------------------------------------


def count_plan(programs, cases, quick):
    """(case name, calls) for every case that bench_count can run: all of the
    lone values and corpora, and the synthetic documents at a few sizes."""
    sizes = COUNTED_SIZES[:1] if quick else COUNTED_SIZES
    # Bytes per call, which each case reports as bytes per second.
    largest = {}
    for name, case in cases.items():
        for r in case["runs"][:1]:
            subject = m.split(name)[1]
            bytes_per_call = (r["bytes_per_second"] or 0) * r["cpu_ns"] / 1e9
            largest[subject] = max(largest.get(subject, 0), round(bytes_per_call))
    plan = []
    for program in ("bench_values", "bench_corpora", "bench_sizes"):
        for name in programs.get(program, []):
            group, subject, path = m.split(name)
            if path not in COUNTED_PATHS or cases.get(name, {}).get("error"):
                continue
            if program == "bench_sizes" and (group not in m.CONVERSIONS or m.size_of(subject) not in sizes):
                continue
            known = largest.get(subject)
            calls = max(1, min(MOST_CALLS, COUNTED_BYTES // known)) if known else 1
            plan.append((name, min(calls, 10) if quick else calls))
    return plan


def count_one(build, results, name, calls):
    group, subject, path = m.split(name)
    out = results / "callgrind" / (re.sub(r"[^A-Za-z0-9_.-]", "_", name) + ".out")
    done = run(
        [
            "valgrind",
            "--tool=callgrind",
            "--collect-atstart=no",
            f"--callgrind-out-file={out}",
            str(build / "bench" / "bench_count"),
            group,
            path,
            m.input_of(subject),
            str(calls),
        ],
        env=dict(os.environ, LD_BIND_NOW="1"),
    )
    for line in out.read_text(errors="replace").splitlines():
        if line.startswith(("summary:", "totals:")):
            # bench_count names the bytes of text that one call reads or writes.
            text_bytes = int(re.search(r"bytes=(\d+)", done.stdout).group(1))
            return {
                "input": m.input_of(subject),
                "calls": calls,
                "bytes": text_bytes,
                "per_call": int(line.split()[1]) / calls,
            }
    raise RuntimeError(f"no instruction total in {out}")


def count_instructions(build, results, plan, jobs):
    (results / "callgrind").mkdir(exist_ok=True)
    log(f"counting instructions: {len(plan)} runs under callgrind")
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        counted = pool.map(lambda job: count_one(build, results, *job), plan)
        return {name: entry for (name, _), entry in zip(plan, counted)}


# --- peak heap -------------------------------------------------------------


def heap_plan(programs):
    corpora = m.corpora_of(programs.get("bench_corpora", []))
    context = m.context_libraries_of(programs.get("bench_context", []))
    plan = []
    for input_name in corpora + [m.TEXT_INPUT]:
        paths = HEAP_PATHS + (tuple(sorted(context)) if input_name in corpora else ())
        plan += [(d, input_name, p) for d in m.CONVERSIONS for p in paths]
    return plan


def heap_one(build, direction, input_name, path):
    result = json.loads(run([str(build / "bench" / "bench_heap"), direction, path, input_name]).stdout)
    return dict(result, input=input_name)


def measure_heap(build, plan, jobs):
    log(f"measuring peak heap: {len(plan)} runs")
    # Few at a time: the largest inputs take gigabytes each.
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(jobs, 4))) as pool:
        measured = pool.map(lambda job: heap_one(build, *job), plan)
        return {m.heap_key(*job): entry for job, entry in zip(plan, measured)}


# --- what it ran on ----------------------------------------------------------


def output_of(command):
    try:
        return run(command).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None


def field(path, prefix, separator):
    try:
        for line in Path(path).read_text().splitlines():
            if line.startswith(prefix):
                return line.split(separator, 1)[1].strip().strip('"')
    except OSError:
        pass
    return None


def compiler(build, context):
    cxx = field(build / "CMakeCache.txt", "CMAKE_CXX_COMPILER:", "=")
    version = output_of([cxx, "--version"]) if cxx else None
    return version.splitlines()[0] if version else context.get("compiler", "unknown")


def packages():
    """The packages that scripts/debian-packages.sh lists for the benchmarks."""
    script = ROOT / "scripts" / "debian-packages.sh"
    return run(["bash", "-c", '. "$0" && tolvane_packages bench', str(script)]).stdout.split()


def metadata(build, context, started, load_at_start):
    commit, changed = m.last_source_commit(Path(__file__).resolve().parent)
    memory = field("/proc/meminfo", "MemTotal:", ":")
    return {
        "date": started.isoformat(timespec="seconds"),
        "seconds": (datetime.datetime.now(datetime.timezone.utc) - started).total_seconds(),
        "source": {"commit": commit, "uncommitted_changes": changed},
        "qt_version": context.get("qt_version", "unknown"),
        "compiler": compiler(build, context),
        "cpu": field("/proc/cpuinfo", "model name", ":") or platform.processor() or "unknown",
        "logical_cpus": os.cpu_count(),
        "memory_bytes": int(memory.split()[0]) * 1024 if memory else None,
        "system": f"{field('/etc/os-release', 'PRETTY_NAME=', '=') or platform.system()}, "
        f"Linux {platform.release()}",
        "caches": context.get("caches", []),
        "load_average": {"start": load_at_start, "end": list(os.getloadavg())},
        "packages": {p: output_of(["dpkg-query", "-W", "-f=${Version}", p]) for p in packages()},
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, type=Path, help="build folder with bench/")
    parser.add_argument("--quick", action="store_true", help="every case once, small sizes")
    parser.add_argument("--brief", action="store_true", help="lone values, maps and corpora alone")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()

    started = datetime.datetime.now(datetime.timezone.utc)
    load_at_start = list(os.getloadavg())
    build = args.build.resolve()
    results = build / "bench-results"
    shutil.rmtree(results, ignore_errors=True)
    results.mkdir(parents=True)

    programs, cases, context = run_benchmarks(build, results, args.quick, args.brief)
    if not m.corpora_of(programs.get("bench_corpora", [])):
        log("no corpora found (TOLVANE_SHARED_DIR/bench-data): the measurements cover the rest")
    instructions = count_instructions(build, results, count_plan(programs, cases, args.quick), args.jobs)
    heap = measure_heap(build, heap_plan(programs), args.jobs)
    saved = results / "measurements.json"
    saved.write_text(
        json.dumps(
            {
                "format": m.FORMAT,
                "quick": args.quick,
                "repetitions": None if args.quick else REPETITIONS,
                "meta": metadata(build, context, started, load_at_start),
                "programs": programs,
                "cases": cases,
                "instructions": instructions,
                "heap": heap,
            },
            indent=1,
        )
        + "\n"
    )
    log(f"wrote {saved}")


if __name__ == "__main__":
    main()
