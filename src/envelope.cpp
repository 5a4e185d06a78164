// SPDX-License-Identifier: MIT
#include "envelope.h"

#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qjsonvalue.h>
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

} // namespace

namespace TolvanePrivate {

const QString *singleValueKey(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
        return &singleValueBoolKey;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return &singleValueNumberKey;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return &singleValueStringKey;
    default:
        // float, short, long, char and QChar stay unwrapped on purpose: the
        // format has only ever carried these eight types.
        return nullptr;
    }
}

QVariant valueOf(const QJsonDocument &document)
{
    // The member is read from the document itself: converting the whole
    // document first would build a map only to take it apart.
    if (document.isObject()) {
        const QJsonObject object = document.object();
        // Qt's parser keeps the last of equal names, so one member is one name.
        // Case and white space count.
        if (object.size() == 1) {
            // With a single member, comparing its name against each key finds
            // exactly what a lookup of each key would, at the cost of one.
            const auto member = object.constBegin();
            const QString name = member.key();
            if (name == singleValueStringKey)
                return QVariant(member.value().toVariant().toString());
            if (name == singleValueNumberKey)
                return QVariant(member.value().toVariant().toDouble(nullptr));
            if (name == singleValueBoolKey)
                return QVariant(member.value().toVariant().toBool());
        }
    }
    return document.toVariant();
}

} // namespace TolvanePrivate
