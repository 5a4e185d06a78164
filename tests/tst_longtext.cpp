// SPDX-License-Identifier: MIT
// Texts just past the length that Qt's parser can measure. Each needs gigabytes
// of memory, so this test has an executable of its own and skips where the
// memory is not available.
#include "memory.h"
#include "testvalues.h"

#include <tolvane.h>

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

} // namespace

class tst_LongText : public QObject
{
    Q_OBJECT

private slots:
    void parseJustPastTheLimit();
    void parseWrappedLength();
    void parseMoreCharactersThanAnInt();
    void serializeJustPastTheLimit();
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
    const QVariantList list = listWrittenAs(intLimit + 1);
    QString json = untouchedText;
    QCOMPARE(Tolvane::serialize(list, json), !parserMeasuresInInt());
    if (parserMeasuresInInt())
        QCOMPARE(json, untouchedText);
}

QTEST_GUILESS_MAIN(tst_LongText)
#include "tst_longtext.moc"
