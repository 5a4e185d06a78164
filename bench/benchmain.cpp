// SPDX-License-Identifier: MIT
#include "benchmain.h"

#include <tolvane.h>

#include <QtCore/qglobal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

#include <unistd.h>

namespace TolvaneBench {

namespace {

std::vector<std::pair<std::string, std::string>> &comparisons()
{
    static std::vector<std::pair<std::string, std::string>> pairs;
    return pairs;
}

double nanosecondsPer(benchmark::TimeUnit unit)
{
    switch (unit) {
    case benchmark::kNanosecond:
        return 1;
    case benchmark::kMicrosecond:
        return 1e3;
    case benchmark::kMillisecond:
        return 1e6;
    case benchmark::kSecond:
        return 1e9;
    }
    return 1;
}

// Google Benchmark 1.8 replaced Run::error_occurred with Run::skipped, which
// also covers SkipWithMessage; either way the run measured nothing.
template<typename Run, typename = void> struct HasSkipped : std::false_type
{ };

template<typename Run>
struct HasSkipped<Run, std::void_t<decltype(std::declval<Run>().skipped)>> : std::true_type
{ };

template<typename Run> bool measuredNothing(const Run &run)
{
    if constexpr (HasSkipped<Run>::value)
        return static_cast<int>(run.skipped) != 0;
    else
        return run.error_occurred;
}

// The console table as usual, then each case against its reference. With
// repetitions the median is compared, else the mean of the runs.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (measuredNothing(run))
                continue;
            Time &time = times[run.run_name.function_name];
            const double nanoseconds = run.GetAdjustedCPUTime() * nanosecondsPer(run.time_unit);
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    time.median = nanoseconds;
            } else {
                time.sum += nanoseconds;
                ++time.runs;
            }
        }
    }

    void Finalize() override
    {
        std::ostream &out = GetOutputStream();
        bool header = false;
        for (const auto &[name, reference] : comparisons()) {
            const auto measured = times.find(name);
            const auto base = times.find(reference);
            if (measured == times.end() || base == times.end())
                continue;
            if (!header) {
                out << "\nTime against the reference case (CPU time per call):\n";
                char line[256];
                std::snprintf(line, sizeof line, "%-44s %-30s %14s %14s %8s\n", "case", "reference",
                              "ns", "reference ns", "ratio");
                out << line;
                header = true;
            }
            char line[512];
            std::snprintf(line, sizeof line, "%-44s %-30s %14.1f %14.1f %8.4f\n", name.c_str(),
                          reference.c_str(), measured->second.value(), base->second.value(),
                          measured->second.value() / base->second.value());
            out << line;
        }
        benchmark::ConsoleReporter::Finalize();
    }

private:
    struct Time
    {
        double sum = 0;
        int runs = 0;
        double median = -1;
        double value() const { return median >= 0 ? median : sum / runs; }
    };
    std::map<std::string, Time> times;
};

} // namespace

bool smokeRun()
{
    const char *smoke = std::getenv("TOLVANE_BENCH_SMOKE");
    return smoke && *smoke && std::string(smoke) != "0";
}

std::size_t largestSyntheticSize()
{
    if (const char *limit = std::getenv("TOLVANE_BENCH_MAX_SIZE"); limit && *limit)
        return std::strtoull(limit, nullptr, 10);
    return smokeRun() ? std::size_t(1) << 20 : std::size_t(128) << 20;
}

benchmark::internal::Benchmark *addCase(const std::string &group, const std::string &subject,
                                        const std::string &path,
                                        std::function<void(benchmark::State &)> body,
                                        const std::string &reference)
{
    const std::string name = group + '/' + subject + '/' + path;
    const std::string compareWith = !reference.empty() ? reference
            : path == "qt"                             ? std::string()
                                                       : group + '/' + subject + "/qt";
    if (!compareWith.empty())
        comparisons().emplace_back(name, compareWith);
    return addUncomparedCase(group, subject, path, std::move(body));
}

namespace {

bool usable(benchmark::State &state, const Input &input)
{
    if (input.pathsAgree)
        return true;
    state.SkipWithError("the library and Qt disagree on this input");
    return false;
}

void setBytes(benchmark::State &state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(bytes));
}

} // namespace

benchmark::internal::Benchmark *addUncomparedCase(const std::string &group,
                                                  const std::string &subject,
                                                  const std::string &path,
                                                  std::function<void(benchmark::State &)> body)
{
    const std::string name = group + '/' + subject + '/' + path;
    auto *bench = benchmark::RegisterBenchmark(name.c_str(), std::move(body));
    if (smokeRun())
        bench->Iterations(1);
    return bench;
}

void compare(const std::string &name, const std::string &reference)
{
    comparisons().emplace_back(name, reference);
}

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
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("qt_version", qVersion());
    benchmark::AddCustomContext("compiler", __VERSION__);
    benchmark::AddCustomContext("smoke", TolvaneBench::smokeRun() ? "yes" : "no");
    for (const auto &[name, reference] : TolvaneBench::comparisons())
        benchmark::AddCustomContext("compare:" + name, reference);

    TolvaneBench::RatioReporter reporter(isatty(STDOUT_FILENO)
                                                 ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
