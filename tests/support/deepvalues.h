// SPDX-License-Identifier: MIT
// Values and texts nested as deep as Qt's parser reads, in each form that
// both directions of the conversion recurse through.
#ifndef TOLVANE_DEEPVALUES_H
#define TOLVANE_DEEPVALUES_H

#include "../testvalues.h"
#include "nestinglimit.h"

#include <QtCore/qcborarray.h>
#include <QtCore/qcbormap.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <functional>
#include <string>
#include <vector>

namespace DeepValues {

// Builds from the inside out, so level 0 is the innermost list. Three levels give [2, {"k": [0,
// "leaf"], "n": 1}], and zero levels give the bare leaf.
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

// A list around `levels - 1` levels of a Qt JSON or CBOR array.
template<typename Array> QVariant arraysInAList(int levels)
{
    return QVariant(
            QVariantList {QVariant::fromValue(TestValues::nestedContainers<Array>(levels - 1))});
}

// Builds from the outside in, so level 0 is the outermost array; closers are prepended to mirror
// the openers. Three levels give [{"k":["leaf"]}]. There is no white space because tst_stack
// compares this text exactly with what serialize writes back.
inline QString mixedText(int levels)
{
    QString open, close;
    for (int level = 0; level < levels; ++level) {
        open += level % 2 ? QStringLiteral("{\"k\":") : QStringLiteral("[");
        close.prepend(level % 2 ? QLatin1Char('}') : QLatin1Char(']'));
    }
    return open + QStringLiteral("\"leaf\"") + close;
}

// Exactly one of the two functions is set in each row of atLevels(). tst_stack tests `value` and
// otherwise calls `text`, so a row with neither would call an empty function.
struct Named
{
    std::string name;
    std::function<QVariant()> value; // for serialize
    std::function<QString()> text; // for parse
};

// Every form, `levels` deep.
inline std::vector<Named> atLevels(int levels)
{
    using TestValues::Nesting;
    // The lambdas capture `levels` by value because they run after this function has returned.
    // Nothing deep is built until one is called, so listing the names stays cheap. tst_stack finds
    // a row by its index in a second call, so the order must be the same each time.
    const std::string n = std::to_string(levels);
    return {
            {"serialize " + n + " lists",
             [levels] { return TestValues::nested(levels, Nesting::Lists); }, nullptr},
            {"serialize " + n + " maps",
             [levels] { return TestValues::nested(levels, Nesting::Maps); }, nullptr},
            {"serialize " + n + " lists and maps", [levels] { return mixed(levels); }, nullptr},
            {"serialize " + n + " levels of QJsonArray",
             [levels] { return arraysInAList<QJsonArray>(levels); }, nullptr},
            {"serialize " + n + " levels of QCborArray",
             [levels] { return arraysInAList<QCborArray>(levels); }, nullptr},
            {"parse " + n + " arrays", nullptr,
             [levels] { return TestValues::nestedText(levels, Nesting::Lists); }},
            {"parse " + n + " objects", nullptr,
             [levels] { return TestValues::nestedText(levels, Nesting::Maps); }},
            {"parse " + n + " arrays and objects", nullptr, [levels] { return mixedText(levels); }},
    };
}

} // namespace DeepValues

#endif // TOLVANE_DEEPVALUES_H
