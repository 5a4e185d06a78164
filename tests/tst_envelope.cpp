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
    void roundTrip_data();
    void roundTrip();
    void nullStringMember();
};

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
