// SPDX-License-Identifier: MIT
#ifndef TOLVANE_BENCHDATA_H
#define TOLVANE_BENCHDATA_H

#include <QtCore/qjsondocument.h>
#include <QtCore/qmap.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <cstddef>
#include <string>
#include <vector>

namespace TolvaneBench {

// The bare Qt calls that Tolvane is built on, as a program without the library
// would write them: no envelope, no checks, no moves into an output argument.
inline QVariant qtParse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).toVariant();
}

inline QString qtSerialize(const QVariant &value)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

// What a program without the library writes for a lone value: Qt's calls on
// an envelope built by hand, and the lone value read back out of it, knowing
// which kind it expects.
inline QString qtSerializeEnvelope(const QString &key, const QVariant &value)
{
    QVariantMap envelope;
    envelope.insert(key, value);
    return qtSerialize(envelope);
}

inline QVariant qtParseEnvelope(const QString &key, int expectedType, const QString &text)
{
    const QVariant member = qtParse(text).toMap().value(key);
    switch (expectedType) {
    case QMetaType::Bool:
        return member.toBool();
    case QMetaType::Double:
        return member.toDouble();
    default:
        return member.toString();
    }
}

// Folder with bench-data/: $TOLVANE_SHARED_DIR when set, else the one the
// build was configured with. Empty when neither exists.
QString sharedDir();

struct Corpus
{
    std::string name; // "canada" for canada.json
    QString path;
};

// The corpora found under bench-data/, in a fixed order; none when the folder
// is absent.
std::vector<Corpus> corpora();

std::string readFile(const QString &path);

// Deterministic JSON of at least targetBytes bytes (at most one record more):
// an array of records that look like what applications store, with names,
// e-mail addresses, numbers, flags, nested objects, short lists and some text
// outside ASCII. With leadingByteOrderMarks, every string value starts with
// U+FEFF, the one position the library rewrites.
std::string syntheticDocument(std::size_t targetBytes, bool leadingByteOrderMarks = false);

// A list of the first `count` records of syntheticDocument.
std::string syntheticRecords(std::size_t count);

// Deterministic JSON of at least targetBytes bytes: a list of long strings,
// mostly outside ASCII.
std::string syntheticText(std::size_t targetBytes);

// "1K", "64K", "2M" for powers of two from 1 KiB.
std::string sizeLabel(std::size_t bytes);

// A list nested `levels` deep around a lone number.
QVariant nestedList(int levels);

// One measured input with what each path is given. For lone values the Qt
// path gets the envelope (the text and the map that the library makes), since
// Qt's documents cannot hold a lone value.
struct Input
{
    std::string name;
    bool lone = false;
    QString text; // parse input of both paths
    QVariant value; // serialize input of the library
    QVariant qtValue; // serialize input of the Qt path
    QString envelopeKey; // lone values: the member name of the envelope
    int loneType = 0; // lone values: the type that parse gives back
    std::size_t textBytes = 0; // UTF-8 size of text
    std::size_t serializedBytes = 0; // UTF-8 size of what serialize writes
    // Both paths made the same value and the same text. Checked once here so
    // that a benchmark never compares two different pieces of work.
    bool pathsAgree = false;
};

// Lone values, small maps and messages up to 10 KB, measured call by call.
std::vector<std::string> valueCaseNames();

// Resolves a value case name, "synthetic:BYTES", "synthetic-feff:BYTES",
// "synthetic-text:BYTES", a corpus name ("canada") or a file path. Returns false when the input is
// missing or is not JSON that Qt accepts.
bool loadInput(const std::string &inputName, Input &input, std::string *error = nullptr);

// Inputs for the two checks that the library adds, measured from outside:
// - the depth check walks the whole value before anything is written; a list
//   of the value and a chain too deep to write is refused right after that
//   walk, so serializing it costs the walk alone, plus the walk down the
//   chain, which the same probe around the value case "list-one" measures;
// - the U+FEFF search runs over the UTF-8 bytes before Qt parses them; text
//   that Qt refuses at its first character costs the two paths the same
//   except for that search.
QVariant depthCheckOnly(const QVariant &value);
QString byteOrderMarkSearchOnly(const QString &text);

} // namespace TolvaneBench

#endif // TOLVANE_BENCHDATA_H
