// SPDX-License-Identifier: MIT
#ifndef TOLVANE_FEFFESCAPE_H
#define TOLVANE_FEFFESCAPE_H

#include <QtCore/qbytearray.h>

#include <cstring>

namespace TolvanePrivate {

// Qt's parser drops a U+FEFF that opens a string or a member name, taking it
// for a byte-order mark. The escape \ufeff means the same character (RFC 8259,
// section 7) and survives, so a U+FEFF directly after a quotation mark becomes
// the escape, in the text written and in the text read. A quotation mark
// either delimits a string or is itself escaped inside one, so a U+FEFF after
// it is string content or already invalid; everything else is left as it is,
// so that stray backslashes keep their meaning.
inline constexpr char feffUtf8[] = "\xEF\xBB\xBF"; // U+FEFF in UTF-8
inline constexpr char feffEscape[] = "\\ufeff";

inline qsizetype findFeffAfterQuote(const QByteArray &utf8, qsizetype from)
{
    const char *const data = utf8.constData();
    const qsizetype size = utf8.size();
    // memchr is vectorised; text without U+FEFF is scanned once and never copied.
    while (from + 3 <= size) {
        const void *hit = std::memchr(data + from, feffUtf8[0], size - from - 2);
        if (!hit)
            return -1;
        const qsizetype at = static_cast<const char *>(hit) - data;
        if (data[at + 1] == feffUtf8[1] && data[at + 2] == feffUtf8[2] && at > 0
            && data[at - 1] == '"')
            return at;
        from = at + 1;
    }
    return -1;
}

// Returns utf8 itself when there is nothing to rewrite: moved when the caller
// hands its bytes over, shared otherwise, never copied.
inline QByteArray escapeFeffAfterQuotes(QByteArray utf8)
{
    qsizetype at = findFeffAfterQuote(utf8, 0);
    if (at < 0)
        return utf8;
    QByteArray escaped;
    escaped.reserve(utf8.size() + 8);
    qsizetype copied = 0;
    do {
        escaped.append(utf8.constData() + copied, at - copied);
        escaped.append(feffEscape, sizeof feffEscape - 1);
        copied = at + 3;
        at = findFeffAfterQuote(utf8, copied);
    } while (at >= 0);
    escaped.append(utf8.constData() + copied, utf8.size() - copied);
    return escaped;
}

} // namespace TolvanePrivate

#endif // TOLVANE_FEFFESCAPE_H
