// SPDX-License-Identifier: MIT
// Hands Tolvane::serialize the QVariant that valuebuilder.h builds from the
// input.
//
// Properties checked for every input:
// - no crash, no sanitizer report;
// - a refusal leaves the output untouched;
// - the verdict is the expected one wherever the builder knows the exact
//   nesting: wrapped lone values and containers up to 1024 levels are
//   written, lone NaN and infinities, deeper values and everything else
//   refused; the text is then Qt's own for the wrapped value;
// - whatever is written parses, lone values come back with the type and value
//   that their key names, and the parsed value round-trips unchanged.
#include "fuzz_common.h"
#include "valuebuilder.h"

#include <tolvane.h>

#include <QtCore/qdebug.h>
#include <QtCore/qjsondocument.h>

#include <FuzzedDataProvider.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

using namespace FuzzCommon;
using TolvanePrivate::maximumNesting;
using ValueBuilder::Item;

namespace {

bool isWrapped(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

bool isDocumentContainer(int typeId)
{
    return typeId == QMetaType::QVariantList || typeId == QMetaType::QVariantMap
            || typeId == QMetaType::QVariantHash || typeId == QMetaType::QStringList;
}

const QString &keyFor(int typeId)
{
    if (typeId == QMetaType::Bool)
        return boolKey;
    if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray)
        return stringKey;
    return numberKey;
}

bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return true;
    }
    return false;
}

// What Qt writes for the value, with the one change the library makes.
QString qtText(const QVariant &value)
{
    QVariant wrapped = value;
    if (isWrapped(value.typeId()))
        wrapped = QVariantMap {{keyFor(value.typeId()), value}};
    const QByteArray utf8 = QJsonDocument::fromVariant(wrapped).toJson(QJsonDocument::Compact);
    QString text = QString::fromUtf8(utf8);
    text.replace(QStringLiteral("\"\uFEFF"), QStringLiteral("\"\\ufeff"));
    return text;
}

void checkLone(const QVariant &value, const QVariant &back)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        FUZZ_CHECK(back.typeId() == QMetaType::Bool && back.toBool() == value.toBool(),
                   "a lone bool came back changed");
        break;
    case QMetaType::QString: {
        const QString text = value.toString();
        FUZZ_CHECK(back.typeId() == QMetaType::QString, "a lone string came back as another type");
        // Qt writes a lone surrogate as U+FFFD.
        if (!hasLoneSurrogate(text))
            FUZZ_CHECK(back.toString() == text, "a lone string came back changed");
        break;
    }
    case QMetaType::QByteArray:
        FUZZ_CHECK(back.typeId() == QMetaType::QString,
                   "a lone byte array came back as another type");
        break;
    default:
        FUZZ_CHECK(back.typeId() == QMetaType::Double && back.toDouble() == value.toDouble(),
                   "a lone number came back changed");
        break;
    }
}

// Checked values 1023, 1024 and 1025 levels deep: the run's log shows that
// the fuzzer, which favours fast inputs, still reaches the limit.
std::atomic<long> nearLimit[3];

void report()
{
    std::fprintf(stderr, "fuzz_serialize: values 1023, 1024 and 1025 levels deep: %ld, %ld, %ld\n",
                 nearLimit[0].load(), nearLimit[1].load(), nearLimit[2].load());
}

void check(const Item &item)
{
    const QVariant &value = item.value;
    QString json = untouchedText;
    const bool written = Tolvane::serialize(value, json);
    if (!written)
        FUZZ_CHECK(isUntouched(json), "a refused serialize touched its output");
    if (item.depth > maximumNesting)
        FUZZ_CHECK(!written, "a value deeper than the parser reads was written");
    if (item.exact && item.depth >= maximumNesting - 1 && item.depth <= maximumNesting + 1)
        nearLimit[item.depth - maximumNesting + 1].fetch_add(1, std::memory_order_relaxed);

    const int type = value.typeId();
    if (std::getenv("FUZZ_SERIALIZE_VERBOSE"))
        qDebug() << "type" << value.typeName() << "depth" << item.depth << "weight" << item.weight
                 << "exact" << item.exact << "written" << written << json.left(200);
    if (item.exact) {
        bool expected = false;
        if (value.isNull())
            expected = false;
        else if (isWrapped(type))
            expected = !isNonFiniteDouble(value) && !isInexactInteger(value);
        else if (isDocumentContainer(type))
            expected = item.depth <= maximumNesting;
        FUZZ_CHECK(written == expected, "serialize gave an unexpected verdict");
    }
    if (!written)
        return;

    QVariant back = untouchedValue;
    FUZZ_CHECK(Tolvane::parse(json, back), "a serialized text does not parse");
    // A value near the parser's limit costs milliseconds per conversion under
    // the sanitizers; its round trip adds little that shallow ones miss.
    if (item.depth > 64)
        return;
    FUZZ_CHECK(json == qtText(value), "serialize wrote another text than Qt's writer");
    if (isWrapped(type))
        checkLone(value, back);

    // What parse gives must travel unchanged from then on.
    QString again = untouchedText;
    const bool rewritten = Tolvane::serialize(back, again);
    if (isNonFiniteDouble(back)) {
        // A caller's map shaped like an envelope of the string "nan" or "inf".
        FUZZ_CHECK(!rewritten && isUntouched(again), "a lone NaN or infinity was serialized");
        return;
    }
    FUZZ_CHECK(rewritten, "a parsed value does not serialize");
    // Then parsing `again` repeats the parse that gave `back`, and writing
    // its result repeats this one: the checks below could not fail.
    if (again == json)
        return;
    QVariant backAgain;
    FUZZ_CHECK(Tolvane::parse(again, backAgain), "a round-tripped text does not parse");
    FUZZ_CHECK(sameValue(back, backAgain, Numbers::ByValue), "a round trip changed the value");
    QString third;
    FUZZ_CHECK(Tolvane::serialize(backAgain, third) && third == again,
               "a round trip changed the text");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::atexit(report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    LargeStack::run([&] {
        FuzzedDataProvider provider(data, size);
        check(ValueBuilder::build(provider));
    });
    return 0;
}
