// SPDX-License-Identifier: MIT
#include "jsontext.h"

#include <QtCore/qjsonarray.h>

TopLevel topLevelOf(const QByteArray &text)
{
    TopLevel top;
    top.start = text.startsWith(TolvanePrivate::feffUtf8) ? 3 : 0;
    while (top.start < text.size() && QByteArrayView(" \t\n\r").contains(text.at(top.start)))
        ++top.start;
    if (top.start == text.size())
        top.kind = TopLevel::Nothing;
    else if (text.at(top.start) == '[' || text.at(top.start) == '{')
        top.kind = TopLevel::Container;
    else
        top.kind = TopLevel::Lone;
    return top;
}

bool readDocument(const QByteArray &text, QJsonDocument &document, Refusal &refusal)
{
    QJsonParseError error;
    document = QJsonDocument::fromJson(escapeFeffAfterQuotes(text), &error);
    if (!document.isNull())
        return true;
    refusal = explainRefusal(text, error.error, error.offset);
    return false;
}

bool readLoneValue(const QByteArray &text, const TopLevel &top, QJsonValue &value, Refusal &refusal)
{
    // In brackets, the rest of the text is an array of exactly one element
    // when it holds one lone value and nothing else.
    QByteArray wrapped;
    wrapped.reserve(text.size() - top.start + 2);
    wrapped.append('[').append(text.constData() + top.start, text.size() - top.start).append(']');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(escapeFeffAfterQuotes(wrapped), &error);
    wrapped.clear();
    if (document.isNull() || document.array().size() != 1) {
        refusal = explainRefusal(text, error.error, top.start + error.offset - 1);
        return false;
    }
    value = document.array().at(0);
    return true;
}

QString kindOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::Null:
        return QStringLiteral("null");
    default:
        // A lone value is never an array or an object.
        return QStringLiteral("string");
    }
}
