// SPDX-License-Identifier: MIT
#include "tolvane.h"

#include "envelope.h"
#include "feffescape.h"
#include "nesting.h"
#include "parserlength.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qmap.h>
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

// Written is only what the parser can read back, with each U+FEFF after a
// quotation mark escaped.
bool decode(QByteArray &utf8, QString &json)
{
    // Most texts hold none, and then pay for the search alone.
    if (findFeffAfterQuote(utf8, 0) >= 0)
        utf8 = escapeFeffAfterQuotes(std::move(utf8));
    // Qt's writer has no such limit; a text the parser would refuse or misread
    // could not be read back.
    if (!parserReadsWhole(utf8.size()))
        return false;
    QString text = QString::fromUtf8(utf8);
    json = std::move(text);
    return true;
}

// A lone value makes a one-member document, so Qt always makes one of it and
// no level can be too deep; a number or a bool also writes neither a U+FEFF
// nor a long text. Of the checks, only those that can fail run.
bool serializeSingleValue(const QString &key, const QVariant &value, int type, QString &json)
{
    if (!readsBack(value, type))
        return false;
    const bool string = type == QMetaType::QString || type == QMetaType::QByteArray;
    if (string && !singleStringFitsWriter(value))
        return false;
    // The envelope shares the value, and lives until the text is written:
    // released before, its memory is where Qt's output buffer lands, which
    // then cannot grow in place.
    QVariantMap envelope;
    envelope.insert(key, value);
    const auto write = [&envelope] {
        return QJsonDocument(QJsonObject::fromVariantMap(envelope)).toJson(QJsonDocument::Compact);
    };
    if (!string) {
        json = QString::fromUtf8(write());
        return true;
    }
    // The document goes before a string's text is decoded, so that at most
    // two of its three forms are alive at once.
    QByteArray utf8 = write();
    return decode(utf8, json);
}

} // namespace

bool Tolvane::serialize(const QVariant &value, QString &json)
{
    // An invalid variant is null too in Qt 6; both are asked, in this order.
    if (value.isNull() || !value.isValid())
        return false;
    const int type = value.typeId();
    if (const QString *key = singleValueKey(type))
        return serializeSingleValue(*key, value, type, json);
    if (!fitsWriter(value))
        return false;

    QByteArray utf8;
    {
        // The document goes before the text is decoded, so that at most two
        // of the three forms are alive at once.
        const QJsonDocument document = QJsonDocument::fromVariant(value);
        // In Qt 6 a document is empty exactly when it is null.
        if (document.isNull() || document.isEmpty())
            return false;
        utf8 = document.toJson(QJsonDocument::Compact);
    }
    return decode(utf8, json);
}

bool Tolvane::parse(const QString &json, QVariant &value)
{
    if (json.isNull())
        return false;
    if (json.isEmpty())
        return false;

    // Every UTF-16 unit becomes at least one byte, so a text with too many is
    // refused before it is converted. The bytes are counted exactly once they
    // exist: U+FEFF after a quotation mark grows from three bytes to six.
    if (!parserReadsWhole(json.size()))
        return false;

    QVariant result;
    {
        QJsonDocument document;
        {
            const QByteArray utf8 = escapeFeffAfterQuotes(json.toUtf8());
            if (!parserReadsWhole(utf8.size()))
                return false;
            document = QJsonDocument::fromJson(utf8, nullptr);
        } // toUtf8 keeps up to three bytes per character; release them before toVariant.
        if (document.isNull() || document.isEmpty())
            return false;
        result = valueOf(document);
    }
    value = std::move(result);
    return true;
}
