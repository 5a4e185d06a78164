// SPDX-License-Identifier: MIT
// Values, texts and a comparison shared by the tests and the fuzz targets. The
// key texts are spelled out here on purpose: a test that took them from the
// library could not catch a changed key.
#ifndef TOLVANE_TESTVALUES_H
#define TOLVANE_TESTVALUES_H

#include <QtCore/qcborarray.h>
#include <QtCore/qcbormap.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qnumeric.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <cmath>
#include <type_traits>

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

// `levels` containers of type T (QVariantList, QVariantMap, QVariantHash,
// QJsonArray, QJsonObject, QCborArray or QCborMap), each the only element of the next,
// around `leaf`; maps hold it under "k". append() and insert() rather than a
// braced list: compilers differ on whether `Array {array}` nests or copies.
template<typename T, typename Leaf = int> T nestedContainers(int levels, const Leaf &leaf = 1)
{
    const auto wrap = [](const auto &inner) {
        T outer;
        if constexpr (std::is_same_v<T, QVariantList>)
            outer.append(QVariant::fromValue(inner));
        else if constexpr (std::is_same_v<T, QVariantMap> || std::is_same_v<T, QVariantHash>)
            outer.insert(QStringLiteral("k"), QVariant::fromValue(inner));
        else if constexpr (std::is_same_v<T, QJsonArray>)
            outer.append(QJsonValue(inner));
        else if constexpr (std::is_same_v<T, QJsonObject>)
            outer.insert(QStringLiteral("k"), QJsonValue(inner));
        else if constexpr (std::is_same_v<T, QCborArray>)
            outer.append(QCborValue(inner));
        else
            outer.insert(QStringLiteral("k"), QCborValue(inner));
        return outer;
    };
    T value = wrap(leaf);
    for (int level = 1; level < levels; ++level)
        value = wrap(value);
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

// The very same data, not an equal copy: a refusal must not even reassign.
inline bool isUntouched(const QString &text)
{
    return text.isSharedWith(untouchedText);
}

inline bool isUntouched(const QVariant &value)
{
    return value.typeId() == QMetaType::QString
            && static_cast<const QString *>(value.constData())->isSharedWith(untouchedText);
}

// How sameValue() takes numbers. Exact: same type, NaN equal to NaN, -0.0
// unequal to 0.0. ByValue: qlonglong and double compare by value, since text
// that is written and read again may turn an integral double into a qlonglong.
enum class Numbers { Exact, ByValue };

// Equal and of the same type all the way down. QVariant's operator== would
// take 1.0 for 1 and miss a changed type inside a container.
inline bool sameValue(const QVariant &actual, const QVariant &expected,
                      Numbers numbers = Numbers::Exact)
{
    const auto isNumber = [](const QVariant &v) {
        return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
    };
    if (numbers == Numbers::ByValue && isNumber(actual) && isNumber(expected)) {
        if (actual.typeId() == QMetaType::LongLong && expected.typeId() == QMetaType::LongLong)
            return actual.toLongLong() == expected.toLongLong();
        return actual.toDouble() == expected.toDouble();
    }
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
        const auto &a = *static_cast<const QVariantList *>(actual.constData());
        const auto &e = *static_cast<const QVariantList *>(expected.constData());
        if (a.size() != e.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!sameValue(a.at(i), e.at(i), numbers))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const auto &a = *static_cast<const QVariantMap *>(actual.constData());
        const auto &e = *static_cast<const QVariantMap *>(expected.constData());
        if (a.size() != e.size())
            return false;
        for (auto i = a.cbegin(), j = e.cbegin(); i != a.cend(); ++i, ++j) {
            if (i.key() != j.key() || !sameValue(i.value(), j.value(), numbers))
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
