// SPDX-License-Identifier: MIT
#ifndef TOLVANE_BENCHMAIN_H
#define TOLVANE_BENCHMAIN_H

#include "benchdata.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>

namespace TolvaneBench {

// TOLVANE_BENCH_SMOKE=1: every case runs once, at small sizes, so that CI
// proves the benchmarks still build and run without spending time on them.
bool smokeRun();

// Largest synthetic document: 128 MiB, 1 MiB in a smoke run, or
// TOLVANE_BENCH_MAX_SIZE bytes.
std::size_t largestSyntheticSize();

// Registers the case "group/subject/path". bench/report.py pairs the cases
// by their names: a path other than "qt" is compared with
// "group/subject/qt", the lone values' with "group/subject/qt-envelope".
benchmark::internal::Benchmark *addCase(const std::string &group, const std::string &subject,
                                        const std::string &path,
                                        std::function<void(benchmark::State &)> body);

// Registers parse/SUBJECT and serialize/SUBJECT, each by the library
// ("tolvane") and by the bare Qt calls ("qt"), side by side. load() gives the
// input; it runs before the timed loop and may build the input on first use.
void addConversionCases(const std::string &subject, std::function<const Input &()> load,
                        benchmark::TimeUnit unit);

// Registers the cases of one program; each program defines it.
void registerCases();

} // namespace TolvaneBench

#endif // TOLVANE_BENCHMAIN_H
