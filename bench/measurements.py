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

FORMAT = 1
CONVERSIONS = ("parse", "serialize")
# Inputs for the heap measurements alone: long strings, where releasing the
# document early shows.
TEXT_INPUT = "synthetic-text:4194304"

# Loads above this share of the logical CPUs make the times unreliable.
BUSY_SHARE = 0.5

_SIZED = re.compile(r"^(.*)-(\d+)([KM])$")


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


def size_label(size):
    return f"{size >> 20} MiB" if size >= 1 << 20 else f"{size >> 10} KiB"


def heap_key(direction, input_name, path):
    return f"{direction}/{input_name}/{path}"


class Measurements:
    """Read access to a measurements file: times are the fastest run, since
    other work on the machine only ever adds time."""

    def __init__(self, data):
        if data.get("format") != FORMAT:
            raise ValueError(f"measurements of format {data.get('format')}, expected {FORMAT}")
        self.data = data
        self.meta = data["meta"]
        self.quick = data["quick"]
        loads = [self.meta["load_average"][when][0] for when in ("start", "end")]
        self.busy = max(loads) > BUSY_SHARE * self.meta["logical_cpus"]
        self._cases = data["cases"]
        self._instructions = data["instructions"]
        self._heap = data["heap"]

    @classmethod
    def load(cls, path):
        return cls(json.loads(path.read_text()))

    def names(self, program=None):
        """Case names in the order the programs list them."""
        programs = [program] if program else list(self.data["programs"])
        return [name for p in programs for name in self.data["programs"].get(p, [])]

    def subjects(self, program, group="parse"):
        seen = []
        for name in self.names(program):
            g, subject, _ = split(name)
            if g == group and subject not in seen:
                seen.append(subject)
        return seen

    def _run(self, name):
        case = self._cases.get(name)
        if not case or case.get("error") or not case["runs"]:
            return None
        return min(case["runs"], key=lambda run: run["cpu_ns"])

    def time(self, name):
        run = self._run(name)
        return run["cpu_ns"] if run else None

    def rate(self, name):
        run = self._run(name)
        return run.get("bytes_per_second") if run else None

    def failures(self):
        """Google Benchmark's reason by case, for every case that did not
        measure."""
        return {name: case["error"] for name, case in self._cases.items() if case.get("error")}

    def count(self, name):
        entry = self._instructions.get(name)
        return entry["per_call"] if entry else None

    def heap(self, direction, input_name, path):
        return self._heap.get(heap_key(direction, input_name, path))

    # What the cases are, from their names alone ------------------------------

    @property
    def values(self):
        return self.subjects("bench_values")

    @property
    def lone_values(self):
        return [s for s in self.values if f"parse/{s}/qt-envelope" in self.names("bench_values")]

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
        subjects = {split(name)[1] for name in self._instructions}
        return sorted((size_of(s), s) for s in subjects if size_of(s))

    @property
    def heap_inputs(self):
        return list(dict.fromkeys(entry["input"] for entry in self._heap.values()))


def context_libraries_of(names):
    """The other JSON libraries among case names of bench_context."""
    return [p for p in dict.fromkeys(split(n)[2] for n in names) if p != "qt"]


def corpora_of(names):
    """The corpora among case names of bench_corpora: its subjects that are
    not generated."""
    subjects = dict.fromkeys(split(n)[1] for n in names if split(n)[0] == "parse")
    return [s for s in subjects if not s.startswith("synthetic")]
