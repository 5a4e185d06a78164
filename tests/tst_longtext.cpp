// SPDX-License-Identifier: MIT
// Texts just past the length that Qt's parser can measure. Each needs gigabytes
// of memory, so this test has an executable of its own and skips where the
// memory is not available.
#include "memory.h"
#include "testvalues.h"

#include <tolvane.h>

#include <QtCore/qcbormap.h>
#include <QtCore/qcborvalue.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlibraryinfo.h>
#include <QtCore/qversionnumber.h>
#include <QtTest/qtest.h>

#include <limits>

using namespace TestMemory;
using namespace TestValues;

namespace {

constexpr qint64 intLimit = std::numeric_limits<int>::max();

// Qt 6.11 measures texts in qsizetype; earlier releases in int.
bool parserMeasuresInInt()
{
    return QLibraryInfo::version() < QVersionNumber(6, 11);
}

// U+4E00 takes three bytes in UTF-8: long texts at a third of the memory.
constexpr QChar wide(0x4E00);

// {"a":1} and then characters up to `bytes` of UTF-8 in all.
QString objectFollowedBy(qint64 bytes)
{
    const qint64 rest = bytes - 7;
    QString text = QStringLiteral("{\"a\":1}") + QString(rest % 3, QLatin1Char(' '));
    text += QString(rest / 3, wide);
    return text;
}

// A list of strings whose compact text is exactly `bytes` long.
QVariantList listWrittenAs(qint64 bytes)
{
    // Shared copies of one string cost memory only once in the list.
    const QString chunk(1 << 20, wide);
    const qint64 perChunk = 3 * chunk.size() + 3; // quotes and comma
    QVariantList list;
    qint64 left = bytes - 2; // brackets
    while (left > 2 * perChunk) {
        list.append(chunk);
        left -= perChunk;
    }
    // The last string has no comma after it.
    list.append(QString(left - 2, QLatin1Char('a')));
    return list;
}

// Qt 6.4's writer ends the process on a string written as more than 2^31
// bytes; 6.8 writes it.
bool writerMeasuresStringsInInt()
{
    return QLibraryInfo::version() < QVersionNumber(6, 8);
}

// The longest written form that serialize lets through on such a Qt: a text
// holding the string is at least four bytes longer.
constexpr qint64 longestWrittenString = intLimit - 4;

// Written as `bytes` bytes: control characters take six (\u0001), letters one.
QString writtenAs(qint64 bytes, qint64 units)
{
    const qint64 letters = (6 * units - bytes) / 5;
    return QString(units - letters, QChar(1)) + QString(letters, QLatin1Char('a'));
}

} // namespace

class tst_LongText : public QObject
{
    Q_OBJECT

private slots:
    void parseJustPastTheLimit();
    void parseWrappedLength();
    void parseMoreCharactersThanAnInt();
    void serializeJustPastTheLimit();
    void serializeStringTooLongForWriter_data();
    void serializeStringTooLongForWriter();
    void serializeStringCountedExactly_data();
    void serializeStringCountedExactly();
};

void tst_LongText::parseJustPastTheLimit()
{
    REQUIRE_MEMORY(8 * gib);
    // Valid JSON of 2^31 bytes: one string of three-byte characters. Qt 6.4
    // and 6.8 refuse it on their own; from 6.11 on it must be read whole.
    QString text = QStringLiteral("[\"") + QString((intLimit + 1 - 4) / 3, wide);
    text += QString((intLimit + 1 - 4) % 3, QLatin1Char('x')) + QStringLiteral("\"]");
    QCOMPARE(text.toUtf8().size(), intLimit + 1);

    QVariant value = untouchedValue;
    QCOMPARE(Tolvane::parse(text, value), !parserMeasuresInInt());
    if (parserMeasuresInInt())
        QCOMPARE(value, untouchedValue);
    else
        QCOMPARE(value.toList().value(0).toString().size(), text.size() - 4);
}

// Qt 6.4 and 6.8 read only the first length mod 2^32 bytes, and would take
// this text for {"a":1}.
void tst_LongText::parseWrappedLength()
{
    REQUIRE_MEMORY(8 * gib);
    const QString text = objectFollowedBy((qint64(1) << 32) + 7);

    QVariant value = untouchedValue;
    QVERIFY(!Tolvane::parse(text, value));
    QCOMPARE(value, untouchedValue);
}

// More UTF-16 units than an int counts, so more bytes too: refused before
// the 4 GiB of characters are converted.
void tst_LongText::parseMoreCharactersThanAnInt()
{
    REQUIRE_MEMORY(8 * gib);
    QString text = QStringLiteral("[") + QString(intLimit + 1 - 3, QLatin1Char(' '));
    text += QStringLiteral("1]");
    QCOMPARE(text.size(), intLimit + 1);

    QVariant value = untouchedValue;
    QCOMPARE(Tolvane::parse(text, value), !parserMeasuresInInt());
    if (parserMeasuresInInt())
        QVERIFY(isUntouched(value));
    else
        QCOMPARE(value.toList(), QVariantList {1});
}

void tst_LongText::serializeJustPastTheLimit()
{
    REQUIRE_MEMORY(8 * gib);
    {
        // At the limit the text is written, and it reads back.
        const QVariantList list = listWrittenAs(intLimit);
        QString json = untouchedText;
        QVERIFY(Tolvane::serialize(list, json));
        QCOMPARE(json.toUtf8().size(), intLimit);
        QVariant back;
        QVERIFY(Tolvane::parse(json, back));
        QCOMPARE(back.toList().size(), list.size());
    }
    {
        const QVariantList list = listWrittenAs(intLimit + 1);
        QString json = untouchedText;
        QCOMPARE(Tolvane::serialize(list, json), !parserMeasuresInInt());
        if (parserMeasuresInInt())
            QCOMPARE(json, untouchedText);
    }
    // Written at the limit, a text that opens a string with U+FEFF grows past
    // it when the character is escaped.
    QVariantList list = listWrittenAs(intLimit - 2);
    list.last() = QString(QChar(0xFEFF) + list.last().toString().mid(1));
    QString json = untouchedText;
    QCOMPARE(Tolvane::serialize(list, json), !parserMeasuresInInt());
    if (parserMeasuresInInt())
        QCOMPARE(json, untouchedText);
    else
        QVERIFY(json.contains(QStringLiteral(",\"\\ufeffa")));
}

void tst_LongText::serializeStringTooLongForWriter_data()
{
    QTest::addColumn<QVariant>("value");
    if (!writerMeasuresStringsInInt())
        return;
    // 2^29 + 2 units written as 6 bytes each: Qt's buffer doubles to
    // 2^31 + 8 bytes while the string is written, past what an int can reach.
    const QString crashing(qsizetype(1) << 29 | 2, QChar(1));
    QTest::newRow("string in a list") << QVariant(QVariantList {crashing});
    QTest::newRow("lone string") << QVariant(crashing);
    QTest::newRow("member name") << QVariant(QVariantMap {{crashing, 1}});
    QTest::newRow("hash member name") << QVariant(QVariantHash {{crashing, 1}});
    QTest::newRow("string list") << QVariant(QStringList {crashing});
    QTest::newRow("QJsonValue string")
            << QVariant(QVariantList {QVariant::fromValue(QJsonArray {crashing})});
    QTest::newRow("QJsonObject member name")
            << QVariant(QVariantList {QVariant::fromValue(QJsonObject {{crashing, 1}})});
    QTest::newRow("QCborMap key") << QVariant(
            QVariantList {QVariant::fromValue(QCborMap {{crashing, 1}})});
    QTest::newRow("QCborValue string")
            << QVariant(QVariantList {QVariant::fromValue(QCborValue(crashing))});
    QTest::newRow("byte array") << QVariant(QVariantList {QByteArray(crashing.size(), '\x01')});
    // Base64url grows it by a third.
    QTest::newRow("QCborValue byte array") << QVariant(QVariantList {
            QVariant::fromValue(QCborValue(QByteArray(longestWrittenString / 4 * 3 + 3, 'x')))});
    // One byte past the longest, so that a count one short would let it through.
    QTest::newRow("one byte too long")
            << QVariant(QVariantList {writtenAs(longestWrittenString + 1, intLimit / 6 + 8)});
}

// On a Qt whose writer fails on such strings they are refused before it runs.
void tst_LongText::serializeStringTooLongForWriter()
{
    if (!writerMeasuresStringsInInt())
        QSKIP("this Qt's writer measures strings in qsizetype");
    REQUIRE_MEMORY(4 * gib);
    QFETCH(QVariant, value);
    QString json = untouchedText;
    QVERIFY(!Tolvane::serialize(value, json));
    QCOMPARE(json, untouchedText);
}

// A string longer than a sixth of the limit is counted, not guessed at: these
// could take six bytes a unit, but are written in far fewer.
void tst_LongText::serializeStringCountedExactly_data()
{
    QTest::addColumn<QString>("piece");
    QTest::newRow("letters") << QStringLiteral("a");
    // Each kind of unit that the count tells apart.
    QTest::newRow("every kind of unit") << QStringLiteral("aaaaaaaaa\u00e9\u4e00\U0001F600\"\n")
                    + QChar(0xD800) + QLatin1Char('a') + QChar(0xDC00) + QChar(1);
}

void tst_LongText::serializeStringCountedExactly()
{
    REQUIRE_MEMORY(6 * gib);
    QFETCH(QString, piece);
    QString one;
    QVERIFY(Tolvane::serialize(QVariantList {piece}, one));
    const qsizetype pieces = longestWrittenString / 6 / piece.size() + 1;
    QString json;
    QVERIFY(Tolvane::serialize(QVariantList {piece.repeated(pieces)}, json));
    QCOMPARE(json.size(), (one.size() - 4) * pieces + 4);
}

QTEST_GUILESS_MAIN(tst_LongText)
#include "tst_longtext.moc"
