// SPDX-License-Identifier: MIT
#include "tolvane.h"

#include "feffescape.h"
#include "envelope.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qcborarray.h>
#include <QtCore/qcbormap.h>
#include <QtCore/qcborvalue.h>
#include <QtCore/qhash.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qmap.h>
#include <QtCore/qnumeric.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <utility>

using namespace TolvanePrivate;

namespace {

// Qt's parser refuses text nested deeper than this (QJsonParseError::DeepNesting),
// counting every array and object. Qt's writer has no limit and recurses once
// per level, so deeper values would either exhaust the stack or produce text
// that can never be read back.
constexpr int maximumNesting = 1024;

// Each check follows exactly the containers that QJsonDocument::fromVariant
// descends into, stops as soon as the budget is spent, and allocates nothing:
// containers are read in place or through shared copies.
bool fitsNesting(const QVariant &value, int levelsLeft);
bool fitsNesting(const QCborValue &value, int levelsLeft);

bool fitsNesting(const QJsonArray &array, int levelsLeft);
bool fitsNesting(const QJsonObject &object, int levelsLeft);

template<typename T> const T &held(const QVariant &value)
{
    return *static_cast<const T *>(value.constData());
}

bool fitsNesting(const QJsonValue &value, int levelsLeft)
{
    if (value.isArray())
        return fitsNesting(value.toArray(), levelsLeft);
    if (value.isObject())
        return fitsNesting(value.toObject(), levelsLeft);
    return true;
}

bool fitsNesting(const QJsonArray &array, int levelsLeft)
{
    if (levelsLeft == 0)
        return false;
    for (const QJsonValue element : array) {
        if (!fitsNesting(element, levelsLeft - 1))
            return false;
    }
    return true;
}

bool fitsNesting(const QJsonObject &object, int levelsLeft)
{
    if (levelsLeft == 0)
        return false;
    for (auto it = object.constBegin(), end = object.constEnd(); it != end; ++it) {
        if (!fitsNesting(it.value(), levelsLeft - 1))
            return false;
    }
    return true;
}

bool fitsNesting(const QCborArray &array, int levelsLeft)
{
    if (levelsLeft == 0)
        return false;
    for (const QCborValue element : array) {
        if (!fitsNesting(element, levelsLeft - 1))
            return false;
    }
    return true;
}

bool fitsNesting(const QCborMap &map, int levelsLeft)
{
    if (levelsLeft == 0)
        return false;
    // Qt writes a container used as a CBOR key as JSON text of its own, with
    // the same recursion, so keys count like values.
    for (auto it = map.constBegin(), end = map.constEnd(); it != end; ++it) {
        if (!fitsNesting(it.key(), levelsLeft - 1) || !fitsNesting(it.value(), levelsLeft - 1))
            return false;
    }
    return true;
}

bool fitsNesting(const QCborValue &value, int levelsLeft)
{
    if (value.isArray())
        return fitsNesting(value.toArray(), levelsLeft);
    if (value.isMap())
        return fitsNesting(value.toMap(), levelsLeft);
    // A tag adds no JSON level, but Qt recurses through it all the same;
    // counting it keeps long chains of tags from exhausting the stack.
    if (value.isTag())
        return levelsLeft > 0 && fitsNesting(value.taggedValue(), levelsLeft - 1);
    return true;
}

// The types that QJsonDocument::fromVariant descends into.
constexpr bool mayNest(int typeId)
{
    switch (typeId) {
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QStringList:
    case QMetaType::QJsonValue:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonDocument:
    case QMetaType::QCborValue:
    case QMetaType::QCborArray:
    case QMetaType::QCborMap:
        return true;
    default:
        return false;
    }
}

// QVariant::typeId() goes through the out-of-line QVariant::metaType().
// Reading the id inline, as QMetaType::id() does, keeps the test on every
// element cheap; every type followed here is built in, so its id is set at
// compile time and never needs registering.
int typeIdOf(const QVariant &value)
{
    const QtPrivate::QMetaTypeInterface *type = value.data_ptr().typeInterface();
    return type ? type->typeId.loadRelaxed() : QMetaType::UnknownType;
}

template<typename Container> bool fitsNestingEach(const Container &container, int levelsLeft)
{
    if (levelsLeft == 0)
        return false;
    for (const QVariant &element : container) {
        // Most elements are scalars, and most containers are lists: test for
        // both here, so that only other containers cost a dispatch.
        const int type = typeIdOf(element);
        if (type == QMetaType::QVariantList) {
            if (!fitsNestingEach(held<QVariantList>(element), levelsLeft - 1))
                return false;
        } else if (mayNest(type) && !fitsNesting(element, levelsLeft - 1)) {
            return false;
        }
    }
    return true;
}

bool fitsNesting(const QVariant &value, int levelsLeft)
{
    switch (typeIdOf(value)) {
    case QMetaType::QVariantList:
        return fitsNestingEach(held<QVariantList>(value), levelsLeft);
    case QMetaType::QVariantMap:
        return fitsNestingEach(held<QVariantMap>(value), levelsLeft);
    case QMetaType::QVariantHash:
        return fitsNestingEach(held<QVariantHash>(value), levelsLeft);
    case QMetaType::QStringList:
        return levelsLeft > 0;
    case QMetaType::QJsonValue:
        return fitsNesting(held<QJsonValue>(value), levelsLeft);
    case QMetaType::QJsonArray:
        return fitsNesting(held<QJsonArray>(value), levelsLeft);
    case QMetaType::QJsonObject:
        return fitsNesting(held<QJsonObject>(value), levelsLeft);
    case QMetaType::QJsonDocument: {
        const auto &document = held<QJsonDocument>(value);
        if (document.isArray())
            return fitsNesting(document.array(), levelsLeft);
        // Qt writes any other document, a null one included, as an object.
        return fitsNesting(document.object(), levelsLeft);
    }
    case QMetaType::QCborValue:
        return fitsNesting(held<QCborValue>(value), levelsLeft);
    case QMetaType::QCborArray:
        return fitsNesting(held<QCborArray>(value), levelsLeft);
    case QMetaType::QCborMap:
        return fitsNesting(held<QCborMap>(value), levelsLeft);
    default:
        return true;
    }
}

// Qt writes NaN and infinities as null. Inside a container that is Qt's
// documented behaviour; a lone one would come back as 0.0 and be reported as
// success, so it does not travel.
bool isNonFiniteDouble(const QVariant &value)
{
    return value.typeId() == QMetaType::Double && !qIsFinite(held<double>(value));
}

} // namespace

bool Tolvane::serialize(const QVariant &value, QString &json)
{
    if (value.isNull())
        return false;
    if (!value.isValid())
        return false;
    if (isNonFiniteDouble(value) || !fitsNesting(value, maximumNesting))
        return false;

    QByteArray utf8;
    {
        // The document and the wrapped value go before the text is decoded,
        // so that at most two of the three forms are alive at once.
        const QJsonDocument document = QJsonDocument::fromVariant(wrapSingleValue(value));
        if (document.isNull())
            return false;
        if (document.isEmpty())
            return false;
        utf8 = document.toJson(QJsonDocument::Compact);
    }
    utf8 = escapeFeffAfterQuotes(std::move(utf8));
    QString text = QString::fromUtf8(utf8);
    json = std::move(text);
    return true;
}

bool Tolvane::parse(const QString &json, QVariant &value)
{
    if (json.isNull())
        return false;
    if (json.isEmpty())
        return false;

    QVariant result;
    {
        QJsonDocument document;
        {
            const QByteArray utf8 = escapeFeffAfterQuotes(json.toUtf8());
            document = QJsonDocument::fromJson(utf8, nullptr);
        } // toUtf8 keeps up to three bytes per character; release them before toVariant.
        if (document.isNull())
            return false;
        if (document.isEmpty())
            return false;
        // The converted tree goes straight into unwrapping and on to the
        // result, moved at every step.
        result = unwrapSingleValue(document.toVariant());
    }
    value = std::move(result);
    return true;
}
