// SPDX-License-Identifier: MIT
#include "tolvane.h"

#include "envelope.h"
#include "feffescape.h"
#include "nesting.h"
#include "parserlength.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qnumeric.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <utility>

using namespace TolvanePrivate;

namespace {

// Qt writes NaN and infinities as null. Inside a container that is Qt's
// documented behaviour; a lone one would come back as 0.0 and be reported as
// success, so it does not travel.
bool isNonFiniteDouble(const QVariant &value)
{
    return value.typeId() == QMetaType::Double && !qIsFinite(value.toDouble());
}

} // namespace

bool Tolvane::serialize(const QVariant &value, QString &json)
{
    // An invalid variant is null too: Qt 6's isNull() covers isValid().
    if (value.isNull())
        return false;
    if (isNonFiniteDouble(value) || !fitsNesting(value))
        return false;

    QByteArray utf8;
    {
        // The document and the wrapped value go before the text is decoded,
        // so that at most two of the three forms are alive at once.
        const QJsonDocument document = QJsonDocument::fromVariant(wrapSingleValue(value));
        // In Qt 6 a document is empty exactly when it is null.
        if (document.isNull())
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
        // The converted tree goes straight into unwrapping and on to the
        // result, moved at every step.
        result = unwrapSingleValue(document.toVariant());
    }
    value = std::move(result);
    return true;
}
