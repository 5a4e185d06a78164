// SPDX-License-Identifier: MIT
#include "testvalues.h"

#include <tolvane.h>

#include <QtTest/qtest.h>

#include <limits>

using namespace TestValues;

class tst_Envelope : public QObject
{
    Q_OBJECT

private slots:
    void unwrappedByKey_data();
    void unwrappedByKey();
    void notAnEnvelope_data();
    void notAnEnvelope();
    void loneRoundTrip_data();
    void loneRoundTrip();
    void containerRoundTrip_data();
    void containerRoundTrip();
};

void tst_Envelope::unwrappedByKey_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("bool") << envelope(boolKey, "true") << QVariant(true);
    QTest::newRow("number") << envelope(numberKey, "42") << QVariant(42.0);
    QTest::newRow("string") << envelope(stringKey, "\"s\"") << QVariant(QStringLiteral("s"));
    QTest::newRow("string empty") << envelope(stringKey, "\"\"") << QVariant(QString());
    // The key decides the type, whatever the member holds.
    QTest::newRow("number under string key")
            << envelope(stringKey, "42") << QVariant(QStringLiteral("42"));
    QTest::newRow("fraction under string key")
            << envelope(stringKey, "1.5") << QVariant(QStringLiteral("1.5"));
    QTest::newRow("bool under string key")
            << envelope(stringKey, "true") << QVariant(QStringLiteral("true"));
    QTest::newRow("string true under bool key") << envelope(boolKey, "\"true\"") << QVariant(true);
    QTest::newRow("string false under bool key")
            << envelope(boolKey, "\"false\"") << QVariant(false);
    QTest::newRow("number under bool key") << envelope(boolKey, "2") << QVariant(true);
    QTest::newRow("zero under bool key") << envelope(boolKey, "0") << QVariant(false);
    QTest::newRow("numeric string under number key")
            << envelope(numberKey, "\"2.5\"") << QVariant(2.5);
    QTest::newRow("bool under number key") << envelope(numberKey, "true") << QVariant(1.0);
    // What the conversions cannot handle gives false, an empty string or 0.0.
    QTest::newRow("array under bool key") << envelope(boolKey, "[true]") << QVariant(false);
    QTest::newRow("object under string key") << envelope(stringKey, "{}") << QVariant(QString());
    QTest::newRow("null under string key") << envelope(stringKey, "null") << QVariant(QString());
    QTest::newRow("word under number key") << envelope(numberKey, "\"abc\"") << QVariant(0.0);
    QTest::newRow("null under number key") << envelope(numberKey, "null") << QVariant(0.0);
    QTest::newRow("white space in the text")
            << QStringLiteral(" { \"") + boolKey + QStringLiteral("\" : true } ") << QVariant(true);
}

void tst_Envelope::unwrappedByKey()
{
    QFETCH(QString, json);
    QFETCH(QVariant, expected);

    QVariant value;
    QVERIFY(Tolvane::parse(json, value));
    QCOMPARE(value.typeId(), expected.typeId());
    QCOMPARE(value, expected);
}

void tst_Envelope::notAnEnvelope_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QVariant>("expected");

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
    QTest::newRow("inside an array")
            << QLatin1Char('[') + envelope(boolKey, "true") + QLatin1Char(']')
            << QVariant(QVariantList {one(boolKey, true)});
    QTest::newRow("as a member value") << QStringLiteral("{\"outer\":") + envelope(numberKey, "2")
                    + QLatin1Char('}') << one(QStringLiteral("outer"), one(numberKey, 2LL));
}

void tst_Envelope::notAnEnvelope()
{
    QFETCH(QString, json);
    QFETCH(QVariant, expected);

    QVariant value;
    QVERIFY(Tolvane::parse(json, value));
    QCOMPARE(value.typeId(), expected.typeId());
    QCOMPARE(value, expected);
}

void tst_Envelope::loneRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("true") << QVariant(true) << QVariant(true);
    QTest::newRow("false") << QVariant(false) << QVariant(false);
    // Every number comes back as a double.
    QTest::newRow("int") << QVariant(42) << QVariant(42.0);
    QTest::newRow("int zero") << QVariant(0) << QVariant(0.0);
    QTest::newRow("uint max") << QVariant(std::numeric_limits<uint>::max())
                              << QVariant(4294967295.0);
    QTest::newRow("qlonglong min") << QVariant::fromValue(std::numeric_limits<qlonglong>::min())
                                   << QVariant(-9223372036854775808.0);
    QTest::newRow("qlonglong 2^53+1, nearest double")
            << QVariant::fromValue(qlonglong(9007199254740993LL)) << QVariant(9007199254740992.0);
    QTest::newRow("qulonglong max") << QVariant::fromValue(std::numeric_limits<qulonglong>::max())
                                    << QVariant(18446744073709551616.0);
    QTest::newRow("double") << QVariant(0.1) << QVariant(0.1);
    QTest::newRow("double max") << QVariant(std::numeric_limits<double>::max())
                                << QVariant(std::numeric_limits<double>::max());
    QTest::newRow("double lowest") << QVariant(std::numeric_limits<double>::lowest())
                                   << QVariant(std::numeric_limits<double>::lowest());
    QTest::newRow("double denormal min") << QVariant(std::numeric_limits<double>::denorm_min())
                                         << QVariant(std::numeric_limits<double>::denorm_min());
    QTest::newRow("string") << QVariant(QStringLiteral("text")) << QVariant(QStringLiteral("text"));
    QTest::newRow("string empty") << QVariant(QString()) << QVariant(QString());
    QTest::newRow("string non-ASCII")
            << QVariant(QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80\xe6\x97\xa5"))
            << QVariant(QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80\xe6\x97\xa5"));
    QTest::newRow("string control characters") << QVariant(QString::fromUtf8("\x01\x1f\"\\"))
                                               << QVariant(QString::fromUtf8("\x01\x1f\"\\"));
    QTest::newRow("string with NUL") << QVariant(QString(QChar(0)) + QLatin1Char('x'))
                                     << QVariant(QString(QChar(0)) + QLatin1Char('x'));
    QTest::newRow("string of a reserved key") << QVariant(boolKey) << QVariant(boolKey);
    // A byte array comes back as a string.
    QTest::newRow("bytearray") << QVariant(QByteArray("bytes"))
                               << QVariant(QStringLiteral("bytes"));
    QTest::newRow("bytearray UTF-8")
            << QVariant(QByteArray("\xc3\xa9")) << QVariant(QStringLiteral("\u00e9"));
}

void tst_Envelope::loneRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);

    QString json;
    QVERIFY(Tolvane::serialize(value, json));
    QVariant back;
    QVERIFY(Tolvane::parse(json, back));
    QCOMPARE(back.typeId(), expected.typeId());
    QCOMPARE(back, expected);
}

void tst_Envelope::containerRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");

    QTest::newRow("empty map") << QVariant(QVariantMap {});
    QTest::newRow("empty list") << QVariant(QVariantList {});
    QTest::newRow("settings") << QVariant(QVariantMap {
            {"name", QStringLiteral("main")},
            {"ratio", 0.75},
            {"enabled", true},
            {"tags", QVariantList {QStringLiteral("a"), QStringLiteral("b")}},
            {"nested", QVariantMap {{"none", QVariant::fromValue(nullptr)}}},
    });
    QTest::newRow("list of mixed values")
            << QVariant(QVariantList {1.5, QStringLiteral("x"), false, QVariantList {},
                                      QVariantMap {{"k", QStringLiteral("v")}}});
    // A one-entry map under an ordinary name is returned as it is.
    QTest::newRow("one-entry map") << QVariant(QVariantMap {{"only", 2.0}});
    QTest::newRow("envelope-shaped map below the top level")
            << QVariant(QVariantList {QVariantMap {{boolKey, true}}});
    QTest::newRow("reserved key among other members")
            << QVariant(QVariantMap {{numberKey, 1.0}, {"other", 2.0}});
}

void tst_Envelope::containerRoundTrip()
{
    QFETCH(QVariant, value);

    QString json;
    QVERIFY(Tolvane::serialize(value, json));
    QVariant back;
    QVERIFY(Tolvane::parse(json, back));
    QCOMPARE(back.typeId(), value.typeId());
    QCOMPARE(back, value);
}

QTEST_APPLESS_MAIN(tst_Envelope)
#include "tst_envelope.moc"
