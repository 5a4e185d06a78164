// SPDX-License-Identifier: MIT
// Values and texts nested as deep as Qt's parser reads, in each form that
// both directions of the conversion recurse through.
#ifndef TOLVANE_DEEPVALUES_H
#define TOLVANE_DEEPVALUES_H

#include <QtCore/qcborarray.h>
#include <QtCore/qcbormap.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <functional>
#include <vector>

namespace DeepValues {

constexpr int parserLimit = 1024;

inline QVariant lists(int levels)
{
    QVariant value(1);
    for (int level = 0; level < levels; ++level)
        value = QVariantList {value};
    return value;
}

inline QVariant maps(int levels)
{
    QVariant value(1);
    for (int level = 0; level < levels; ++level)
        value = QVariantMap {{QStringLiteral("k"), value}};
    return value;
}

inline QVariant mixed(int levels)
{
    QVariant value(QStringLiteral("leaf"));
    for (int level = 0; level < levels; ++level) {
        if (level % 2)
            value = QVariantMap {{QStringLiteral("k"), value}, {QStringLiteral("n"), level}};
        else
            value = QVariantList {level, value};
    }
    return value;
}

// A list around `levels - 1` levels of a Qt JSON or CBOR array. append()
// rather than a braced list: compilers differ on whether `Array { array }`
// nests or copies.
template<typename Array> QVariant arraysInAList(int levels)
{
    Array value;
    value.append(1);
    for (int level = 2; level < levels; ++level) {
        Array outer;
        outer.append(value);
        value = outer;
    }
    return QVariant(QVariantList {QVariant::fromValue(value)});
}

inline QString arraysText(int levels)
{
    return QString(levels, QLatin1Char('[')) + QLatin1Char('1') + QString(levels, QLatin1Char(']'));
}

inline QString objectsText(int levels)
{
    QString text;
    for (int level = 0; level < levels; ++level)
        text += QStringLiteral("{\"k\":");
    return text + QLatin1Char('1') + QString(levels, QLatin1Char('}'));
}

inline QString mixedText(int levels)
{
    QString open, close;
    for (int level = 0; level < levels; ++level) {
        open += level % 2 ? QStringLiteral("{\"k\":") : QStringLiteral("[");
        close.prepend(level % 2 ? QLatin1Char('}') : QLatin1Char(']'));
    }
    return open + QStringLiteral("\"leaf\"") + close;
}

struct Named
{
    const char *name;
    std::function<QVariant()> value; // for serialize
    std::function<QString()> text; // for parse
};

// Everything at exactly the parser's limit.
inline std::vector<Named> atTheLimit()
{
    constexpr int n = parserLimit;
    return {
            {"serialize 1024 lists", [] { return lists(n); }, nullptr},
            {"serialize 1024 maps", [] { return maps(n); }, nullptr},
            {"serialize 1024 lists and maps", [] { return mixed(n); }, nullptr},
            {"serialize 1024 levels of QJsonArray", [] { return arraysInAList<QJsonArray>(n); },
             nullptr},
            {"serialize 1024 levels of QCborArray", [] { return arraysInAList<QCborArray>(n); },
             nullptr},
            {"parse 1024 arrays", nullptr, [] { return arraysText(n); }},
            {"parse 1024 objects", nullptr, [] { return objectsText(n); }},
            {"parse 1024 arrays and objects", nullptr, [] { return mixedText(n); }},
    };
}

} // namespace DeepValues

#endif // TOLVANE_DEEPVALUES_H
