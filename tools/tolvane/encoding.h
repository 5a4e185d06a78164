// SPDX-License-Identifier: MIT
#ifndef TOLVANE_TOOL_ENCODING_H
#define TOLVANE_TOOL_ENCODING_H

#include "jsontext.h"

#include <QtCore/qbytearray.h>

#include <optional>

// A text in another encoding than UTF-8 (named by its byte-order mark), or
// ill-formed UTF-8 (RFC 3629), pointing at the first bad byte.
std::optional<Refusal> checkEncoding(const QByteArray &text);

#endif // TOLVANE_TOOL_ENCODING_H
