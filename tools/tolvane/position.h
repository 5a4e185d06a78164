// SPDX-License-Identifier: MIT
#ifndef TOLVANE_TOOL_POSITION_H
#define TOLVANE_TOOL_POSITION_H

#include <QtCore/qbytearray.h>

// Where a byte offset lies in a text, as editors count: lines from 1, ended by
// LF, CR or CR LF, and columns from 1 in characters, not bytes. A byte-order
// mark at the very start takes no column.
struct TextPosition
{
    qsizetype line = 1;
    qsizetype column = 1;
};
TextPosition positionOf(const QByteArray &text, qsizetype offset);

#endif // TOLVANE_TOOL_POSITION_H
