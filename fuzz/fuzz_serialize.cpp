// SPDX-License-Identifier: MIT
// Hands Tolvane::serialize the QVariant that valuebuilder.h builds from the
// input, and checks what docs/envelope-format.md promises, with Qt's own
// reader and writer as the judges rather than a second copy of the envelope.
//
// Properties checked for every input:
// - no crash, no sanitizer report;
// - a refusal leaves the output untouched;
// - the verdict is the documented one wherever the builder knows the exact
//   nesting: the eight wrapped types are written (a lone NaN, infinity or
//   integer that no double holds excepted), lists, maps, hashes and string
//   lists up to 1024 levels deep, and everything else is refused;
// - the text holds no raw U+FEFF after a quotation mark; Qt's parser reads a
//   lone value's text as an object whose one member, under the key of the
//   value's type, is Qt's conversion of the value; and the text is Qt's own,
//   byte for byte, wherever Qt's holds no U+FEFF after a quotation mark (the
//   member spelled as Qt spells the lone value), and reads as Qt's
//   conversion of the value elsewhere;
// - parse gives a lone value back with the type and value that its key names,
//   a container as Qt converts it, and what parse gives writes and reads
//   back unchanged;
// - a value that the document's test vectors hold gives the text they give.
#include "../tests/support/formatvectors.h"
#include "fuzz_common.h"
#include "valuebuilder.h"

#include <tolvane.h>

#include <QtCore/qdebug.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qjsonvalue.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace FuzzCommon;
using TolvanePrivate::maximumNesting;
using ValueBuilder::Item;

namespace {

// The document's table of wrapped types.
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

// The type that parse gives for a one-member map under `key`, or 0.
int typeUnder(const QString &key)
{
    if (key == boolKey)
        return QMetaType::Bool;
    if (key == stringKey)
        return QMetaType::QString;
    if (key == numberKey)
        return QMetaType::Double;
    return 0;
}

const QString feffAfterQuote = QStringLiteral("\"\uFEFF");

struct Vector
{
    QVariant value;
    bool refused;
    QString text;
};

std::vector<Vector> vectors;

void loadVectors()
{
    using namespace FormatVectors;
    for (const VectorRow &row :
         vectorTable(QStringLiteral(TOLVANE_FORMAT_DOC), QStringLiteral("writing"))) {
        Vector vector;
        FUZZ_CHECK(row.cells.size() == 5
                           && makeValue(content(row.cells.at(0)), content(row.cells.at(1)),
                                        vector.value),
                   "a test vector of the format document does not read");
        vector.refused = row.cells.at(2) == QLatin1String("refused");
        vector.text = content(row.cells.at(2));
        vectors.push_back(vector);
    }
    FUZZ_CHECK(!vectors.empty(), "no test vectors in " TOLVANE_FORMAT_DOC);
}

void checkVectors(const QVariant &value, bool written, const QString &json)
{
    for (const Vector &vector : vectors) {
        // A null QString equals an empty one, but only the empty one is
        // written.
        if (vector.value.typeId() != value.typeId() || value.isNull() != vector.value.isNull()
            || !sameValue(value, vector.value))
            continue;
        FUZZ_CHECK(written != vector.refused, "serialize gave another verdict than a test vector");
        FUZZ_CHECK(!written || json == vector.text,
                   "serialize wrote another text than a test vector");
    }
}

// Lone values read back as the document's table says, Qt converting them to
// JSON as it does inside a container.
void checkLone(const QVariant &value, const QVariant &back)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        FUZZ_CHECK(back.typeId() == QMetaType::Bool && back.toBool() == value.toBool(),
                   "a lone bool came back changed");
        break;
    case QMetaType::QString:
        FUZZ_CHECK(back.typeId() == QMetaType::QString && back.toString() == value.toString(),
                   "a lone string came back changed");
        break;
    case QMetaType::QByteArray:
        FUZZ_CHECK(back.typeId() == QMetaType::QString
                           && back.toString() == QJsonValue::fromVariant(value).toString(),
                   "a lone byte array came back otherwise than as Qt decodes it");
        break;
    default:
        FUZZ_CHECK(back.typeId() == QMetaType::Double
                           && back.toDouble() == QJsonValue::fromVariant(value).toDouble(),
                   "a lone number came back changed");
        break;
    }
}

// A container comes back as Qt converts it without text in between, unless
// it is shaped like an envelope: then parse gives the type its key names.
void checkContainer(const QVariant &converted, const QVariant &back)
{
    if (converted.typeId() == QMetaType::QVariantMap) {
        const auto &map = *static_cast<const QVariantMap *>(converted.constData());
        if (map.size() == 1) {
            if (const int type = typeUnder(map.constBegin().key())) {
                FUZZ_CHECK(back.typeId() == type,
                           "an envelope-shaped map came back as another type");
                return;
            }
        }
    }
    FUZZ_CHECK(sameValue(back, converted, Numbers::ByValue),
               "a container came back otherwise than as Qt converts it");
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
    checkVectors(value, written, json);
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

    FUZZ_CHECK(!json.contains(feffAfterQuote), "a U+FEFF after a quotation mark was written raw");
    QVariant back = untouchedValue;
    FUZZ_CHECK(Tolvane::parse(json, back), "a serialized text does not parse");
    // A value near the parser's limit costs milliseconds per conversion under
    // the sanitizers; its round trip adds little that shallow ones miss.
    if (item.depth > 64)
        return;

    // Qt's parser drops a U+FEFF that starts a string, and its writer writes
    // U+FEFF raw: where Qt's text holds one after a quotation mark, the texts
    // are compared as Qt reads them instead.
    const QByteArray feffAfterQuoteUtf8 = "\"\xef\xbb\xbf";
    const QByteArray utf8 = json.toUtf8();
    const QJsonDocument read = QJsonDocument::fromJson(utf8);
    if (isWrapped(type)) {
        const QJsonObject object = read.object();
        FUZZ_CHECK(read.isObject() && object.size() == 1
                           && object.constBegin().key() == keyFor(type),
                   "a lone value was not written as the one member under its type's key");
        FUZZ_CHECK(object.constBegin().value() == QJsonValue::fromVariant(value),
                   "Qt reads another lone value from the text than it makes of the value");
        // Compact, the member spelled as Qt's writer spells the value in
        // an array (which, unlike its reader, keeps 1e+16 a double).
        const QByteArray spelled = QJsonDocument(QJsonArray {QJsonValue::fromVariant(value)})
                                           .toJson(QJsonDocument::Compact);
        if (!spelled.contains(feffAfterQuoteUtf8))
            FUZZ_CHECK(utf8
                               == "{\"" + keyFor(type).toUtf8()
                                       + "\":" + spelled.mid(1, spelled.size() - 2) + '}',
                       "a lone value was written otherwise than as Qt writes it");
        checkLone(value, back);
    } else {
        const QJsonDocument document = QJsonDocument::fromVariant(value);
        const QVariant converted = document.toVariant();
        const QByteArray qtWrites = document.toJson(QJsonDocument::Compact);
        // Compared as variants: Qt's parser orders the members of an object
        // otherwise than fromVariant() does once a name is beyond U+FFFF.
        if (qtWrites.contains(feffAfterQuoteUtf8))
            FUZZ_CHECK(sameValue(read.toVariant(), converted, Numbers::ByValue),
                       "Qt reads another value from the text than it makes of the value");
        else
            FUZZ_CHECK(utf8 == qtWrites, "serialize wrote another text than Qt's writer");
        checkContainer(converted, back);
    }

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
    loadVectors();
    std::atexit(report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    LargeStack::run([&] {
        FuzzInput input(data, size);
        check(ValueBuilder::build(input));
    });
    return 0;
}
