// SPDX-License-Identifier: MIT
#ifndef TOLVANE_TOOL_JSONTEXT_H
#define TOLVANE_TOOL_JSONTEXT_H

#include "diagnostics.h"
#include "feffescape.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qstring.h>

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

// Reads the lone value (a string, number or literal) that stands at the top
// level of `text`, with Qt's own grammar, since Qt's documents cannot hold one
// there. A second byte-order mark is refused here too, for both commands:
// outside a string it is not white space.
bool readLoneValue(const QByteArray &text, const TopLevel &top, QJsonValue &value,
                   Refusal &refusal);

// The library writes and reads a U+FEFF that opens a string as \ufeff, and so
// does the tool, with the library's own code.
using TolvanePrivate::escapeFeffAfterQuotes;

// QJsonDocument::fromJson on `text` as the library hands texts to Qt: with its
// U+FEFFs escaped, and never one longer than this Qt release reads whole. When
// Qt refuses it, or would misread it, `refusal` says where and why in `text`.
bool readDocument(const QByteArray &text, const TopLevel &top, QJsonDocument &document,
                  Refusal &refusal);

// "bool", "number", "string" or "null": how a lone value is named in messages.
QString kindOf(const QJsonValue &value);

#endif // TOLVANE_TOOL_JSONTEXT_H
