// SPDX-License-Identifier: MIT
#include "envelope.h"

#include "typeid.h"

#include <QtCore/qmap.h>
#include <QtCore/qstring.h>

namespace {

// Stored texts and peers depend on these exact names. They are built from
// their UTF-8 text at load, in this order, so that each owns its character
// data for as long as the library is loaded; unloading destroys them in the
// reverse order. So they stay globals of class type, which the analysers
// would move into functions; QString throws here only when allocation fails,
// which fails the load as it should.
// NOLINTBEGIN(cert-err58-cpp)
const QString singleValueBoolKey( // clazy:exclude=non-pod-global-static
        "B4AA3F63-F08B-428B-864E-C747AA714CB4_SingleValue_Bool");
const QString singleValueStringKey( // clazy:exclude=non-pod-global-static
        "FAEBAE54-DBE8-4243-99AC-31559D0567D0_SingleValue_String");
const QString singleValueNumberKey( // clazy:exclude=non-pod-global-static
        "359F4C55-4C34-44E7-90A3-BA6F3E046B4A_SingleValue_Number");
// NOLINTEND(cert-err58-cpp)

// The reserved key under which a lone value of this type travels.
const QString &singleValueKey(int typeId)
{
    if (typeId == QMetaType::Bool)
        return singleValueBoolKey;
    if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray)
        return singleValueStringKey;
    // The lone numbers: int, uint, qlonglong, qulonglong and double.
    return singleValueNumberKey;
}

} // namespace

namespace TolvanePrivate {

QVariant wrapSingleValue(const QVariant &value)
{
    const int type = typeIdOf(value);
    if (!isLoneType(type))
        return value;
    QVariantMap envelope;
    envelope.insert(singleValueKey(type), value);
    return QVariant(envelope);
}

QVariant unwrapSingleValue(const QVariant &value)
{
    if (typeIdOf(value) != QMetaType::QVariantMap)
        return value;
    // The map is read in place: a copy from toMap() would share the parsed
    // tree only to let it go again.
    const auto &map = *static_cast<const QVariantMap *>(value.constData());
    if (map.size() != 1)
        return value;
    // With a single entry, a key is present exactly when it is the entry's
    // name, so comparing that name against each key in turn finds what a
    // lookup of each would. Case and white space count.
    const auto entry = map.constBegin();
    if (entry.key() == singleValueBoolKey)
        return QVariant(entry.value().toBool());
    if (entry.key() == singleValueStringKey)
        return QVariant(entry.value().toString());
    if (entry.key() == singleValueNumberKey)
        return QVariant(entry.value().toDouble(nullptr));
    return value;
}

} // namespace TolvanePrivate
