// SPDX-License-Identifier: MIT
// Runs one path on one input and marks the calls for callgrind, which then
// counts their instructions and nothing of the set-up:
//
//   valgrind --tool=callgrind --collect-atstart=no bench_count parse tolvane canada
//
// Each call releases its result inside the marked region, on both paths.
// Without valgrind it simply runs, which is how the smoke test uses it.
#include "benchdata.h"

#include <tolvane.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(TOLVANE_HAVE_CALLGRIND)
#    include <valgrind/callgrind.h>
#else
#    define CALLGRIND_TOGGLE_COLLECT
#endif

using namespace TolvaneBench;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: bench_count DIRECTION PATH INPUT [REPEAT]\n"
                 "  DIRECTION  parse, serialize, depth-check or feff-search\n"
                 "  PATH       tolvane, qt, or qt-envelope (lone values: the envelope by\n"
                 "             hand); depth-check counts tolvane only\n"
                 "  INPUT      a value case (%s), a corpus name,\n"
                 "             synthetic:BYTES, synthetic-feff:BYTES, synthetic-text:BYTES\n"
                 "             or a file\n"
                 "  REPEAT     calls to count, after one that is not counted (default 1)\n",
                 [] {
                     static std::string names;
                     for (const std::string &name : valueCaseNames())
                         names += (names.empty() ? "" : ", ") + name;
                     return names.c_str();
                 }());
    return 2;
}

// One function per path, called through a pointer, so that the loop around
// the calls costs every path the same few instructions.
using Call = bool (*)(const QString &, const QVariant &);

__attribute__((noinline)) bool parseLibrary(const QString &text, const QVariant &)
{
    QVariant result;
    return Tolvane::parse(text, result);
}

__attribute__((noinline)) bool parseQt(const QString &text, const QVariant &)
{
    const QVariant result = qtParse(text);
    return result.isValid();
}

// The envelope by hand, for lone values (see bench_values).
const Input *loneInput = nullptr;

__attribute__((noinline)) bool parseEnvelope(const QString &text, const QVariant &)
{
    const QVariant result = qtParseEnvelope(loneInput->envelopeKey, loneInput->loneType, text);
    return result.isValid();
}

__attribute__((noinline)) bool serializeEnvelope(const QString &, const QVariant &value)
{
    const QString result = qtSerializeEnvelope(loneInput->envelopeKey, value);
    return !result.isEmpty();
}

__attribute__((noinline)) bool serializeLibrary(const QString &, const QVariant &value)
{
    QString result;
    return Tolvane::serialize(value, result);
}

__attribute__((noinline)) bool serializeQt(const QString &, const QVariant &value)
{
    const QString result = qtSerialize(value);
    return !result.isEmpty();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4 || argc > 5)
        return usage();
    const std::string direction = argv[1];
    const std::string path = argv[2];
    const int repeat = argc == 5 ? std::atoi(argv[4]) : 1;
    const bool library = path == "tolvane";
    const bool byHand = path == "qt-envelope";
    if ((direction != "parse" && direction != "serialize" && direction != "depth-check"
         && direction != "feff-search")
        || (!library && !byHand && path != "qt") || (direction == "depth-check" && !library)
        || (byHand && direction != "parse" && direction != "serialize") || repeat < 1)
        return usage();

    Input input;
    std::string error;
    if (!loadInput(argv[3], input, &error)) {
        std::fprintf(stderr, "bench_count: %s\n", error.c_str());
        return 2;
    }
    if (byHand && !input.lone) {
        std::fprintf(stderr, "bench_count: qt-envelope is for lone values only\n");
        return 2;
    }
    loneInput = &input;
    QString text = input.text;
    QVariant value = library || byHand ? input.value : input.qtValue;
    std::size_t bytes = direction == "serialize" ? input.serializedBytes : input.textBytes;
    bool expected = true;
    if (direction == "depth-check") {
        value = depthCheckOnly(input.value);
        bytes = input.serializedBytes;
        expected = false;
    } else if (direction == "feff-search") {
        text = byteOrderMarkSearchOnly(input.text);
        expected = false;
    }

    const bool parsing = direction == "parse" || direction == "feff-search";
    Call call = parsing ? parseQt : serializeQt;
    if (library)
        call = parsing ? parseLibrary : serializeLibrary;
    else if (byHand)
        call = parsing ? parseEnvelope : serializeEnvelope;

    // The first call resolves symbols and warms the allocator; it is not counted.
    if (call(text, value) != expected) {
        std::fprintf(stderr, "bench_count: %s %s %s did not give the expected result\n",
                     direction.c_str(), path.c_str(), argv[3]);
        return 1;
    }
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < repeat; ++i)
        call(text, value);
    CALLGRIND_TOGGLE_COLLECT;

    std::printf("%s %s %s calls=%d bytes=%zu\n", direction.c_str(), path.c_str(), argv[3], repeat,
                bytes);
    return 0;
}
