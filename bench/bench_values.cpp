// SPDX-License-Identifier: MIT
// Lone values and small maps, the calls a settings store makes most: here the
// fixed cost per call (envelope, checks, moves) shows, if anywhere.
#include "benchmain.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

using namespace TolvaneBench;

// Qt's documents cannot hold a lone value, so the "qt" cases get the envelope
// ready made. A program without the library would build it and take it apart
// itself, which these cases add: the library's own share of a lone value's
// cost is what it adds beyond them.
void addEnvelopeByHand(const std::string &name, const std::shared_ptr<const Input> &input)
{
    const auto bytes = [](benchmark::State &state, std::size_t size) {
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                                * static_cast<std::int64_t>(size));
    };
    addCase("parse", name, "qt-envelope", [input, bytes](benchmark::State &state) {
        for (auto _ : state) {
            QVariant value = qtParseEnvelope(input->envelopeKey, input->loneType, input->text);
            benchmark::DoNotOptimize(value);
        }
        bytes(state, input->textBytes);
    })->Unit(benchmark::kNanosecond);
    addCase("serialize", name, "qt-envelope", [input, bytes](benchmark::State &state) {
        for (auto _ : state) {
            QString text = qtSerializeEnvelope(input->envelopeKey, input->value);
            benchmark::DoNotOptimize(text);
        }
        bytes(state, input->serializedBytes);
    })->Unit(benchmark::kNanosecond);
}

} // namespace

void TolvaneBench::registerCases()
{
    for (const std::string &name : valueCaseNames()) {
        auto input = std::make_shared<Input>();
        std::string error;
        if (!loadInput(name, *input, &error)) {
            std::fprintf(stderr, "skipping %s: %s\n", name.c_str(), error.c_str());
            continue;
        }
        addConversionCases(
                name, [input]() -> const Input & { return *input; }, benchmark::kNanosecond);
        if (input->lone)
            addEnvelopeByHand(name, input);
    }
}
