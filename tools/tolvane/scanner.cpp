// SPDX-License-Identifier: MIT
#include "scanner.h"

#include "jsontext.h"
#include "nestinglimit.h"

#include <QtCore/qbytearrayview.h>

#include <cctype>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// RFC 8259 as Qt's parser reads it, on well-formed UTF-8. It accepts what Qt
// accepts beyond the RFC (raw control characters in strings, "\\q", "2.", ".5"), so
// that such a text does not hide the real culprit further on; it only ever
// explains a refusal, and never gives a verdict of its own.
class Scanner
{
public:
    explicit Scanner(const QByteArray &text)
        : m_data(text.constData())
        , m_size(text.size())
    { }

    std::optional<Refusal> scan(qsizetype start)
    {
        m_at = start;
        if (!value(0))
            return m_refusal;
        skipSpace();
        if (m_at < m_size)
            return Refusal {m_at, QStringLiteral("unexpected text after the value")};
        return std::nullopt;
    }

private:
    bool fail(qsizetype at, const QString &message)
    {
        m_refusal = {at, message};
        return false;
    }

    bool failHere(const char *expected)
    {
        if (m_at == m_size)
            return fail(m_at,
                        QStringLiteral("the text ends where %1 is expected")
                                .arg(QLatin1String(expected)));
        return fail(m_at,
                    QStringLiteral("expected %1, not %2").arg(QLatin1String(expected), found()));
    }

    // The character at the current offset, as a reader would name it.
    QString found() const
    {
        const uchar c = uchar(m_data[m_at]);
        if (c > 0x20 && c < 0x7F)
            return QStringLiteral("'%1'").arg(QLatin1Char(char(c)));
        // Decoded by hand: QString::fromUtf8 would drop a byte-order mark,
        // the one character most worth naming here. The text is known to be
        // well-formed UTF-8.
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        char32_t codePoint = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            codePoint = (codePoint << 6) | (uchar(m_data[m_at + k]) & 0x3F);
        const QString name
                = QStringLiteral("U+%1").arg(uint(codePoint), 4, 16, QLatin1Char('0')).toUpper();
        return codePoint == 0xFEFF ? name + QStringLiteral(" (a byte-order mark)") : name;
    }

    void skipSpace()
    {
        while (m_at < m_size && isJsonSpace(m_data[m_at]))
            ++m_at;
    }

    bool startsHere(QLatin1String word) const
    {
        return m_size - m_at >= word.size()
                && QByteArrayView(m_data + m_at, word.size()) == QByteArrayView(word);
    }

    bool value(int depth)
    {
        skipSpace();
        if (m_at == m_size)
            return failHere("a value");
        switch (m_data[m_at]) {
        case '[':
        case '{':
            if (depth == TolvanePrivate::maximumNesting)
                return fail(m_at,
                            QStringLiteral("nested deeper than %1 levels")
                                    .arg(TolvanePrivate::maximumNesting));
            return m_data[m_at] == '[' ? array(depth + 1) : object(depth + 1);
        case '"':
            return string();
        case 't':
        case 'f':
        case 'n':
            for (QLatin1String literal :
                 {QLatin1String("true"), QLatin1String("false"), QLatin1String("null")}) {
                if (startsHere(literal)) {
                    m_at += literal.size();
                    return true;
                }
            }
            return fail(m_at, QStringLiteral("invalid literal: JSON has true, false and null"));
        default:
            if (m_data[m_at] == '-' || m_data[m_at] == '.' || isDigit(m_data[m_at]))
                return number();
            return failHere("a value");
        }
    }

    bool array(int depth)
    {
        ++m_at;
        skipSpace();
        if (m_at < m_size && m_data[m_at] == ']') {
            ++m_at;
            return true;
        }
        for (;;) {
            if (!value(depth))
                return false;
            skipSpace();
            if (m_at < m_size && m_data[m_at] == ',') {
                ++m_at;
            } else if (m_at < m_size && m_data[m_at] == ']') {
                ++m_at;
                return true;
            } else {
                return failHere("',' or ']'");
            }
        }
    }

    bool object(int depth)
    {
        ++m_at;
        skipSpace();
        if (m_at < m_size && m_data[m_at] == '}') {
            ++m_at;
            return true;
        }
        for (;;) {
            skipSpace();
            if (m_at == m_size || m_data[m_at] != '"')
                return failHere("a member name in quotes");
            if (!string())
                return false;
            skipSpace();
            if (m_at == m_size || m_data[m_at] != ':')
                return failHere("':' after the member name");
            ++m_at;
            if (!value(depth))
                return false;
            skipSpace();
            if (m_at < m_size && m_data[m_at] == ',') {
                ++m_at;
            } else if (m_at < m_size && m_data[m_at] == '}') {
                ++m_at;
                return true;
            } else {
                return failHere("',' or '}'");
            }
        }
    }

    bool string()
    {
        const qsizetype start = m_at++;
        while (m_at < m_size) {
            const char c = m_data[m_at];
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c != '\\') {
                ++m_at;
                continue;
            }
            // Qt takes any ASCII character after a backslash as itself, except
            // that \u needs four hex digits. It takes the first byte of a
            // longer character alone, and then refuses the rest of it.
            const qsizetype escape = m_at++;
            if (m_at < m_size && uchar(m_data[m_at]) >= 0x80)
                return fail(escape,
                            QStringLiteral("invalid escape: a backslash before %1").arg(found()));
            if (m_at < m_size && m_data[m_at++] == 'u') {
                for (int k = 0; k < 4; ++k, ++m_at) {
                    if (m_at == m_size || !std::isxdigit(uchar(m_data[m_at])))
                        return fail(escape,
                                    QStringLiteral("invalid escape: \\u takes four hex digits"));
                }
            }
        }
        return fail(start, QStringLiteral("unterminated string: no closing quotation mark"));
    }

    bool number()
    {
        // Qt's reading of a number: what it takes as the number's text, which
        // must then convert to a finite double.
        const qsizetype start = m_at;
        qsizetype digits = 0;
        const auto takeDigits = [&] {
            while (m_at < m_size && isDigit(m_data[m_at])) {
                ++m_at;
                ++digits;
            }
        };
        if (m_data[m_at] == '-')
            ++m_at;
        if (m_at < m_size && m_data[m_at] == '0') {
            ++m_at;
            ++digits;
        } else {
            takeDigits();
        }
        if (m_at < m_size && m_data[m_at] == '.') {
            ++m_at;
            takeDigits();
        }
        bool wellFormed = digits > 0;
        if (m_at < m_size && (m_data[m_at] == 'e' || m_data[m_at] == 'E')) {
            ++m_at;
            if (m_at < m_size && (m_data[m_at] == '+' || m_data[m_at] == '-'))
                ++m_at;
            digits = 0;
            takeDigits();
            wellFormed = wellFormed && digits > 0;
        }
        if (!wellFormed)
            return fail(start, QStringLiteral("invalid number"));
        // An overflow to infinity is not ok either.
        bool ok = false;
        static_cast<void>(QByteArrayView(m_data + start, m_at - start).toDouble(&ok));
        if (!ok)
            return fail(start, QStringLiteral("number out of the range of a double"));
        return true;
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_at = 0;
    Refusal m_refusal;
};

} // namespace

Refusal explainRefusal(const QByteArray &text, qsizetype start, const Refusal &otherwise)
{
    Scanner scanner(text);
    if (std::optional<Refusal> refusal = scanner.scan(start))
        return *refusal;
    return otherwise;
}
