// SPDX-License-Identifier: MIT
#include "valuebuilder.h"

#include "fuzz_common.h"

#include <QtCore/qbitarray.h>
#include <QtCore/qcborarray.h>
#include <QtCore/qcbormap.h>
#include <QtCore/qcborvalue.h>
#include <QtCore/qdatetime.h>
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

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct Opaque
{
    int payload = 0;
};

} // namespace

Q_DECLARE_METATYPE(Opaque)

namespace ValueBuilder {

namespace {

using namespace FuzzCommon;

// Elements Qt visits to write one value (a shared copy counts each time it
// appears), and elements the builder may visit; both keep an input's run
// time bounded.
constexpr long maximumWeight = 20000;
constexpr long maximumWork = 60000;
constexpr std::size_t maximumStack = 64;

QByteArray bytesOf(FuzzedDataProvider &provider, std::size_t count)
{
    const std::string bytes = provider.ConsumeBytesAsString(count);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QString utf16Of(FuzzedDataProvider &provider, std::size_t units)
{
    const QByteArray bytes = bytesOf(provider, units * sizeof(char16_t));
    // Copied, not cast: the bytes need not be aligned for char16_t.
    QString text(bytes.size() / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    std::memcpy(text.data(), bytes.constData(), std::size_t(text.size()) * sizeof(char16_t));
    return text;
}

template<typename T> T rawOf(FuzzedDataProvider &provider)
{
    static_assert(std::is_trivially_copyable_v<T>);
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    static_assert(sizeof(Bits) == sizeof(T));
    const Bits bits = provider.ConsumeIntegral<Bits>();
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString specialString(FuzzedDataProvider &provider)
{
    static const QString strings[] = {
            QString(),
            QString(QLatin1String("")),
            QStringLiteral("\uFEFF"),
            QStringLiteral("\uFEFF\uFEFFx"),
            QStringLiteral("a\uFEFF"),
            QStringLiteral("\"\uFEFF\""),
            QString(QChar(0xD800)),
            QString(QChar(0xDC00)) + QChar(0xD800),
            QStringLiteral("\\\uFEFF"),
            QString(QChar(0)),
            boolKey,
            stringKey,
            numberKey,
            QStringLiteral("\x01\x1F\x7F\u2028\u2029"),
            QStringLiteral("nan"),
            QStringLiteral("\U0001F600"),
    };
    return provider.PickValueInArray(strings);
}

enum class Name {
    BoolKey,
    StringKey,
    NumberKey,
    BoolKeyLowered,
    NumberKeyAfterSpace,
    ByteOrderMarkFirst,
    Special,
    Plain,
    kMaxValue = Plain,
};

QString memberName(FuzzedDataProvider &provider)
{
    switch (provider.ConsumeEnum<Name>()) {
    case Name::BoolKey:
        return boolKey;
    case Name::StringKey:
        return stringKey;
    case Name::NumberKey:
        return numberKey;
    case Name::BoolKeyLowered:
        return boolKey.toLower();
    case Name::NumberKeyAfterSpace:
        return QLatin1Char(' ') + numberKey;
    case Name::ByteOrderMarkFirst:
        return QStringLiteral("\uFEFFk");
    case Name::Special:
        return specialString(provider);
    case Name::Plain:
        break;
    }
    return QStringLiteral("k%1").arg(provider.ConsumeIntegralInRange(0, 7));
}

double specialDouble(FuzzedDataProvider &provider)
{
    constexpr double doubles[] = {
            std::numeric_limits<double>::quiet_NaN(),
            -std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(),
            -0.0,
            std::numeric_limits<double>::max(),
            std::numeric_limits<double>::min(),
            std::numeric_limits<double>::denorm_min(),
            9007199254740993.0,
            9223372036854775808.0,
            18446744073709551616.0,
            0.1,
    };
    return provider.PickValueInArray(doubles);
}

QVariant otherScalar(FuzzedDataProvider &provider)
{
    switch (provider.ConsumeEnum<Scalar>()) {
    case Scalar::Float:
        return QVariant(rawOf<float>(provider));
    case Scalar::Short:
        return QVariant::fromValue(provider.ConsumeIntegral<short>());
    case Scalar::UShort:
        return QVariant::fromValue(provider.ConsumeIntegral<ushort>());
    case Scalar::Long:
        return QVariant::fromValue(provider.ConsumeIntegral<long>());
    case Scalar::ULong:
        return QVariant::fromValue(provider.ConsumeIntegral<ulong>());
    case Scalar::Char:
        return QVariant::fromValue(provider.ConsumeIntegral<char>());
    case Scalar::SignedChar:
        return QVariant::fromValue(provider.ConsumeIntegral<signed char>());
    case Scalar::UChar:
        return QVariant::fromValue(provider.ConsumeIntegral<uchar>());
    case Scalar::Char16:
        return QVariant(QChar(provider.ConsumeIntegral<char16_t>()));
    case Scalar::DateTime:
        return QVariant(QDateTime::fromMSecsSinceEpoch(provider.ConsumeIntegral<qint32>() * 1000LL,
                                                       QTimeZone::utc()));
    case Scalar::Date:
        return QVariant(QDate::fromJulianDay(provider.ConsumeIntegral<qint32>()));
    case Scalar::Time:
        return QVariant(
                QTime::fromMSecsSinceStartOfDay(provider.ConsumeIntegral<std::uint16_t>() * 1000));
    case Scalar::Url:
        return QVariant(
                QUrl(QString::fromUtf8(bytesOf(provider, provider.ConsumeIntegralInRange(0, 15)))));
    case Scalar::Uuid:
        return QVariant(QUuid::fromRfc4122(bytesOf(provider, 16)));
    case Scalar::Nullptr:
        return QVariant::fromValue(nullptr);
    case Scalar::Invalid:
        return QVariant();
    case Scalar::NullString:
        return QVariant(QMetaType::fromType<QString>());
    case Scalar::JsonNullOrUndefined:
        return QVariant::fromValue(
                QJsonValue(provider.ConsumeBool() ? QJsonValue::Null : QJsonValue::Undefined));
    case Scalar::CborSimpleType:
        return QVariant::fromValue(QCborValue(QCborSimpleType(provider.ConsumeIntegral<quint8>())));
    case Scalar::CborByteArray:
        return QVariant::fromValue(
                QCborValue(bytesOf(provider, provider.ConsumeIntegralInRange(0, 15))));
    case Scalar::BitArray:
        return QVariant(QBitArray(provider.ConsumeIntegralInRange(0, 15), true));
    case Scalar::Size: {
        const int width = provider.ConsumeIntegral<qint8>();
        return QVariant(QSize(width, provider.ConsumeIntegral<qint8>()));
    }
    case Scalar::Line:
        return QVariant(QLine(1, 2, 3, 4));
    case Scalar::Opaque:
        break;
    }
    return QVariant::fromValue(Opaque {provider.ConsumeIntegral<quint8>()});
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

Item fragment(FuzzedDataProvider &provider)
{
    const Form form = provider.ConsumeEnum<Form>();
    const std::size_t length = provider.ConsumeIntegralInRange<std::size_t>(0, maximumFragment);
    const QJsonDocument document = QJsonDocument::fromJson(bytesOf(provider, length));
    const QJsonValue root
            = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    const int rootDepth = depthOf(root);
    Item item {QVariant(), document.isNull() ? 0 : rootDepth, true, long(length) + 1};
    switch (form) {
    case Form::Variant:
        item.value = document.toVariant();
        break;
    case Form::Document:
        item.value = QVariant::fromValue(document);
        item.depth = rootDepth;
        break;
    case Form::Value:
        item.value = QVariant::fromValue(root);
        item.depth = rootDepth;
        break;
    case Form::CborValue:
        item.value = QVariant::fromValue(QCborValue::fromJsonValue(root));
        item.depth = rootDepth;
        break;
    case Form::ArrayOfDocument:
        item.value = QVariant::fromValue(document.array());
        item.depth = document.isArray() ? rootDepth : 1;
        break;
    }
    return item;
}

long costPerLevel(Nesting kind)
{
    // A QHash allocates a span of buckets per level: deep hashes are dear.
    return kind == Nesting::Hashes                                ? 16
            : kind == Nesting::Lists || kind == Nesting::CborTags ? 1
                                                                  : 2;
}

// Converting to a Qt JSON or CBOR type visits the whole item.
bool converts(Nesting kind)
{
    return kind >= Nesting::JsonArrays;
}

class Machine
{
public:
    explicit Machine(FuzzedDataProvider &provider)
        : m_provider(provider)
    { }

    Item run()
    {
        while (m_provider.remaining_bytes() > 0)
            step(m_provider.ConsumeEnum<Op>());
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

    bool afford(long weight)
    {
        if (weight > maximumWeight || m_work + weight > maximumWork)
            return false;
        m_work += weight;
        return true;
    }

    // Pops up to maximumPopped items, the deepest first in the result, if
    // their weight fits.
    bool popSome(std::vector<Item> &items, long &weight, std::size_t multiple = 1)
    {
        std::size_t count = multiple
                * m_provider.ConsumeIntegralInRange<std::size_t>(0, maximumPopped / multiple);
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

    void nest(Nesting kind, int levels)
    {
        if (m_stack.empty())
            return;
        Item &item = m_stack.back();
        levels = std::min(levels, maximumDepth - item.depth);
        const long cost = levels * costPerLevel(kind);
        if (levels <= 0 || !afford(cost + (converts(kind) ? item.weight : 0)))
            return;
        item.weight += cost;
        switch (kind) {
        case Nesting::Lists:
            for (int i = 0; i < levels; ++i)
                item.value = QVariant(QVariantList {item.value});
            break;
        case Nesting::Maps:
            for (int i = 0; i < levels; ++i)
                item.value = QVariant(QVariantMap {{QStringLiteral("k"), item.value}});
            break;
        case Nesting::Hashes:
            for (int i = 0; i < levels; ++i)
                item.value = QVariant(QVariantHash {{QStringLiteral("k"), item.value}});
            break;
        case Nesting::JsonArrays: {
            QJsonValue value = QJsonValue::fromVariant(item.value);
            for (int i = 0; i < levels; ++i) {
                QJsonArray outer;
                outer.append(value);
                value = outer;
            }
            item.value = QVariant::fromValue(value.toArray());
            break;
        }
        case Nesting::JsonObjects: {
            QJsonValue value = QJsonValue::fromVariant(item.value);
            for (int i = 0; i < levels; ++i)
                value = QJsonObject {{QStringLiteral("k"), value}};
            item.value = QVariant::fromValue(value.toObject());
            break;
        }
        case Nesting::CborArrays: {
            QCborValue value = QCborValue::fromVariant(item.value);
            for (int i = 0; i < levels; ++i) {
                QCborArray outer;
                outer.append(value);
                value = outer;
            }
            item.value = QVariant::fromValue(value.toArray());
            break;
        }
        case Nesting::CborMaps: {
            QCborValue value = QCborValue::fromVariant(item.value);
            for (int i = 0; i < levels; ++i) {
                QCborMap outer;
                outer.insert(i % 2 ? QCborValue(i) : QCborValue(QStringLiteral("k")), value);
                value = outer;
            }
            item.value = QVariant::fromValue(value.toMap());
            break;
        }
        case Nesting::CborTags: {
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

    // Pops items into a map or a hash, or a QJsonObject, each under a name of
    // its own: a name given twice would replace the earlier value.
    template<typename Container, typename Insert, typename ToVariant>
    void pushNamed(Insert insert, ToVariant toVariant)
    {
        std::vector<Item> items;
        long weight;
        if (!popSome(items, weight))
            return;
        Container container;
        std::vector<Item> kept;
        for (Item &item : items) {
            const QString name = memberName(m_provider);
            if (container.contains(name))
                continue;
            insert(container, name, item.value);
            kept.push_back(std::move(item));
        }
        push(containerOf(kept, toVariant(container), weight));
    }

    // Converts the top item, if its weight fits.
    template<typename Convert> void convertTop(Convert convert)
    {
        if (!m_stack.empty() && afford(m_stack.back().weight))
            convert(m_stack.back());
    }

    void step(Op op)
    {
        switch (op) {
        case Op::Bool:
            push({QVariant(m_provider.ConsumeBool())});
            break;
        case Op::Int:
            push({QVariant(m_provider.ConsumeIntegral<int>())});
            break;
        case Op::UInt:
            push({QVariant(m_provider.ConsumeIntegral<uint>())});
            break;
        case Op::LongLong:
            push({QVariant(m_provider.ConsumeIntegral<qlonglong>())});
            break;
        case Op::ULongLong:
            push({QVariant(m_provider.ConsumeIntegral<qulonglong>())});
            break;
        case Op::Double:
            push({QVariant(rawOf<double>(m_provider))});
            break;
        case Op::SpecialDouble:
            push({QVariant(specialDouble(m_provider))});
            break;
        case Op::Utf16String:
            push({QVariant(utf16Of(
                    m_provider,
                    m_provider.ConsumeIntegralInRange<std::size_t>(0, maximumStringUnits)))});
            break;
        case Op::SpecialString: {
            QString text = specialString(m_provider);
            if (m_provider.ConsumeBool())
                text += specialString(m_provider);
            push({QVariant(text)});
            break;
        }
        case Op::Bytes:
            push({QVariant(bytesOf(
                    m_provider, m_provider.ConsumeIntegralInRange<std::size_t>(0, maximumBytes)))});
            break;
        case Op::OtherScalar:
            push({otherScalar(m_provider)});
            break;
        case Op::JsonFragment:
            push(fragment(m_provider));
            break;
        case Op::List: {
            std::vector<Item> items;
            long weight;
            if (!popSome(items, weight))
                break;
            QVariantList list;
            for (const Item &item : items)
                list.append(item.value);
            push(containerOf(items, QVariant(list), weight));
            break;
        }
        case Op::StringList: {
            std::vector<Item> items;
            long weight;
            if (!popSome(items, weight))
                break;
            QStringList list;
            for (const Item &item : items)
                list.append(item.value.toString());
            push({QVariant(list), 1, true, weight});
            break;
        }
        case Op::Map:
            pushNamed<QVariantMap>([](QVariantMap &map, const QString &name,
                                      const QVariant &value) { map.insert(name, value); },
                                   [](const QVariantMap &map) { return QVariant(map); });
            break;
        case Op::Hash:
            pushNamed<QVariantHash>([](QVariantHash &hash, const QString &name,
                                       const QVariant &value) { hash.insert(name, value); },
                                    [](const QVariantHash &hash) { return QVariant(hash); });
            break;
        case Op::JsonArray: {
            std::vector<Item> items;
            long weight;
            if (!popSome(items, weight))
                break;
            QJsonArray array;
            for (const Item &item : items)
                array.append(QJsonValue::fromVariant(item.value));
            push(containerOf(items, QVariant::fromValue(array), weight));
            break;
        }
        case Op::JsonObject:
            pushNamed<QJsonObject>(
                    [](QJsonObject &object, const QString &name, const QVariant &value) {
                        object.insert(name, QJsonValue::fromVariant(value));
                    },
                    [](const QJsonObject &object) { return QVariant::fromValue(object); });
            break;
        case Op::ToJsonValue:
            convertTop([](Item &item) {
                item.value = QVariant::fromValue(QJsonValue::fromVariant(item.value));
            });
            break;
        case Op::ToJsonDocument:
            convertTop([](Item &item) {
                const QJsonValue value = QJsonValue::fromVariant(item.value);
                if (value.isArray()) {
                    item.value = QVariant::fromValue(QJsonDocument(value.toArray()));
                } else if (value.isObject()) {
                    item.value = QVariant::fromValue(QJsonDocument(value.toObject()));
                } else {
                    // Qt writes a null document inside a container as {}.
                    item = Item {QVariant::fromValue(QJsonDocument()), 1, true, 1};
                }
            });
            break;
        case Op::CborArray: {
            std::vector<Item> items;
            long weight;
            if (!popSome(items, weight))
                break;
            QCborArray array;
            for (const Item &item : items)
                array.append(QCborValue::fromVariant(item.value));
            push(containerOf(items, QVariant::fromValue(array), weight));
            break;
        }
        case Op::CborMap: {
            // Keys may be anything, containers included; Qt writes those as
            // JSON text of their own.
            std::vector<Item> items;
            long weight;
            if (!popSome(items, weight, 2))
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
        case Op::CborTag:
            nest(Nesting::CborTags, 1);
            break;
        case Op::ToCborValue:
            convertTop([](Item &item) {
                item.value = QVariant::fromValue(QCborValue::fromVariant(item.value));
            });
            break;
        case Op::NestDeep: {
            const Nesting kind = m_provider.ConsumeEnum<Nesting>();
            nest(kind, m_provider.ConsumeIntegralInRange(0, maximumDepth));
            break;
        }
        case Op::NestToLimit: {
            const Nesting kind = m_provider.ConsumeEnum<Nesting>();
            const int offset = m_provider.ConsumeIntegralInRange(-limitSlack, limitSlack);
            if (!m_stack.empty())
                nest(kind, TolvanePrivate::maximumNesting + offset - m_stack.back().depth);
            break;
        }
        case Op::Duplicate:
            if (!m_stack.empty() && m_stack.back().weight <= maximumWeight / 2)
                push(m_stack.back());
            break;
        case Op::Swap:
            if (m_stack.size() >= 2)
                std::swap(m_stack[m_stack.size() - 1], m_stack[m_stack.size() - 2]);
            break;
        }
    }

    FuzzedDataProvider &m_provider;
    std::vector<Item> m_stack;
    long m_work = 0;
};

} // namespace

Item build(FuzzedDataProvider &provider)
{
    return Machine(provider).run();
}

int deepestNesting(Nesting kind)
{
    const long leafWeight = 1;
    const long budget = maximumWeight - (converts(kind) ? leafWeight : 0);
    return int(std::min<long>(maximumDepth, budget / costPerLevel(kind)));
}

Program &Program::number(std::uint64_t offset, std::uint64_t range)
{
    // Most significant byte first, as many bytes as the range needs.
    int bytes = 0;
    while (bytes < 8 && (range >> (8 * bytes)) > 0)
        ++bytes;
    for (int i = bytes - 1; i >= 0; --i)
        m_back += char((offset >> (8 * i)) & 0xFF);
    return *this;
}

QByteArray Program::data() const
{
    QByteArray back = m_back;
    std::reverse(back.begin(), back.end());
    return m_front + back;
}

} // namespace ValueBuilder
