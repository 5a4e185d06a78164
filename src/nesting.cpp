// SPDX-License-Identifier: MIT
// The depth check follows exactly what QJsonDocument::fromVariant descends
// into, stops as soon as a budget is spent, and allocates nothing: containers
// are read in place or through shared copies.
#include "nesting.h"

#include "typeid.h"

#include <QtCore/qcborarray.h>
#include <QtCore/qcbormap.h>
#include <QtCore/qcborvalue.h>
#include <QtCore/qhash.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qlibraryinfo.h>
#include <QtCore/qmap.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qversionnumber.h>

#include <array>
#include <limits>
#include <type_traits>

namespace TolvanePrivate {
namespace {

// Qt 6.4's writer escapes each string into a buffer that it doubles as it
// fills, and keeps the position in an int across the doubling: a string
// written as more than 2^31 bytes ends the process. Qt 6.8 keeps it in a
// qptrdiff; the releases in between count as faulty. Refusing such strings
// costs nothing that could be read back: a text that holds one is longer than
// any parser before 6.11 measures, so it would be refused after writing.
bool writerMeasuresStringsInInt()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    return false;
#else
    // The library may run against a later Qt than the one it was built with.
    return QLibraryInfo::version() < QVersionNumber(6, 8);
#endif
}

// Whether the strings' sizes need looking at: only a library built against
// a Qt whose writer may fail on them can meet one. Which Qt runs costs more
// to ask than the depth check of a small message, so only a string long
// enough to fail asks it (see writerTakes).
constexpr bool checkStrings = QT_VERSION < QT_VERSION_CHECK(6, 8, 0);

// The quotation marks and a bracket or a colon and a brace make every text at
// least this much longer than a string in it.
constexpr qsizetype longestWrittenString = std::numeric_limits<int>::max() - 4;

// Bytes Qt writes for each unit below U+0080: control characters are
// escaped, as \n or as \u0001, and so are the quotation mark and the backslash.
constexpr std::array<uchar, 0x80> asciiWrittenSizes = [] {
    std::array<uchar, 0x80> sizes {};
    for (int unit = 0; unit < 0x80; ++unit)
        sizes[unit] = unit >= 0x20 ? 1 : 6;
    for (const char named : {'\b', '\f', '\n', '\r', '\t', '"', '\\'})
        sizes[uchar(named)] = 2;
    return sizes;
}();

// Bytes Qt writes for the unit at `at`, from U+0080 on (a surrogate pair
// counts two for each of its units).
qsizetype nonAsciiWrittenSize(const char16_t *units, qsizetype size, qsizetype at)
{
    const char16_t unit = units[at];
    if (unit < 0x800)
        return 2;
    if (QChar::isHighSurrogate(unit)) {
        if (at + 1 < size && QChar::isLowSurrogate(units[at + 1]))
            return 2;
    } else if (QChar::isLowSurrogate(unit)) {
        if (at > 0 && QChar::isHighSurrogate(units[at - 1]))
            return 2;
    } else {
        return 3;
    }
    return 6; // a lone surrogate, escaped
}

// Whether Qt's writer takes a string that it writes as this many bytes.
bool writerTakes(qsizetype bytes)
{
    return bytes <= longestWrittenString || !writerMeasuresStringsInInt();
}

// Hundreds of millions of units: the count stops as soon as it is over.
Q_NEVER_INLINE bool countedWritable(QStringView text)
{
    const char16_t *const units = text.utf16();
    const qsizetype size = text.size();
    qsizetype bytes = 0;
    for (qsizetype at = 0; at < size && bytes <= longestWrittenString; ++at) {
        const char16_t unit = units[at];
        bytes += unit < 0x80 ? asciiWrittenSizes[unit] : nonAsciiWrittenSize(units, size, at);
    }
    return writerTakes(bytes);
}

// No unit takes more than six bytes; only longer strings are counted. Every
// string and member name asks, so the common answer costs no call.
inline bool writable(QStringView text)
{
    return text.size() <= longestWrittenString / 6 || countedWritable(text);
}

// Qt writes a byte array as the string that its UTF-8 decodes to.
bool writableDecoded(const QByteArray &utf8)
{
    // Rare and huge: decoding it here costs what Qt's own conversion does.
    const QString text = QString::fromUtf8(utf8);
    return writable(QStringView(text));
}

// Decoded only for a writer that could fail on it.
Q_NEVER_INLINE bool countedWritableUtf8(const QByteArray &utf8)
{
    return !writerMeasuresStringsInInt() || writableDecoded(utf8);
}

inline bool writableUtf8(const QByteArray &utf8)
{
    return utf8.size() <= longestWrittenString / 6 || countedWritableUtf8(utf8);
}

// The strings are named rather than left as temporaries in a condition, whose
// conditional clean-up would add paths that nothing can tell apart. Inline,
// as a library built against a Qt whose writer takes any string never calls
// them.
inline bool writable(const QJsonValue &value)
{
    if (!value.isString())
        return true;
    const QString text = value.toString();
    return writable(QStringView(text));
}

// CBOR byte strings become base64url, without padding.
inline bool writable(const QCborValue &value)
{
    if (value.isByteArray()) {
        const qsizetype bytes = value.toByteArray().size();
        return writerTakes((bytes * 4 + 2) / 3);
    }
    if (!value.isString())
        return true;
    const QString text = value.toString();
    return writable(QStringView(text));
}

// What is left along the path from the top to the value at hand.
struct Budget
{
    int levels; // arrays and objects the text may still open
    int detours; // steps down that open none
};

// Whether the strings in value are short enough for the writer; always, for
// a library built against a Qt whose writer never fails on them.
template<typename Value> bool stringsFit(const Value &value)
{
    if constexpr (checkStrings)
        return writable(value);
    else
        return true;
}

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
        if (!keyFits(it.key(), detoursLeft))
            return false;
        if (!keyFits(it.value(), detoursLeft))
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
            const QCborValue key = it.key();
            if (!keyFits(key, budget.detours))
                return false;
            if (!fits(it.value(), budget))
                return false;
            if (!stringsFit(key))
                return false;
        } else {
            if (!fits(*it, budget))
                return false;
            if constexpr (std::is_same_v<Container, QJsonObject>) {
                if constexpr (checkStrings) {
                    const QString key = it.key();
                    if (!writable(QStringView(key)))
                        return false;
                }
            }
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
    return stringsFit(value);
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
    return stringsFit(value);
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

template<typename T> const T &held(const QVariant &value)
{
    Q_ASSERT(typeIdOf(value) == QMetaType::fromType<T>().id());
    return *static_cast<const T *>(value.constData());
}

// Variants hold variants, JSON and CBOR values never do, and only the latter
// take detours: every detour lies below the last variant on its path. The
// variant levels therefore carry no detour budget, which keeps the most
// common step, a list in a list, as cheap as it can be. Strings are looked at
// only by a library built against a Qt whose writer may need it
// (checkStrings). Variant lists and maps are walked by fitsEachVariant
// directly; fitsOther takes every other type.
bool fitsOther(const QVariant &value, int levelsLeft);

inline bool writableString(const QVariant &value, int type)
{
    if (type == QMetaType::QString)
        return writable(QStringView(held<QString>(value)));
    if (type == QMetaType::QByteArray)
        return writableUtf8(held<QByteArray>(value));
    return true;
}

// Bools, numbers and QChar: the ids below the first container's, which Qt
// fixes for its built-in types. Nothing below holds anything.
constexpr bool isScalar(int typeId)
{
    return typeId < QMetaType::QVariantMap;
}
static_assert(isScalar(QMetaType::Bool) && isScalar(QMetaType::Double) && isScalar(QMetaType::QChar)
              && !isScalar(QMetaType::QVariantList) && !isScalar(QMetaType::QString)
              && !isScalar(QMetaType::QByteArray) && !isScalar(QMetaType::QStringList));

// A list of scalars and strings only, the leaf of most trees ([x, y], a row
// of numbers, a record's tags), read without a call. False when it holds
// anything else, which the full walk then looks at.
inline bool holdsLeavesOnly(const QVariantList &list)
{
    for (const QVariant &element : list) {
        const int type = typeIdOf(element);
        if (isScalar(type))
            continue;
        if (type != QMetaType::QString || !stringsFit(QStringView(held<QString>(element))))
            return false;
    }
    return true;
}

// Variant lists, maps and hashes.
template<typename Container> bool fitsEachVariant(const Container &container, int levelsLeft)
{
    if (levelsLeft == 0)
        return false;
    --levelsLeft;
    for (auto it = container.begin(), end = container.end(); it != end; ++it) {
        const QVariant &element = *it;
        if constexpr (!std::is_same_v<Container, QVariantList>) {
            if (!stringsFit(QStringView(it.key())))
                return false;
        }
        // Most elements are scalars, then strings, and most containers are
        // lists and maps: test for those first, so that only other
        // containers cost a dispatch.
        const int type = typeIdOf(element);
        if (isScalar(type))
            continue;
        if (type == QMetaType::QString) {
            if (!stringsFit(QStringView(held<QString>(element))))
                return false;
            continue;
        }
        // A list of leaves needs a level and nothing else; any other list is
        // walked again from its start, which at most doubles the work on it.
        if (type == QMetaType::QVariantList) {
            const auto &list = held<QVariantList>(element);
            if (levelsLeft > 0 && holdsLeavesOnly(list))
                continue;
            if (!fitsEachVariant(list, levelsLeft))
                return false;
        } else if (type == QMetaType::QVariantMap) {
            if (!fitsEachVariant(held<QVariantMap>(element), levelsLeft))
                return false;
        } else if ((checkStrings || mayNest(type)) && !fitsOther(element, levelsLeft)) {
            return false;
        }
    }
    return true;
}

bool fitsOther(const QVariant &value, int levelsLeft)
{
    const Budget budget {levelsLeft, maximumDetours};
    const int type = typeIdOf(value);
    switch (type) {
    case QMetaType::QVariantHash:
        return fitsEachVariant(held<QVariantHash>(value), levelsLeft);
    case QMetaType::QStringList:
        if constexpr (checkStrings) {
            for (const QString &element : held<QStringList>(value)) {
                if (!writable(QStringView(element)))
                    return false;
            }
        }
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
        // Nothing else that Qt descends into; strings and byte arrays, and
        // whatever Qt writes as a string, are checked as such.
        if constexpr (checkStrings)
            return writableString(value, type);
        else
            return true;
    }
}

} // namespace

bool singleStringFitsWriter(const QVariant &value)
{
    const qsizetype units = typeIdOf(value) == QMetaType::QString ? held<QString>(value).size()
                                                                  : held<QByteArray>(value).size();
    if (units <= longestWrittenString / 6)
        return true;
    return writableString(value, typeIdOf(value));
}

bool fitsWriter(const QVariant &value)
{
    // Most values written are maps and lists: they go straight to their walk.
    const int type = typeIdOf(value);
    if (type == QMetaType::QVariantMap)
        return fitsEachVariant(held<QVariantMap>(value), maximumNesting);
    if (type == QMetaType::QVariantList)
        return fitsEachVariant(held<QVariantList>(value), maximumNesting);
    return fitsOther(value, maximumNesting);
}

} // namespace TolvanePrivate
