// SPDX-License-Identifier: MIT
#include "input.h"

#include "feffescape.h"

#include <QtCore/qfileinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

bool Input::open(const QString &path)
{
    if (path.isEmpty() || path == QLatin1String("-")) {
        m_name = QStringLiteral("<stdin>");
        // Standard input may be a pipe: read it to the end in one call.
        // QFile::open(FILE *) leaves the stream open at destruction.
        if (!m_file.open(stdin, QIODevice::ReadOnly)) {
            m_error = m_file.errorString();
            return false;
        }
    } else {
        m_name = path;
        // Opening a directory succeeds on some systems and fails only at the
        // first read, with a less helpful message.
        if (QFileInfo(path).isDir()) {
            m_error = QStringLiteral("is a directory");
            return false;
        }
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly)) {
            m_error = m_file.errorString();
            return false;
        }
        const qint64 size = m_file.size();
        if (!m_file.isSequential() && size > 0) {
            if (const uchar *data = m_file.map(0, size)) {
                m_bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), size);
                return true;
            }
        }
    }
    // Files that cannot be mapped (FIFOs, /proc, empty files) are read whole.
    m_bytes = m_file.readAll();
    if (m_file.error() != QFileDevice::NoError) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

namespace {

bool startsWithByteOrderMark(const QByteArray &text)
{
    return text.startsWith(TolvanePrivate::feffUtf8);
}

QString hexByte(uchar byte)
{
    return QStringLiteral("0x%1").arg(byte, 2, 16, QLatin1Char('0'));
}

} // namespace

TextPosition positionOf(const QByteArray &text, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const char *const data = text.constData();
    TextPosition position;
    qsizetype i = startsWithByteOrderMark(text) && offset >= 3 ? 3 : 0;
    for (; i < offset; ++i) {
        const char byte = data[i];
        if (byte == '\n') {
            ++position.line;
            position.column = 1;
        } else if ((static_cast<uchar>(byte) & 0xC0) != 0x80) {
            // Continuation bytes belong to the character before them.
            ++position.column;
        }
    }
    return position;
}

qsizetype findInvalidUtf8(const QByteArray &text, QString &why)
{
    const auto *const data = reinterpret_cast<const uchar *>(text.constData());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        // JSON is mostly ASCII: take it eight bytes at a time.
        if (size - i >= 8) {
            quint64 chunk;
            std::memcpy(&chunk, data + i, sizeof chunk);
            if ((chunk & Q_UINT64_C(0x8080808080808080)) == 0) {
                i += 8;
                continue;
            }
        }
        const uchar lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }

        // RFC 3629, section 4: the second byte's range excludes overlong
        // forms, UTF-16 surrogates and code points above U+10FFFF.
        int length = 0;
        uchar low = 0x80;
        uchar high = 0xBF;
        const char *outOfRange = "";
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead == 0xE0) {
            length = 3;
            low = 0xA0;
            outOfRange = "overlong encoding";
        } else if (lead == 0xED) {
            length = 3;
            high = 0x9F;
            outOfRange = "encoded UTF-16 surrogate";
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            length = 3;
        } else if (lead == 0xF0) {
            length = 4;
            low = 0x90;
            outOfRange = "overlong encoding";
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            length = 4;
        } else if (lead == 0xF4) {
            length = 4;
            high = 0x8F;
            outOfRange = "code point above U+10FFFF";
        } else if (lead < 0xC0) {
            why = QStringLiteral("stray continuation byte %1").arg(hexByte(lead));
            return i;
        } else {
            why = QStringLiteral("byte %1 never occurs in UTF-8").arg(hexByte(lead));
            return i;
        }

        for (int k = 1; k < length; ++k) {
            if (i + k == size) {
                why = QStringLiteral("sequence cut short by the end of the text");
                return i;
            }
            const uchar byte = data[i + k];
            if ((byte & 0xC0) != 0x80) {
                why = QStringLiteral("incomplete sequence: %1 after %2")
                              .arg(hexByte(byte), hexByte(data[i + k - 1]));
                return i;
            }
            if (k == 1 && (byte < low || byte > high)) {
                why = QString::fromLatin1(outOfRange);
                return i;
            }
        }
        i += length;
    }
    return -1;
}
