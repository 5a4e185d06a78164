// SPDX-License-Identifier: MIT
#ifndef TOLVANE_TOOL_OUTPUT_H
#define TOLVANE_TOOL_OUTPUT_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

// A value read by Tolvane::parse as ordinary JSON, a lone value as a bare JSON
// value, ending with a newline. Takes the value so that it is released before
// the text is built. Returns false, with `why` set, for a value that JSON
// cannot represent.
bool writeJson(QVariant &&value, bool pretty, QByteArray &out, QString &why);

// The Qt type of every value, as QMetaType names it, with the value beside it
// in JSON notation, as an indented tree ending with a newline.
QByteArray writeTypes(const QVariant &value);

#endif // TOLVANE_TOOL_OUTPUT_H
