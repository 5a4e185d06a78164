// SPDX-License-Identifier: MIT
// Builds a QVariant from the input, read as a small stack program, and hands
// it to Tolvane::serialize. The program can make every wrapped type, the
// unsupported ones, each container that Qt's writer descends into (variant
// lists, maps and hashes, string lists, the Qt JSON and CBOR types), and
// nesting far beyond the parser's 1024 levels with one cheap instruction.
//
// Properties checked for every input:
// - no crash, no sanitizer report;
// - a refusal leaves the output untouched;
// - the verdict is the expected one wherever the harness knows the exact
//   nesting: wrapped lone values and containers up to 1024 levels are
//   written, lone NaN and infinities, deeper values and everything else
//   refused; the text is then Qt's own for the wrapped value;
// - whatever is written parses, lone values come back with the type and value
//   that their key names, and the parsed value round-trips unchanged.
#include "fuzz_common.h"

#include <tolvane.h>

#include <QtCore/qbitarray.h>
#include <QtCore/qcborarray.h>
#include <QtCore/qcbormap.h>
#include <QtCore/qcborvalue.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qdebug.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qline.h>
#include <QtCore/qsize.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qtimezone.h>
#include <QtCore/qurl.h>
#include <QtCore/quuid.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace FuzzCommon;

namespace {

struct Opaque
{
    int payload = 0;
};

} // namespace

Q_DECLARE_METATYPE(Opaque)

namespace {

constexpr int parserLimit = 1024;
// Far beyond the parser's limit, yet cheap enough to build and destroy a few
// hundred times a second under the sanitizers; tst_limits takes each kind of
// nesting to 30,000 levels, past where Qt's writer would exhaust an 8 MiB
// stack. Everything runs on a thread with a stack large enough for Qt to
// build, convert and destroy values this deep.
constexpr int maximumDepth = 3000;
// Elements Qt visits to write one value (a shared copy counts each time it
// appears), and elements the harness may visit while building; both keep an
// input's run time bounded.
constexpr long maximumWeight = 20000;
constexpr long maximumWork = 60000;
constexpr std::size_t maximumStack = 64;

struct Item
{
    QVariant value;
    // JSON levels that this value has in the written text: exactly while
    // `exact` holds, at least otherwise. The library must count the same
    // levels, or more where Qt recurses without writing a level (CBOR tags,
    // containers used as CBOR keys).
    int depth = 0;
    bool exact = true;
    long weight = 1;
};

class Reader
{
public:
    Reader(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    { }

    bool atEnd() const { return m_position >= m_size; }
    std::uint8_t byte() { return atEnd() ? 0 : m_data[m_position++]; }

    template<typename T> T raw()
    {
        T value {};
        const std::size_t count = std::min(sizeof(T), m_size - m_position);
        std::memcpy(&value, m_data + m_position, count);
        m_position += count;
        return value;
    }

    QByteArray bytes(std::size_t count)
    {
        count = std::min(count, m_size - m_position);
        QByteArray result(reinterpret_cast<const char *>(m_data + m_position), qsizetype(count));
        m_position += count;
        return result;
    }

    QString utf16(std::size_t units)
    {
        units = std::min(units, (m_size - m_position) / 2);
        QString result(qsizetype(units), Qt::Uninitialized);
        std::memcpy(result.data(), m_data + m_position, units * sizeof(char16_t));
        m_position += units * 2;
        return result;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

QString specialString(std::uint8_t choice)
{
    switch (choice % 16) {
    case 0:
        return QString();
    case 1:
        return QString(QLatin1String(""));
    case 2:
        return QStringLiteral("\uFEFF");
    case 3:
        return QStringLiteral("\uFEFF\uFEFFx");
    case 4:
        return QStringLiteral("a\uFEFF");
    case 5:
        return QStringLiteral("\"\uFEFF\"");
    case 6:
        return QString(QChar(0xD800));
    case 7:
        return QString(QChar(0xDC00)) + QChar(0xD800);
    case 8:
        return QStringLiteral("\\\uFEFF");
    case 9:
        return QString(QChar(0));
    case 10:
        return boolKey();
    case 11:
        return stringKey();
    case 12:
        return numberKey();
    case 13:
        return QStringLiteral("\x01\x1F\x7F\u2028\u2029");
    case 14:
        return QStringLiteral("nan");
    default:
        return QStringLiteral("\U0001F600");
    }
}

QString memberName(Reader &reader)
{
    const std::uint8_t choice = reader.byte();
    switch (choice % 10) {
    case 0:
        return boolKey();
    case 1:
        return stringKey();
    case 2:
        return numberKey();
    case 3:
        return boolKey().toLower();
    case 4:
        return QLatin1Char(' ') + numberKey();
    case 5:
        return QStringLiteral("\uFEFFk");
    case 6:
        return specialString(reader.byte());
    default:
        return QStringLiteral("k%1").arg(choice % 8);
    }
}

double specialDouble(std::uint8_t choice)
{
    switch (choice % 12) {
    case 0:
        return std::numeric_limits<double>::quiet_NaN();
    case 1:
        return -std::numeric_limits<double>::quiet_NaN();
    case 2:
        return std::numeric_limits<double>::infinity();
    case 3:
        return -std::numeric_limits<double>::infinity();
    case 4:
        return -0.0;
    case 5:
        return std::numeric_limits<double>::max();
    case 6:
        return std::numeric_limits<double>::min();
    case 7:
        return std::numeric_limits<double>::denorm_min();
    case 8:
        return 9007199254740993.0;
    case 9:
        return 9223372036854775808.0;
    case 10:
        return 18446744073709551616.0;
    default:
        return 0.1;
    }
}

// Values that are never wrapped, and values Qt writes as null or as text.
QVariant otherScalar(Reader &reader)
{
    const std::uint8_t choice = reader.byte();
    switch (choice % 24) {
    case 0:
        return QVariant(reader.raw<float>());
    case 1:
        return QVariant::fromValue(reader.raw<short>());
    case 2:
        return QVariant::fromValue(reader.raw<ushort>());
    case 3:
        return QVariant::fromValue(reader.raw<long>());
    case 4:
        return QVariant::fromValue(reader.raw<ulong>());
    case 5:
        return QVariant::fromValue(reader.raw<char>());
    case 6:
        return QVariant::fromValue(reader.raw<signed char>());
    case 7:
        return QVariant::fromValue(reader.raw<uchar>());
    case 8:
        return QVariant(QChar(reader.raw<char16_t>()));
    case 9:
        return QVariant(
                QDateTime::fromMSecsSinceEpoch(reader.raw<qint32>() * 1000LL, QTimeZone::utc()));
    case 10:
        return QVariant(QDate::fromJulianDay(reader.raw<qint32>()));
    case 11:
        return QVariant(QTime::fromMSecsSinceStartOfDay(reader.raw<std::uint16_t>() * 1000));
    case 12:
        return QVariant(QUrl(QString::fromUtf8(reader.bytes(reader.byte() % 16))));
    case 13:
        return QVariant(QUuid::fromRfc4122(reader.bytes(16)));
    case 14:
        return QVariant::fromValue(nullptr);
    case 15:
        return QVariant();
    case 16:
        return QVariant(QMetaType::fromType<QString>());
    case 17:
        return QVariant::fromValue(
                QJsonValue(reader.byte() & 1 ? QJsonValue::Null : QJsonValue::Undefined));
    case 18:
        return QVariant::fromValue(QCborValue(QCborSimpleType(reader.byte())));
    case 19:
        return QVariant::fromValue(QCborValue(reader.bytes(reader.byte() % 16)));
    case 20:
        return QVariant(QBitArray(reader.byte() % 16, true));
    case 21: {
        const int width = reader.raw<qint8>();
        return QVariant(QSize(width, reader.raw<qint8>()));
    }
    case 22:
        return QVariant(QLine(1, 2, 3, 4));
    default:
        return QVariant::fromValue(Opaque {reader.byte()});
    }
}

// Exact JSON depth of what Qt's parser produced.
int depthOf(const QJsonValue &value)
{
    int deepest = 0;
    if (value.isArray()) {
        for (const QJsonValue element : value.toArray())
            deepest = std::max(deepest, depthOf(element));
        return deepest + 1;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            deepest = std::max(deepest, depthOf(it.value()));
        return deepest + 1;
    }
    return 0;
}

class Machine
{
public:
    explicit Machine(Reader &reader)
        : m_reader(reader)
    { }

    Item run()
    {
        while (!m_reader.atEnd())
            step(m_reader.byte());
        if (m_stack.empty())
            return Item {QVariant(), 0, true, 1};
        return m_stack.back();
    }

private:
    void push(Item item)
    {
        if (m_stack.size() < maximumStack)
            m_stack.push_back(std::move(item));
    }

    Item pop()
    {
        Item item = std::move(m_stack.back());
        m_stack.pop_back();
        return item;
    }

    bool afford(long weight)
    {
        if (weight > maximumWeight || m_work + weight > maximumWork)
            return false;
        m_work += weight;
        return true;
    }

    // Pops up to `count` items, the deepest first in the result, if their
    // weight fits.
    bool popSome(std::size_t count, std::vector<Item> &items, long &weight)
    {
        count = std::min(count, m_stack.size());
        weight = 1;
        for (std::size_t i = m_stack.size() - count; i < m_stack.size(); ++i)
            weight += m_stack[i].weight;
        if (!afford(weight))
            return false;
        items.assign(std::make_move_iterator(m_stack.end() - qsizetype(count)),
                     std::make_move_iterator(m_stack.end()));
        m_stack.resize(m_stack.size() - count);
        return true;
    }

    static Item containerOf(const std::vector<Item> &items, QVariant value, long weight)
    {
        Item result {std::move(value), 1, true, weight};
        for (const Item &item : items) {
            result.depth = std::max(result.depth, item.depth + 1);
            result.exact = result.exact && item.exact;
        }
        return result;
    }

    void wrapRepeatedly(std::uint8_t kind, int levels)
    {
        if (m_stack.empty())
            return;
        Item &item = m_stack.back();
        levels = std::min(levels, maximumDepth - item.depth);
        // A QHash allocates a span of buckets per level: deep hashes are dear.
        static constexpr long costPerLevel[] = {1, 2, 16, 2, 2, 2, 2, 1};
        const long cost = levels * costPerLevel[kind % 8];
        if (levels <= 0 || !afford(cost + (kind % 8 >= 3 ? item.weight : 0)))
            return;
        item.weight += cost;
        switch (kind % 8) {
        case 0:
            for (int i = 0; i < levels; ++i)
                item.value = QVariant(QVariantList {item.value});
            break;
        case 1:
            for (int i = 0; i < levels; ++i)
                item.value = QVariant(QVariantMap {{QStringLiteral("k"), item.value}});
            break;
        case 2:
            for (int i = 0; i < levels; ++i)
                item.value = QVariant(QVariantHash {{QStringLiteral("k"), item.value}});
            break;
        case 3: {
            QJsonValue value = QJsonValue::fromVariant(item.value);
            for (int i = 0; i < levels; ++i) {
                QJsonArray outer;
                outer.append(value);
                value = outer;
            }
            item.value = QVariant::fromValue(value.toArray());
            break;
        }
        case 4: {
            QJsonValue value = QJsonValue::fromVariant(item.value);
            for (int i = 0; i < levels; ++i)
                value = QJsonObject {{QStringLiteral("k"), value}};
            item.value = QVariant::fromValue(value.toObject());
            break;
        }
        case 5: {
            QCborValue value = QCborValue::fromVariant(item.value);
            for (int i = 0; i < levels; ++i) {
                QCborArray outer;
                outer.append(value);
                value = outer;
            }
            item.value = QVariant::fromValue(value.toArray());
            break;
        }
        case 6: {
            QCborValue value = QCborValue::fromVariant(item.value);
            for (int i = 0; i < levels; ++i) {
                QCborMap outer;
                outer.insert(i % 2 ? QCborValue(i) : QCborValue(QStringLiteral("k")), value);
                value = outer;
            }
            item.value = QVariant::fromValue(value.toMap());
            break;
        }
        default: {
            QCborValue value = QCborValue::fromVariant(item.value);
            for (int i = 0; i < levels; ++i)
                value = QCborValue(QCborTag(1000 + i % 3), value);
            item.value = QVariant::fromValue(value);
            // Qt may write some tags as something else than their content.
            item.depth = 0;
            item.exact = false;
            return;
        }
        }
        item.depth += levels;
    }

    void step(std::uint8_t op)
    {
        switch (op % 28) {
        case 0:
            push({QVariant(bool(m_reader.byte() & 1))});
            break;
        case 1:
            push({QVariant(m_reader.raw<int>())});
            break;
        case 2:
            push({QVariant(m_reader.raw<uint>())});
            break;
        case 3:
            push({QVariant(m_reader.raw<qlonglong>())});
            break;
        case 4:
            push({QVariant(m_reader.raw<qulonglong>())});
            break;
        case 5:
            push({QVariant(m_reader.raw<double>())});
            break;
        case 6:
            push({QVariant(specialDouble(m_reader.byte()))});
            break;
        case 7:
            push({QVariant(m_reader.utf16(m_reader.byte() % 32))});
            break;
        case 8: {
            QString text = specialString(m_reader.byte());
            const std::uint8_t more = m_reader.byte();
            if (more & 1)
                text += specialString(more >> 1);
            push({QVariant(text)});
            break;
        }
        case 9:
            // Raw bytes: invalid UTF-8, a leading byte-order mark, NULs.
            push({QVariant(m_reader.bytes(m_reader.byte() % 32))});
            break;
        case 10:
            push({otherScalar(m_reader)});
            break;
        case 11: {
            // A JSON fragment of the input as Qt reads it, in one of its forms.
            const std::uint8_t form = m_reader.byte();
            const std::size_t length = m_reader.raw<std::uint16_t>();
            const QJsonDocument document = QJsonDocument::fromJson(m_reader.bytes(length));
            const QJsonValue root = document.isArray() ? QJsonValue(document.array())
                                                       : QJsonValue(document.object());
            const int rootDepth = depthOf(root);
            Item item {QVariant(), document.isNull() ? 0 : rootDepth, true, long(length) + 1};
            switch (form % 5) {
            case 0:
                item.value = document.toVariant();
                break;
            case 1:
                item.value = QVariant::fromValue(document);
                item.depth = rootDepth;
                break;
            case 2:
                item.value = QVariant::fromValue(root);
                item.depth = rootDepth;
                break;
            case 3:
                item.value = QVariant::fromValue(QCborValue::fromJsonValue(root));
                item.depth = rootDepth;
                break;
            default:
                item.value = QVariant::fromValue(document.array());
                item.depth = document.isArray() ? rootDepth : 1;
                break;
            }
            push(std::move(item));
            break;
        }
        case 12: {
            std::vector<Item> items;
            long weight;
            if (!popSome(m_reader.byte() % 8, items, weight))
                break;
            QVariantList list;
            for (const Item &item : items)
                list.append(item.value);
            push(containerOf(items, QVariant(list), weight));
            break;
        }
        case 13: {
            std::vector<Item> items;
            long weight;
            if (!popSome(m_reader.byte() % 8, items, weight))
                break;
            QStringList list;
            for (const Item &item : items)
                list.append(item.value.toString());
            push({QVariant(list), 1, true, weight});
            break;
        }
        case 14:
        case 15: {
            std::vector<Item> items;
            long weight;
            if (!popSome(m_reader.byte() % 8, items, weight))
                break;
            QVariantMap map;
            QVariantHash hash;
            std::vector<Item> kept;
            for (Item &item : items) {
                const QString name = memberName(m_reader);
                // A name given twice replaces the earlier value.
                if (op % 28 == 14 ? map.contains(name) : hash.contains(name))
                    continue;
                map.insert(name, item.value);
                hash.insert(name, item.value);
                kept.push_back(std::move(item));
            }
            push(containerOf(kept, op % 28 == 14 ? QVariant(map) : QVariant(hash), weight));
            break;
        }
        case 16:
        case 17: {
            std::vector<Item> items;
            long weight;
            if (!popSome(m_reader.byte() % 8, items, weight))
                break;
            QJsonArray array;
            QJsonObject object;
            std::vector<Item> kept;
            for (Item &item : items) {
                const QJsonValue value = QJsonValue::fromVariant(item.value);
                if (op % 28 == 16) {
                    array.append(value);
                } else {
                    const QString name = memberName(m_reader);
                    if (object.contains(name))
                        continue;
                    object.insert(name, value);
                }
                kept.push_back(std::move(item));
            }
            push(containerOf(
                    kept, op % 28 == 16 ? QVariant::fromValue(array) : QVariant::fromValue(object),
                    weight));
            break;
        }
        case 18:
            if (!m_stack.empty() && afford(m_stack.back().weight))
                m_stack.back().value
                        = QVariant::fromValue(QJsonValue::fromVariant(m_stack.back().value));
            break;
        case 19:
            if (!m_stack.empty() && afford(m_stack.back().weight)) {
                Item &item = m_stack.back();
                const QJsonValue value = QJsonValue::fromVariant(item.value);
                if (value.isArray()) {
                    item.value = QVariant::fromValue(QJsonDocument(value.toArray()));
                } else if (value.isObject()) {
                    item.value = QVariant::fromValue(QJsonDocument(value.toObject()));
                } else {
                    // Qt writes a null document inside a container as {}.
                    item = Item {QVariant::fromValue(QJsonDocument()), 1, true, 1};
                }
            }
            break;
        case 20: {
            std::vector<Item> items;
            long weight;
            if (!popSome(m_reader.byte() % 8, items, weight))
                break;
            QCborArray array;
            for (const Item &item : items)
                array.append(QCborValue::fromVariant(item.value));
            push(containerOf(items, QVariant::fromValue(array), weight));
            break;
        }
        case 21: {
            // Keys may be anything, containers included; Qt writes those as
            // JSON text of their own.
            std::vector<Item> items;
            long weight;
            if (!popSome(2 * (m_reader.byte() % 4), items, weight))
                break;
            QCborMap map;
            Item result {QVariant(), 1, true, weight};
            int deepestKey = 0;
            for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
                const QCborValue key = QCborValue::fromVariant(items[i].value);
                if (map.contains(key))
                    continue;
                map.insert(key, QCborValue::fromVariant(items[i + 1].value));
                deepestKey = std::max(deepestKey, items[i].depth);
                result.exact = result.exact && items[i].exact && items[i + 1].exact;
                result.depth = std::max(result.depth, items[i + 1].depth + 1);
            }
            result.exact = result.exact && deepestKey < result.depth;
            result.value = QVariant::fromValue(map);
            push(std::move(result));
            break;
        }
        case 22:
            wrapRepeatedly(7, 1);
            break;
        case 23:
            if (!m_stack.empty() && afford(m_stack.back().weight))
                m_stack.back().value
                        = QVariant::fromValue(QCborValue::fromVariant(m_stack.back().value));
            break;
        case 24: {
            const std::uint8_t kind = m_reader.byte();
            wrapRepeatedly(kind, m_reader.raw<std::uint16_t>());
            break;
        }
        case 25: {
            // Straight to the parser's limit, give or take two levels.
            const std::uint8_t kind = m_reader.byte();
            if (!m_stack.empty())
                wrapRepeatedly(kind, parserLimit - 2 + (kind >> 3) % 5 - m_stack.back().depth);
            break;
        }
        case 26:
            if (!m_stack.empty() && m_stack.back().weight <= maximumWeight / 2)
                push(m_stack.back());
            break;
        default:
            if (m_stack.size() >= 2)
                std::swap(m_stack[m_stack.size() - 1], m_stack[m_stack.size() - 2]);
            break;
        }
    }

    Reader &m_reader;
    std::vector<Item> m_stack;
    long m_work = 0;
};

bool isWrapped(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

bool isDocumentContainer(int typeId)
{
    return typeId == QMetaType::QVariantList || typeId == QMetaType::QVariantMap
            || typeId == QMetaType::QVariantHash || typeId == QMetaType::QStringList;
}

const QString &keyFor(int typeId)
{
    if (typeId == QMetaType::Bool)
        return boolKey();
    if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray)
        return stringKey();
    return numberKey();
}

bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return true;
    }
    return false;
}

// What Qt writes for the value, with the one change the library makes.
QString qtText(const QVariant &value)
{
    QVariant wrapped = value;
    if (isWrapped(value.typeId()))
        wrapped = QVariantMap {{keyFor(value.typeId()), value}};
    const QByteArray utf8 = QJsonDocument::fromVariant(wrapped).toJson(QJsonDocument::Compact);
    QString text = QString::fromUtf8(utf8);
    text.replace(QStringLiteral("\"\uFEFF"), QStringLiteral("\"\\ufeff"));
    return text;
}

void checkLone(const QVariant &value, const QVariant &back)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        FUZZ_CHECK(back.typeId() == QMetaType::Bool && back.toBool() == value.toBool(),
                   "a lone bool came back changed");
        break;
    case QMetaType::QString: {
        const QString text = value.toString();
        FUZZ_CHECK(back.typeId() == QMetaType::QString, "a lone string came back as another type");
        // Qt writes a lone surrogate as U+FFFD.
        if (!hasLoneSurrogate(text))
            FUZZ_CHECK(back.toString() == text, "a lone string came back changed");
        break;
    }
    case QMetaType::QByteArray:
        FUZZ_CHECK(back.typeId() == QMetaType::QString,
                   "a lone byte array came back as another type");
        break;
    default:
        FUZZ_CHECK(back.typeId() == QMetaType::Double && back.toDouble() == value.toDouble(),
                   "a lone number came back changed");
        break;
    }
}

void check(const Item &item)
{
    const QVariant &value = item.value;
    QString json = untouchedText;
    const bool written = Tolvane::serialize(value, json);
    if (!written)
        FUZZ_CHECK(isUntouched(json), "a refused serialize touched its output");
    if (item.depth > parserLimit)
        FUZZ_CHECK(!written, "a value deeper than the parser reads was written");

    const int type = value.typeId();
    if (std::getenv("FUZZ_SERIALIZE_VERBOSE"))
        qDebug() << "type" << value.typeName() << "depth" << item.depth << "exact" << item.exact
                 << "written" << written << json.left(200);
    if (item.exact) {
        bool expected = false;
        if (value.isNull())
            expected = false;
        else if (isWrapped(type))
            expected = !isNonFiniteDouble(value);
        else if (isDocumentContainer(type))
            expected = item.depth <= parserLimit;
        FUZZ_CHECK(written == expected, "serialize gave an unexpected verdict");
    }
    if (!written)
        return;

    QVariant back = untouchedValue;
    FUZZ_CHECK(Tolvane::parse(json, back), "a serialized text does not parse");
    // A value near the parser's limit costs milliseconds per conversion under
    // the sanitizers; its round trip adds little that shallow ones miss.
    if (item.depth > 64)
        return;
    FUZZ_CHECK(json == qtText(value), "serialize wrote another text than Qt's writer");
    if (isWrapped(type))
        checkLone(value, back);

    // What parse gives must travel unchanged from then on.
    QString again = untouchedText;
    const bool rewritten = Tolvane::serialize(back, again);
    if (isNonFiniteDouble(back)) {
        // A caller's map shaped like an envelope of the string "nan" or "inf".
        FUZZ_CHECK(!rewritten && isUntouched(again), "a lone NaN or infinity was serialized");
        return;
    }
    FUZZ_CHECK(rewritten, "a parsed value does not serialize");
    QVariant backAgain;
    FUZZ_CHECK(Tolvane::parse(again, backAgain), "a round-tripped text does not parse");
    FUZZ_CHECK(sameValue(back, backAgain, Numbers::ByValue), "a round trip changed the value");
    QString third;
    FUZZ_CHECK(Tolvane::serialize(backAgain, third) && third == again,
               "a round trip changed the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    LargeStack::run([&] {
        Reader reader(data, size);
        Machine machine(reader);
        check(machine.run());
    });
    return 0;
}
