// SPDX-License-Identifier: MIT
#ifndef TOLVANE_TOOL_INPUT_H
#define TOLVANE_TOOL_INPUT_H

#include <QtCore/qbytearray.h>
#include <QtCore/qfile.h>
#include <QtCore/qstring.h>

// The whole input of one run. A regular file is mapped and the bytes refer to
// the mapping, so that a large file is neither read in pieces nor copied;
// anything else (a pipe, a terminal) is read to the end in one call.
class Input
{
public:
    // "-" and the empty string stand for standard input.
    bool open(const QString &path);

    const QByteArray &bytes() const { return m_bytes; }
    // The name used in messages: the path as given, or <stdin>.
    const QString &name() const { return m_name; }
    const QString &errorString() const { return m_error; }

private:
    QFile m_file;
    QByteArray m_bytes;
    QString m_name;
    QString m_error;
};

// Where a byte offset lies in a text, as editors count: lines from 1, split at
// LF (so CR LF counts once), and columns from 1 in characters, not bytes. A
// byte-order mark at the very start takes no column.
struct TextPosition
{
    qsizetype line = 1;
    qsizetype column = 1;
};
TextPosition positionOf(const QByteArray &text, qsizetype offset);

// The first byte of an ill-formed UTF-8 sequence (RFC 3629), or -1 when the
// whole text is well formed. `why` says what is wrong with it.
qsizetype findInvalidUtf8(const QByteArray &text, QString &why);

#endif // TOLVANE_TOOL_INPUT_H
