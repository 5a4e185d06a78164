// SPDX-License-Identifier: MIT
// Writes the seed corpus of both fuzz targets:
//
//   make_seeds OUTPUT [TESTDATA]
//
// OUTPUT/parse gets each JSON file under TESTDATA as UTF-8 and, when it is
// valid UTF-8, as UTF-16, and the texts below; OUTPUT/serialize gets each of
// those files as a JSON fragment (the forms in turn), and programs for lone
// values of each kind and each kind of nesting taken to the parser's limit
// and far beyond it. The format document's test vectors add their texts to
// OUTPUT/parse and a program for each value written to OUTPUT/serialize.
#include "../tests/support/formatvectors.h"
#include "fuzz_common.h"
#include "valuebuilder.h"

#include <QtCore/qdir.h>
#include <QtCore/qdiriterator.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qstringconverter.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace FuzzCommon;
using namespace ValueBuilder;

namespace {

QDir outputDir;

void write(const QString &target, const QString &name, const QByteArray &data)
{
    QFile file(outputDir.filePath(target + QLatin1Char('/') + name));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

void parseSeed(const QString &name, const QByteArray &utf8)
{
    write(QStringLiteral("parse"), name + QStringLiteral(".utf8"), char(Utf8Text) + utf8);
    // As the text is, byte-order mark included; a truncated sequence is an error.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless
                                   | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(utf8);
    if (decoder.hasError())
        return;
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()),
                           text.size() * qsizetype(sizeof(char16_t)));
    write(QStringLiteral("parse"), name + QStringLiteral(".utf16"), char(Utf16Text) + utf16);
}

void serializeSeed(const QString &name, const Program &program)
{
    write(QStringLiteral("serialize"), name, program.data());
}

Program fortyTwo()
{
    return Program().choice(Op::Int).integral(42);
}

Program doubleOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Program().choice(Op::Double).integral(bits);
}

// Nesting of `kind` from the item on top up to `offset` levels from the limit.
Program toLimit(Program program, Nesting kind, int offset)
{
    return program.choice(Op::NestToLimit).choice(kind).inRange(offset, -limitSlack, limitSlack);
}

int seedsFromTestData(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    std::sort(files.begin(), files.end());
    constexpr int forms = int(Form::kMaxValue) + 1;
    for (int i = 0; i < files.size(); ++i) {
        QFile file(files.at(i));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "make_seeds: cannot read %s\n", qPrintable(files.at(i)));
            std::exit(1);
        }
        const QByteArray json = file.readAll();
        const QString name = QFileInfo(files.at(i)).completeBaseName();
        parseSeed(name, json);
        if (std::size_t(json.size()) <= maximumFragment)
            serializeSeed(name,
                          Program()
                                  .choice(Op::JsonFragment)
                                  .choice(Form(i % forms))
                                  .bytes(json, maximumFragment));
    }
    return int(files.size());
}

void builtInParseSeeds()
{
    const auto envelope = [](const QString &key, const QByteArray &value) {
        return "{\"" + key.toUtf8() + "\":" + value + '}';
    };
    parseSeed(QStringLiteral("envelope-bool"), envelope(boolKey, "true"));
    parseSeed(QStringLiteral("envelope-string"), envelope(stringKey, "\"s\xef\xbb\xbf\""));
    parseSeed(QStringLiteral("envelope-number"), envelope(numberKey, "1.5e300"));
    parseSeed(QStringLiteral("envelope-number-nan"), envelope(numberKey, "\"nan\""));
    parseSeed(QStringLiteral("byte-order-marks"),
              "[\"\xef\xbb\xbf"
              "a\",{\"\xef\xbb\xbfk\":\"\\ufeff\"}]");
    // U+FEBF, U+FEC0, U+FEFB and U+FEFE differ from U+FEFF in one UTF-8 byte.
    parseSeed(QStringLiteral("byte-order-mark-neighbours"),
              "[\"\xef\xba\xbf\",\"\xef\xbb\x80\",{\"\xef\xbb\xbbk\":\"\xef\xbb\xbe\"}]");
    for (const int levels : {TolvanePrivate::maximumNesting - 1, TolvanePrivate::maximumNesting,
                             TolvanePrivate::maximumNesting + 1}) {
        parseSeed(QStringLiteral("arrays-%1").arg(levels),
                  QByteArray(levels, '[') + '1' + QByteArray(levels, ']'));
    }
}

void builtInSerializeSeeds()
{
    serializeSeed(QStringLiteral("bool"), Program().choice(Op::Bool).integral<std::uint8_t>(1));
    serializeSeed(QStringLiteral("nan"), doubleOf(std::numeric_limits<double>::quiet_NaN()));
    serializeSeed(QStringLiteral("infinity"), doubleOf(std::numeric_limits<double>::infinity()));
    serializeSeed(QStringLiteral("string-quote-bom"),
                  Program().choice(Op::Utf16String).utf16(QStringLiteral("\"\uFEFF\"")));
    // Written raw: only a U+FEFF after a quotation mark is escaped.
    serializeSeed(QStringLiteral("string-inner-bom"),
                  Program().choice(Op::Utf16String).utf16(QStringLiteral("a\uFEFF")));
    serializeSeed(QStringLiteral("string-bom-neighbour"),
                  Program().choice(Op::Utf16String).utf16(QStringLiteral("\uFEFBx")));
    serializeSeed(QStringLiteral("member-bom-neighbour"),
                  Program()
                          .choice(Op::JsonFragment)
                          .choice(Form::Variant)
                          .bytes("{\"\xef\xbb\xbbk\":[\"\xef\xbb\x80\"]}", maximumFragment));
    serializeSeed(QStringLiteral("bytes-bom"),
                  Program().choice(Op::Bytes).bytes("\xef\xbb\xbf", maximumBytes));
    // Rounds to 2^63, which a qulonglong holds: refused all the same.
    serializeSeed(QStringLiteral("ulonglong-past-2p63"),
                  Program().choice(Op::ULongLong).integral<qulonglong>((1ULL << 63) + 1));
    serializeSeed(QStringLiteral("date-time"),
                  Program().choice(Op::OtherScalar).choice(Scalar::DateTime).integral<qint32>(0));

    // Each kind of leaf at the bottom of lists to the limit and one past it.
    const std::pair<const char *, Program> leaves[] = {
            {"int", fortyTwo()},
            // A null QJsonDocument, made from a scalar.
            {"null-document", fortyTwo().choice(Op::ToJsonDocument)},
            {"empty-list", Program().choice(Op::List).inRange<std::size_t>(0, 0, maximumPopped)},
            {"empty-string-list",
             Program().choice(Op::StringList).inRange<std::size_t>(0, 0, maximumPopped)},
            {"json-value", fortyTwo().choice(Op::ToJsonValue)},
            {"cbor-value", fortyTwo().choice(Op::ToCborValue)},
            {"bytes", Program().choice(Op::Bytes).bytes("ab", maximumBytes)},
    };
    for (const auto &[name, leaf] : leaves) {
        serializeSeed(QStringLiteral("leaf-%1-limit").arg(QLatin1String(name)),
                      toLimit(leaf, Nesting::Lists, 0));
        serializeSeed(QStringLiteral("leaf-%1-over-limit").arg(QLatin1String(name)),
                      toLimit(leaf, Nesting::Lists, 1));
    }

    // Each kind of nesting to one short of the limit, to the limit, one past
    // it, and as deep as the builder takes it.
    for (int k = 0; k <= int(Nesting::kMaxValue); ++k) {
        const Nesting kind = Nesting(k);
        serializeSeed(QStringLiteral("under-limit-%1").arg(k), toLimit(fortyTwo(), kind, -1));
        serializeSeed(QStringLiteral("limit-%1").arg(k), toLimit(fortyTwo(), kind, 0));
        serializeSeed(QStringLiteral("over-limit-%1").arg(k), toLimit(fortyTwo(), kind, 1));
        serializeSeed(QStringLiteral("deep-%1").arg(k),
                      fortyTwo()
                              .choice(Op::NestDeep)
                              .choice(kind)
                              .inRange(deepestNesting(kind), 0, maximumDepth));
    }
}

// A program that builds `value`, for the types the test vectors use.
bool programFor(const QVariant &value, Program &program)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        program.choice(Op::Bool).integral<std::uint8_t>(value.toBool());
        return true;
    case QMetaType::Int:
        program.choice(Op::Int).integral(value.toInt());
        return true;
    case QMetaType::UInt:
        program.choice(Op::UInt).integral(value.toUInt());
        return true;
    case QMetaType::LongLong:
        program.choice(Op::LongLong).integral(value.toLongLong());
        return true;
    case QMetaType::ULongLong:
        program.choice(Op::ULongLong).integral(value.toULongLong());
        return true;
    case QMetaType::Double:
        program = doubleOf(value.toDouble());
        return true;
    case QMetaType::Float: {
        const float number = value.toFloat();
        std::uint32_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        program.choice(Op::OtherScalar).choice(Scalar::Float).integral(bits);
        return true;
    }
    case QMetaType::QString:
        program.choice(Op::Utf16String).utf16(value.toString());
        return value.toString().size() <= qsizetype(maximumStringUnits);
    case QMetaType::QByteArray:
        program.choice(Op::Bytes).bytes(value.toByteArray(), maximumBytes);
        return value.toByteArray().size() <= qsizetype(maximumBytes);
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
        program.choice(Op::JsonFragment)
                .choice(Form::Variant)
                .bytes(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact),
                       maximumFragment);
        return true;
    case QMetaType::Nullptr:
        program.choice(Op::OtherScalar).choice(Scalar::Nullptr);
        return true;
    default:
        return false;
    }
}

// Each value of the writing vectors, built as fuzz_serialize builds it, so
// that every replay checks every row; and each text of both tables, for
// fuzz_parse.
int vectorSeeds()
{
    using namespace FormatVectors;
    int count = 0;
    for (const VectorRow &row :
         vectorTable(QStringLiteral(TOLVANE_FORMAT_DOC), QStringLiteral("writing"))) {
        QVariant value;
        Program program;
        if (row.cells.size() != 5
            || !makeValue(content(row.cells.at(0)), content(row.cells.at(1)), value)
            || !programFor(value, program)) {
            std::fprintf(stderr, "make_seeds: no program for line %d of %s\n", row.line,
                         TOLVANE_FORMAT_DOC);
            std::exit(1);
        }
        const QByteArray data = program.data();
        FuzzInput input(reinterpret_cast<const std::uint8_t *>(data.constData()),
                        std::size_t(data.size()));
        if (!sameValue(build(input).value, value)) {
            std::fprintf(stderr, "make_seeds: line %d of %s builds another value\n", row.line,
                         TOLVANE_FORMAT_DOC);
            std::exit(1);
        }
        serializeSeed(QStringLiteral("vector-line-%1").arg(row.line), program);
        if (row.cells.at(2) != QLatin1String("refused"))
            parseSeed(QStringLiteral("vector-line-%1").arg(row.line),
                      content(row.cells.at(2)).toUtf8());
        ++count;
    }
    for (const VectorRow &row :
         vectorTable(QStringLiteral(TOLVANE_FORMAT_DOC), QStringLiteral("reading"))) {
        parseSeed(QStringLiteral("vector-line-%1").arg(row.line),
                  content(row.cells.value(0)).toUtf8());
        ++count;
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_seeds OUTPUT [TESTDATA]\n");
        return 2;
    }
    outputDir.setPath(QString::fromLocal8Bit(argv[1]));
    for (const char *target : {"parse", "serialize"}) {
        if (!outputDir.mkpath(QLatin1String(target))) {
            std::fprintf(stderr, "make_seeds: cannot create %s/%s\n", argv[1], target);
            return 1;
        }
    }
    if (argc == 3) {
        const int files = seedsFromTestData(QString::fromLocal8Bit(argv[2]));
        std::printf("Seed corpus: %d files from %s\n", files, argv[2]);
    }
    builtInParseSeeds();
    builtInSerializeSeeds();
    const int vectors = vectorSeeds();
    std::printf("Seed corpus: %d test vectors from %s\n", vectors, TOLVANE_FORMAT_DOC);
    return vectors > 0 ? 0 : 1;
}
