// SPDX-License-Identifier: MIT
#ifndef TOLVANE_TOOL_LONEINTEGER_H
#define TOLVANE_TOOL_LONEINTEGER_H

#include <QtCore/qbytearray.h>
#include <QtCore/qbytearrayview.h>

// The text of the lone number that opens `text` at `start`, when it is an
// integer: a minus and digits, with no fraction and no exponent. Empty
// otherwise. The number is known to be one that Qt's parser read.
QByteArrayView integerTextAt(const QByteArray &text, qsizetype start);

// The exact value of a double that holds an integer, in decimal digits: what
// an integer that went into the envelope reads back as.
QByteArray exactInteger(double value);

// Whether `integer`, the text of an integer, reads back unchanged from the
// double that Qt made of it. "-0" is 0.
bool readsBackUnchanged(QByteArrayView integer, double value);

#endif // TOLVANE_TOOL_LONEINTEGER_H
