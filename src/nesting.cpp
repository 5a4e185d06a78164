// SPDX-License-Identifier: MIT
// The depth check follows exactly what QJsonDocument::fromVariant descends
// into, stops as soon as a budget is spent, and allocates nothing: containers
// are read in place or through shared copies.
#include "nesting.h"

#include <QtCore/qcborarray.h>
#include <QtCore/qcbormap.h>
#include <QtCore/qcborvalue.h>
#include <QtCore/qhash.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qmap.h>
#include <QtCore/qstringlist.h>

#include <type_traits>

namespace TolvanePrivate {
namespace {

// What is left along the path from the top to the value at hand.
struct Budget
{
    int levels; // arrays and objects the text may still open
    int detours; // steps down that open none
};

bool fits(const QJsonValue &value, Budget budget);
bool fits(const QCborValue &value, Budget budget);

// Qt writes a CBOR map key that is a container or a tag as one string (its
// diagnostic notation), so nothing in it opens a level of the text, but Qt
// recurses through all of it.
bool keyFits(const QCborValue &key, int detoursLeft)
{
    if (!key.isArray() && !key.isMap() && !key.isTag())
        return true;
    if (detoursLeft == 0)
        return false;
    --detoursLeft;
    if (key.isTag())
        return keyFits(key.taggedValue(), detoursLeft);
    if (key.isArray()) {
        // A const array: iterating the temporary would detach it, copying every element.
        const QCborArray array = key.toArray();
        for (const auto &element : array) {
            if (!keyFits(element, detoursLeft))
                return false;
        }
        return true;
    }
    const QCborMap map = key.toMap();
    for (auto it = map.constBegin(), end = map.constEnd(); it != end; ++it) {
        if (!keyFits(it.key(), detoursLeft) || !keyFits(it.value(), detoursLeft))
            return false;
    }
    return true;
}

// A JSON or CBOR array or object: one level, and every value in it.
template<typename Container> bool fitsEach(const Container &container, Budget budget)
{
    if (budget.levels == 0)
        return false;
    --budget.levels;
    for (auto it = container.constBegin(), end = container.constEnd(); it != end; ++it) {
        if constexpr (std::is_same_v<Container, QCborMap>) {
            if (!keyFits(it.key(), budget.detours) || !fits(it.value(), budget))
                return false;
        } else if (!fits(*it, budget)) {
            return false;
        }
    }
    return true;
}

bool fits(const QJsonValue &value, Budget budget)
{
    if (value.isArray())
        return fitsEach(value.toArray(), budget);
    if (value.isObject())
        return fitsEach(value.toObject(), budget);
    return true;
}

bool fits(const QCborValue &value, Budget budget)
{
    if (value.isArray())
        return fitsEach(value.toArray(), budget);
    if (value.isMap())
        return fitsEach(value.toMap(), budget);
    // Qt writes a tag's content in its place, recursing once per tag.
    if (value.isTag()) {
        if (budget.detours == 0)
            return false;
        --budget.detours;
        return fits(value.taggedValue(), budget);
    }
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

// QVariant::typeId() goes through the out-of-line QVariant::metaType(); this
// reads the id inline, which keeps the test on every element cheap. It reads
// the same field that Qt's own inline QMetaType::id() reads, compiled into
// every Qt 6 program, so Qt 6's binary compatibility promise covers it (and
// the test matrix checks it on three releases). Every type followed here is
// built in, so its id is set at compile time and never needs registering.
int typeIdOf(const QVariant &value)
{
    const QtPrivate::QMetaTypeInterface *type = value.data_ptr().typeInterface();
    return type ? type->typeId.loadRelaxed() : QMetaType::UnknownType;
}

template<typename T> const T &held(const QVariant &value)
{
    Q_ASSERT(typeIdOf(value) == QMetaType::fromType<T>().id());
    return *static_cast<const T *>(value.constData());
}

// Variants hold variants, JSON and CBOR values never do, and only the latter
// take detours: every detour lies below the last variant on its path. The
// variant levels therefore carry no detour budget, which keeps the most
// common step, a list in a list, as cheap as it can be.
bool fits(const QVariant &value, int levelsLeft);

// Variant lists, maps and hashes.
template<typename Container> bool fitsEachVariant(const Container &container, int levelsLeft)
{
    if (levelsLeft == 0)
        return false;
    --levelsLeft;
    for (const QVariant &element : container) {
        // Most elements are scalars, and most containers are lists: test for
        // both here, so that only other containers cost a dispatch.
        const int type = typeIdOf(element);
        if (type == QMetaType::QVariantList) {
            if (!fitsEachVariant(held<QVariantList>(element), levelsLeft))
                return false;
        } else if (mayNest(type) && !fits(element, levelsLeft)) {
            return false;
        }
    }
    return true;
}

bool fits(const QVariant &value, int levelsLeft)
{
    const Budget budget {levelsLeft, maximumDetours};
    switch (typeIdOf(value)) {
    case QMetaType::QVariantList:
        return fitsEachVariant(held<QVariantList>(value), levelsLeft);
    case QMetaType::QVariantMap:
        return fitsEachVariant(held<QVariantMap>(value), levelsLeft);
    case QMetaType::QVariantHash:
        return fitsEachVariant(held<QVariantHash>(value), levelsLeft);
    case QMetaType::QStringList:
        return levelsLeft > 0;
    case QMetaType::QJsonValue:
        return fits(held<QJsonValue>(value), budget);
    case QMetaType::QJsonArray:
        return fitsEach(held<QJsonArray>(value), budget);
    case QMetaType::QJsonObject:
        return fitsEach(held<QJsonObject>(value), budget);
    case QMetaType::QJsonDocument: {
        const auto &document = held<QJsonDocument>(value);
        if (document.isArray())
            return fitsEach(document.array(), budget);
        // Qt writes any other document, a null one included, as an object.
        return fitsEach(document.object(), budget);
    }
    case QMetaType::QCborValue:
        return fits(held<QCborValue>(value), budget);
    case QMetaType::QCborArray:
        return fitsEach(held<QCborArray>(value), budget);
    case QMetaType::QCborMap:
        return fitsEach(held<QCborMap>(value), budget);
    default:
        return true;
    }
}

} // namespace

bool fitsNesting(const QVariant &value)
{
    return fits(value, maximumNesting);
}

} // namespace TolvanePrivate
