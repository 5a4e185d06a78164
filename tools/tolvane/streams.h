// SPDX-License-Identifier: MIT
#ifndef TOLVANE_TOOL_STREAMS_H
#define TOLVANE_TOOL_STREAMS_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

// Which of the standard streams the tool was started without.
struct ClosedStreams
{
    bool input = false;
    bool output = false;
    bool error = false;
};

// Must run first in main(), before QCoreApplication opens descriptors of its
// own, which would take the number of a closed one. On Windows, also puts the
// three streams in binary mode.
ClosedStreams prepareStandardStreams();

// One line on standard error.
void printError(const QByteArray &line);
void printError(const QString &line);

// All of `bytes` to standard output. On failure, says why on standard error
// and returns false; what was written before the failure stays written. A
// reader that went away is no failure worth a message.
bool writeOutput(const QByteArray &bytes);

#endif // TOLVANE_TOOL_STREAMS_H
