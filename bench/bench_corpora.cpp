// SPDX-License-Identifier: MIT
// The three corpora of nativejson-benchmark in both directions, and the two
// checks that the library adds, each on its own.
#include "benchmain.h"

#include <tolvane.h>

#include <cstdio>
#include <memory>

namespace {

using namespace TolvaneBench;

// Serializing depthCheckOnly(value) is refused as soon as the depth check has
// walked all of value and the chain; less the chain alone, it costs the check
// of value, and compared with the Qt path's serialize of the same value it
// gives the check's share.
void addDepthCheck(const std::string &subject, const std::shared_ptr<const Input> &input)
{
    auto probe = std::make_shared<const QVariant>(depthCheckOnly(input->value));
    auto body = [input, probe](benchmark::State &state) {
        QString text;
        if (Tolvane::serialize(*probe, text)) {
            state.SkipWithError("the deep value was not refused");
            return;
        }
        for (auto _ : state)
            benchmark::DoNotOptimize(Tolvane::serialize(*probe, text));
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                                * static_cast<std::int64_t>(input->serializedBytes));
    };
    addCase("depth-check", subject, "tolvane", body)->Unit(benchmark::kMicrosecond);
}

// Text that Qt refuses at its first character: both paths encode it as UTF-8
// and the library searches it for U+FEFF as well, so the difference between
// the two is the search.
void addByteOrderMarkSearch(const std::string &subject, const std::shared_ptr<const Input> &input)
{
    auto probe = std::make_shared<const QString>(byteOrderMarkSearchOnly(input->text));
    addCase("feff-search", subject, "tolvane", [input, probe](benchmark::State &state) {
        for (auto _ : state) {
            QVariant value;
            benchmark::DoNotOptimize(Tolvane::parse(*probe, value));
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                                * static_cast<std::int64_t>(input->textBytes));
    })->Unit(benchmark::kMicrosecond);
    addCase("feff-search", subject, "qt", [input, probe](benchmark::State &state) {
        for (auto _ : state) {
            QVariant value = qtParse(*probe);
            benchmark::DoNotOptimize(value);
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                                * static_cast<std::int64_t>(input->textBytes));
    })->Unit(benchmark::kMicrosecond);
}

std::shared_ptr<const Input> load(const std::string &inputName)
{
    auto input = std::make_shared<Input>();
    std::string error;
    if (!loadInput(inputName, *input, &error)) {
        std::fprintf(stderr, "skipping %s: %s\n", inputName.c_str(), error.c_str());
        return nullptr;
    }
    return input;
}

} // namespace

void TolvaneBench::registerCases()
{
    const auto found = corpora();
    if (found.empty())
        std::fprintf(stderr, "no corpora under %s/bench-data: only the synthetic cases run\n",
                     qPrintable(sharedDir().isEmpty() ? QStringLiteral("(no shared folder)")
                                                      : sharedDir()));
    // The walk down the chain alone, which every depth-check case includes;
    // named after its input, as every case is.
    if (const auto baseline = load("list-one"))
        addDepthCheck("list-one", baseline);
    for (const Corpus &corpus : found) {
        const auto input = load(corpus.name);
        if (!input)
            continue;
        addConversionCases(
                corpus.name, [input]() -> const Input & { return *input; },
                benchmark::kMicrosecond);
        addDepthCheck(corpus.name, input);
        addByteOrderMarkSearch(corpus.name, input);
    }

    // The worst case of the U+FEFF mend: every string opens with one, so the
    // library copies the text once to escape them, where Qt drops them.
    if (const auto marked = load("synthetic-feff:1048576")) {
        addConversionCases(
                "synthetic-feff-1M", [marked]() -> const Input & { return *marked; },
                benchmark::kMicrosecond);
    }
}
