// SPDX-License-Identifier: MIT
#include "tolvane.h"

#include "envelope.h"
#include "feffescape.h"
#include "nesting.h"
#include "parserlength.h"
#include "typeid.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qnumeric.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <utility>

using namespace TolvanePrivate;

namespace {

// Whether the envelope of a lone value reads back as that value. Qt writes
// NaN and infinities as null: inside a container that is Qt's documented
// behaviour, but a lone one would come back as 0.0 and be reported as success.
// The envelope carries a number as a double, so a lone integer that no double
// holds exactly (some beyond 2^53) would be written exactly and read back
// rounded; inside a container Qt keeps integers as they are.
bool readsBack(const QVariant &value, int type)
{
    // 2^63 and 2^64 bound the ranges: converting a double outside them back
    // to an integer would be undefined.
    switch (type) {
    case QMetaType::Double:
        return qIsFinite(*static_cast<const double *>(value.constData()));
    case QMetaType::LongLong: {
        const qlonglong integer = *static_cast<const qlonglong *>(value.constData());
        const double converted = double(integer);
        return converted < 0x1p63 && qlonglong(converted) == integer;
    }
    case QMetaType::ULongLong: {
        const qulonglong integer = *static_cast<const qulonglong *>(value.constData());
        const double converted = double(integer);
        return converted < 0x1p64 && qulonglong(converted) == integer;
    }
    default:
        return true;
    }
}

// The types that QJsonDocument::fromVariant makes a document of; of any other
// it makes a null one, as Qt documents.
bool makesDocument(int type)
{
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantList
            || type == QMetaType::QVariantHash || type == QMetaType::QStringList;
}

// Every character outside ASCII takes more bytes in UTF-8 than units in
// UTF-16, so a text of as many bytes as units holds no U+FEFF. Most texts
// are ASCII and pay nothing for the search; the others pay for it.
bool mayHoldFeff(const QByteArray &utf8, const QString &text)
{
    return utf8.size() != text.size();
}

// Written is only what the parser can read back, with each U+FEFF after a
// quotation mark escaped. Whether there is one to escape shows once the text
// is decoded; a text that holds one is escaped and decoded again.
bool decode(QByteArray &utf8, QString &json)
{
    // Qt's writer has no such limit; a text the parser would refuse or misread
    // could not be read back.
    if (!parserReadsWhole(utf8.size()))
        return false;
    QString text = QString::fromUtf8(utf8);
    if (mayHoldFeff(utf8, text) && findFeffAfterQuote(utf8, 0) >= 0) {
        text = QString();
        utf8 = escapeFeffAfterQuotes(std::move(utf8));
        // Each escape is three bytes longer than the character.
        if (!parserReadsWhole(utf8.size()))
            return false;
        text = QString::fromUtf8(utf8);
    }
    json = std::move(text);
    return true;
}

// What Qt's parser makes of json, or a null document for a text it would not
// read whole. toUtf8 keeps up to three bytes per character; they go before
// the document is converted.
QJsonDocument documentOf(const QString &json)
{
    QByteArray utf8 = json.toUtf8();
    if (mayHoldFeff(utf8, json) && findFeffAfterQuote(utf8, 0) >= 0)
        utf8 = escapeFeffAfterQuotes(std::move(utf8));
    // The bytes are counted exactly once they exist: U+FEFF after a quotation
    // mark grows from three bytes to six.
    if (!parserReadsWhole(utf8.size()))
        return QJsonDocument();
    return QJsonDocument::fromJson(utf8, nullptr);
}

// Below this many bytes of text, serialize keeps the document until the text
// is decoded, as Qt's own expression does: released first, its many small
// blocks make the allocator sort them before it can hand out the string's,
// which costs a small message more than the conversion itself adds. Above
// it, the memory saved counts and the sorting does not.
constexpr qsizetype releaseEarlyFrom = qsizetype(64) << 10;

} // namespace

bool Tolvane::serialize(const QVariant &value, QString &json)
{
    const int type = typeIdOf(value);
    // A lone value is wrapped in a map, so Qt makes a document of it. Refused
    // here, a value of which Qt makes none (an invalid variant among them)
    // costs neither the checks nor a conversion.
    const bool lone = isLoneType(type);
    if (!lone && !makesDocument(type))
        return false;
    // QVariant::isNull() is a call that asks for the type twice. None of
    // these types holds a pointer, so a variant of one is null exactly when
    // it was made without a value, which its flag says.
    if (value.data_ptr().is_null)
        return false;
    // A lone value makes a one-member document, so no level can be too deep;
    // of the checks, only those that can fail run.
    const bool loneString = type == QMetaType::QString || type == QMetaType::QByteArray;
    if (lone ? !readsBack(value, type) || (loneString && !singleStringFitsWriter(value))
             : !fitsWriter(value))
        return false;

    // The wrapped value lives until the text is written: released before, its
    // memory is where Qt's output buffer lands, which then cannot grow in
    // place. Anything but a lone value is the caller's, shared.
    const QVariant wrapped = wrapSingleValue(value);
    QJsonDocument document = QJsonDocument::fromVariant(wrapped);
    QByteArray utf8 = document.toJson(QJsonDocument::Compact);
    if (utf8.size() >= releaseEarlyFrom)
        document = QJsonDocument();
    return decode(utf8, json);
}

bool Tolvane::parse(const QString &json, QVariant &value)
{
    // A null string is empty too.
    if (json.isEmpty())
        return false;

    // Every UTF-16 unit becomes at least one byte, so a text with too many is
    // refused before it is converted.
    if (!parserReadsWhole(json.size()))
        return false;

    const QJsonDocument document = documentOf(json);
    // In Qt 6 a document is empty exactly when it is null.
    if (document.isNull())
        return false;
    value = unwrapSingleValue(document.toVariant());
    return true;
}
