# SPDX-License-Identifier: MIT
"""The goals the benchmarks hold Tolvane to, each as data, and the one rule
that judges them all from a measurements file.

A goal is met when its metric meets its limit. A goal that Qt's own path
misses as well, and whose metric can be taken relative to Qt's path, is
judged on that relative figure instead: what Qt itself cannot do is not
Tolvane's to fix, but Tolvane must not add to it. Goals measured in time are
not judged on a quick run, whose times are single cold calls, nor on a loaded
machine, whose other work moves them by more than the goals allow.
"""

import operator
from dataclasses import dataclass
from typing import Callable, NamedTuple, Optional

from measurements import CONVERSIONS, TEXT_INPUT, size_label


class Figure(NamedTuple):
    value: float
    text: str
    # The same metric for Qt's own path, and Tolvane's taken relative to it.
    qt: Optional[float] = None
    relative: Optional[float] = None


@dataclass(frozen=True)
class Goal:
    name: str
    metric: Callable  # Measurements -> Figure, or None when not measured
    comparison: str = "<="
    limit: Optional[float] = None  # None: shown for context, not a goal
    timed: bool = False


MET = "met"
MET_RELATIVE = "met relative to Qt"
MISSED = "missed"
CONTEXT = "not a goal"
UNMEASURED = "not measured"
QUICK = "not judged on a quick run"
BUSY = "not judged on a loaded machine"

COMPARISONS = {"<": operator.lt, "<=": operator.le}
SYMBOLS = {"<": "<", "<=": "≤"}


class Verdict(NamedTuple):
    goal: Goal
    figure: Optional[Figure]
    state: str


def judge(goal, data):
    figure = goal.metric(data)
    if figure is None:
        return Verdict(goal, None, UNMEASURED)
    if goal.limit is None:
        return Verdict(goal, figure, CONTEXT)
    if goal.timed and data.quick:
        return Verdict(goal, figure, QUICK)
    if goal.timed and data.busy:
        return Verdict(goal, figure, BUSY)

    def meets(value):
        return COMPARISONS[goal.comparison](value, goal.limit)

    if meets(figure.value):
        return Verdict(goal, figure, MET)
    if figure.qt is not None and figure.relative is not None and not meets(figure.qt):
        return Verdict(goal, figure, MET_RELATIVE if meets(figure.relative) else MISSED)
    return Verdict(goal, figure, MISSED)


def judge_all(data):
    return [judge(goal, data) for goal in GOALS]


def limit_text(goal):
    return "–" if goal.limit is None else f"{SYMBOLS[goal.comparison]} {goal.limit:g}"


# --- metrics ----------------------------------------------------------------


def ratio(a, b):
    return a / b if a is not None and b else None


def percent(value):
    return f"{100 * value:+.2f} %"


def worst_instruction_ratio(subjects, baseline):
    def metric(data):
        ratios = [
            (ratio(data.count(f"{d}/{s}/tolvane"), data.count(f"{d}/{s}/{baseline}")), f"{d} {s}")
            for s in subjects(data)
            for d in CONVERSIONS
        ]
        ratios = [r for r in ratios if r[0] is not None]
        if not ratios:
            return None
        worst, where = max(ratios)
        return Figure(worst, f"worst {worst:.4f}, {percent(worst - 1)} ({where})")

    return metric


def corpora(data):
    return data.corpora


def lone_values(data):
    return data.lone_values


def parse_peak_on_canada(data):
    lib, qt = data.heap("parse", "canada", "tolvane"), data.heap("parse", "canada", "qt")
    if not lib or not qt:
        return None
    factor, qt_factor = lib["peak_bytes"] / lib["text_bytes"], qt["peak_bytes"] / qt["text_bytes"]
    return Figure(factor, f"{factor:.2f} × (Qt {qt_factor:.2f} ×)", qt=qt_factor)


def heap_input_label(input_name):
    if input_name == TEXT_INPUT:
        return f"long strings, {size_label(int(input_name.split(':')[1]))}"
    return input_name


def serialize_peak_over_early_release(data):
    """Tolvane's serialize peak over the peak the Qt path would reach if it
    released the document before decoding the text, which its steps give:
    the highest point before the decoding, or the decoding's own less the
    document (what is in use after fromVariant)."""
    found = []
    for input_name in data.heap_inputs:
        lib = data.heap("serialize", input_name, "tolvane")
        qt = data.heap("serialize", input_name, "qt")
        steps = data.heap("serialize", input_name, "qt-steps")
        if not lib or not qt or not steps:
            continue
        by_name = {s["step"]: s for s in steps["steps"]}
        before = max(by_name["fromVariant"]["peak_bytes"], by_name["toJson"]["peak_bytes"])
        released = by_name["fromUtf8"]["peak_bytes"] - by_name["fromVariant"]["after_bytes"]
        bound = max(before, released)
        found.append((lib["peak_bytes"] / bound, heap_input_label(input_name), lib["peak_bytes"] / qt["peak_bytes"]))
    if not found:
        return None
    worst = max(found)
    against_qt = ", ".join(f"{name} {share:.2f}" for _, name, share in found)
    return Figure(worst[0], f"worst {worst[0]:.4f} ({worst[1]}); peak over Qt's: {against_qt}")


def time_per_mib_spread(data):
    """Largest over smallest time per MiB across the sizes, the worst of the
    two directions: for Tolvane, for Qt, and for Tolvane's over Qt's."""

    def spread(series):
        series = [v for v in series if v is not None]
        return max(series) / min(series) if len(series) > 1 else None

    spreads = {}
    for d in CONVERSIONS:
        times = {p: [data.time(f"{d}/{s}/{p}") for _, s in data.sizes] for p in ("tolvane", "qt")}
        per_mib = {p: [ratio(t, size) for t, (size, _) in zip(ts, data.sizes)] for p, ts in times.items()}
        spreads[d, "tolvane"] = spread(per_mib["tolvane"])
        spreads[d, "qt"] = spread(per_mib["qt"])
        spreads[d, "tolvane over qt"] = spread(map(ratio, times["tolvane"], times["qt"]))
    if None in spreads.values():
        return None
    text = "; ".join(f"{d} {p} {v:.2f}" for (d, p), v in spreads.items())
    return Figure(
        max(spreads[d, "tolvane"] for d in CONVERSIONS),
        text,
        qt=max(spreads[d, "qt"] for d in CONVERSIONS),
        relative=max(spreads[d, "tolvane over qt"] for d in CONVERSIONS),
    )


GOALS = [
    Goal(
        "corpora: Tolvane's instructions over Qt's",
        worst_instruction_ratio(corpora, "qt"),
        "<=",
        1.01,
    ),
    # Qt alone cannot carry a lone value: the comparable raw path is Qt's calls
    # plus building or reading the envelope by hand. The ready-made envelope
    # leaves that work out of the Qt path, so it is shown for context only.
    Goal(
        "lone values: Tolvane's instructions over Qt's with the envelope by hand",
        worst_instruction_ratio(lone_values, "qt-envelope"),
        "<=",
        1.03,
    ),
    Goal(
        "lone values, for context: the same against Qt on the ready-made envelope, "
        "which skips the envelope work",
        worst_instruction_ratio(lone_values, "qt"),
    ),
    Goal("parse peak heap on canada.json, as a multiple of the file", parse_peak_on_canada, "<", 7.5),
    # Allocator rounding moves the peaks by a few bytes; keeping the document
    # while decoding adds a quarter on long strings.
    Goal(
        "serialize releases the document before decoding the text: peak over the Qt "
        "path's peak had it done so",
        serialize_peak_over_early_release,
        "<=",
        1.01,
    ),
    Goal(
        "time per MiB flat from 1 KiB to the largest size: largest over smallest",
        time_per_mib_spread,
        "<",
        1.2,
        timed=True,
    ),
]
