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

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// QVariant can hold this type once it is declared as a metatype, but no conversion from it is
// registered here, so it shows how the code under test treats a value it has no rule for. The
// payload comes from one byte of input in otherScalar().
struct Opaque
{
    int payload = 0;
};

} // namespace

// Must stand at global scope, after Opaque is complete and before otherScalar() passes one to
// QVariant::fromValue().
Q_DECLARE_METATYPE(Opaque)

namespace ValueBuilder {

namespace {

using namespace FuzzCommon;

// Elements Qt visits to write one value (a shared copy counts each time it
// appears), and what the builder may spend on one input. Both keep an input's
// run time bounded: the checks convert the value several times, and the
// slowest inputs would come to fill the fuzzer's time. Each kind of nesting
// still fits past the parser's limit, around a value as broad as any.
//
// Breadth counts the elements of a value outside its nesting chains. The
// library's loops over members and elements tell no more apart past a few
// dozen, while each element costs allocations in every conversion that the
// checks make: wide values used to take most of the fuzzer's time.
constexpr long maximumBreadth = 256;
// Leaves room for maximumDepth levels at the dearest weight, 2 per level, around a value of the
// full breadth. It limits what a single operation asks for, not a running total.
constexpr long maximumWeight = 2 * maximumDepth + maximumBreadth;
// Unlike the weight, this is a total over the whole program. Hashes cost 16 per level, so one
// chain of them to full depth uses 16 * maximumDepth and leaves 4 * maximumBreadth for all other
// operations.
constexpr long maximumWork = 16 * maximumDepth + 4 * maximumBreadth;
constexpr std::size_t maximumStack = 64;

// Makes a string of raw UTF-16 units without checking them, so unpaired surrogates get through.
// The length follows the bytes received rather than those asked for, and an odd last byte is
// dropped: 5 bytes give 2 units.
QString utf16Of(FuzzInput &input, std::size_t units)
{
    const QByteArray bytes = input.bytes(units * sizeof(char16_t));
    // Copied, not cast: the bytes need not be aligned for char16_t.
    QString text(bytes.size() / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    std::memcpy(text.data(), bytes.constData(), std::size_t(text.size()) * sizeof(char16_t));
    return text;
}

// Takes the object representation straight from the input, so a floating-point result can be a NaN
// with any payload, an infinity or a subnormal. Only types of 4 or 8 bytes compile, because Bits
// must match T in size.
template<typename T> T rawOf(FuzzInput &input)
{
    static_assert(std::is_trivially_copyable_v<T>);
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    static_assert(sizeof(Bits) == sizeof(T));
    const Bits bits = input.integral<Bits>();
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Picks from strings that are hard to write or read back: byte order marks in several places, lone
// or reversed surrogates, control characters, and the key names that memberName() uses as well.
QString specialString(FuzzInput &input)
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
    return input.pick(strings);
}

// The order gives each name its number, so moving an enumerator changes what existing inputs mean.
// kMaxValue must stay equal to the last one, or the names after it are out of reach.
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

// Names may repeat, above all the plain ones, which have only the digits of a small range to tell
// them apart. Callers must therefore drop duplicates themselves, as pushNamed() does.
QString memberName(FuzzInput &input)
{
    switch (input.choice<Name>()) {
    case Name::BoolKey:
        return boolKey;
    case Name::StringKey:
        return stringKey;
    case Name::NumberKey:
        return numberKey;
    case Name::BoolKeyLowered:
        // Differs from the real key in case at most, so that a comparison that ignores case would
        // show up.
        return boolKey.toLower();
    case Name::NumberKeyAfterSpace:
        return QLatin1Char(' ') + numberKey;
    case Name::ByteOrderMarkFirst:
        return QStringLiteral("\uFEFFk");
    case Name::Special:
        return specialString(input);
    case Name::Plain:
        break;
    }
    return QStringLiteral("k%1").arg(input.inRange(0, 7));
}

// Holds values at the edges of what a double or an integer can carry. 9007199254740993 is 2^53 +
// 1, which no double holds, so the literal rounds to 2^53. The next two, 2^63 and 2^64, are each
// one past the largest signed and unsigned 64-bit integer.
double specialDouble(FuzzInput &input)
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
    return input.pick(doubles);
}

QVariant otherScalar(FuzzInput &input)
{
    switch (input.choice<Scalar>()) {
    case Scalar::Float:
        return QVariant(rawOf<float>(input));
    case Scalar::Short:
        return QVariant::fromValue(input.integral<short>());
    case Scalar::UShort:
        return QVariant::fromValue(input.integral<ushort>());
    case Scalar::Long:
        return QVariant::fromValue(input.integral<long>());
    case Scalar::ULong:
        return QVariant::fromValue(input.integral<ulong>());
    case Scalar::Char:
        return QVariant::fromValue(input.integral<char>());
    case Scalar::SignedChar:
        return QVariant::fromValue(input.integral<signed char>());
    case Scalar::UChar:
        return QVariant::fromValue(input.integral<uchar>());
    case Scalar::Char16:
        return QVariant(QChar(input.integral<char16_t>()));
    case Scalar::DateTime:
        // The LL suffix makes the product 64 bits wide: the largest qint32, 2147483647, times 1000
        // would overflow an int.
        return QVariant(QDateTime::fromMSecsSinceEpoch(input.integral<qint32>() * 1000LL,
                                                       QTimeZone::utc()));
    case Scalar::Date:
        return QVariant(QDate::fromJulianDay(input.integral<qint32>()));
    case Scalar::Time:
        // A 16-bit count of seconds always falls within a day: 65535 seconds is 18:12:15, so the
        // time is valid for any input.
        return QVariant(QTime::fromMSecsSinceStartOfDay(input.integral<std::uint16_t>() * 1000));
    case Scalar::Url:
        return QVariant(QUrl(QString::fromUtf8(input.bytes(input.inRange(0, 15)))));
    case Scalar::Uuid:
        return QVariant(QUuid::fromRfc4122(input.bytes(16)));
    case Scalar::Nullptr:
        return QVariant::fromValue(nullptr);
    case Scalar::Invalid:
        return QVariant();
    case Scalar::NullString:
        return QVariant(QMetaType::fromType<QString>());
    case Scalar::JsonNullOrUndefined:
        return QVariant::fromValue(
                QJsonValue(input.boolean() ? QJsonValue::Null : QJsonValue::Undefined));
    case Scalar::CborSimpleType:
        return QVariant::fromValue(QCborValue(QCborSimpleType(input.integral<quint8>())));
    case Scalar::CborByteArray:
        return QVariant::fromValue(QCborValue(input.bytes(input.inRange(0, 15))));
    case Scalar::BitArray:
        return QVariant(QBitArray(input.inRange(0, 15), true));
    case Scalar::Size: {
        // The width is read in a statement of its own because C++ leaves the order in which
        // arguments are evaluated open. Two reads in one call could swap width and height between
        // compilers, and an input would not give the same value everywhere.
        const int width = input.integral<qint8>();
        return QVariant(QSize(width, input.integral<qint8>()));
    }
    case Scalar::Line:
        return QVariant(QLine(1, 2, 3, 4));
    case Scalar::Opaque:
        break;
    }
    return QVariant::fromValue(Opaque {input.integral<quint8>()});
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

// Parses a piece of the input as JSON and wraps the result in one of several types. Text that does
// not parse is not rejected: the document is then null, and root becomes an empty object of depth
// 1.
Item fragment(FuzzInput &input)
{
    const Form form = input.choice<Form>();
    const std::size_t length = input.inRange<std::size_t>(0, maximumFragment);
    const QJsonDocument document = QJsonDocument::fromJson(input.bytes(length));
    const QJsonValue root
            = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    const int rootDepth = depthOf(root);
    // Each element takes at least one byte of text, so the length bounds the number of elements;
    // the 1 added keeps the weight positive for empty text. [1,2] has 5 bytes and 3 elements, and
    // weighs 6. The depth is 0 for a null document because toVariant() then gives an invalid
    // QVariant, while the forms below that keep a container set rootDepth again.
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
        // array() gives an empty array for a document that holds an object or nothing, so the
        // depth of root would be wrong there and 1 is right.
        item.depth = document.isArray() ? rootDepth : 1;
        break;
    }
    return item;
}

// The price of one nested level against maximumWeight. deepestNesting() divides by it, so it must
// never be zero.
long weightPerLevel(Nesting kind)
{
    return kind == Nesting::Lists || kind == Nesting::CborTags ? 1 : 2;
}

long workPerLevel(Nesting kind)
{
    // A QHash allocates a span of buckets per level: deep hashes are dear to
    // build, though no dearer to write.
    return kind == Nesting::Hashes ? 16 : weightPerLevel(kind);
}

// Converting to a Qt JSON or CBOR type visits the whole item.
bool converts(Nesting kind)
{
    // Relies on the order of the enumerators: every kind that converts its inner value must be
    // declared at or after JsonArrays, and the kinds that only wrap a QVariant before it.
    return kind >= Nesting::JsonArrays;
}

// A value made only once something needs it: of the items that a program
// pushes, most never reach the one that is checked, and building them would
// cost most of an input's time. The program is still read to its end as it
// comes, so that an input always gives the same value.
class Lazy
{
public:
    explicit Lazy(QVariant value)
        : m_value(std::move(value))
    { }
    explicit Lazy(std::function<QVariant()> make)
        : m_make(std::move(make))
    { }

    // Makes the value on the first call and returns the stored one afterwards. A maker usually
    // calls value() on the items it captured, so one call can work its way down a whole tree. The
    // reference holds as long as this object lives.
    const QVariant &value()
    {
        if (m_make) {
            m_value = m_make();
            // Marks the value as made, which the value itself could not show, since an invalid
            // QVariant is a legitimate result. It also releases the items that the maker captured.
            m_make = nullptr;
        }
        return m_value;
    }

private:
    QVariant m_value;
    std::function<QVariant()> m_make;
};

// An Item whose value may not be made yet; copies share it, as copies of a
// QVariant share its data.
struct Pending
{
    // Operations on an item put a new Lazy here and leave the old one as it was, so a duplicate
    // elsewhere on the stack does not change with it.
    std::shared_ptr<Lazy> value;
    int depth = 0;
    bool exact = true;
    long weight = 1;
    long breadth = 1; // the weight less that of Op::NestDeep's levels
};

Pending made(QVariant value)
{
    return Pending {std::make_shared<Lazy>(std::move(value))};
}

template<typename Make> std::shared_ptr<Lazy> later(Make make)
{
    return std::make_shared<Lazy>(std::function<QVariant()>(std::move(make)));
}

using Values = std::vector<std::shared_ptr<Lazy>>;

// Copies only the shared pointers, in order. Makers capture these, so they keep the values alive
// after the items have left the stack.
Values valuesOf(const std::vector<Pending> &items)
{
    Values values;
    for (const Pending &item : items)
        values.push_back(item.value);
    return values;
}

// Wraps inner in the given number of levels. For the JSON and CBOR kinds inner is converted once,
// before the wrapping starts, which is why nest() charges its weight once and not per level.
QVariant nested(Nesting kind, int levels, const QVariant &inner)
{
    using TestValues::nestedContainers;
    switch (kind) {
    case Nesting::Lists:
        return nestedContainers<QVariantList>(levels, inner);
    case Nesting::Maps:
        return nestedContainers<QVariantMap>(levels, inner);
    case Nesting::Hashes:
        return nestedContainers<QVariantHash>(levels, inner);
    case Nesting::JsonArrays:
        return QVariant::fromValue(
                nestedContainers<QJsonArray>(levels, QJsonValue::fromVariant(inner)));
    case Nesting::JsonObjects:
        return QVariant::fromValue(
                nestedContainers<QJsonObject>(levels, QJsonValue::fromVariant(inner)));
    case Nesting::CborArrays:
        return QVariant::fromValue(
                nestedContainers<QCborArray>(levels, QCborValue::fromVariant(inner)));
    case Nesting::CborMaps:
        return QVariant::fromValue(
                nestedContainers<QCborMap>(levels, QCborValue::fromVariant(inner)));
    case Nesting::CborTags: {
        QCborValue value = QCborValue::fromVariant(inner);
        for (int i = 0; i < levels; ++i)
            value = QCborValue(QCborTag(1000 + i % 3), value);
        return QVariant::fromValue(value);
    }
    }
    return inner;
}

// A stack machine that reads the input as a program. Each step() takes one operation and its
// operands: scalars are pushed, containers pop several items and push one, and other operations
// rework the top. Values stay unmade in a Lazy while depth, weight and breadth are worked out at
// once, so afford() can refuse an operation before it costs anything. A refused operation is
// skipped and the program goes on, so no input is invalid.
class Machine
{
public:
    explicit Machine(FuzzInput &input)
        : m_input(input)
    { }

    Item run()
    {
        // The loop ends only because reading an operation uses up input.
        while (m_input.remaining() > 0)
            step(m_input.choice<Op>());
        if (m_stack.empty())
            return Item {QVariant(), 0, true, 1};
        const Pending &top = m_stack.back();
        // Making the top item sets off the makers of everything inside it. Items below it on the
        // stack are discarded, unmade unless an earlier step needed them.
        return Item {top.value->value(), top.depth, top.exact, top.weight};
    }

private:
    void push(Pending item)
    {
        // A push onto a full stack is dropped without notice. The operands have been read by then,
        // so the rest of the program is read the same way.
        if (m_stack.size() < maximumStack)
            m_stack.push_back(std::move(item));
    }

    // Checks both limits and charges the work only when both hold. Work is never given back, even
    // if the item is later dropped, so callers should ask just before they act.
    bool afford(long weight, long work)
    {
        if (weight > maximumWeight || m_work + work > maximumWork)
            return false;
        m_work += work;
        return true;
    }

    bool afford(long weight) { return afford(weight, weight); }

    // Pops up to maximumPopped items, the deepest first in the result, if
    // their weight and breadth fit.
    bool popSome(std::vector<Pending> &items, long &weight, long &breadth, std::size_t multiple = 1)
    {
        // The number is always read, even with an empty stack. With multiple 2 it is even, but the
        // cut to the stack's size can make it odd: 4 asked for with 3 items present pops 3.
        std::size_t count = multiple * m_input.inRange<std::size_t>(0, maximumPopped / multiple);
        count = std::min(count, m_stack.size());
        // Starts at 1 for the container itself, so three scalars make a weight of 4 and no items
        // at all an empty container of weight 1.
        weight = 1;
        breadth = 1;
        for (std::size_t i = m_stack.size() - count; i < m_stack.size(); ++i) {
            weight += m_stack[i].weight;
            breadth += m_stack[i].breadth;
        }
        // Breadth is tested first, so a value that is too broad is refused without a charge. On
        // failure the items stay on the stack untouched.
        if (breadth > maximumBreadth || !afford(weight))
            return false;
        items.assign(std::make_move_iterator(m_stack.end() - qsizetype(count)),
                     std::make_move_iterator(m_stack.end()));
        // Removes the slots whose contents were just moved out.
        m_stack.resize(m_stack.size() - count);
        return true;
    }

    static Pending containerOf(const std::vector<Pending> &items, std::shared_ptr<Lazy> value,
                               long weight, long breadth)
    {
        // Depth starts at 1, which is right for an empty container or one of scalars; an item of
        // depth 2 raises it to 3. One inexact item makes the container inexact.
        Pending result {std::move(value), 1, true, weight, breadth};
        for (const Pending &item : items) {
            result.depth = std::max(result.depth, item.depth + 1);
            result.exact = result.exact && item.exact;
        }
        return result;
    }

    // Pops items into a container made by `fill` from their values.
    template<typename Fill> void pushContainer(Fill fill)
    {
        std::vector<Pending> items;
        long weight;
        long breadth;
        if (!popSome(items, weight, breadth))
            return;
        // Both arguments only read items, so the order in which they are evaluated does not
        // matter. Moving items into either one would change that.
        push(containerOf(items, later([fill, values = valuesOf(items)] { return fill(values); }),
                         weight, breadth));
    }

    void nest(Nesting kind, int levels)
    {
        if (m_stack.empty())
            return;
        Pending &item = m_stack.back();
        // Keeps the result within maximumDepth. The count may come out zero or negative, as when
        // NestToLimit meets an item that is already deeper; the test below then leaves the item
        // alone.
        levels = std::min(levels, maximumDepth - item.depth);
        const long weight = levels * weightPerLevel(kind);
        // Wrapping in a QVariant container shares the inner value, so only the new levels are
        // charged. For an item of weight 10, three levels of maps ask for 6, while three JSON
        // objects ask for 16 because the item is converted too.
        const long conversion = converts(kind) ? item.weight : 0;
        if (levels <= 0 || !afford(weight + conversion, levels * workPerLevel(kind) + conversion))
            return;
        item.weight += weight;
        // The capture takes the old pointer before the assignment replaces it, so the new Lazy
        // holds the value it wraps.
        item.value = later([kind, levels, inner = item.value] {
            return nested(kind, levels, inner->value());
        });
        if (kind == Nesting::CborTags) {
            // Qt may write some tags as something else than their content.
            item.depth = 0;
            item.exact = false;
            return;
        }
        item.depth += levels;
    }

    // Pops items into a map or a hash, or a QJsonObject, each under a name of
    // its own: a name given twice would replace the earlier value.
    template<typename Container, typename Insert, typename ToVariant>
    void pushNamed(Insert insert, ToVariant toVariant)
    {
        std::vector<Pending> items;
        long weight;
        long breadth;
        if (!popSome(items, weight, breadth))
            return;
        QStringList names;
        std::vector<Pending> kept;
        for (Pending &item : items) {
            // Names are read here and not in the maker: a maker runs late or never, and would take
            // its bytes from the wrong place in the program.
            const QString name = memberName(m_input);
            if (names.contains(name))
                continue;
            names.append(name);
            // names and kept grow together, so index i means the same entry in both. With names
            // k1, k1, k2 the first and third items stay. The second no longer counts for depth,
            // but the weight passed on still includes it.
            kept.push_back(std::move(item));
        }
        push(containerOf(kept, later([=, values = valuesOf(kept)] {
                             Container container;
                             for (std::size_t i = 0; i < values.size(); ++i)
                                 insert(container, names.at(qsizetype(i)), values[i]->value());
                             return toVariant(container);
                         }),
                         weight, breadth));
    }

    // Converts the top item, if its weight fits.
    template<typename Convert> void convertTop(Convert convert)
    {
        // Charges the item's whole weight because a conversion visits all of it. Depth, exactness
        // and weight are carried over unchanged.
        if (!m_stack.empty() && afford(m_stack.back().weight)) {
            Pending &item = m_stack.back();
            item.value = later([convert, inner = item.value] { return convert(inner->value()); });
        }
    }

    void step(Op op)
    {
        switch (op) {
        case Op::Bool:
            push(made(QVariant(m_input.boolean())));
            break;
        case Op::Int:
            push(made(QVariant(m_input.integral<int>())));
            break;
        case Op::UInt:
            push(made(QVariant(m_input.integral<uint>())));
            break;
        case Op::LongLong:
            push(made(QVariant(m_input.integral<qlonglong>())));
            break;
        case Op::ULongLong:
            push(made(QVariant(m_input.integral<qulonglong>())));
            break;
        case Op::Double:
            push(made(QVariant(rawOf<double>(m_input))));
            break;
        case Op::SpecialDouble:
            push(made(QVariant(specialDouble(m_input))));
            break;
        case Op::Utf16String:
            push(made(QVariant(
                    utf16Of(m_input, m_input.inRange<std::size_t>(0, maximumStringUnits)))));
            break;
        case Op::SpecialString: {
            QString text = specialString(m_input);
            // Joining two strings gives cases the table lacks: 0xD800 followed by the reversed
            // pair 0xDC00 0xD800 makes one valid surrogate pair and then a lone surrogate.
            if (m_input.boolean())
                text += specialString(m_input);
            push(made(QVariant(text)));
            break;
        }
        case Op::Bytes:
            push(made(QVariant(m_input.bytes(m_input.inRange<std::size_t>(0, maximumBytes)))));
            break;
        case Op::OtherScalar:
            push(made(otherScalar(m_input)));
            break;
        case Op::JsonFragment: {
            Item item = fragment(m_input);
            // The weight is given as breadth too, since none of the fragment's nesting came from
            // nest().
            push(Pending {std::make_shared<Lazy>(std::move(item.value)), item.depth, item.exact,
                          item.weight, item.weight});
            break;
        }
        case Op::List:
            pushContainer([](const Values &values) {
                QVariantList list;
                for (const auto &value : values)
                    list.append(value->value());
                return QVariant(list);
            });
            break;
        case Op::StringList: {
            std::vector<Pending> items;
            long weight;
            long breadth;
            if (!popSome(items, weight, breadth))
                break;
            // Each item is reduced to a string, so the depth is 1 however deep the items were, and
            // their exactness no longer matters. That is why containerOf() is not used.
            push(Pending {later([values = valuesOf(items)] {
                              QStringList list;
                              for (const auto &value : values)
                                  list.append(value->value().toString());
                              return QVariant(list);
                          }),
                          1, true, weight, breadth});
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
        case Op::JsonArray:
            pushContainer([](const Values &values) {
                QJsonArray array;
                for (const auto &value : values)
                    array.append(QJsonValue::fromVariant(value->value()));
                return QVariant::fromValue(array);
            });
            break;
        case Op::JsonObject:
            pushNamed<QJsonObject>(
                    [](QJsonObject &object, const QString &name, const QVariant &value) {
                        object.insert(name, QJsonValue::fromVariant(value));
                    },
                    [](const QJsonObject &object) { return QVariant::fromValue(object); });
            break;
        case Op::ToJsonValue:
            convertTop([](const QVariant &value) {
                return QVariant::fromValue(QJsonValue::fromVariant(value));
            });
            break;
        case Op::ToJsonDocument:
            // What the item becomes depends on its value: made now.
            if (!m_stack.empty() && afford(m_stack.back().weight)) {
                Pending &item = m_stack.back();
                // The result is stored in the shared Lazy, so duplicates of this item do not make
                // it again.
                const QJsonValue value = QJsonValue::fromVariant(item.value->value());
                if (value.isArray()) {
                    item.value = std::make_shared<Lazy>(
                            QVariant::fromValue(QJsonDocument(value.toArray())));
                } else if (value.isObject()) {
                    item.value = std::make_shared<Lazy>(
                            QVariant::fromValue(QJsonDocument(value.toObject())));
                } else {
                    // Qt writes a null document inside a container as {}.
                    item = Pending {std::make_shared<Lazy>(QVariant::fromValue(QJsonDocument())), 1,
                                    true, 1};
                }
            }
            break;
        case Op::CborArray:
            pushContainer([](const Values &values) {
                QCborArray array;
                for (const auto &value : values)
                    array.append(QCborValue::fromVariant(value->value()));
                return QVariant::fromValue(array);
            });
            break;
        case Op::CborMap: {
            // Keys may be anything, containers included; Qt writes those as
            // JSON text of their own. A name written twice would replace the
            // earlier value, and keys that differ as CBOR (false and a tagged
            // false) may write the same name, so the names are made now.
            std::vector<Pending> items;
            long weight;
            long breadth;
            if (!popSome(items, weight, breadth, 2))
                break;
            std::vector<QCborValue> keys;
            QStringList names;
            Values values;
            Pending result {nullptr, 1, true, weight, breadth};
            int deepestKey = 0;
            // Items are taken as key, value, key, value. The condition on i + 1 skips a last item
            // without a partner.
            for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
                QCborValue key = QCborValue::fromVariant(items[i].value->value());
                // Asks Qt for the name by writing a map of just this key to JSON, so names are
                // compared as they will appear in the output.
                const QString name = QCborMap {{key, QCborValue()}}.toJsonObject().begin().key();
                if (names.contains(name))
                    continue;
                names.append(name);
                keys.push_back(std::move(key));
                values.push_back(items[i + 1].value);
                deepestKey = std::max(deepestKey, items[i].depth);
                result.exact = result.exact && items[i].exact && items[i + 1].exact;
                result.depth = std::max(result.depth, items[i + 1].depth + 1);
            }
            // Keys turn into text and add nothing to the map's depth, but one nested as deeply as
            // the map itself makes that depth unreliable. A key of depth 2 with a scalar value
            // gives 2 < 1, so not exact; a key and a value of depth 1 each give 1 < 2 and stay
            // exact.
            result.exact = result.exact && deepestKey < result.depth;
            result.value = later([keys, values] {
                QCborMap map;
                for (std::size_t i = 0; i < keys.size(); ++i)
                    map.insert(keys[i], QCborValue::fromVariant(values[i]->value()));
                return QVariant::fromValue(map);
            });
            push(std::move(result));
            break;
        }
        case Op::CborTag:
            nest(Nesting::CborTags, 1);
            break;
        case Op::ToCborValue:
            convertTop([](const QVariant &value) {
                return QVariant::fromValue(QCborValue::fromVariant(value));
            });
            break;
        case Op::NestDeep: {
            // Kind and count are read in separate statements, so their order in the input is
            // fixed.
            const Nesting kind = m_input.choice<Nesting>();
            nest(kind, m_input.inRange(0, maximumDepth));
            break;
        }
        case Op::NestToLimit: {
            const Nesting kind = m_input.choice<Nesting>();
            const int offset = m_input.inRange(-limitSlack, limitSlack);
            if (!m_stack.empty())
                nest(kind, TolvanePrivate::maximumNesting + offset - m_stack.back().depth);
            break;
        }
        case Op::Duplicate:
            // The copy shares the value and costs no work, but its weight counts again in any
            // container that takes both. The bound stops repeated doubling.
            if (!m_stack.empty() && m_stack.back().weight <= maximumWeight / 2)
                push(m_stack.back());
            break;
        case Op::Swap:
            if (m_stack.size() >= 2)
                std::swap(m_stack[m_stack.size() - 1], m_stack[m_stack.size() - 2]);
            break;
        }
    }

    FuzzInput &m_input;
    std::vector<Pending> m_stack;
    long m_work = 0;
};

} // namespace

Item build(FuzzInput &input)
{
    return Machine(input).run();
}

// Solves the checks in nest() for the number of levels, for a fresh program with one scalar of
// weight 1 on the stack. It must change along with nest(). With the present constants maximumDepth
// is the smallest term for every kind; hashes, for one, could afford 64 levels more.
int deepestNesting(Nesting kind)
{
    const long leafWeight = 1;
    const long conversion = converts(kind) ? leafWeight : 0;
    return int(std::min({long(maximumDepth), (maximumWeight - conversion) / weightPerLevel(kind),
                         (maximumWork - conversion) / workPerLevel(kind)}));
}

Program &Program::number(std::uint64_t offset, std::uint64_t range)
{
    // Most significant byte first, as many bytes as the range needs.
    int bytes = 0;
    // The test on bytes comes first because shifting a 64-bit value by 64 is undefined. A range of
    // 0 takes no bytes, 255 takes one and 300 takes two; offset 258 in a range of 300 appends 1,
    // then 2.
    while (bytes < 8 && (range >> (8 * bytes)) > 0)
        ++bytes;
    for (int i = bytes - 1; i >= 0; --i)
        m_back += char((offset >> (8 * i)) & 0xFF);
    return *this;
}

// Numbers are laid out backwards from the end, so a reader that starts at the last byte meets the
// first number first, high byte first. Back bytes 1, 2, 5 after a front of AB give A, B, 5, 2, 1.
// Reversing a copy leaves the program free to grow further.
QByteArray Program::data() const
{
    QByteArray back = m_back;
    std::reverse(back.begin(), back.end());
    return m_front + back;
}

} // namespace ValueBuilder
