// SPDX-License-Identifier: MIT
#include "tolvane.h"

#include "envelope.h"
#include "feffescape.h"
#include "nesting.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qlibraryinfo.h>
#include <QtCore/qnumeric.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>
#include <QtCore/qversionnumber.h>

#include <limits>
#include <utility>

using namespace TolvanePrivate;

namespace {

// Qt's parser up to 6.8 at least measures the UTF-8 text in an int. A text
// past 2^31 - 1 bytes is refused, and one past 4 GiB is read as its first
// length mod 2^32 bytes: {"a":1} followed by 2^32 bytes of anything reads as
// {"a":1}. Qt 6.11 measures it in qsizetype. The releases in between count
// as limited: refusing a text they could read is the safe mistake.
bool parserReadsWhole(qsizetype bytes)
{
    if (bytes <= std::numeric_limits<int>::max())
        return true;
#if QT_VERSION >= QT_VERSION_CHECK(6, 11, 0)
    return true;
#else
    // The library may run against a later Qt than the one it was built with;
    // only texts past 2 GiB ask which one.
    return QLibraryInfo::version() >= QVersionNumber(6, 11);
#endif
}

// Qt writes NaN and infinities as null. Inside a container that is Qt's
// documented behaviour; a lone one would come back as 0.0 and be reported as
// success, so it does not travel.
bool isNonFiniteDouble(const QVariant &value)
{
    return value.typeId() == QMetaType::Double && !qIsFinite(value.toDouble());
}

// The envelope carries a number as a double, so a lone integer that no double
// holds exactly (some beyond 2^53) would be written exactly and read back
// rounded. Inside a container Qt keeps integers as they are.
bool isInexactInteger(const QVariant &value)
{
    // 2^63 and 2^64 bound the ranges; converting a double outside them back
    // to an integer would be undefined.
    if (value.typeId() == QMetaType::LongLong) {
        const qlonglong integer = value.toLongLong();
        const double converted = double(integer);
        return converted >= 0x1p63 || qlonglong(converted) != integer;
    }
    if (value.typeId() == QMetaType::ULongLong) {
        const qulonglong integer = value.toULongLong();
        const double converted = double(integer);
        return converted >= 0x1p64 || qulonglong(converted) != integer;
    }
    return false;
}

} // namespace

bool Tolvane::serialize(const QVariant &value, QString &json)
{
    if (value.isNull())
        return false;
    if (!value.isValid())
        return false;
    if (isNonFiniteDouble(value) || isInexactInteger(value) || !fitsWriter(value))
        return false;

    QByteArray utf8;
    {
        // The document and the wrapped value go before the text is decoded,
        // so that at most two of the three forms are alive at once.
        const QJsonDocument document = QJsonDocument::fromVariant(wrapSingleValue(value));
        if (document.isNull())
            return false;
        if (document.isEmpty())
            return false;
        utf8 = document.toJson(QJsonDocument::Compact);
    }
    utf8 = escapeFeffAfterQuotes(std::move(utf8));
    // Qt's writer has no such limit; a text the parser would refuse or misread
    // could not be read back.
    if (!parserReadsWhole(utf8.size()))
        return false;
    QString text = QString::fromUtf8(utf8);
    json = std::move(text);
    return true;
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
        if (document.isNull())
            return false;
        if (document.isEmpty())
            return false;
        // The converted tree goes straight into unwrapping and on to the
        // result, moved at every step.
        result = unwrapSingleValue(document.toVariant());
    }
    value = std::move(result);
    return true;
}
