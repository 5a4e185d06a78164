# SPDX-License-Identifier: MIT
"""Unit tests of the report's reading, judging and source check, on made-up
measurements and a scratch git repository:

    python3 -m unittest discover -s bench -p 'test_*.py'
"""

import json
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import measure
import report
from measurements import FORMAT, TEXT_INPUT, Measurements

HERE = Path(__file__).resolve().parent
SIZES = {"synthetic-1K": 1024, "synthetic-1M": 1 << 20}


def fixture(qt="6.4.2", corpus_ratio=1.005, lone_ratio=0.99, early_peak=7000, messages=("map-small",)):
    """Measurements of one lone value, the messages, one corpus and two
    sizes on one Qt release. Every case ran three times, the middle run
    taking 1000 ns per 1000 bytes; heap figures per 1000 bytes of text."""
    programs = {
        "bench_values": [f"{d}/bool/{p}" for d in ("parse", "serialize") for p in ("tolvane", "qt", "qt-envelope")]
        + [f"{d}/{m}/{p}" for m in messages for d in ("parse", "serialize") for p in ("tolvane", "qt")],
        "bench_corpora": ["depth-check/list-one/tolvane"]
        + [f"{g}/canada/{p}" for g in ("parse", "serialize", "feff-search") for p in ("tolvane", "qt")]
        + ["depth-check/canada/tolvane"],
        "bench_sizes": [f"{d}/{s}/{p}" for s in SIZES for d in ("parse", "serialize") for p in ("tolvane", "qt")],
        "bench_context": [f"{d}/canada/{p}" for d in ("parse", "serialize") for p in ("qt", "nlohmann")],
    }
    cases, instructions = {}, {}
    for program, names in programs.items():
        for name in names:
            size = SIZES.get(name.split("/")[1], 1000)
            # A burst of other work on one run, and one run unhurried.
            runs = [{"cpu_ns": size * f, "bytes_per_second": 1e9 / f} for f in (1.0, 9.0, 0.5)]
            cases[name] = {"program": program, "runs": runs}
            if program != "bench_context":
                instructions[name] = {"input": name.split("/")[1], "calls": 1, "per_call": 1e6}
    instructions["serialize/canada/tolvane"]["per_call"] = 1e6 * corpus_ratio
    instructions["parse/bool/tolvane"]["per_call"] = 1e6 * lone_ratio
    # The ready-made envelope, which skips the envelope work.
    instructions["parse/bool/qt"]["per_call"] = 0.5e6
    heap = {}
    for input_name in ("canada", TEXT_INPUT):
        for d in ("parse", "serialize"):
            for path, peak in (("tolvane", early_peak if d == "serialize" else 7000), ("qt", 10000)):
                heap[f"{d}/{input_name}/{path}"] = {
                    "input": input_name, "text_bytes": 1000, "peak_bytes": peak, "retained_bytes": 2000}
            # Released early, the Qt path would peak at max(7000, 8000 - 1000).
            steps = [("fromVariant", 2000, 1000), ("toJson", 7000, 3000), ("fromUtf8", 8000, 8000)]
            heap[f"{d}/{input_name}/qt-steps"] = {
                "input": input_name, "text_bytes": 1000,
                "steps": [{"step": s, "peak_bytes": p, "after_bytes": a} for s, p, a in steps]}
    meta = {
        "date": "2026-12-31T12:00:00+00:00", "seconds": 60,
        "source": {"commit": "abc1234", "uncommitted_changes": False},
        "qt_version": qt, "compiler": "g++ 12", "cpu": "test CPU", "logical_cpus": 4, "memory_bytes": 1 << 30,
        "system": "test", "caches": [], "load_average": {"start": [0.5] * 3, "end": [0.5] * 3},
        "packages": {"libbenchmark-dev": "1.9.1-1"},
    }
    return {"format": FORMAT, "quick": False, "repetitions": {"interleaved": 3, "large": 3}, "meta": meta,
            "programs": programs, "cases": cases, "instructions": instructions, "heap": heap}


def verdicts(data):
    return {goal.name.split(":")[0]: report.judge(goal, Measurements(data)) for goal in report.GOALS}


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


class Reading(unittest.TestCase):
    def test_times_are_the_median_run_and_lone_values_meet_the_envelope_by_hand(self):
        data = Measurements(fixture())
        self.assertEqual(data.time("parse/canada/qt"), 1000.0)
        rows = {(r["case"], r["d"]): r for r in report.main_rows(data)}
        self.assertEqual(rows["bool", "parse"]["kind"], "lone")
        self.assertAlmostEqual(rows["bool", "parse"]["c_ratio"], 0.99)
        self.assertEqual(rows["map-small", "parse"]["kind"], "value")
        self.assertEqual(rows["canada", "serialize"]["kind"], "corpus")


class Judging(unittest.TestCase):
    def test_met_missed_and_unmeasured(self):
        met = verdicts(fixture())
        self.assertTrue(all(v.met for v in met.values()), met)
        self.assertEqual(met["corpora, serialize"].where, "serialize canada")
        missed = verdicts(fixture(corpus_ratio=1.02, lone_ratio=1.001, early_peak=7200))
        self.assertFalse(missed["corpora, serialize"].met)
        self.assertTrue(missed["corpora, parse"].met)
        self.assertFalse(missed["lone values"].met)
        self.assertAlmostEqual(missed["serialize releases the document before decoding"].value, 7200 / 7000)
        no_heap = fixture()
        no_heap["heap"] = {}
        self.assertIsNone(verdicts(no_heap)["parse peak heap on canada.json, × the file"].value)

    def test_each_message_is_judged_by_the_goal_that_names_it(self):
        data = fixture(messages=("map-small", "request", "records-25"))
        data["instructions"]["serialize/map-small/tolvane"]["per_call"] = 1.014e6
        data["instructions"]["parse/request/tolvane"]["per_call"] = 1.02e6
        data["instructions"]["serialize/records-25/tolvane"]["per_call"] = 1.009e6
        judged = verdicts(data)
        self.assertTrue(judged["the 3-member settings map, serialize"].met)
        self.assertFalse(judged["the request and the settings tree, parse"].met)
        self.assertTrue(judged["the request and the settings tree, serialize"].met)
        self.assertEqual(judged["messages of 400 bytes to 10 KB"].where, "serialize records-25")
        self.assertTrue(judged["messages of 400 bytes to 10 KB"].met)
        # What another goal's cases show counts for none of these.
        self.assertEqual(judged["the 3-member settings map, parse"].where, "parse map-small")

    def test_check_fails_only_on_a_miss_or_a_failed_case_on_any_release_and_renders_either_way(self):
        # A case that failed has no figures, so every goal it feeds can still
        # be met; only the failure itself can fail the check.
        disagreeing = fixture(qt="6.11.2")
        disagreeing["cases"]["parse/canada/tolvane"] = {
            "program": "bench_corpora", "runs": [], "error": "the library and Qt disagree on this input"}
        missing = fixture(qt="6.8.2", corpus_ratio=1.02)
        runs = (([fixture()], 0), ([fixture(), missing], 1), ([fixture(), disagreeing], 1))
        with tempfile.TemporaryDirectory() as folder:
            for releases, status in runs:
                paths = []
                for index, data in enumerate(releases):
                    paths.append(Path(folder) / f"{index}.json")
                    paths[-1].write_text(json.dumps(data))
                docs = Path(folder) / "docs"
                done = subprocess.run(
                    [sys.executable, str(HERE / "report.py"), *map(str, paths), "--docs", str(docs), "--check"],
                    capture_output=True, text=True)
                self.assertEqual(done.returncode, status, done.stderr)
                page = (docs / "benchmarks.md").read_text()
                for data in releases:
                    self.assertIn(f"## Qt {data['meta']['qt_version']}", page)
                self.assertEqual(page.count("| bool | parse |"), len(releases))
                self.assertIn("### Peak heap", page)
                if disagreeing in releases:
                    self.assertIn("Qt 6.11.2: failed parse/canada/tolvane", done.stderr)
                    self.assertIn("- `parse/canada/tolvane`: the library and Qt disagree", page)


class Page(unittest.TestCase):
    def test_sections_without_figures_are_left_out_whole(self):
        quick = fixture()
        quick["quick"], quick["repetitions"] = True, None
        bare = fixture()
        del bare["programs"]["bench_sizes"], bare["programs"]["bench_context"]
        bare["instructions"]["parse/map-small/tolvane"]["bytes"] = 45
        full = report.render([Measurements(fixture())])
        self.assertIn("### Synthetic documents", full)
        self.assertIn("### Other JSON libraries", full)
        self.assertNotIn("Quick run", full)
        self.assertIn("**Quick run:**", report.render([Measurements(quick)]))
        page = report.render([Measurements(bare)])
        self.assertNotIn("### Synthetic documents", page)
        self.assertNotIn("### Other JSON libraries", page)
        self.assertNotIn("<!--", page)
        self.assertNotIn("\n\n\n", page)
        self.assertIn("| map-small | parse | 45 B |", page)


@unittest.skipUnless(shutil.which("git"), "needs git")
class SourceCheck(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.repo = Path(self.folder.name) / "repo"
        self.git("init", "-q", "-b", "main", str(self.repo))

    def tearDown(self):
        self.folder.cleanup()

    def git(self, *arguments):
        command = ["git", "-c", "user.name=t", "-c", "user.email=t@t", *arguments]
        return subprocess.run(command, cwd=self.folder.name if arguments[0] in ("init", "clone") else self.repo,
                              check=True, capture_output=True, text=True).stdout.strip()

    def commit(self, path, text):
        (self.repo / path).parent.mkdir(parents=True, exist_ok=True)
        (self.repo / path).write_text(text)
        self.git("add", path)
        self.git("commit", "-q", "-m", path)
        return self.git("rev-parse", "--short", "HEAD")

    def problems(self, *commits, repo=None):
        page = "".join(f"- Library source: commit {c}\n" for c in commits)
        return report.source_problems(page, repo or self.repo)

    def test_names_the_last_commit_under_src_of_every_release(self):
        measured = self.commit("src/a.cpp", "1")
        self.commit("docs/benchmarks.md", "page")
        self.assertEqual(self.problems(measured, measured), [])
        self.assertTrue(self.problems(measured, "0000000"))
        later = self.commit("src/a.cpp", "2")
        self.assertIn(f"the last commit that touched src/ is {self.git('rev-parse', later)}",
                      self.problems(measured)[0])
        (self.repo / "src/a.cpp").write_text("3")
        self.assertEqual(self.problems(later), ["src/ has uncommitted changes"])
        self.assertTrue(report.source_problems("no source named", self.repo))

    def test_merges_and_shallow_clones(self):
        self.commit("src/a.cpp", "1")
        self.git("checkout", "-q", "-b", "side")
        measured = self.commit("src/b.cpp", "1")
        self.git("checkout", "-q", "main")
        self.commit("README", "1")
        # The merge leaves src/ as the side branch made it: measured there, the
        # page holds on main too.
        self.git("merge", "-q", "--no-ff", "-m", "merge", "side")
        self.assertEqual(self.problems(measured), [])
        # Both sides changed src/: the merge is a source of its own.
        self.git("checkout", "-q", "side")
        self.commit("src/c.cpp", "1")
        self.git("checkout", "-q", "main")
        self.commit("src/a.cpp", "2")
        self.git("merge", "-q", "--no-ff", "-m", "merge", "side")
        self.assertTrue(self.problems(self.git("rev-parse", "HEAD^2")))
        self.assertEqual(self.problems(self.git("rev-parse", "HEAD")), [])
        self.git("clone", "-q", "--depth", "1", f"file://{self.repo}", "shallow")
        shallow = self.problems(self.git("rev-parse", "HEAD"), repo=Path(self.folder.name) / "shallow")
        self.assertIn("shallow", shallow[0])


if __name__ == "__main__":
    unittest.main()
