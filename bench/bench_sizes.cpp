// SPDX-License-Identifier: MIT
// Synthetic documents from 1 KiB to 128 MiB, doubling: the time per megabyte
// of both paths should stay flat.
#include "benchmain.h"

#include <tolvane.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace TolvaneBench;

// One document at a time: the largest take gigabytes once parsed, and the
// cases of one size run one after the other.
struct Loaded
{
    Input input;
    QVariant depthCheckProbe;
};

const Loaded &synthetic(std::size_t bytes)
{
    static std::size_t loadedBytes = 0;
    static std::unique_ptr<Loaded> loaded;
    if (!loaded || loadedBytes != bytes) {
        loaded.reset();
        auto fresh = std::make_unique<Loaded>();
        std::string error;
        if (!loadInput("synthetic:" + std::to_string(bytes), fresh->input, &error)) {
            std::fprintf(stderr, "synthetic document of %zu bytes: %s\n", bytes, error.c_str());
            std::abort();
        }
        fresh->depthCheckProbe = depthCheckOnly(fresh->input.value);
        loaded = std::move(fresh);
        loadedBytes = bytes;
    }
    return *loaded;
}

// The depth check alone, as in bench_corpora: it walks the whole value, so
// its time shows how that walk grows once the value outgrows the caches.
void addDepthCheck(const std::string &subject, std::size_t bytes, benchmark::TimeUnit unit)
{
    addCase("depth-check", subject, "tolvane", [bytes](benchmark::State &state) {
        const Loaded &loaded = synthetic(bytes);
        QString text;
        if (Tolvane::serialize(loaded.depthCheckProbe, text)) {
            state.SkipWithError("the deep value was not refused");
            return;
        }
        for (auto _ : state)
            benchmark::DoNotOptimize(Tolvane::serialize(loaded.depthCheckProbe, text));
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                                * static_cast<std::int64_t>(loaded.input.serializedBytes));
    })->Unit(unit);
}

} // namespace

void TolvaneBench::registerCases()
{

    for (std::size_t bytes = 1024; bytes <= largestSyntheticSize(); bytes *= 2) {
        const std::string subject = "synthetic-" + sizeLabel(bytes);
        const auto unit = bytes < (std::size_t(1) << 20) ? benchmark::kMicrosecond
                                                         : benchmark::kMillisecond;
        addConversionCases(
                subject, [bytes]() -> const Input & { return synthetic(bytes).input; }, unit);
        addDepthCheck(subject, bytes, unit);
    }
}
