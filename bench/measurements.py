# SPDX-License-Identifier: MIT
"""The measurements file that bench/measure.py writes and bench/report.py
reads, and the naming of the benchmark cases that both rely on.

A case is named GROUP/SUBJECT/PATH, as bench/benchmain.h registers it: GROUP
is parse, serialize, depth-check or feff-search, PATH is tolvane, qt,
qt-envelope (lone values, the envelope by hand), nlohmann or simdjson, and
SUBJECT is the input, with synthetic sizes written as a label (synthetic-64K
for the input synthetic:65536).
"""

import json
import re
import statistics
import subprocess

FORMAT = 2
CONVERSIONS = ("parse", "serialize")
# Inputs for the heap measurements alone: long strings, where releasing the
# document early shows.
TEXT_INPUT = "synthetic-text:4194304"

_SIZED = re.compile(r"^(.*)-(\d+)([KM])$")


def git(repo, *arguments):
    done = subprocess.run(["git", "-C", str(repo), *arguments], capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else None


def last_source_commit(repo):
    """The last commit that touched the library's source, src/, and whether
    the checkout has changed it since."""
    return git(repo, "log", "-1", "--format=%H", "--", ":/src"), bool(git(repo, "status", "--porcelain", "--", ":/src"))


def split(name):
    """(group, subject, path) of a case name."""
    return tuple(name.split("/"))


def input_of(subject):
    """The input argument of bench_count and bench_heap for a subject."""
    match = _SIZED.match(subject)
    if not match:
        return subject
    return f"{match.group(1)}:{int(match.group(2)) << (20 if match.group(3) == 'M' else 10)}"


def size_of(subject):
    """Bytes of a synthetic-SIZE subject, else None."""
    match = _SIZED.match(subject)
    return int(input_of(subject).split(":")[1]) if match and match.group(1) == "synthetic" else None


def heap_key(direction, input_name, path):
    return f"{direction}/{input_name}/{path}"


def context_libraries_of(names):
    """The other JSON libraries among case names of bench_context."""
    return [p for p in dict.fromkeys(split(n)[2] for n in names) if p != "qt"]


def corpora_of(names):
    """The corpora among case names of bench_corpora: its subjects that are
    not generated."""
    subjects = dict.fromkeys(split(n)[1] for n in names if split(n)[0] == "parse")
    return [s for s in subjects if not s.startswith("synthetic")]


class Measurements:
    """Read access to one release's measurements file. Times are the median
    of the interleaved runs: a burst of other work moves the fastest run of
    either path, but seldom the middle one."""

    def __init__(self, data):
        if data.get("format") != FORMAT:
            raise ValueError(f"measurements of format {data.get('format')}, expected {FORMAT}")
        self.data = data
        self.meta = data["meta"]
        self.quick = data["quick"]

    @classmethod
    def load(cls, path):
        return cls(json.loads(path.read_text()))

    def names(self, program):
        return self.data["programs"].get(program, [])

    def _median(self, name, key):
        case = self.data["cases"].get(name)
        values = [run[key] for run in case["runs"] if run[key]] if case and not case.get("error") else []
        return statistics.median(values) if values else None

    def time(self, name):
        return self._median(name, "cpu_ns")

    def rate(self, name):
        return self._median(name, "bytes_per_second")

    def failures(self):
        """Google Benchmark's reason by case, for every case that did not
        measure."""
        return {name: case["error"] for name, case in self.data["cases"].items() if case.get("error")}

    def count(self, name):
        entry = self.data["instructions"].get(name)
        return entry["per_call"] if entry else None

    def text_bytes(self, name):
        """UTF-8 bytes of the text that one call of a counted case reads or
        writes."""
        return (self.data["instructions"].get(name) or {}).get("bytes")

    def heap(self, direction, input_name, path):
        return self.data["heap"].get(heap_key(direction, input_name, path))

    def subjects(self, program):
        return list(dict.fromkeys(split(n)[1] for n in self.names(program) if split(n)[0] == "parse"))

    def has_envelope(self, subject):
        return f"parse/{subject}/qt-envelope" in self.names("bench_values")

    @property
    def corpora(self):
        return corpora_of(self.names("bench_corpora"))

    @property
    def context_libraries(self):
        return context_libraries_of(self.names("bench_context"))

    @property
    def sizes(self):
        """(bytes, subject) of the synthetic documents timed, smallest first."""
        return sorted((size_of(s), s) for s in self.subjects("bench_sizes") if size_of(s))

    @property
    def counted_sizes(self):
        """(bytes, subject) of the synthetic documents counted."""
        subjects = {split(name)[1] for name in self.data["instructions"]}
        return sorted((size_of(s), s) for s in subjects if size_of(s))

    @property
    def heap_inputs(self):
        return list(dict.fromkeys(entry["input"] for entry in self.data["heap"].values()))
