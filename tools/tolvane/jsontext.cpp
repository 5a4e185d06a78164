// SPDX-License-Identifier: MIT
#include "jsontext.h"

#include <QtCore/qjsonarray.h>

#include <algorithm>

namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes that end a number or a literal.
bool endsToken(char c)
{
    switch (c) {
    case ',':
    case ':':
    case '[':
    case ']':
    case '{':
    case '}':
    case '"':
        return true;
    default:
        return isJsonSpace(c);
    }
}

qsizetype skipSpace(const QByteArray &text, qsizetype from)
{
    while (from < text.size() && isJsonSpace(text.at(from)))
        ++from;
    return from;
}

} // namespace

qsizetype valueStart(const QByteArray &text)
{
    return skipSpace(text, text.startsWith(TolvanePrivate::feffUtf8) ? 3 : 0);
}

QJsonDocument readDocument(const QByteArray &text, QJsonParseError &error)
{
    const QByteArray escaped = escapeFeffAfterQuotes(text);
    QJsonDocument document = QJsonDocument::fromJson(escaped, &error);
    if (document.isNull() && !escaped.isSharedWith(text))
        QJsonDocument::fromJson(text, &error);
    return document;
}

Refusal noValue(const QByteArray &text)
{
    if (text.isEmpty())
        return {0, QStringLiteral("no JSON value: the text is empty")};
    return {text.size(), QStringLiteral("no JSON value: the text holds only white space")};
}

Refusal refusalFromQt(const QByteArray &text, const QJsonParseError &error)
{
    qsizetype at = std::clamp<qsizetype>(error.offset, 0, text.size());
    // Qt reports the offset just past the byte at which it gave up. Only
    // trailing garbage, and a value that could not even begin (right after a
    // separator or white space), are reported where they start.
    if (error.error != QJsonParseError::GarbageAtEnd && at > 0) {
        const char before = text.at(at - 1);
        const bool valueExpected = isJsonSpace(before) || before == '[' || before == '{'
                || before == ',' || before == ':';
        if (error.error == QJsonParseError::DeepNesting || !valueExpected)
            --at;
    }
    return {at, error.errorString()};
}

bool readLoneValue(const QByteArray &text, qsizetype start, QJsonValue &value, Refusal &refusal)
{
    const qsizetype size = text.size();
    // Find where the value ends; a string, number or literal holds no
    // separator outside quotes, so wrapping just that token in brackets gives
    // Qt an array of one element or an error inside the token.
    qsizetype end = start;
    if (text.at(start) == '"') {
        for (end = start + 1; end < size; ++end) {
            if (text.at(end) == '\\') {
                ++end;
            } else if (text.at(end) == '"') {
                ++end;
                break;
            }
        }
        end = qMin(end, size);
    } else {
        while (end < size && !endsToken(text.at(end)))
            ++end;
    }

    QByteArray wrapped;
    wrapped.reserve(end - start + 2);
    wrapped.append('[').append(text.constData() + start, end - start).append(']');
    QJsonParseError error;
    const QJsonDocument document = readDocument(wrapped, error);
    if (document.isNull()) {
        refusal = refusalFromQt(wrapped, error);
        refusal.offset = std::clamp(start + refusal.offset - 1, start, end);
        return false;
    }
    const qsizetype rest = skipSpace(text, end);
    if (rest < size) {
        QJsonParseError garbage;
        garbage.error = QJsonParseError::GarbageAtEnd;
        refusal = {rest, garbage.errorString()};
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
    case QJsonValue::String:
        return QStringLiteral("string");
    case QJsonValue::Null:
        return QStringLiteral("null");
    default:
        return QStringLiteral("value");
    }
}
