// SPDX-License-Identifier: MIT
#ifndef TOLVANE_TOOL_JSONTEXT_H
#define TOLVANE_TOOL_JSONTEXT_H

#include "feffescape.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qstring.h>

// Why a text is refused, and where: a byte offset into the user's own text.
struct Refusal
{
    qsizetype offset = 0;
    QString message;
};

// The offset of the top-level value: past a byte-order mark, which Qt's
// parser skips, and past white space (RFC 8259, section 2). The text's size
// when there is no value at all.
qsizetype valueStart(const QByteArray &text);

// The refusal of a text without any value (empty, or white space only).
Refusal noValue(const QByteArray &text);

inline bool opensContainer(char c)
{
    return c == '[' || c == '{';
}

// Reads the lone value (a string, number or literal) that starts at `start`,
// with Qt's own grammar, since Qt's documents cannot hold one at the top level.
bool readLoneValue(const QByteArray &text, qsizetype start, QJsonValue &value, Refusal &refusal);

// Where and why Qt's parser refused `text`.
Refusal refusalFromQt(const QByteArray &text, const QJsonParseError &error);

// The library writes and reads a U+FEFF that opens a string as \ufeff, and so
// does the tool, with the library's own code.
using TolvanePrivate::escapeFeffAfterQuotes;

// QJsonDocument::fromJson on `text` with its U+FEFFs escaped as the library
// escapes them. When it fails, `error` is Qt's verdict on `text` itself, so
// that its offset points into the user's bytes.
QJsonDocument readDocument(const QByteArray &text, QJsonParseError &error);

// "bool", "number", "string" or "null": how a lone value is named in messages.
QString kindOf(const QJsonValue &value);

#endif // TOLVANE_TOOL_JSONTEXT_H
