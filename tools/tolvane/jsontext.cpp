// SPDX-License-Identifier: MIT
#include "jsontext.h"

#include "feffescape.h"
#include "parserlength.h"

#include <QtCore/qjsonarray.h>

namespace {

// Qt's parser on `json`: the text, or its value in brackets.
bool readWithQt(const TopLevel &top, const QByteArray &json, QJsonDocument &document,
                Refusal &refusal)
{
    const QByteArray escaped = TolvanePrivate::escapeFeffAfterQuotes(json);
    if (!TolvanePrivate::parserReadsWhole(escaped.size())) {
        refusal = {top.start,
                   QStringLiteral("the text is longer than the parser of Qt %1 can read; Qt %2 "
                                  "and later read it")
                           .arg(QLatin1String(qVersion()),
                                TolvanePrivate::parserReadsAnyLengthSince().toString())};
        return false;
    }
    QJsonParseError error;
    document = QJsonDocument::fromJson(escaped, &error);
    if (!document.isNull())
        return true;
    // Qt's offset counts its own copy of the text, which escapes U+FEFF and
    // may add brackets, so the value's start stands in for it.
    refusal = {top.start, error.errorString()};
    return false;
}

} // namespace

qsizetype byteOrderMarkSize(const QByteArray &text)
{
    constexpr qsizetype markSize = sizeof TolvanePrivate::feffUtf8 - 1;
    return text.startsWith(TolvanePrivate::feffUtf8) ? markSize : 0;
}

TopLevel topLevelOf(const QByteArray &text)
{
    TopLevel top;
    top.start = byteOrderMarkSize(text);
    while (top.start < text.size() && isJsonSpace(text.at(top.start)))
        ++top.start;
    if (top.start == text.size())
        top.kind = TopLevel::Nothing;
    else if (text.at(top.start) == '[' || text.at(top.start) == '{')
        top.kind = TopLevel::Container;
    else
        top.kind = TopLevel::Lone;
    return top;
}

Refusal noValue(const QByteArray &text)
{
    if (text.isEmpty())
        return {0, QStringLiteral("no JSON value: the text is empty")};
    return {text.size(), QStringLiteral("no JSON value: the text holds only white space")};
}

bool readDocument(const QByteArray &text, const TopLevel &top, QJsonDocument &document,
                  Refusal &refusal)
{
    return readWithQt(top, text, document, refusal);
}

bool readLoneValue(const QByteArray &text, const TopLevel &top, QJsonValue &value, Refusal &refusal)
{
    // In brackets, the rest of the text is an array of exactly one element
    // when it holds one lone value and nothing else.
    QByteArray wrapped;
    wrapped.reserve(text.size() - top.start + 2);
    wrapped.append('[').append(text.constData() + top.start, text.size() - top.start).append(']');
    QJsonDocument document;
    const bool read = readWithQt(top, wrapped, document, refusal);
    wrapped.clear();
    if (!read)
        return false;
    if (document.array().size() != 1) {
        // Qt read more than one value; the scan says where the first one ends.
        refusal = {top.start, QString()};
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
