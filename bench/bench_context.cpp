// SPDX-License-Identifier: MIT
// Where the Qt path stands: the same corpora read and written by nlohmann/json
// and simdjson, each into and from its own values. Both start from UTF-8 bytes
// rather than a QString, which is what they are built for.
#include "benchmain.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <cstdio>
#include <memory>

namespace {

using namespace TolvaneBench;

// Registers parse and serialize benchmarks that put the Qt path beside two other JSON libraries on
// identical documents. For each corpus found, registerCases fills one Loaded with the source
// bytes, each library's parsed value and the size of its output, and addCorpus then registers six
// cases that share it. The cases capture it by shared pointer, so it outlives registerCases for as
// long as a case can still run. Conversions needed only for set-up happen before registration and
// stay out of the timed loops.
struct Loaded
{
    Input qt;
    std::string utf8;
    simdjson::padded_string padded;
    nlohmann::json nlohmannValue;
    // simdjson's values live in the parser that made them; a program keeps
    // one parser and reuses it, as here.
    simdjson::dom::parser parser;
    // Refers into the document held by parser, so it is valid only while parser lives and has not
    // parsed anything else.
    simdjson::dom::element simdjsonValue;
    std::size_t nlohmannBytes = 0;
    std::size_t simdjsonBytes = 0;
};

void setBytes(benchmark::State &state, std::size_t bytes)
{
    // Both factors are widened to 64 bits before the multiplication, so long runs over large
    // corpora do not overflow a narrower type.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(bytes));
}

void addCorpus(const std::string &name, const std::shared_ptr<Loaded> &corpus)
{
    const auto unit = benchmark::kMicrosecond;
    addCase("parse", name, "qt", [corpus](benchmark::State &state) {
        for (auto _ : state) {
            QVariant value = qtParse(corpus->qt.text);
            benchmark::DoNotOptimize(value);
        }
        // The three parse cases report the same byte count, so their rates compare directly even
        // though Qt starts from a QString.
        setBytes(state, corpus->qt.textBytes);
    })->Unit(unit);
    addCase("parse", name, "nlohmann", [corpus](benchmark::State &state) {
        for (auto _ : state) {
            nlohmann::json value = nlohmann::json::parse(corpus->utf8);
            benchmark::DoNotOptimize(value);
        }
        setBytes(state, corpus->qt.textBytes);
    })->Unit(unit);
    addCase("parse", name, "simdjson", [corpus](benchmark::State &state) {
        // A parser of its own: parsing again with corpus->parser would invalidate simdjsonValue,
        // which the serialize case reads. Outside the loop, its buffers are reused between
        // iterations.
        simdjson::dom::parser parser;
        for (auto _ : state) {
            simdjson::dom::element value;
            if (parser.parse(corpus->padded).get(value) != simdjson::SUCCESS) {
                state.SkipWithError("simdjson refused the corpus");
                return;
            }
            benchmark::DoNotOptimize(value);
        }
        setBytes(state, corpus->qt.textBytes);
    })->Unit(unit);

    addCase("serialize", name, "qt", [corpus](benchmark::State &state) {
        for (auto _ : state) {
            QString text = qtSerialize(corpus->qt.value);
            benchmark::DoNotOptimize(text);
        }
        setBytes(state, corpus->qt.serializedBytes);
    })->Unit(unit);
    addCase("serialize", name, "nlohmann", [corpus](benchmark::State &state) {
        for (auto _ : state) {
            std::string text = corpus->nlohmannValue.dump();
            benchmark::DoNotOptimize(text);
        }
        // Each serialize case counts the bytes its own library writes, since number formatting can
        // make the outputs differ in length.
        setBytes(state, corpus->nlohmannBytes);
    })->Unit(unit);
    addCase("serialize", name, "simdjson", [corpus](benchmark::State &state) {
        for (auto _ : state) {
            std::string text = simdjson::to_string(corpus->simdjsonValue);
            benchmark::DoNotOptimize(text);
        }
        setBytes(state, corpus->simdjsonBytes);
    })->Unit(unit);
}

} // namespace

void TolvaneBench::registerCases()
{
    const auto found = corpora();
    // An empty list is only reported; the loop below then registers nothing.
    if (found.empty())
        std::fprintf(stderr, "no corpora under the shared folder: nothing to compare\n");
    for (const TolvaneBench::Corpus &file : found) {
        auto corpus = std::make_shared<Loaded>();
        std::string error;
        if (!loadInput(file.name, corpus->qt, &error)) {
            std::fprintf(stderr, "skipping %s: %s\n", file.name.c_str(), error.c_str());
            continue;
        }
        corpus->utf8 = readFile(file.path);
        // simdjson reads in wide blocks that may run past the end of the text, so it needs a copy
        // with spare bytes behind it.
        corpus->padded = simdjson::padded_string(corpus->utf8);
        corpus->nlohmannValue = nlohmann::json::parse(corpus->utf8);
        corpus->nlohmannBytes = corpus->nlohmannValue.dump().size();
        // This fills simdjsonValue from the parser stored beside it. A refusal skips the corpus
        // before any of its cases are registered.
        if (corpus->parser.parse(corpus->padded).get(corpus->simdjsonValue) != simdjson::SUCCESS) {
            std::fprintf(stderr, "skipping %s: simdjson refused it\n", file.name.c_str());
            continue;
        }
        corpus->simdjsonBytes = simdjson::to_string(corpus->simdjsonValue).size();
        addCorpus(file.name, corpus);
    }
}
