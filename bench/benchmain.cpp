// SPDX-License-Identifier: MIT
#include "benchmain.h"

#include <tolvane.h>

#include <QtCore/qglobal.h>

#include <cstdlib>
#include <utility>

namespace TolvaneBench {

// Registers named benchmark cases that time the library and the bare Qt calls on the same inputs,
// and runs them from main. Two environment variables, read on each call, decide how much work is
// done. addConversionCases builds four closures and passes each through addCase; nothing is
// measured until main calls RunSpecifiedBenchmarks. Each closure then loads its input, stops if
// the two paths disagreed on it, runs the timed loop and reports the bytes handled.
bool smokeRun()
{
    const char *smoke = std::getenv("TOLVANE_BENCH_SMOKE");
    return smoke && *smoke && std::string(smoke) != "0";
}

std::size_t largestSyntheticSize()
{
    // An explicit limit wins even in a smoke run. It is a plain decimal byte count: strtoull stops
    // at the first non-digit, so "64K" reads as 64.
    if (const char *limit = std::getenv("TOLVANE_BENCH_MAX_SIZE"); limit && *limit)
        return std::strtoull(limit, nullptr, 10);
    return smokeRun() ? std::size_t(1) << 20 : std::size_t(128) << 20;
}

namespace {

bool usable(benchmark::State &state, const Input &input)
{
    if (input.pathsAgree)
        return true;
    // The case is reported as an error, and the caller must return without entering its loop.
    state.SkipWithError("the library and Qt disagree on this input");
    return false;
}

void setBytes(benchmark::State &state, std::size_t bytes)
{
    // Takes the total over the whole run, so it belongs after the loop: 1000 iterations of 65536
    // bytes give 65536000.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(bytes));
}

} // namespace

benchmark::internal::Benchmark *addCase(const std::string &group, const std::string &subject,
                                        const std::string &path,
                                        std::function<void(benchmark::State &)> body)
{
    const std::string name = group + '/' + subject + '/' + path;
    auto *bench = benchmark::RegisterBenchmark(name.c_str(), std::move(body));
    if (smokeRun())
        bench->Iterations(1);
    return bench;
}

// The closures outlive this call, so each keeps its own copy of load.
void addConversionCases(const std::string &subject, std::function<const Input &()> load,
                        benchmark::TimeUnit unit)
{
    // Each iteration also destroys its result, on both paths alike: the
    // library's call releases its own temporaries, so the Qt path's must be
    // released inside the loop too.
    addCase("parse", subject, "tolvane", [load](benchmark::State &state) {
        const Input &input = load();
        if (!usable(state, input))
            return;
        for (auto _ : state) {
            QVariant value;
            benchmark::DoNotOptimize(Tolvane::parse(input.text, value));
            benchmark::DoNotOptimize(value);
        }
        setBytes(state, input.textBytes);
    })->Unit(unit);
    addCase("parse", subject, "qt", [load](benchmark::State &state) {
        const Input &input = load();
        if (!usable(state, input))
            return;
        for (auto _ : state) {
            QVariant value = qtParse(input.text);
            benchmark::DoNotOptimize(value);
        }
        setBytes(state, input.textBytes);
    })->Unit(unit);
    addCase("serialize", subject, "tolvane", [load](benchmark::State &state) {
        const Input &input = load();
        if (!usable(state, input))
            return;
        for (auto _ : state) {
            QString text;
            benchmark::DoNotOptimize(Tolvane::serialize(input.value, text));
            benchmark::DoNotOptimize(text);
        }
        // Serializing is rated by the bytes written, not read, and both paths use the same figure
        // so their throughputs compare.
        setBytes(state, input.serializedBytes);
    })->Unit(unit);
    addCase("serialize", subject, "qt", [load](benchmark::State &state) {
        const Input &input = load();
        if (!usable(state, input))
            return;
        for (auto _ : state) {
            QString text = qtSerialize(input.qtValue);
            benchmark::DoNotOptimize(text);
        }
        setBytes(state, input.serializedBytes);
    })->Unit(unit);
}

} // namespace TolvaneBench

int main(int argc, char **argv)
{
    TolvaneBench::registerCases();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever remains is a mistyped
    // option.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // qVersion() names the Qt loaded at run time, which may differ from the one compiled against.
    benchmark::AddCustomContext("qt_version", qVersion());
    benchmark::AddCustomContext("compiler", __VERSION__);
    benchmark::AddCustomContext("smoke", TolvaneBench::smokeRun() ? "yes" : "no");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
