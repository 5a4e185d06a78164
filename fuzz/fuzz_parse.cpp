// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to Tolvane::parse. The first byte picks the encoding
// of the rest: even for UTF-8 (invalid sequences included, decoded as Qt
// decodes them), odd for raw UTF-16 in host order (lone surrogates included).
//
// Properties checked for every input:
// - no crash, no sanitizer report;
// - a refusal leaves the output untouched;
// - the verdict and the value are what Qt's own parser makes of the text once
//   a U+FEFF after a quotation mark is escaped, with the envelope taken apart;
// - a success serializes again, and that text parses to the same value and
//   serializes to the same text.
#include "fuzz_common.h"
#include "nestinglimit.h"

#include <tolvane.h>

#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonvalue.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

using namespace FuzzCommon;
using TolvanePrivate::maximumNesting;

namespace {

QVariant unwrapped(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return value;
    const QVariantMap map = value.toMap();
    if (map.size() != 1)
        return value;
    if (map.constBegin().key() == boolKey)
        return QVariant(map.constBegin().value().toBool());
    if (map.constBegin().key() == stringKey)
        return QVariant(map.constBegin().value().toString());
    if (map.constBegin().key() == numberKey)
        return QVariant(map.constBegin().value().toDouble());
    return value;
}

bool sameLoneOrParsed(const QVariant &a, const QVariant &b)
{
    // An envelope may carry "nan" or "inf" as a string, which the number key
    // turns into a non-finite double.
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double && qIsNaN(a.toDouble()))
        return qIsNaN(b.toDouble());
    return sameValue(a, b, Numbers::ByValue);
}

// The harness is instrumented and Qt is not: branching on the kind of parse
// error and on the shape of the result lets libFuzzer tell apart inputs that
// take different paths through Qt's parser.
unsigned shapeOf(const QVariant &value, int depth)
{
    if (depth > 8)
        return 1u;
    switch (value.typeId()) {
    case QMetaType::QVariantList: {
        unsigned shape = 2;
        for (const QVariant &element : *static_cast<const QVariantList *>(value.constData()))
            shape = shape * 3 + shapeOf(element, depth + 1);
        return shape;
    }
    case QMetaType::QVariantMap: {
        unsigned shape = 3;
        for (const QVariant &element : *static_cast<const QVariantMap *>(value.constData()))
            shape = shape * 5 + shapeOf(element, depth + 1);
        return shape;
    }
    case QMetaType::LongLong:
        return 5;
    case QMetaType::Double:
        return 7;
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isEmpty() ? 11 : 13;
    case QMetaType::Bool:
        return 17;
    default:
        return 19;
    }
}

std::atomic<long> nonFiniteLoneNumbers {0};
// By encoding: accepted texts 1023 and 1024 levels deep, and texts refused
// for nesting deeper. The run's log shows that the fuzzer, which favours fast
// inputs, still reaches the limit.
std::atomic<long> nearLimit[2][3];
ParseEncoding encoding = Utf8Text;

int depthOf(const QVariant &value)
{
    int deepest = 0;
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &element : *static_cast<const QVariantList *>(value.constData()))
            deepest = std::max(deepest, depthOf(element) + 1);
        return std::max(deepest, 1);
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        for (const QVariant &element : *static_cast<const QVariantMap *>(value.constData()))
            deepest = std::max(deepest, depthOf(element) + 1);
        return std::max(deepest, 1);
    }
    return 0;
}

void report()
{
    std::fprintf(stderr, "fuzz_parse: %ld accepted envelopes gave a lone NaN or infinity\n",
                 nonFiniteLoneNumbers.load());
    const char *names[] = {"UTF-8", "UTF-16"};
    for (int e = 0; e < 2; ++e)
        std::fprintf(stderr,
                     "fuzz_parse: %s texts 1023 and 1024 levels deep: %ld, %ld; refused "
                     "deeper: %ld\n",
                     names[e], nearLimit[e][0].load(), nearLimit[e][1].load(),
                     nearLimit[e][2].load());
}

void checkOne(const QString &text)
{
    QVariant value = untouchedValue;
    const bool accepted = Tolvane::parse(text, value);

    // What Qt makes of the same text.
    QString forQt = text;
    forQt.replace(QStringLiteral("\"\uFEFF"), QStringLiteral("\"\\ufeff"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(forQt.toUtf8(), &error);
    volatile int feature = 0;
    switch (error.error) {
    case QJsonParseError::NoError:
        feature = 1;
        break;
    case QJsonParseError::UnterminatedObject:
        feature = 2;
        break;
    case QJsonParseError::MissingNameSeparator:
        feature = 3;
        break;
    case QJsonParseError::UnterminatedArray:
        feature = 4;
        break;
    case QJsonParseError::MissingValueSeparator:
        feature = 5;
        break;
    case QJsonParseError::IllegalValue:
        feature = 6;
        break;
    case QJsonParseError::TerminationByNumber:
        feature = 7;
        break;
    case QJsonParseError::IllegalNumber:
        feature = 8;
        break;
    case QJsonParseError::IllegalEscapeSequence:
        feature = 9;
        break;
    case QJsonParseError::IllegalUTF8String:
        feature = 10;
        break;
    case QJsonParseError::UnterminatedString:
        feature = 11;
        break;
    case QJsonParseError::MissingObject:
        feature = 12;
        break;
    case QJsonParseError::DeepNesting:
        feature = 13;
        break;
    case QJsonParseError::DocumentTooLarge:
        feature = 14;
        break;
    case QJsonParseError::GarbageAtEnd:
        feature = 15;
        break;
    }
    (void)feature;
    if (error.error == QJsonParseError::DeepNesting)
        nearLimit[encoding][2].fetch_add(1, std::memory_order_relaxed);
    const bool qtAccepts = !text.isEmpty() && !document.isNull() && !document.isEmpty();
    FUZZ_CHECK(accepted == qtAccepts, "parse and Qt's parser disagree on the verdict");

    if (!accepted) {
        FUZZ_CHECK(isUntouched(value), "a refused parse touched its output");
        return;
    }
    FUZZ_CHECK(!isUntouched(value), "an accepted parse left its output as it was");
    FUZZ_CHECK(sameLoneOrParsed(value, unwrapped(document.toVariant())),
               "parse gave another value than Qt's parser and the envelope rules");
    (void)shapeOf(value, 0);
    // A text n levels deep holds at least 2n characters.
    if (text.size() >= 2 * (maximumNesting - 1)) {
        const int depth = depthOf(value);
        if (depth >= maximumNesting - 1)
            nearLimit[encoding][depth - maximumNesting + 1].fetch_add(1, std::memory_order_relaxed);
    }

    QString written = untouchedText;
    const bool serialized = Tolvane::serialize(value, written);
    if (isNonFiniteDouble(value)) {
        // Known: such a value cannot travel back. serialize() refuses it.
        FUZZ_CHECK(!serialized && isUntouched(written), "a lone NaN or infinity was serialized");
        nonFiniteLoneNumbers.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    FUZZ_CHECK(serialized, "a parsed value does not serialize");
    // Then parsing `written` repeats the parse that gave `value`, and writing
    // its result repeats this one: the checks below could not fail.
    if (written == text)
        return;

    QVariant again = untouchedValue;
    FUZZ_CHECK(Tolvane::parse(written, again), "a serialized parse result does not parse");
    const bool identical = sameValue(value, again, Numbers::Exact);
    FUZZ_CHECK(identical || sameValue(value, again, Numbers::ByValue),
               "a round trip changed the value");
    // Writing `again` would then repeat the serialize that gave `written`.
    if (identical)
        return;
    QString rewritten;
    FUZZ_CHECK(Tolvane::serialize(again, rewritten), "a round-tripped value does not serialize");
    FUZZ_CHECK(rewritten == written, "a round trip changed the text");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::atexit(report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool utf16 = data[0] & Utf16Text;
    encoding = utf16 ? Utf16Text : Utf8Text;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const std::size_t length = size - 1;

    if (length == 0) {
        checkOne(QString());
        checkOne(QString(QLatin1String("")));
        return 0;
    }
    if (utf16) {
        // Copied, not cast: the input need not be aligned for char16_t.
        QString text(qsizetype(length / 2), Qt::Uninitialized);
        std::memcpy(text.data(), bytes, (length / 2) * sizeof(char16_t));
        checkOne(text);
    } else {
        checkOne(QString::fromUtf8(bytes, qsizetype(length)));
    }
    return 0;
}
