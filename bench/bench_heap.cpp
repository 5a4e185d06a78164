// SPDX-License-Identifier: MIT
// Peak heap of one call, for one path and one input:
//
//   bench_heap parse tolvane canada
//
// The program links allochook, which replaces malloc and its relatives (Qt,
// the C++ runtime and the other libraries all allocate through them) and
// follows the bytes in use as the allocator reports them, so a block counts
// with the capacity it really holds. What was in use before the call, the
// input among it, is left out. Prints one line of JSON.
#include "allochook.h"
#include "benchdata.h"

#include <tolvane.h>

#if defined(TOLVANE_HAVE_CONTEXT_LIBRARIES)
#    include <nlohmann/json.hpp>
#    include <simdjson.h>
#endif

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace TolvaneBench;

namespace {

struct Measure
{
    long long peak = 0;
    long long retained = 0;
};

// Runs call twice: once to let Qt and the runtime set up what they keep for
// the whole process, then measured. The second run keeps its result until the
// measurement is taken, as a caller would.
template<typename Result> Measure measure(const std::function<Result()> &call)
{
    {
        Result warmUp = call();
    }
    const long long baseline = AllocHook::heapInUse();
    AllocHook::resetHeapPeak();
    Result result = call();
    Measure measured;
    measured.peak = AllocHook::heapPeak() - baseline;
    measured.retained = AllocHook::heapInUse() - baseline;
    return measured;
}

// The Qt path step by step, to show where its peak comes from: the bytes in
// use after each step and the highest point within it, over the same baseline.
struct Step
{
    const char *name;
    long long peak;
    long long after;
};

template<typename Run>
void step(std::vector<Step> &steps, long long baseline, const char *name, Run run)
{
    AllocHook::resetHeapPeak();
    run();
    steps.push_back({name, AllocHook::heapPeak() - baseline, AllocHook::heapInUse() - baseline});
}

std::vector<Step> qtSteps(bool parsing, const Input &input)
{
    std::vector<Step> steps;
    // Once unmeasured, as for the other paths.
    parsing ? (void)qtParse(input.text) : (void)qtSerialize(input.qtValue);
    const long long baseline = AllocHook::heapInUse();
    if (parsing) {
        QByteArray utf8;
        QJsonDocument document;
        QVariant value;
        step(steps, baseline, "toUtf8", [&] { utf8 = input.text.toUtf8(); });
        step(steps, baseline, "fromJson", [&] { document = QJsonDocument::fromJson(utf8); });
        step(steps, baseline, "toVariant", [&] { value = document.toVariant(); });
        step(steps, baseline, "release", [&] {
            utf8 = QByteArray();
            document = QJsonDocument();
        });
    } else {
        QJsonDocument document;
        QByteArray utf8;
        QString text;
        step(steps, baseline, "fromVariant",
             [&] { document = QJsonDocument::fromVariant(input.qtValue); });
        step(steps, baseline, "toJson", [&] { utf8 = document.toJson(QJsonDocument::Compact); });
        step(steps, baseline, "fromUtf8", [&] { text = QString::fromUtf8(utf8); });
        step(steps, baseline, "release", [&] {
            document = QJsonDocument();
            utf8 = QByteArray();
        });
    }
    return steps;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: bench_heap DIRECTION PATH INPUT\n"
                 "  DIRECTION  parse or serialize\n"
                 "  PATH       tolvane, qt, qt-steps (the Qt path step by step)"
#if defined(TOLVANE_HAVE_CONTEXT_LIBRARIES)
                 ", nlohmann or simdjson"
#endif
                 "\n  INPUT      as for bench_count: a value case, a corpus name,\n"
                 "             synthetic:BYTES or a file\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return usage();
    const std::string direction = argv[1];
    const std::string path = argv[2];
    if (direction != "parse" && direction != "serialize")
        return usage();

    Input input;
    std::string error;
    if (!loadInput(argv[3], input, &error)) {
        std::fprintf(stderr, "bench_heap: %s\n", error.c_str());
        return 2;
    }
    const bool parsing = direction == "parse";

    if (path == "qt-steps") {
        const std::vector<Step> steps = qtSteps(parsing, input);
        std::printf("{\"direction\":\"%s\",\"path\":\"%s\",\"input\":\"%s\",\"text_bytes\":%zu,"
                    "\"serialized_bytes\":%zu,\"steps\":[",
                    direction.c_str(), path.c_str(), input.name.c_str(), input.textBytes,
                    input.serializedBytes);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::printf("%s{\"step\":\"%s\",\"peak_bytes\":%lld,\"after_bytes\":%lld}",
                        i ? "," : "", steps[i].name, steps[i].peak, steps[i].after);
        }
        std::printf("]}\n");
        return 0;
    }

    Measure measured;
    if (path == "tolvane" && parsing) {
        measured = measure<QVariant>([&] {
            QVariant value;
            Tolvane::parse(input.text, value);
            return value;
        });
    } else if (path == "qt" && parsing) {
        measured = measure<QVariant>([&] { return qtParse(input.text); });
    } else if (path == "tolvane") {
        measured = measure<QString>([&] {
            QString text;
            Tolvane::serialize(input.value, text);
            return text;
        });
    } else if (path == "qt") {
        measured = measure<QString>([&] { return qtSerialize(input.qtValue); });
#if defined(TOLVANE_HAVE_CONTEXT_LIBRARIES)
    } else if (path == "nlohmann" || path == "simdjson") {
        const QByteArray utf8 = input.text.toUtf8();
        const std::string bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        if (path == "nlohmann" && parsing) {
            measured = measure<nlohmann::json>([&] { return nlohmann::json::parse(bytes); });
        } else if (path == "nlohmann") {
            const nlohmann::json value = nlohmann::json::parse(bytes);
            measured = measure<std::string>([&] { return value.dump(); });
        } else if (parsing) {
            const simdjson::padded_string padded(bytes);
            // The document lives in its parser, so the parser is the result.
            measured = measure<std::shared_ptr<simdjson::dom::parser>>([&] {
                auto parser = std::make_shared<simdjson::dom::parser>();
                simdjson::dom::element element;
                if (parser->parse(padded).get(element) != simdjson::SUCCESS)
                    parser.reset();
                return parser;
            });
        } else {
            const simdjson::padded_string padded(bytes);
            simdjson::dom::parser parser;
            simdjson::dom::element element;
            if (parser.parse(padded).get(element) != simdjson::SUCCESS)
                return 1;
            measured = measure<std::string>([&] { return simdjson::to_string(element); });
        }
#endif
    } else {
        return usage();
    }

    std::printf("{\"direction\":\"%s\",\"path\":\"%s\",\"input\":\"%s\",\"text_bytes\":%zu,"
                "\"serialized_bytes\":%zu,\"peak_bytes\":%lld,\"retained_bytes\":%lld}\n",
                direction.c_str(), path.c_str(), input.name.c_str(), input.textBytes,
                input.serializedBytes, measured.peak, measured.retained);
    return 0;
}
