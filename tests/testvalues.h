// SPDX-License-Identifier: MIT
// Values, texts and a comparison shared by the tests. The key texts are spelled
// out here on purpose: a test that took them from the library could not catch a
// changed key.
#ifndef TOLVANE_TESTVALUES_H
#define TOLVANE_TESTVALUES_H

#include <QtCore/qnumeric.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <cmath>

namespace TestValues {

inline const QString boolKey
        = QStringLiteral("B4AA3F63-F08B-428B-864E-C747AA714CB4_SingleValue_Bool");
inline const QString stringKey
        = QStringLiteral("FAEBAE54-DBE8-4243-99AC-31559D0567D0_SingleValue_String");
inline const QString numberKey
        = QStringLiteral("359F4C55-4C34-44E7-90A3-BA6F3E046B4A_SingleValue_Number");

inline QString envelope(const QString &key, const QString &jsonValue)
{
    return QLatin1String("{\"") + key + QLatin1String("\":") + jsonValue + QLatin1Char('}');
}

enum class Nesting { Lists, Maps, Mixed };

// A scalar wrapped in `levels` containers: the depth Qt's parser counts.
inline QVariant nested(int levels, Nesting kind, const QVariant &leaf = QVariant(1))
{
    QVariant value = leaf;
    for (int level = 0; level < levels; ++level) {
        const bool asList = kind == Nesting::Lists || (kind == Nesting::Mixed && level % 2 == 0);
        if (asList)
            value = QVariantList {value};
        else
            value = QVariantMap {{QStringLiteral("k"), value}};
    }
    return value;
}

// JSON text of `levels` nested arrays or objects around the number 1.
inline QString nestedText(int levels, Nesting kind)
{
    QString open, close;
    for (int level = levels - 1; level >= 0; --level) {
        const bool asList = kind == Nesting::Lists || (kind == Nesting::Mixed && level % 2 == 0);
        open += asList ? QStringLiteral("[") : QStringLiteral("{\"k\":");
        close.prepend(asList ? QLatin1Char(']') : QLatin1Char('}'));
    }
    return open + QLatin1Char('1') + close;
}

// A pre-filled output, to prove that a refusal leaves it as it was.
// Built at run time, not as a literal, so that isSharedWith() can tell that
// the very same string is still in place.
inline const QString untouchedText = QString::fromLatin1("untouched");
inline const QVariant untouchedValue = QVariant(untouchedText);

// Equal and of the same type all the way down; NaN equals NaN, and -0.0 is
// not 0.0. QVariant's operator== would take 1.0 for 1 and miss a changed type.
inline bool sameValue(const QVariant &actual, const QVariant &expected)
{
    if (actual.typeId() != expected.typeId())
        return false;
    switch (actual.typeId()) {
    case QMetaType::Double: {
        const double a = actual.toDouble();
        const double e = expected.toDouble();
        if (qIsNaN(a) || qIsNaN(e))
            return qIsNaN(a) && qIsNaN(e);
        return a == e && std::signbit(a) == std::signbit(e);
    }
    case QMetaType::QVariantList: {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        if (a.size() != e.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!sameValue(a.at(i), e.at(i)))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        if (a.keys() != e.keys())
            return false;
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            if (!sameValue(it.value(), e.value(it.key())))
                return false;
        }
        return true;
    }
    default:
        return actual == expected;
    }
}

} // namespace TestValues

Q_DECLARE_METATYPE(TestValues::Nesting)

#endif // TOLVANE_TESTVALUES_H
