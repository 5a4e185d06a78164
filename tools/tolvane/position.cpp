// SPDX-License-Identifier: MIT
#include "position.h"

#include "jsontext.h"

#include <algorithm>

// Counts line ends and character starts in one pass over the bytes before the offset; an offset
// outside the text is clamped to its nearest end.
TextPosition positionOf(const QByteArray &text, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const char *const data = text.constData();
    TextPosition position;
    qsizetype i = std::min(byteOrderMarkSize(text), offset);
    for (; i < offset; ++i) {
        const char byte = data[i];
        if (byte == '\n' || (byte == '\r' && (i + 1 == text.size() || data[i + 1] != '\n'))) {
            ++position.line;
            position.column = 1;
        } else if (byte != '\r' && (static_cast<uchar>(byte) & 0xC0) != 0x80) {
            // Continuation bytes belong to the character before them.
            ++position.column;
        }
    }
    return position;
}
