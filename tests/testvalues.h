// SPDX-License-Identifier: MIT
// Values and texts shared by the tests. The key texts are spelled out here on
// purpose: a test that took them from the library could not catch a changed key.
#ifndef TOLVANE_TESTVALUES_H
#define TOLVANE_TESTVALUES_H

#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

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
inline const QVariant untouchedValue = QVariant(QStringLiteral("untouched"));

} // namespace TestValues

Q_DECLARE_METATYPE(TestValues::Nesting)

#endif // TOLVANE_TESTVALUES_H
