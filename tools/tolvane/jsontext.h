// SPDX-License-Identifier: MIT
#ifndef TOLVANE_TOOL_JSONTEXT_H
#define TOLVANE_TOOL_JSONTEXT_H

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

// RFC 8259, section 2.
inline bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The one UTF-8 byte-order mark that may open a text, which Qt's parser skips:
// its size, 3, or 0 when there is none.
qsizetype byteOrderMarkSize(const QByteArray &text);

// What stands at the top level of a text, decided once for both commands.
struct TopLevel
{
    enum Kind { Nothing, Container, Lone };
    Kind kind = Nothing;
    // Past the one byte-order mark that Qt's parser skips, and past white
    // space (RFC 8259, section 2); the text's size when there is no value.
    qsizetype start = 0;
};
TopLevel topLevelOf(const QByteArray &text);

// The refusal of a text without any value (empty, or white space only).
Refusal noValue(const QByteArray &text);

// Reads the lone value (a string, number or literal) that stands at the top
// level of `text`, with Qt's own grammar, since Qt's documents cannot hold one
// there. A second byte-order mark is refused here too, for both commands:
// outside a string it is not white space.
bool readLoneValue(const QByteArray &text, const TopLevel &top, QJsonValue &value,
                   Refusal &refusal);

// QJsonDocument::fromJson on `text` as the library hands texts to Qt: with its
// U+FEFFs escaped, and never one longer than this Qt release reads whole.
//
// Both readers leave `refusal` with Qt's own word at the value's start, or
// with the length that this Qt release cannot read; explainRefusal() finds
// where and why in the text.
bool readDocument(const QByteArray &text, const TopLevel &top, QJsonDocument &document,
                  Refusal &refusal);

// "bool", "number", "string" or "null": how a lone value is named in messages.
QString kindOf(const QJsonValue &value);

#endif // TOLVANE_TOOL_JSONTEXT_H
