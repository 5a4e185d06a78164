// SPDX-License-Identifier: MIT
#include "testchecks.h"

#include <tolvane.h>

#include <QtTest/qtest.h>

#include <limits>

using namespace TestValues;

class tst_Envelope : public QObject
{
    Q_OBJECT

private slots:
    void parsed_data();
    void parsed();
    void roundTrip_data();
    void roundTrip();
    void nullStringMember();
};

// Most texts under a reserved key are test vectors of docs/envelope-format.md.
void tst_Envelope::parsed_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("string") << envelope(stringKey, "\"s\"") << QVariant(QStringLiteral("s"));
    QTest::newRow("white space in the text")
            << QStringLiteral(" { \"") + boolKey + QStringLiteral("\" : true } ") << QVariant(true);
    // The key decides the type, whatever the member holds.
    QTest::newRow("string false under bool key")
            << envelope(boolKey, "\"false\"") << QVariant(false);

    // Anything but a lone member under a key spelled exactly so, at the top
    // level, is an ordinary object.
    const auto one = [](const QString &name, const QVariant &v) {
        return QVariant(QVariantMap {{name, v}});
    };
    QTest::newRow("lower-case GUID")
            << envelope(boolKey.toLower(), "true") << one(boolKey.toLower(), true);
    QTest::newRow("kind word in lower case")
            << envelope(QStringLiteral("B4AA3F63-F08B-428B-864E-C747AA714CB4_singlevalue_bool"),
                        "true")
            << one(QStringLiteral("B4AA3F63-F08B-428B-864E-C747AA714CB4_singlevalue_bool"), true);
    QTest::newRow("leading space in the name") << envelope(QLatin1Char(' ') + numberKey, "1")
                                               << one(QLatin1Char(' ') + numberKey, 1LL);
    QTest::newRow("trailing space in the name")
            << envelope(stringKey + QLatin1Char(' '), "\"s\"")
            << one(stringKey + QLatin1Char(' '), QStringLiteral("s"));
    QTest::newRow("key without its kind word")
            << envelope(QStringLiteral("B4AA3F63-F08B-428B-864E-C747AA714CB4_SingleValue_"), "true")
            << one(QStringLiteral("B4AA3F63-F08B-428B-864E-C747AA714CB4_SingleValue_"), true);
    QTest::newRow("GUID of one key, kind of another")
            << envelope(QStringLiteral("B4AA3F63-F08B-428B-864E-C747AA714CB4_SingleValue_Number"),
                        "1")
            << one(QStringLiteral("B4AA3F63-F08B-428B-864E-C747AA714CB4_SingleValue_Number"), 1LL);
    QTest::newRow("second member")
            << QStringLiteral("{\"") + boolKey + QStringLiteral("\":true,\"other\":1}")
            << QVariant(QVariantMap {{boolKey, true}, {"other", 1LL}});
    QTest::newRow("two reserved keys") << QStringLiteral("{\"") + boolKey
                    + QStringLiteral("\":true,\"") + numberKey + QStringLiteral("\":1}")
                                       << QVariant(QVariantMap {{boolKey, true}, {numberKey, 1LL}});
    QTest::newRow("as a member value") << QStringLiteral("{\"outer\":") + envelope(numberKey, "2")
                    + QLatin1Char('}') << one(QStringLiteral("outer"), one(numberKey, 2LL));
}

void tst_Envelope::parsed()
{
    QFETCH(QString, json);
    QFETCH(QVariant, expected);
    verifyParsed(json, expected);
}

// Most lone values and the empty containers are test vectors of
// docs/envelope-format.md.
void tst_Envelope::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");

    // Every number comes back as a double.
    QTest::newRow("qlonglong min") << QVariant::fromValue(std::numeric_limits<qlonglong>::min())
                                   << QVariant(-9223372036854775808.0);
    QTest::newRow("double lowest") << QVariant(std::numeric_limits<double>::lowest())
                                   << QVariant(std::numeric_limits<double>::lowest());
    QTest::newRow("string") << QVariant(QStringLiteral("text")) << QVariant(QStringLiteral("text"));
    QTest::newRow("string null") << QVariant(QString()) << QVariant(QString());
    QTest::newRow("string non-ASCII")
            << QVariant(QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80\xe6\x97\xa5"))
            << QVariant(QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80\xe6\x97\xa5"));
    QTest::newRow("string control characters") << QVariant(QString::fromUtf8("\x01\x1f\"\\"))
                                               << QVariant(QString::fromUtf8("\x01\x1f\"\\"));
    QTest::newRow("string with NUL") << QVariant(QString(QChar(0)) + QLatin1Char('x'))
                                     << QVariant(QString(QChar(0)) + QLatin1Char('x'));
    QTest::newRow("string of a reserved key") << QVariant(boolKey) << QVariant(boolKey);
    // A byte array comes back as a string.
    QTest::newRow("bytearray UTF-8")
            << QVariant(QByteArray("\xc3\xa9")) << QVariant(QStringLiteral("\u00e9"));

    // Containers come back as they went.
    const auto same
            = [](const char *tag, const QVariant &value) { QTest::newRow(tag) << value << value; };
    same("settings",
         QVariantMap {
                 {"name", QStringLiteral("main")},
                 {"ratio", 0.75},
                 {"enabled", true},
                 {"tags", QVariantList {QStringLiteral("a"), QStringLiteral("b")}},
                 {"nested", QVariantMap {{"none", QVariant::fromValue(nullptr)}}},
         });
    same("list of mixed values",
         QVariantList {1.5, QStringLiteral("x"), false, QVariantList {},
                       QVariantMap {{"k", QStringLiteral("v")}}});
    // Qt keeps integers in containers as they are, beyond 2^53 too.
    same("integers no double holds",
         QVariantList {(qlonglong(1) << 53) + 1, std::numeric_limits<qlonglong>::max(),
                       QVariantMap {{"k", -(qlonglong(1) << 53) - 1}}});
    // A one-entry map under an ordinary name is returned as it is.
    // Fractions, since an integral double would come back as a qlonglong.
    same("one-entry map", QVariantMap {{"only", 2.5}});
    same("reserved key among other members", QVariantMap {{numberKey, 1.5}, {"other", 2.5}});
}

void tst_Envelope::roundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    verifyRoundTrip(value, expected);
}

// As written for an empty QByteArray. The null-ness is Qt's, and a caller may
// test it; written again, the string is an empty one.
void tst_Envelope::nullStringMember()
{
    QVariant value;
    QVERIFY(Tolvane::parse(envelope(stringKey, "null"), value));
    QCOMPARE(value.typeId(), QMetaType::QString);
    QVERIFY(value.toString().isNull());

    QString json;
    QVERIFY(Tolvane::serialize(value, json));
    QCOMPARE(json, envelope(stringKey, "\"\""));
}

QTEST_APPLESS_MAIN(tst_Envelope)
#include "tst_envelope.moc"
