// SPDX-License-Identifier: MIT
#include "loneinteger.h"

#include <QtCore/qlist.h>

#include <algorithm>
#include <cmath>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

QByteArrayView integerTextAt(const QByteArray &text, qsizetype start)
{
    qsizetype end = start;
    if (end < text.size() && text.at(end) == '-')
        ++end;
    while (end < text.size() && isDigit(text.at(end)))
        ++end;
    // Qt also reads "2." and ".5"; neither is an integer.
    if (end < text.size() && (text.at(end) == '.' || text.at(end) == 'e' || text.at(end) == 'E'))
        return {};
    return QByteArrayView(text.constData() + start, end - start);
}

QByteArray exactInteger(double value)
{
    Q_ASSERT(std::isfinite(value) && std::trunc(value) == value);
    // value = mantissa * 2^exponent, with a mantissa of 53 bits.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    auto mantissa = static_cast<quint64>(std::ldexp(fraction, 53));
    exponent -= 53;
    if (exponent < 0) {
        // The bits shifted out are zeros: the value is an integer.
        mantissa >>= -exponent;
        exponent = 0;
    }

    // Little-endian limbs of nine decimal digits, doubled by as much as one
    // limb's headroom allows at a time; a double has at most 309 digits.
    constexpr quint32 limbBase = 1000000000;
    QList<quint32> limbs;
    for (; mantissa != 0 || limbs.isEmpty(); mantissa /= limbBase)
        limbs.append(quint32(mantissa % limbBase));
    while (exponent > 0) {
        const int shift = std::min(exponent, 30);
        exponent -= shift;
        quint64 carry = 0;
        for (quint32 &limb : limbs) {
            const quint64 product = (quint64(limb) << shift) + carry;
            limb = quint32(product % limbBase);
            carry = product / limbBase;
        }
        for (; carry != 0; carry /= limbBase)
            limbs.append(quint32(carry % limbBase));
    }

    QByteArray digits = value < 0 ? QByteArray("-") : QByteArray();
    digits.append(QByteArray::number(limbs.constLast()));
    for (qsizetype i = limbs.size() - 2; i >= 0; --i)
        digits.append(QByteArray::number(limbs.at(i)).rightJustified(9, '0'));
    return digits;
}

bool readsBackUnchanged(QByteArrayView integer, double value)
{
    if (integer == "-0")
        integer = "0";
    return integer == exactInteger(value);
}
