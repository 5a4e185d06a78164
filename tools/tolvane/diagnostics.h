// SPDX-License-Identifier: MIT
#ifndef TOLVANE_TOOL_DIAGNOSTICS_H
#define TOLVANE_TOOL_DIAGNOSTICS_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

#include <optional>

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

// Where a byte offset lies in a text, as editors count: lines from 1, ended by
// LF, CR or CR LF, and columns from 1 in characters, not bytes. A byte-order
// mark at the very start takes no column.
struct TextPosition
{
    qsizetype line = 1;
    qsizetype column = 1;
};
TextPosition positionOf(const QByteArray &text, qsizetype offset);

// A text in another encoding than UTF-8 (named by its byte-order mark), or
// ill-formed UTF-8 (RFC 3629), pointing at the first bad byte.
std::optional<Refusal> checkEncoding(const QByteArray &text);

// The refusal of a text without any value (empty, or white space only).
Refusal noValue(const QByteArray &text);

// Why Qt's parser refused `text`, or would misread it: the first thing in it
// that cannot be read as JSON, found by the tool's own scan from the value's
// `start`, so that the position and the message are the same whichever Qt
// release refused it. `otherwise` when the scan finds nothing wrong (a limit
// of Qt's own).
Refusal explainRefusal(const QByteArray &text, qsizetype start, const Refusal &otherwise);

#endif // TOLVANE_TOOL_DIAGNOSTICS_H
