// SPDX-License-Identifier: MIT
#ifndef TOLVANE_TOOL_SCANNER_H
#define TOLVANE_TOOL_SCANNER_H

#include "jsontext.h"

#include <QtCore/qbytearray.h>

// Why Qt's parser refused `text`, or would misread it: the first thing in it
// that cannot be read as JSON, found by the tool's own scan from the value's
// `start`, so that the position and the message are the same whichever Qt
// release refused it. `otherwise`, the reader's own word, when the scan finds
// nothing wrong (a limit of Qt's own).
Refusal explainRefusal(const QByteArray &text, qsizetype start, const Refusal &otherwise);

#endif // TOLVANE_TOOL_SCANNER_H
