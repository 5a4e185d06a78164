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
// own: a closed 0, 1 or 2 is opened on the null device, so that no later
// descriptor takes its number and output meant for the terminal lands in an
// event pipe. On Windows, also puts the three streams in binary mode.
ClosedStreams prepareStandardStreams();

// One line on standard error.
void printError(const QByteArray &line);
void printError(const QString &line);

// All of `bytes` to standard output. On failure, says why on standard error
// and returns false; what was written before the failure stays written.
bool writeOutput(const QByteArray &bytes);

#endif // TOLVANE_TOOL_STREAMS_H
