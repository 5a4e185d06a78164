# SPDX-License-Identifier: MIT
"""Unit tests of the report's reading and judging, on made-up measurements:

    python3 -m unittest discover -s bench -p 'test_*.py'
"""

import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import goals
import measure
from measurements import FORMAT, TEXT_INPUT, Measurements

HERE = Path(__file__).resolve().parent
SIZES = {"synthetic-1K": 1024, "synthetic-1M": 1 << 20, "synthetic-128M": 128 << 20}


def fixture(quick=False, corpus_ratio=1.005, large_slowdown=1.0, load=0.5):
    """Measurements of one lone value, one corpus and three sizes, in which
    Qt's time per MiB doubles from the smallest size to the largest and
    Tolvane's does the same, times large_slowdown at the largest; on 4
    logical CPUs with this load average."""
    programs = {
        "bench_values": [f"{d}/bool/{p}" for d in ("parse", "serialize") for p in ("tolvane", "qt", "qt-envelope")],
        "bench_corpora": ["depth-check/list-one/tolvane"]
        + [f"{g}/canada/{p}" for g in ("parse", "serialize", "feff-search") for p in ("tolvane", "qt")]
        + ["depth-check/canada/tolvane"],
        "bench_sizes": [f"{d}/{s}/{p}" for s in SIZES for d in ("parse", "serialize") for p in ("tolvane", "qt")],
        "bench_context": [f"{d}/canada/{p}" for d in ("parse", "serialize") for p in ("qt", "nlohmann")],
    }
    cases, instructions = {}, {}
    for program, names in programs.items():
        for name in names:
            subject, path = name.split("/")[1:]
            size = SIZES.get(subject, 1000)
            ns = size * (2.0 if subject == "synthetic-128M" else 1.0)
            if path == "tolvane" and subject == "synthetic-128M":
                ns *= large_slowdown
            cases[name] = {"program": program, "runs": [{"cpu_ns": ns, "bytes_per_second": size / ns * 1e9}]}
            if program != "bench_context":
                instructions[name] = {"input": subject, "calls": 1, "per_call": 1e6}
    instructions["serialize/canada/tolvane"]["per_call"] = 1e6 * corpus_ratio
    heap = {}
    for input_name in ("canada", TEXT_INPUT):
        for d in ("parse", "serialize"):
            for path, peak in (("tolvane", 7000), ("qt", 10000)):
                heap[f"{d}/{input_name}/{path}"] = {
                    "input": input_name,
                    "text_bytes": 1000,
                    "peak_bytes": peak,
                    "retained_bytes": 2000,
                }
            steps = [("fromVariant", 2000, 1000), ("toJson", 7000, 3000), ("fromUtf8", 8000, 8000)]
            heap[f"{d}/{input_name}/qt-steps"] = {
                "input": input_name,
                "text_bytes": 1000,
                "steps": [{"step": s, "peak_bytes": p, "after_bytes": a} for s, p, a in steps],
            }
    meta = {
        "date": "2026-12-31T12:00:00+00:00",
        "seconds": 60,
        "source": {"commit": "abc1234", "uncommitted_changes": False},
        "qt_version": "6.4.2",
        "compiler": "g++ 12",
        "cpu": "test CPU",
        "logical_cpus": 4,
        "memory_bytes": 1 << 30,
        "system": "test",
        "caches": [],
        "load_average": {"start": [0.5, 0.5, 0.5], "end": [load, 0.5, 0.5]},
        "packages": {"libbenchmark-dev": "1.9.1-1"},
    }
    return {
        "format": FORMAT,
        "quick": quick,
        "repetitions": None if quick else {"interleaved": 5, "large": 3},
        "meta": meta,
        "programs": programs,
        "cases": cases,
        "instructions": instructions,
        "heap": heap,
    }


def verdicts(data):
    """Verdicts by the goals' names up to the first colon."""
    judged = goals.judge_all(Measurements(data))
    return {v.goal.name.split(":")[0] + (" context" if v.goal.limit is None else ""): v.state for v in judged}


class GoogleBenchmarkOutput(unittest.TestCase):
    def test_failed_runs_in_both_forms_and_names_without_options(self):
        output = {
            "benchmarks": [
                # Google Benchmark 1.7 and earlier: error_occurred.
                {"run_name": "parse/a/qt/iterations:1", "run_type": "iteration", "error_occurred": True,
                 "error_message": "disagree", "cpu_time": 0, "time_unit": "ns"},
                # 1.8 and later: skipped, for a run skipped with a message.
                {"run_name": "parse/b/qt", "run_type": "iteration", "skipped": True, "skip_message": "no input",
                 "cpu_time": 0, "time_unit": "ns"},
                {"run_name": "parse/c/qt/min_time:0.200", "run_type": "iteration", "skipped": False,
                 "error_occurred": False, "cpu_time": 2.5, "time_unit": "us", "bytes_per_second": 10.0},
                {"run_name": "parse/c/qt/min_time:0.200", "run_type": "aggregate", "cpu_time": 1,
                 "time_unit": "ns"},
            ]
        }
        cases = {}
        measure.runs_of(output, "bench_x", cases)
        self.assertEqual(cases["parse/a/qt"]["error"], "disagree")
        self.assertEqual(cases["parse/b/qt"]["error"], "no input")
        self.assertEqual(cases["parse/c/qt"]["runs"], [{"cpu_ns": 2500.0, "bytes_per_second": 10.0}])


class Judging(unittest.TestCase):
    def test_every_goal_by_one_rule(self):
        self.assertEqual(
            verdicts(fixture()),
            {
                "corpora": goals.MET,
                "lone values": goals.MET,
                "lone values, for context context": goals.CONTEXT,
                "parse peak heap on canada.json, as a multiple of the file": goals.MET,
                "serialize releases the document before decoding the text": goals.MET,
                # Qt's time per MiB doubles; Tolvane's follows it exactly.
                "time per MiB flat from 1 KiB to the largest size": goals.MET_RELATIVE,
            },
        )

    def test_misses(self):
        judged = verdicts(fixture(corpus_ratio=1.02, large_slowdown=1.3))
        self.assertEqual(judged["corpora"], goals.MISSED)
        self.assertEqual(judged["time per MiB flat from 1 KiB to the largest size"], goals.MISSED)
        quick = verdicts(fixture(quick=True, large_slowdown=1.3))
        self.assertEqual(quick["time per MiB flat from 1 KiB to the largest size"], goals.QUICK)
        # Other work moves the times, not the instruction counts.
        loaded = verdicts(fixture(corpus_ratio=1.02, large_slowdown=1.3, load=3.0))
        self.assertEqual(loaded["time per MiB flat from 1 KiB to the largest size"], goals.BUSY)
        self.assertEqual(loaded["corpora"], goals.MISSED)

    def test_check_fails_only_on_a_miss_or_a_failed_case_and_renders_either_way(self):
        # A case that failed has no figures, so every goal it feeds can still
        # be met; only the failure itself can fail the check.
        disagreeing = fixture()
        disagreeing["cases"]["parse/canada/tolvane"] = {
            "program": "bench_corpora",
            "runs": [],
            "error": "the library and Qt disagree on this input",
        }
        with tempfile.TemporaryDirectory() as folder:
            for data, status in ((fixture(), 0), (fixture(corpus_ratio=1.02), 1), (disagreeing, 1)):
                path = Path(folder) / "measurements.json"
                path.write_text(json.dumps(data))
                docs = Path(folder) / "docs"
                done = subprocess.run(
                    [sys.executable, str(HERE / "report.py"), str(path), "--docs", str(docs), "--check"],
                    capture_output=True,
                    text=True,
                )
                self.assertEqual(done.returncode, status, done.stderr)
                page = (docs / "benchmarks.md").read_text()
                self.assertIn("## Peak heap", page)
                self.assertIn("| canada | parse |", page)
                if data is disagreeing:
                    self.assertIn("disagree", done.stderr)
                    self.assertIn("- `parse/canada/tolvane`: the library and Qt disagree", page)


if __name__ == "__main__":
    unittest.main()
