// SPDX-License-Identifier: MIT
#include "encoding.h"

#include <QtCore/qbytearrayview.h>

namespace {

QString hexByte(uchar byte)
{
    return QStringLiteral("0x%1").arg(byte, 2, 16, QLatin1Char('0'));
}

// The first byte of an ill-formed UTF-8 sequence, or -1; `why` says what is
// wrong with it. Only run on text already known to be ill-formed.
qsizetype findInvalidUtf8(const QByteArray &text, QString &why)
{
    const auto *const data = reinterpret_cast<const uchar *>(text.constData());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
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
    return -1; // GCOVR_EXCL_LINE: run only where isValidUtf8 found a fault, as this scan does
}

} // namespace

std::optional<Refusal> checkEncoding(const QByteArray &text)
{
    // UTF-32LE first: its mark begins with the UTF-16LE one.
    static const struct
    {
        QByteArrayView mark;
        const char *name;
    } marks[] = {
            {QByteArrayView("\xFF\xFE\0\0", 4), "UTF-32LE"},
            {QByteArrayView("\0\0\xFE\xFF", 4), "UTF-32BE"},
            {QByteArrayView("\xFF\xFE", 2), "UTF-16LE"},
            {QByteArrayView("\xFE\xFF", 2), "UTF-16BE"},
    };
    for (const auto &mark : marks) {
        if (text.startsWith(mark.mark))
            return Refusal {0,
                            QStringLiteral("the text is %1; tolvane reads UTF-8")
                                    .arg(QLatin1String(mark.name))};
    }

    // RFC 8259, section 8.1: JSON text is UTF-8. Checked here because the
    // decoding that both commands go through would quietly put U+FFFD in
    // place of a broken sequence.
    if (QByteArrayView(text).isValidUtf8())
        return std::nullopt;
    QString why;
    const qsizetype invalid = findInvalidUtf8(text, why);
    if (invalid < 0)
        return std::nullopt; // GCOVR_EXCL_LINE: isValidUtf8 and findInvalidUtf8 agree
    return Refusal {invalid,
                    QStringLiteral("invalid UTF-8 at byte offset %1: %2").arg(invalid).arg(why)};
}
