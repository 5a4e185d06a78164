// SPDX-License-Identifier: MIT
// Builds a QVariant from fuzzer input, read as a small stack program: every
// wrapped type, the unsupported ones, each container that Qt's writer
// descends into (variant lists, maps and hashes, string lists, the Qt JSON
// and CBOR types), and nesting far beyond the parser's 1024 levels with one
// cheap instruction. Program writes such input, for the seed corpus.
//
// Instructions and their numbers come from the end of the input, text and
// bytes from the front (fuzzinput.h).
#ifndef TOLVANE_FUZZ_VALUEBUILDER_H
#define TOLVANE_FUZZ_VALUEBUILDER_H

#include "fuzzinput.h"
#include "nestinglimit.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace ValueBuilder {

// Past the parser's limit by a margin: the library looks no deeper than one
// level past it, so deeper levels would only exercise Qt, at the cost of
// building and destroying them for each input. tst_limits takes each kind of
// nesting to 30,000 levels, past where Qt's writer would exhaust an 8 MiB
// stack.
constexpr int maximumDepth = TolvanePrivate::maximumNesting + 8;
// How far from the parser's limit Op::NestToLimit may land.
constexpr int limitSlack = 2;
constexpr std::size_t maximumStringUnits = 31;
constexpr std::size_t maximumBytes = 31;
constexpr std::size_t maximumPopped = 7;
constexpr std::size_t maximumFragment = 65535;

enum class Op {
    Bool, // the lowest bit of a number
    Int,
    UInt,
    LongLong,
    ULongLong,
    Double, // any bit pattern
    SpecialDouble, // NaN, the infinities, -0.0, the extremes of the range
    Utf16String, // a length, then raw UTF-16 (lone surrogates included)
    SpecialString, // one or two of: U+FEFF, surrogates, NUL, the keys ...
    Bytes, // a length, then raw bytes: invalid UTF-8, a byte-order mark, NULs
    OtherScalar, // a Scalar: values that are never wrapped
    JsonFragment, // a Form, a 16-bit length, then JSON text as Qt reads it
    List, // each container pops up to maximumPopped items
    StringList,
    Map, // each item takes a member name, one of the keys among them
    Hash,
    JsonArray,
    JsonObject,
    ToJsonValue, // converts the top item
    ToJsonDocument,
    CborArray,
    CborMap, // keys are items too, containers included
    CborTag, // one level of Nesting::CborTags
    ToCborValue,
    NestDeep, // a Nesting and a number of levels up to maximumDepth
    NestToLimit, // a Nesting and a distance from the limit within limitSlack
    Duplicate,
    Swap,
    kMaxValue = Swap,
};

// What Op::NestDeep and Op::NestToLimit wrap the top item in, level by level.
enum class Nesting {
    Lists,
    Maps,
    Hashes,
    JsonArrays,
    JsonObjects,
    CborArrays,
    CborMaps,
    CborTags,
    kMaxValue = CborTags,
};

// The forms of Op::JsonFragment: what Qt's parser produced, held as ...
enum class Form {
    Variant, // QJsonDocument::toVariant()
    Document,
    Value,
    CborValue,
    ArrayOfDocument, // QJsonDocument::array(), empty for an object
    kMaxValue = ArrayOfDocument,
};

enum class Scalar {
    Float,
    Short,
    UShort,
    Long,
    ULong,
    Char,
    SignedChar,
    UChar,
    Char16,
    DateTime,
    Date,
    Time,
    Url,
    Uuid,
    Nullptr,
    Invalid,
    NullString,
    JsonNullOrUndefined,
    CborSimpleType,
    CborByteArray,
    BitArray,
    Size,
    Line,
    Opaque, // a type of the harness's own, unknown to Qt's JSON writer
    kMaxValue = Opaque,
};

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

// Runs the program to the end of the input; the result is the item on top
// of the stack, an invalid QVariant when the stack is empty.
Item build(FuzzInput &input);

// The most levels of `kind` that Op::NestDeep wraps a lone scalar in: up to
// maximumDepth, as far as the builder's budget for one input allows.
int deepestNesting(Nesting kind);

// Writes a program for build(): numbers in the order build() reads them,
// placed where FuzzInput looks for them.
class Program
{
public:
    // An Op, Nesting, Form or Scalar, as FuzzInput::choice reads it.
    template<typename Enum> Program &choice(Enum value)
    {
        return number(std::uint64_t(value), std::uint64_t(Enum::kMaxValue));
    }

    // A number within [minimum, maximum], as FuzzInput::inRange reads it.
    template<typename T> Program &inRange(T value, T minimum, T maximum)
    {
        static_assert(std::is_integral_v<T>);
        // Differences taken modulo 2^64, as FuzzInput takes them.
        const auto wide = [](T v) { return static_cast<std::uint64_t>(v); };
        return number(wide(value) - wide(minimum), wide(maximum) - wide(minimum));
    }
    // A number of type T, as FuzzInput::integral<T> reads it.
    template<typename T> Program &integral(T value)
    {
        return inRange(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    }
    // The length and the data of Op::Bytes, Op::Utf16String and
    // Op::JsonFragment, whose limits the caller keeps to.
    Program &bytes(const QByteArray &data, std::size_t maximumLength)
    {
        inRange<std::size_t>(std::size_t(data.size()), 0, maximumLength);
        m_front += data;
        return *this;
    }
    Program &utf16(const QString &text)
    {
        inRange<std::size_t>(std::size_t(text.size()), 0, maximumStringUnits);
        m_front += QByteArray(reinterpret_cast<const char *>(text.utf16()),
                              text.size() * qsizetype(sizeof(char16_t)));
        return *this;
    }

    QByteArray data() const;

private:
    Program &number(std::uint64_t offset, std::uint64_t range);

    QByteArray m_front;
    QByteArray m_back; // in the order read, which is from the end backwards
};

} // namespace ValueBuilder

#endif // TOLVANE_FUZZ_VALUEBUILDER_H
