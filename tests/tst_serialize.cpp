// SPDX-License-Identifier: MIT
#include "testchecks.h"

#include <tolvane.h>

#include <QtCore/qdatetime.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qurl.h>
#include <QtCore/qversionnumber.h>
#include <QtTest/qtest.h>

#include <limits>

using namespace TestValues;

namespace {
// Checks the exact text that Tolvane::serialize writes for a value, and which values it refuses.
// Lone values are expected in an envelope whose key depends on the type, while containers are
// written as plain JSON; a type may therefore be refused alone and still be written inside a list.
// Tables built by the _data slots feed verifySerialized and verifySerializeRefused, one row at a
// time. Slots without a table cover output that depends on the Qt release, the caller's string
// after a refusal, and the compact layout. This struct serves as the user type in one refused row.
struct Unregistered
{
    int member = 0;
};
} // namespace
// Has to stand outside the unnamed namespace, because the macro specializes a Qt template at
// global scope.
Q_DECLARE_METATYPE(Unregistered)

class tst_Serialize : public QObject
{
    Q_OBJECT

private slots:
    void exactText_data();
    void exactText();
    void longInAList();
    void refused_data();
    void refused();
    void refusalKeepsEarlierResult();
    void compactAndOneLine();
};

// Integers and doubles share numberKey, strings and byte arrays share stringKey, so the written
// text does not tell which C++ type it came from.
void tst_Serialize::exactText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    // Lone values beyond the test vectors of docs/envelope-format.md, which
    // hold the other boundary values of the eight wrapped types.
    QTest::newRow("qlonglong min") << QVariant::fromValue(std::numeric_limits<qlonglong>::min())
                                   << envelope(numberKey, "-9223372036854775808");
    // Integers that a double holds exactly, up to the largest ones.
    QTest::newRow("qlonglong 2^53")
            << QVariant::fromValue(qlonglong(1) << 53) << envelope(numberKey, "9007199254740992");
    QTest::newRow("qlonglong -2^53") << QVariant::fromValue(-(qlonglong(1) << 53))
                                     << envelope(numberKey, "-9007199254740992");
    // Just above 2^53 doubles are 2 apart, so this one is exact while 2^53+1, a row of
    // refused_data, falls between two of them.
    QTest::newRow("qlonglong 2^53+2") << QVariant::fromValue((qlonglong(1) << 53) + 2)
                                      << envelope(numberKey, "9007199254740994");
    QTest::newRow("qlonglong 2^62") << QVariant::fromValue(qlonglong(1) << 62)
                                    << envelope(numberKey, "4611686018427387904");
    // 2^63 is 9223372036854775808, one more than a qlonglong holds, and is written in the shortest
    // digits that give the same double, not in full as 2^62 is. The text is 192 too high, but the
    // neighbouring doubles are at least 1024 away, so it reads back as 2^63.
    QTest::newRow("qulonglong 2^63") << QVariant::fromValue(qulonglong(1) << 63)
                                     << envelope(numberKey, "9223372036854776000");
    QTest::newRow("qulonglong small")
            << QVariant::fromValue(qulonglong(7)) << envelope(numberKey, "7");
    QTest::newRow("double 1.5") << QVariant(1.5) << envelope(numberKey, "1.5");
    QTest::newRow("double zero") << QVariant(0.0) << envelope(numberKey, "0");
    QTest::newRow("string") << QVariant(QStringLiteral("text")) << envelope(stringKey, "\"text\"");
    // The variant holds a null QString, which counts as a value, unlike the variant in
    // refused_data made from the type alone. A null string is written as an empty one, while the
    // null byte array below is written as null.
    QTest::newRow("string null") << QVariant(QString()) << envelope(stringKey, "\"\"");
    // The input has a backslash followed by the letter n and then a real line feed, so the two
    // must come out differently. The slash stays unescaped.
    QTest::newRow("string escapes")
            << QVariant(QString::fromUtf8("q\"b\\n\n\t\x01/"))
            << envelope(stringKey, QStringLiteral("\"q\\\"b\\\\n\\n\\t\\u0001/\""));
    QTest::newRow("string non-ASCII")
            << QVariant(QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80"))
            << envelope(stringKey, QString::fromUtf8("\"\xc3\xa9\xf0\x9f\x98\x80\""));
    QTest::newRow("string with NUL") << QVariant(QString(QChar(0)) + QLatin1Char('a'))
                                     << envelope(stringKey, "\"\\u0000a\"");
    QTest::newRow("bytearray invalid UTF-8")
            << QVariant(QByteArray("\xff")) << envelope(stringKey, QStringLiteral("\"\uFFFD\""));
    QTest::newRow("bytearray null") << QVariant(QByteArray()) << envelope(stringKey, "null");

    // Texts on either side of 64 KiB, where the document is released before
    // the text is decoded rather than after; the first character of each
    // string is U+FEFF, which is escaped on the way.
    const QString justUnder = QChar(0xFEFF) + QString(65536 - 128, QLatin1Char('s'));
    // 80,003 bytes in UTF-8 but 40,001 UTF-16 units, so this text is past 64 KiB when counted in
    // bytes and not when counted in units.
    const QString wellOver = QChar(0xFEFF) + QString::fromUtf8("\xc3\xa9").repeated(40000);
    // Naming std::pair once lets the compiler deduce the list's element type; the second braces
    // then convert to it.
    for (const auto &[tag, text] :
         {std::pair {"under 64 KiB", justUnder}, {"over 64 KiB", wellOver}}) {
        const QString written = QStringLiteral("\"\\ufeff") + text.mid(1) + QLatin1Char('"');
        QTest::newRow(qPrintable(QStringLiteral("lone string %1").arg(QLatin1String(tag))))
                << QVariant(text) << envelope(stringKey, written);
        QTest::newRow(qPrintable(QStringLiteral("string in a list %1").arg(QLatin1String(tag))))
                << QVariant(QVariantList {text}) << QLatin1Char('[') + written + QLatin1Char(']');
    }

    // Containers are never wrapped, and neither are their elements.
    QTest::newRow("map") << QVariant(QVariantMap {{"b", QVariantList {true, QVariant()}}, {"a", 1}})
                         << QStringLiteral("{\"a\":1,\"b\":[true,null]}");
    QTest::newRow("list of lone values") << QVariant(QVariantList {true, 1, QStringLiteral("s")})
                                         << QStringLiteral("[true,1,\"s\"]");
    // One member, because QHash promises no order; the map row above can rely on QMap sorting its
    // keys.
    QTest::newRow("hash") << QVariant(QVariantHash {{"h", 2.5}}) << QStringLiteral("{\"h\":2.5}");
    QTest::newRow("string list") << QVariant(QStringList {"x", "y"})
                                 << QStringLiteral("[\"x\",\"y\"]");
    QTest::newRow("byte array in a list")
            << QVariant(QVariantList {QByteArray("b\xc3\xa9")}) << QStringLiteral("[\"b\u00e9\"]");
    // Types that select no key are converted by Qt: the character types to a
    // one-character string, the Latin-1 character of their byte, and a float
    // to the double it converts to, with all its digits.
    QTest::newRow("signed char in a list")
            << QVariant(QVariantList {QVariant::fromValue(static_cast<signed char>(7)),
                                      QVariant::fromValue(static_cast<signed char>(-1))})
            << QStringLiteral("[\"\\u0007\",\"\u00ff\"]");
    QTest::newRow("char and unsigned char in a map")
            << QVariant(QVariantMap {{"c", QVariant::fromValue(char('A'))},
                                     {"u", QVariant::fromValue(static_cast<uchar>(200))}})
            << QStringLiteral("{\"c\":\"A\",\"u\":\"\u00c8\"}");
    QTest::newRow("QChar in a list") << QVariant(QVariantList {QChar(u'x'), QChar(0xE9)})
                                     << QStringLiteral("[\"x\",\"\u00e9\"]");
    // 0.1f is not the double 0.1: widened, it needs the digits 0.10000000149011612 to read back.
    // 1.5 is exact in both types.
    QTest::newRow("float in a list")
            << QVariant(QVariantList {0.1f, 1.5f}) << QStringLiteral("[0.10000000149011612,1.5]");
}

void tst_Serialize::exactText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    verifySerialized(value, expected);
}

// Qt 6.8 and earlier write a long through its conversion to QString, Qt 6.11
// as a number; the releases between were not tried.
void tst_Serialize::longInAList()
{
    // long is a meta-type of its own, distinct from int and qlonglong even where the sizes agree.
    const QVariant value(
            QVariantList {QVariant::fromValue(long(7)), QVariant::fromValue(ulong(8))});
    const QString asText = QStringLiteral("[\"7\",\"8\"]");
    const QString asNumbers = QStringLiteral("[7,8]");
    // qVersion gives the release that is running, which may differ from the one compiled against,
    // and the writer's behaviour follows the former.
    const QVersionNumber qt = QVersionNumber::fromString(QLatin1String(qVersion()));
    if (qt < QVersionNumber(6, 9)) {
        verifySerialized(value, asText);
    } else if (qt >= QVersionNumber(6, 11)) {
        verifySerialized(value, asNumbers);
    } else {
        QString json;
        QVERIFY(Tolvane::serialize(value, json));
        QVERIFY2(json == asText || json == asNumbers, qPrintable(json));
    }
}

void tst_Serialize::refused_data()
{
    QTest::addColumn<QVariant>("value");

    QTest::newRow("default-constructed") << QVariant();
    // Made with a type but no value, which Qt calls null: each type that the
    // library tells null without asking Qt, and two that it asks about.
    const auto madeWithoutValue = [](QMetaType type) { return QVariant(type); };
    // A variant like this has a type but reports itself null. QVariant(0.0) and
    // QVariant(QString()) in exactText_data were given their values and are written.
    QTest::newRow("bool without value") << madeWithoutValue(QMetaType::fromType<bool>());
    QTest::newRow("int without value") << madeWithoutValue(QMetaType::fromType<int>());
    QTest::newRow("uint without value") << madeWithoutValue(QMetaType::fromType<uint>());
    QTest::newRow("qlonglong without value") << madeWithoutValue(QMetaType::fromType<qlonglong>());
    QTest::newRow("qulonglong without value")
            << madeWithoutValue(QMetaType::fromType<qulonglong>());
    QTest::newRow("double without value") << madeWithoutValue(QMetaType::fromType<double>());
    QTest::newRow("QString without value") << madeWithoutValue(QMetaType::fromType<QString>());
    QTest::newRow("QByteArray without value")
            << madeWithoutValue(QMetaType::fromType<QByteArray>());
    QTest::newRow("QVariantList without value")
            << madeWithoutValue(QMetaType::fromType<QVariantList>());
    QTest::newRow("QVariantMap without value")
            << madeWithoutValue(QMetaType::fromType<QVariantMap>());
    QTest::newRow("QVariantHash without value")
            << madeWithoutValue(QMetaType::fromType<QVariantHash>());
    QTest::newRow("QStringList without value")
            << madeWithoutValue(QMetaType::fromType<QStringList>());
    QTest::newRow("float without value") << madeWithoutValue(QMetaType::fromType<float>());
    // Unlike the rows above, this variant was given a value, and that value is a null pointer.
    QTest::newRow("null void pointer") << QVariant::fromValue(static_cast<void *>(nullptr));
    // Types that select no key and of which Qt makes no document.
    QTest::newRow("short") << QVariant::fromValue(short(1));
    QTest::newRow("ushort") << QVariant::fromValue(ushort(1));
    // Refused when alone; longInAList expects the same type to be written inside a list, as
    // exactText_data does for the character types.
    QTest::newRow("long") << QVariant::fromValue(long(1));
    QTest::newRow("ulong") << QVariant::fromValue(ulong(1));
    QTest::newRow("char") << QVariant::fromValue(char('c'));
    QTest::newRow("signed char") << QVariant::fromValue(static_cast<signed char>(1));
    QTest::newRow("unsigned char") << QVariant::fromValue(static_cast<uchar>(1));
    QTest::newRow("QChar") << QVariant(QChar(u'x'));
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 12, 31), QTime(12, 0)));
    QTest::newRow("url") << QVariant(QUrl(QStringLiteral("https://example.org/")));
    QTest::newRow("lone QJsonObject") << QVariant::fromValue(QJsonObject {{"a", 1}});
    QTest::newRow("lone QJsonArray") << QVariant::fromValue(QJsonArray {1});
    QTest::newRow("unregistered user type") << QVariant::fromValue(Unregistered {});
    // Integers that the envelope's double would round.
    QTest::newRow("qlonglong 2^53+1") << QVariant::fromValue((qlonglong(1) << 53) + 1);
    QTest::newRow("qlonglong -2^53-1") << QVariant::fromValue(-(qlonglong(1) << 53) - 1);
    // Would round up to 2^63, which no longer fits a qlonglong, so a plain cast back to compare
    // would be undefined.
    QTest::newRow("qlonglong max") << QVariant::fromValue(std::numeric_limits<qlonglong>::max());
    QTest::newRow("qulonglong 2^53+1") << QVariant::fromValue((qulonglong(1) << 53) + 1);
    // Doubles are 2048 apart from 2^63 upwards, so this would round to 2^63, a value that
    // exactText_data expects to be written.
    QTest::newRow("qulonglong 2^63+1") << QVariant::fromValue((qulonglong(1) << 63) + 1);
    QTest::newRow("qulonglong max") << QVariant::fromValue(std::numeric_limits<qulonglong>::max());
    // Deeper than Qt's parser reads back.
    QTest::newRow("1025 levels of lists") << nested(1025, Nesting::Lists);
    QTest::newRow("1025 levels of maps") << nested(1025, Nesting::Maps);
}

void tst_Serialize::refused()
{
    QFETCH(QVariant, value);
    verifySerializeRefused(value);
}

void tst_Serialize::refusalKeepsEarlierResult()
{
    QString json;
    QVERIFY(Tolvane::serialize(QVariant(true), json));
    const QString earlier = json;
    QVERIFY(!Tolvane::serialize(QVariant(), json));
    // A double has a key, so here it is the value that JSON cannot express. The calls around it
    // are refused for having no value and for an unsupported type.
    QVERIFY(!Tolvane::serialize(QVariant(std::numeric_limits<double>::quiet_NaN()), json));
    QVERIFY(!Tolvane::serialize(QVariant(QDateTime()), json));
    QCOMPARE(json, earlier);
    // Stricter than comparing: an equal text in another buffer would pass the line above and fail
    // here.
    QVERIFY(json.isSharedWith(earlier));
}

void tst_Serialize::compactAndOneLine()
{
    // No name or value has a space in it, so a space in the result would come from formatting. The
    // line feed in the title must come out as an escape.
    const QVariantMap settings {
            {"name", QStringLiteral("Tolvane")},
            {"size", QVariantList {1, 2, QVariantMap {{"deep", true}}}},
            {"title", QStringLiteral("two\nlines")},
    };
    QString json;
    QVERIFY(Tolvane::serialize(settings, json));
    QVERIFY(!json.contains(QLatin1Char('\n')));
    QVERIFY(!json.contains(QLatin1Char(' ')));
    QCOMPARE(json,
             QStringLiteral("{\"name\":\"Tolvane\",\"size\":[1,2,{\"deep\":true}],\"title\":"
                            "\"two\\nlines\"}"));
}

// Makes no application object, so the slots cannot rely on one.
QTEST_APPLESS_MAIN(tst_Serialize)
#include "tst_serialize.moc"
